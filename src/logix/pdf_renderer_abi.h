// The entry point of the PDF renderer module that the command-line
// companion loads when it is asked for a PDF: the command line itself links
// no Qt, so its other commands (and HTML output) run where Qt is absent.
// The module and the program come from one build; the name carries a
// version so that a stale module is refused rather than misread.
#pragma once

#include <string>

#include "logix/print_document.h"

// Lays `document` out on A4 pages and returns the PDF file's bytes in
// `pdf`; false with a reason in `error` when it could not.
using KrnPrintDocumentPdfFn = bool (*)(const krn::PrintDocument* document, std::string* pdf,
                                       std::string* error);
inline constexpr const char* kKrnPrintDocumentPdfSymbol = "KrnPrintDocumentPdfV1";
// Whether the renderer can run here (Qt's offscreen platform loads from
// Qt's installed plugin folder); false with the reason in `error`. Asked
// once before the first document: a platform Qt cannot set up would
// otherwise end the program with an abort.
using KrnPdfRendererReadyFn = bool (*)(std::string* error);
inline constexpr const char* kKrnPdfRendererReadySymbol = "KrnPdfRendererReadyV1";
// The module's file, relative to the folder of the program: beside it on
// Windows, as a program's DLLs are.
#ifdef _WIN32
inline constexpr const char* kKrnPdfRendererPath = "krn-io-list-pdf.dll";
#else
inline constexpr const char* kKrnPdfRendererPath = "../lib/krn735/krn-io-list-pdf.so";
#endif
