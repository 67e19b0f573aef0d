// The I/O list laid out for a paged printer (PDF and print): the same
// texts, headings and tables as its HTML page.
#pragma once

#include "logix/io_report.h"
#include "logix/print_document.h"

namespace krn {

PrintDocument IoReportPrintDocument(const IoReport& report);

}  // namespace krn
