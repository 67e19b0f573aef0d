// The classes of one desktop program (the application object, the document
// and the configuration tree) bound by its one document type. The programs
// differ only in their variant, so each names this template once with its
// own variant and keeps its documented class names as aliases.
#pragma once

#include <memory>

#include "config/module_variant.h"
#include "shell/config_tree_view.h"
#include "shell/configurator_app.h"
#include "shell/shell_document.h"

namespace krn::shell {

template <const ModuleVariant& (*VariantOf)()>
class ProgramApp final : public ConfiguratorApp {
 public:
  class Document final : public ShellDocument {
   public:
    using ShellDocument::ShellDocument;
  };

  class View final : public ConfigTreeView {
   public:
    using ConfigTreeView::ConfigTreeView;
  };

  ProgramApp() : ConfiguratorApp(Template()) {}

  static DocTemplate Template() {
    DocTemplate t = DefaultDocTemplate(VariantOf());
    t.createDocument = [](const ModuleVariant& v, UserInterface& ui) {
      return std::make_unique<Document>(v, ui);
    };
    t.createView = [](ShellDocument& doc, UserInterface& ui, QWidget* parent) {
      return new View(doc, ui, parent);
    };
    return t;
  }
};

}  // namespace krn::shell
