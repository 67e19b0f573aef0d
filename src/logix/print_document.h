// A document as a paged printer lays it out: a title, a line for the top of
// every page, then blocks of headings, lines and tables in reading order.
// Plain texts only, so that the painter of the pages needs nothing of the
// configuration and nothing of the core's code.
#pragma once

#include <string>
#include <vector>

namespace krn {

struct PrintTable {
  std::vector<std::string> headings;  // all empty: the table has no heading row
  std::vector<int> widths;            // relative column widths, one per heading
  std::vector<std::string> cells;     // row after row, one cell per heading
  std::vector<bool> fixedWidth;       // columns set in a fixed-width font (names, addresses)
  std::size_t Columns() const { return headings.size(); }
  std::size_t Rows() const { return headings.empty() ? 0 : cells.size() / headings.size(); }
};

struct PrintBlock {
  enum class Style {
    Heading,     // a rack's or the module tags' title; may start a new page (newPage)
    Subheading,  // a slot's title, kept with what follows
    Text,        // a line of text
    Note,        // a line said in place of something missing (italic)
    Table,       // a table whose headings repeat on every page it covers
  };
  Style style = Style::Text;
  std::string text;
  PrintTable table;
  bool newPage = false;
};

struct PrintDocument {
  std::string title;          // the first page's large heading
  std::string subtitle;       // under it
  std::string runningHeader;  // the top of every page, with the page number
  std::vector<PrintBlock> blocks;
};

}  // namespace krn
