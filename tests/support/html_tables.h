// Reads back the tables of the I/O list's HTML page, as a browser shows
// their cells (character references resolved).
#pragma once

#include <string>
#include <vector>

namespace krn::test {

inline std::string HtmlUnescape(std::string s) {
  const std::pair<const char*, const char*> refs[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}};
  for (const auto& [from, to] : refs)
    for (std::size_t p = 0; (p = s.find(from, p)) != std::string::npos; p += 1)
      s.replace(p, std::string(from).size(), to);
  return s;
}

using HtmlRow = std::vector<std::string>;
struct HtmlTable {
  HtmlRow head;               // the cells of its thead
  std::vector<HtmlRow> rows;  // the rows of its tbody
  std::string before;         // the text of the element just before the table
};

// The cells of each <th> or <td> between `from` and `to`.
inline HtmlRow HtmlCells(const std::string& html, std::size_t from, std::size_t to) {
  HtmlRow cells;
  for (std::size_t p = from; (p = html.find("<t", p)) < to; ++p) {
    if (html.compare(p, 3, "<td") != 0 && html.compare(p, 3, "<th") != 0) continue;
    if (html.compare(p, 6, "<thead") == 0) continue;
    const std::size_t open = html.find('>', p) + 1;
    const std::size_t close = html.find("</t", open);
    cells.push_back(HtmlUnescape(html.substr(open, close - open)));
    p = close;
  }
  return cells;
}

// The tables of class `cls` in html[from, to), in page order.
inline std::vector<HtmlTable> HtmlTables(const std::string& html, const std::string& cls,
                                         std::size_t from = 0, std::size_t to = std::string::npos) {
  std::vector<HtmlTable> tables;
  const std::string tag = "<table class=\"" + cls + "\">";
  for (std::size_t p = from; (p = html.find(tag, p)) < to; ++p) {
    HtmlTable t;
    const std::size_t end = html.find("</table>", p);
    const std::size_t prevClose = html.rfind("</", p);
    const std::size_t prevOpen = html.find('>', html.rfind('<', prevClose - 1)) + 1;
    t.before = HtmlUnescape(html.substr(prevOpen, prevClose - prevOpen));
    const std::size_t headEnd = html.find("</thead>", p);
    std::size_t body = p;
    if (headEnd < end) {
      t.head = HtmlCells(html, p, headEnd);
      body = headEnd;
    }
    for (std::size_t r = body; (r = html.find("<tr>", r)) < end; ++r)
      t.rows.push_back(HtmlCells(html, r, html.find("</tr>", r)));
    tables.push_back(std::move(t));
    p = end;
  }
  return tables;
}

// Where each rack's <section> starts, and the end of the page.
inline std::vector<std::size_t> HtmlRackSections(const std::string& html) {
  std::vector<std::size_t> starts;
  for (std::size_t p = 0; (p = html.find("<section class=\"rack\">", p)) != std::string::npos; ++p)
    starts.push_back(p);
  starts.push_back(html.size());
  return starts;
}

}  // namespace krn::test
