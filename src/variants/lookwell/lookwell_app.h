// The Lookwell program's classes: the application object, the document and the
// configuration tree of the monitor variant, bound by its one document type.
#pragma once

#include "shell/program_classes.h"

using CMyLookwellApp = krn::shell::ProgramApp<krn::MonitorVariant>;
using CMyLookwellDoc = CMyLookwellApp::Document;
using CMyLookwellView = CMyLookwellApp::View;
