// The I/O list as one self-contained HTML file: inline CSS, no scripts, no
// links to other files. Printed from a browser each rack starts a new page
// and long tables repeat their column headings on every page.
#pragma once

#include <string>
#include <string_view>

#include "logix/io_report.h"

namespace krn {

std::string IoReportHtml(const IoReport& report);

// `text` with &, <, > and " written as character references.
std::string HtmlEscape(std::string_view text);

}  // namespace krn
