/*
 * Turns DashboardData into complete HTML pages: the overview, one page per module and one page per
 * run. It also decides each page's site-relative name so that pages can link to each other. Every
 * page starts from Head, which inlines the one stylesheet. Table cells carry a data-label that the
 * stylesheet shows at phone width, and state words become badge classes that must match rules in
 * kStyle. Links assume each page sits where its naming function places it: module pages two
 * folders deep, run pages one. Per-version facts and per-run entries come from the caller, so
 * these functions do not read the store.
 */
#include "plant/dashboard_html.h"

#include <chrono>
#include <cstdio>
#include <map>

#include "logix/io_report_html.h"
#include "util/format.h"

namespace krn {

namespace {

// The number of leading characters of the head commit id shown on the overview.
constexpr std::size_t kShortId = 10;

// One style for every page: a table that turns into one card per row below
// 760 px, so a phone needs no sideways scrolling.
constexpr const char* kStyle = R"(
*{box-sizing:border-box}
[hidden]{display:none!important}
body{font:15px/1.4 system-ui,-apple-system,"Segoe UI",Roboto,"DejaVu Sans",sans-serif;margin:0;padding:16px 24px;color:#1b1f24;background:#fff}
h1{font-size:1.5em;margin:0 0 4px}h2{font-size:1.2em;margin:24px 0 8px}
a{color:#0550ae}code,pre,.mono{font-family:"DejaVu Sans Mono",Consolas,monospace;font-size:.92em}
h1.mono{font-size:1.35em;overflow-wrap:anywhere}
pre{margin:0;white-space:pre-wrap;word-break:break-word}
.meta{color:#57606a;margin:0 0 12px}
nav{margin:0 0 12px}
table{border-collapse:collapse;width:100%}
th,td{text-align:left;vertical-align:top;padding:5px 8px;border-bottom:1px solid #d0d7de}
th{background:#f6f8fa;position:sticky;top:0}
tbody tr:nth-child(even){background:#fafbfc}
.counts{display:flex;flex-wrap:wrap;gap:6px;padding:0;margin:8px 0 12px;list-style:none}
.counts a,.counts span{display:inline-block;padding:3px 10px;border-radius:12px;text-decoration:none;color:inherit;border:1px solid #d0d7de}
.st{display:inline-block;padding:1px 8px;border-radius:10px;white-space:nowrap;border:1px solid transparent}
.st-same,.st-as-released{background:#dafbe1;border-color:#aceebb}
.st-new,.st-not-released{background:#ddf4ff;border-color:#b6e3ff}
.st-changed,.st-differs-from-release,.st-missing{background:#fff1c2;border-color:#f2d97d}
.st-unreachable,.st-failed,.st-stopped{background:#ffe2e0;border-color:#ffb8b0}
.st-not-read,.st-forgotten,.st-release{background:#eaeef2;border-color:#d0d7de}
#filter{display:flex;flex-wrap:wrap;gap:12px;align-items:center;margin:0 0 10px}
#filter input,#filter select{font:inherit;padding:4px 6px}
.t{white-space:nowrap}
.runs{list-style:none;padding:0;margin:0}
.runs li{padding:3px 0;border-bottom:1px solid #eaeef2}
.facts th{width:12em;background:none;position:static}
iframe{width:100%;height:600px;border:1px solid #d0d7de}
@media (max-width:760px){
body{padding:10px}
table.cards thead{display:none}
table.cards,table.cards tbody{display:block;width:100%}
table.cards tr{display:block;border:1px solid #d0d7de;border-radius:6px;margin:0 0 8px;padding:4px 0}
table.cards td{display:block;position:relative;border:0;padding:2px 8px 2px 8.5em;min-height:1.6em;overflow-wrap:anywhere}
table.cards td::before{content:attr(data-label);position:absolute;left:8px;width:7.5em;color:#57606a}
.facts th{width:7.5em}
iframe{height:420px}
}
)";

// The overview's filter: state and search from the controls, kept in the
// address's fragment (#state=changed&q=north) so a link or a reload keeps
// it. Without script the controls stay hidden and every row shows.
constexpr const char* kFilterScript = R"(
(function(){
var f=document.getElementById('filter'),s=document.getElementById('state'),q=document.getElementById('q'),
rows=document.querySelectorAll('#modules tbody tr'),shown=document.getElementById('shown');
function apply(){var st=s.value,t=q.value.toLowerCase(),n=0;
for(var i=0;i<rows.length;i++){var r=rows[i],ok=(!st||r.getAttribute('data-state')===st||r.getAttribute('data-release')===st)&&(!t||r.textContent.toLowerCase().indexOf(t)>=0);
r.hidden=!ok;if(ok)n++;}
shown.textContent=n+' of '+rows.length+' modules shown';}
function fromAddress(){var p=new URLSearchParams(location.hash.slice(1)||location.search.slice(1));
s.value=p.get('state')||'';if(s.selectedIndex<0)s.value='';q.value=p.get('q')||'';apply();}
function toAddress(){var p=new URLSearchParams();if(s.value)p.set('state',s.value);if(q.value)p.set('q',q.value);
try{history.replaceState(null,'','#'+p.toString());}catch(e){}apply();}
s.addEventListener('change',toAddress);q.addEventListener('input',toAddress);
window.addEventListener('hashchange',fromAddress);f.hidden=false;fromAddress();})();
)";

std::string Esc(const std::string& text) {
  return HtmlEscape(text);
}

// "differs from release" -> "st-differs-from-release".
std::string StateClass(const std::string& state) {
  // Spaces become dashes, and the result must match a ".st-…" rule in kStyle; a state without a
  // rule shows unstyled.
  std::string c = "st-";
  for (char ch : state) c += ch == ' ' ? '-' : ch;
  return c;
}

std::string Badge(const std::string& state) {
  // An empty state is shown as "not read".
  if (state.empty()) return "<span class=\"st st-not-read\">not read</span>";
  return "<span class=\"st " + StateClass(state) + "\">" + Esc(state) + "</span>";
}

// Works byte by byte, so non-ASCII text, '/' and '~' itself all become "~" plus two lowercase hex
// digits: "a b" gives "a~20b". Because '~' is always encoded, two different names never map to the
// same result, and a slash never adds a folder.
std::string SafeName(const std::string& name) {
  std::string out;
  for (unsigned char c : name) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
        c == '-' || c == '_')
      out += static_cast<char>(c);
    else
      out += Format("~%02x", c);
  }
  return out;
}

std::string CfgIdText(std::optional<uint32_t> id) {
  // Eight lowercase hex digits, zero-padded: 0x1A2B gives "00001a2b".
  return id ? Format("%08x", static_cast<unsigned>(*id))
            : std::string("(not a whole configuration)");
}

std::string Head(const std::string& title) {
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
         "<title>" +
         Esc(title) + "</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n";
}

// The label is written unescaped, so callers pass only plain literals with no quotes. The
// stylesheet shows it before each cell at phone width.
std::string Cell(const char* label, const std::string& html) {
  return std::string("<td data-label=\"") + label + "\">" + html + "</td>";
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  // Each line is escaped, and the lines are joined with '\n' inside one pre block.
  for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + Esc(line);
  return "<pre>" + text + "</pre>";
}

// A time that may break between its day and its hour, nowhere else.
std::string TimeHtml(const std::string& text) {
  // "2026-12-12T23:18:22Z" becomes "2026-12-12T" and "23:18:22Z", each kept on one line, with a
  // break allowed only between them.
  const auto t = text.find('T');
  if (t == std::string::npos) return Esc(text);
  return "<span class=\"t\">" + Esc(text.substr(0, t + 1)) + "</span><wbr><span class=\"t\">" +
         Esc(text.substr(t + 1)) + "</span>";
}

std::string ReleasedBy(const DashboardModule& m) {
  // Empty for a module the site's release does not list.
  if (!m.released) return "";
  return Esc(m.released->who) + "<br><span class=\"meta\">" + TimeHtml(m.released->time) +
         "</span>";
}

}  // namespace

std::string ModuleFolder(const std::string& site) {
  // Other sites get a "site-" prefix, so a site named "root" goes to "modules/site-root" and
  // cannot clash with the history's root, "modules/root".
  return site.empty() ? "modules/root" : "modules/site-" + SafeName(site);
}

std::string ModulePageName(const DashboardModule& m) {
  return ModuleFolder(m.site) + "/" + SafeName(m.file) + ".html";
}

std::string IoListPageName(const DashboardModule& m, const std::string& blob) {
  // The blob id is part of the name, so each version's I/O list has its own page next to the
  // module page.
  return ModuleFolder(m.site) + "/" + SafeName(m.file) + ".io-" + SafeName(blob) + ".html";
}

std::string RunPageName(const std::string& commit) {
  return "runs/" + SafeName(commit) + ".html";
}

std::string VersionFileName(const std::string& blob, const ModuleVariant& variant) {
  return "files/" + SafeName(blob) + "." + variant.fileExtension;
}

std::string DashboardTime(int64_t seconds) {
  using namespace std::chrono;
  // Read as UTC seconds. floor puts times before the epoch on the day before, so -1 gives
  // "1969-12-31T23:59:59Z" and 0 gives "1970-01-01T00:00:00Z".
  const sys_seconds t{std::chrono::seconds(seconds)};
  const auto day = floor<days>(t);
  const year_month_day ymd{day};
  const hh_mm_ss hms{t - day};
  return Format("%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                static_cast<int>(hms.seconds().count()));
}

std::string OverviewHtml(const DashboardData& data) {
  std::map<std::string, int> counts;
  std::map<std::string, int> sites;
  // The root counts as a site, so modules only at the root give "1 site".
  for (const DashboardModule& m : data.modules) {
    ++counts[m.state];
    // Modules with no release state are not counted under any release word.
    if (!m.release.empty()) ++counts[m.release];
    ++sites[m.site];
  }
  std::string html = Head("Plant dashboard");
  html += "<header><h1>Plant dashboard</h1><p class=\"meta\">" +
          std::to_string(data.modules.size()) + " module" + (data.modules.size() == 1 ? "" : "s") +
          " in " + std::to_string(sites.size()) + " site" + (sites.size() == 1 ? "" : "s");
  // data.head is the newest commit, the same run as data.runs.front(), since runs are stored
  // newest first.
  if (!data.runs.empty())
    html += "; last run " + DashboardTime(data.runs.front().time) + " (<code>" +
            data.head.substr(0, kShortId) + "</code>)";
  html += "</p></header>\n<ul class=\"counts\" aria-label=\"Modules by state\">";
  // Only states with at least one module are listed, in the order of the two fixed lists; a state
  // word outside those lists is counted but not shown.
  for (const auto* group : {&DashboardStates(), &DashboardReleaseStates()}) {
    for (const std::string& state : *group) {
      const auto it = counts.find(state);
      if (it == counts.end()) continue;
      std::string fragment = state;
      // Spaces become '+', which URLSearchParams in the script reads back as spaces: "not read"
      // links to "#state=not+read".
      for (char& c : fragment) c = c == ' ' ? '+' : c;
      html += "<li><a class=\"" + StateClass(state) + "\" href=\"#state=" + fragment + "\">" +
              std::to_string(it->second) + " " + Esc(state) + "</a></li>";
    }
  }
  html +=
      "</ul>\n<form id=\"filter\" hidden onsubmit=\"return false\"><label>State "
      "<select id=\"state\"><option value=\"\">all</option><optgroup label=\"Last run\">";
  // The option values are written unescaped; they come from the two fixed state lists.
  for (const std::string& s : DashboardStates())
    html += "<option value=\"" + s + "\">" + s + "</option>";
  html += "</optgroup><optgroup label=\"Release\">";
  for (const std::string& s : DashboardReleaseStates())
    html += "<option value=\"" + s + "\">" + s + "</option>";
  html +=
      "</optgroup></select></label> <label>Search <input id=\"q\" type=\"search\" "
      "placeholder=\"path, name, site, Cfg Id\"></label> <span id=\"shown\" "
      "class=\"meta\"></span></form>\n";
  html +=
      "<table id=\"modules\" class=\"cards\"><thead><tr><th>Site</th><th>Path</th>"
      "<th>Module name</th><th>Cfg Id</th><th>Last run</th><th>Release</th>"
      "<th>Last read</th><th>Last changed</th><th>Released by</th></tr></thead>\n<tbody>\n";
  for (const DashboardModule& m : data.modules) {
    // The script compares the selected value with both attributes, so one select filters by run
    // state or by release state.
    html += "<tr data-state=\"" + Esc(m.state) + "\" data-release=\"" + Esc(m.release) + "\">";
    html += Cell("Site", m.site.empty() ? "<span class=\"meta\">(root)</span>" : Esc(m.site));
    html += Cell("Path",
                 "<a class=\"mono\" href=\"" + ModulePageName(m) + "\">" + Esc(m.path) + "</a>");
    html += Cell("Module name", Esc(m.name));
    html += Cell("Cfg Id", "<span class=\"mono\">" + CfgIdText(m.cfgId) + "</span>");
    std::string state = Badge(m.state);
    // A failed read's full manifest result shows as a tooltip on the badge.
    if (!m.detail.empty()) state = "<span title=\"" + Esc(m.detail) + "\">" + state + "</span>";
    html += Cell("Last run", state);
    html += Cell("Release", m.release.empty() ? "" : Badge(m.release));
    html += Cell("Last read", m.lastRead.empty() ? std::string("never") : TimeHtml(m.lastRead));
    html += Cell("Last changed", TimeHtml(DashboardTime(m.lastChanged)));
    html += Cell("Released by", ReleasedBy(m));
    html += "</tr>\n";
  }
  html += "</tbody></table>\n<h2>Runs</h2>\n<ol class=\"runs\">\n";
  for (const DashboardRun& r : data.runs) {
    const std::string line = "<span class=\"mono\">" + DashboardTime(r.time) + "</span> " +
                             Esc(r.who) + " &middot; " + Esc(r.summary);
    // A run that changed no module file or release file is listed without a link.
    if (r.changes.empty())
      html += "<li>" + line + "</li>\n";
    else
      html += "<li><a href=\"" + RunPageName(r.commit) + "\">" + line + "</a></li>\n";
  }
  // The script comes after the table and the form because it looks them up by id as soon as it
  // runs.
  html += "</ol>\n<script>" + std::string(kFilterScript) + "</script>\n</body>\n</html>\n";
  return html;
}

std::string ModuleHtml(const DashboardModule& m, const std::vector<VersionFacts>& versions) {
  // Module pages sit in modules/<folder>/, two levels below the overview and the files folder.
  const std::string up = "../../";
  std::string html = Head(m.path + " - plant dashboard");
  html += "<nav><a href=\"" + up + kOverviewPage + "\">&larr; Overview</a></nav>\n";
  html += "<h1 class=\"mono\">" + Esc(m.path) + "</h1>\n<table class=\"facts\">";
  auto fact = [&](const char* label, const std::string& value) {
    html += std::string("<tr><th>") + label + "</th><td>" + value + "</td></tr>";
  };
  fact("Site", m.site.empty() ? "(root)" : Esc(m.site));
  fact("File", "<span class=\"mono\">" + Esc(m.file) + "</span>");
  fact("Module name", Esc(m.name));
  fact("Cfg Id", "<span class=\"mono\">" + CfgIdText(m.cfgId) + "</span>");
  fact("Last run", Badge(m.state) + (m.detail.empty() ? "" : " " + Esc(m.detail)));
  fact("Release", m.release.empty() ? "" : Badge(m.release));
  if (m.released)
    fact("Released", "<span class=\"mono\">" + Format("%08x", unsigned{m.released->cfgId}) +
                         "</span> by " + Esc(m.released->who) + ", " + Esc(m.released->time) +
                         ": " + Esc(m.released->why));
  fact("Last changed", DashboardTime(m.lastChanged));
  html +=
      "</table>\n<h2>Versions</h2>\n<table class=\"cards\"><thead><tr><th>Date</th><th>Who"
      "</th><th>Why</th><th>Cfg Id</th><th>Compared with the version before</th><th>File"
      "</th></tr></thead>\n<tbody>\n";
  // Walks from the last index down, so the newest version comes first; i-- > 0 stops after index 0
  // without wrapping the unsigned index. versions must hold one entry per version, in the same
  // order.
  for (std::size_t i = m.versions.size(); i-- > 0;) {
    const DashboardVersion& v = m.versions[i];
    const VersionFacts& f = versions[i];
    html += "<tr>" + Cell("Date", "<span class=\"mono\">" + DashboardTime(v.time) + "</span>") +
            Cell("Who", Esc(v.who)) + Cell("Why", Esc(v.why));
    // An earlier version can lack a blob when the file was removed and later added again.
    if (!v.blob) {
      html += Cell("Cfg Id", "") + Cell("Compared", Badge("forgotten")) + Cell("File", "");
    } else {
      html += Cell("Cfg Id", "<span class=\"mono\">" + CfgIdText(f.cfgId) + "</span>");
      html += Cell("Compared", v.before ? Lines(f.lines) : Badge("new"));
      // The download name is the file's name up to its last dot, then the version's UTC day:
      // "press.x" saved on 2026-12-12 downloads as "press-2026-12-12" plus the kind's extension. A
      // name with no dot is used whole.
      const std::string stem = m.file.substr(0, m.file.rfind('.'));
      const std::string day = DashboardTime(v.time).substr(0, 10);
      html +=
          Cell("File", "<a href=\"" + up + VersionFileName(*v.blob, *m.variant) + "\" download=\"" +
                           Esc(stem + "-" + day + "." + m.variant->fileExtension) + "\">" +
                           Esc(m.file) + "</a>");
    }
    html += "</tr>\n";
  }
  const std::string io = IoListPageName(m, m.blob());
  // The I/O list page sits in the same folder as this page, so only the last part of its name is
  // linked.
  const std::string ioHere = io.substr(io.rfind('/') + 1);
  html += "</tbody></table>\n<h2>I/O list</h2>\n<p><a href=\"" + ioHere +
          "\">Open the I/O list of the current version</a></p>\n<iframe src=\"" + ioHere +
          "\" title=\"I/O list\" loading=\"lazy\"></iframe>\n</body>\n</html>\n";
  return html;
}

std::string RunHtml(const DashboardRun& run, const std::vector<RunEntry>& entries) {
  // Run pages sit in runs/, one level below the overview, and entry links are site-relative, so
  // each gets this prefix.
  const std::string up = "../";
  std::string html = Head(run.summary + " - plant dashboard");
  html += "<nav><a href=\"" + up + kOverviewPage + "\">&larr; Overview</a></nav>\n";
  html += "<h1>" + Esc(run.summary) + "</h1>\n<table class=\"facts\">";
  html += "<tr><th>Date</th><td class=\"mono\">" + DashboardTime(run.time) + "</td></tr>";
  html += "<tr><th>Who</th><td>" + Esc(run.who) + "</td></tr>";
  if (!run.why.empty()) html += "<tr><th>Why</th><td>" + Esc(run.why) + "</td></tr>";
  html += "<tr><th>Run</th><td class=\"mono\">" + Esc(run.commit) + "</td></tr></table>\n";
  html +=
      "<h2>What changed</h2>\n<table class=\"cards\"><thead><tr><th>Module</th><th>State"
      "</th><th>Compared with the version before</th></tr></thead>\n<tbody>\n";
  for (const RunEntry& e : entries) {
    const std::string title =
        e.link.empty() ? "<span class=\"mono\">" + Esc(e.title) + "</span>"
                       : "<a class=\"mono\" href=\"" + up + e.link + "\">" + Esc(e.title) + "</a>";
    html += "<tr>" + Cell("Module", title) + Cell("State", Badge(e.state)) +
            Cell("Compared", e.lines.empty() ? "" : Lines(e.lines)) + "</tr>\n";
  }
  html += "</tbody></table>\n</body>\n</html>\n";
  return html;
}

}  // namespace krn
