// Paints a print document (an I/O list) on paged devices: the PDF writer
// and the printer. Every page carries the document's running header and
// "Page n of m"; a table that goes on to the next page repeats its column
// headings there; rows are never split, and text too wide for its column
// wraps instead of being cut off. Needs QtGui only, no widgets, so that it
// runs headless on the offscreen platform.
#pragma once

#include <QByteArray>
#include <QString>

#include "logix/print_document.h"

class QPagedPaintDevice;

namespace krn::shell {

// Lays the document out on the device's pages (its page size and margins)
// and paints them. Returns the number of pages, 0 when painting could not
// start on the device.
int PaintPrintDocument(const PrintDocument& document, QPagedPaintDevice& device);

// The document as a PDF file on A4 pages with 15 mm side margins.
bool PrintDocumentPdf(const PrintDocument& document, QByteArray& pdf, QString& error);

}  // namespace krn::shell
