// Module work of the main window on a worker thread: the parts it shares
// with the window (the module link and its network layer, kept alive by
// every job that uses them) and one module command's job. The job runs the
// GUI-free transaction on a copy of the document; the window's document is
// brought up to date at the transaction's own steps (New File, the tree
// rebuilt) and when the job ends, always on the window's thread, so the
// window never reads what the worker writes.
#pragma once

#include <memory>

#include "config/document.h"
#include "config/heard_config.h"
#include "link/dtl.h"
#include "link/module_comparison.h"
#include "link/modulelink.h"
#include "link/transactions.h"
#include "shell/worker_ui.h"

namespace krn::shell {

struct ModuleLinkParts {
  std::shared_ptr<WorkerUi> ui;
  std::unique_ptr<Dtl> dtl;
  std::unique_ptr<ModuleLink> link;  // declared last: it goes first
};

// The commands that talk to the module: the Actions menu's three and
// Compare with Module.
enum class ModuleCommand { Upload, Download, AutoConfiguration, CompareWithModule };

struct ModuleJob {
  ModuleJob(ModuleCommand command, std::shared_ptr<ModuleLinkParts> parts,
            const ConfigDocument& document, const HeardConfig& heard);

  // Worker thread: the transaction, reaching the window through `host`.
  void Run(TransactionHost& host);

  ModuleCommand command;
  std::shared_ptr<ModuleLinkParts> parts;
  ConfigDocument work;  // the document as the transaction sees it
  HeardConfig heard;
  TransactionOutcome outcome = TransactionOutcome::Cancelled;
  // Compare with Module: what was read, never the document's.
  ModuleReadOutcome compareRead = ModuleReadOutcome::NotOpened;
  ConfigImage moduleImage{};
};

}  // namespace krn::shell
