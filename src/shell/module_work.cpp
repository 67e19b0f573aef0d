#include "shell/module_work.h"

namespace krn::shell {

ModuleJob::ModuleJob(ModuleCommand c, std::shared_ptr<ModuleLinkParts> p,
                     const ConfigDocument& document, const HeardConfig& h)
    : command(c), parts(std::move(p)), work(document.Variant(), *parts->ui), heard(h) {
  work.Image() = document.Image();
  work.SetModified(document.IsModified());
}

void ModuleJob::Run(TransactionHost& host) {
  WorkerUi* ui = parts->ui.get();
  ModuleTransactions transactions(*parts->link, work, host, heard,
                                  [ui](int milliseconds) { ui->Sleep(milliseconds); });
  switch (command) {
    case ModuleCommand::Upload: outcome = transactions.UploadConfig(); break;
    case ModuleCommand::Download: outcome = transactions.DownloadConfig(); break;
    case ModuleCommand::AutoConfiguration: outcome = transactions.StartAutoConfiguration(); break;
    case ModuleCommand::CompareWithModule:
      compareRead = ReadModuleForComparison(*parts->link, *ui, moduleImage);
      break;
  }
}

}  // namespace krn::shell
