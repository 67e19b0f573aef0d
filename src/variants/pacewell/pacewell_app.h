// The Pacewell program's classes: the application object, the document and the
// configuration tree of the scanner variant, bound by its one document type.
#pragma once

#include "shell/program_classes.h"

using CMyPacewellApp = krn::shell::ProgramApp<krn::ScannerVariant>;
using CMyPacewellDoc = CMyPacewellApp::Document;
using CMyPacewellView = CMyPacewellApp::View;
