#include "link/transactions.h"

#include <string>

#include "config/messages.h"
#include "link/link_texts.h"

namespace krn {

ModuleTransactions::ModuleTransactions(ModuleLink& link, ConfigDocument& document,
                                       TransactionHost& host, HeardConfig& heard,
                                       SleepFunction sleep)
    : link_(link),
      document_(document),
      host_(host),
      heard_(heard),
      sleep_(std::move(sleep)),
      ui_(document.Ui()),
      variant_(document.Variant()) {}

void ModuleTransactions::Report(const LinkResult& result, const std::string& title, MsgIcon icon) {
  ui_.Show(msg::Report(result.Error(), title, icon));
}

LinkResult ModuleTransactions::LeftEmpty(const LinkResult& result) {
  return LinkResult::Failure(result.Error() + "\n\n" + std::string(kModuleLeftEmpty));
}

bool ModuleTransactions::AskToClearModule() {
  return ui_.Show(msg::Numbered(MessageId::ClearModuleQuestion, variant_)) == MsgResult::Ok;
}

TransactionOutcome ModuleTransactions::UploadConfig() {
  // Open first: a failed or cancelled opening leaves the document and its
  // view as they were.
  if (!link_.EnsureOpen()) return TransactionOutcome::Cancelled;
  // The module's image is read into a scratch image and replaces the
  // document's only when every read succeeded: a failed or cancelled upload
  // leaves the document (image, file, modified state, tree) as it was, so a
  // later save cannot replace the file with an empty configuration.
  ConfigImage scratch{};
  BusyScope busy(ui_);
  const LinkResult read = link_.ReadConfig(scratch);
  if (!read.Ok()) {
    busy.End();
    Report(read, std::string(kReadModuleConfigTitle), MsgIcon::None);
    return read.Error() == kOperationCanceled ? TransactionOutcome::Cancelled
                                              : TransactionOutcome::Failed;
  }
  UpdateCfgId(scratch);
  document_.Image() = scratch;
  host_.RebuildTree();
  document_.OfferExportTags();
  busy.End();
  document_.SetModified();
  return TransactionOutcome::Done;
}

TransactionOutcome ModuleTransactions::DownloadConfig() {
  ConfigImage& image = document_.Image();
  if (!DownloadMayRun(image, variant_, ui_)) return TransactionOutcome::Refused;
  if (!AskToClearModule()) return TransactionOutcome::Cancelled;
  if (!link_.EnsureOpen()) return TransactionOutcome::Cancelled;

  BusyScope busy(ui_);
  bool cleared = false;
  auto fail = [&](const LinkResult& result, const std::string& title, MsgIcon icon) {
    ui_.EndProgress();
    busy.End();
    Report(cleared ? LeftEmpty(result) : result, title, icon);
    return TransactionOutcome::Failed;
  };
  // Until the module is cleared the download can be cancelled; from the
  // clearing on it cannot, and each step says so.
  ProgressStep starting;
  starting.text = kStartingEdits;
  starting.cancellable = true;
  ui_.Progress(starting);
  if (LinkResult r = link_.StartEdits(); !r.Ok())
    return fail(r, std::string(kStartEditsTitle), MsgIcon::Stop);
  ProgressStep clearing;
  clearing.text = kClearingModule;
  clearing.note = kDownloadCannotBeCancelled;
  ui_.Progress(clearing);
  host_.ModuleClearing();
  if (LinkResult r = link_.ClearConfig(); !r.Ok())
    return fail(r, ClearFailedTitle(variant_), MsgIcon::None);
  cleared = true;
  if (LinkResult r = link_.WriteConfig(image); !r.Ok())
    return fail(r, WriteFailedTitle(variant_), MsgIcon::Stop);
  // One request of up to 20 s while the module writes its FLASH: the
  // progress window counts the seconds.
  ProgressStep flash;
  flash.text = kWritingFlash;
  flash.note = kDownloadCannotBeCancelled;
  flash.countsSeconds = true;
  ui_.Progress(flash);
  if (LinkResult r = link_.EndConfig(); !r.Ok())
    return fail(r, EndFailedTitle(variant_), MsgIcon::Stop);
  ui_.EndProgress();
  return TransactionOutcome::Done;
}

TransactionOutcome ModuleTransactions::StartAutoConfiguration() {
  if (!AskToClearModule()) return TransactionOutcome::Cancelled;
  // The link opens before New File, as the upload opens before it reads: a
  // cancelled path dialog or a failed opening leaves the document as it was.
  if (!link_.EnsureOpen()) return TransactionOutcome::Cancelled;
  // Stopped at its save-changes question, New File keeps the user's
  // configuration; building over it would throw it away.
  if (!host_.NewFileKeepingLink()) {
    ui_.EndProgress();  // the opening's
    return TransactionOutcome::Cancelled;
  }

  BusyScope busy(ui_);
  ProgressStep starting;
  starting.text = kStartingAutoScan;
  ui_.Progress(starting);
  if (LinkResult r = link_.ClearConfig(); !r.Ok()) {
    ui_.EndProgress();
    busy.End();
    Report(r, ClearFailedTitle(variant_), MsgIcon::None);
    return TransactionOutcome::Failed;
  }
  sleep_(kAutoScanStartWaitMs);
  if (LinkResult r = link_.StartAutoScan(); !r.Ok()) {
    ui_.EndProgress();
    busy.End();
    Report(r, AutoScanFailedTitle(variant_), MsgIcon::None);
    return TransactionOutcome::Failed;
  }
  heard_ = HeardConfig{};
  if (const TransactionOutcome polled = AwaitAutoScan(busy); polled != TransactionOutcome::Done)
    return polled;

  // The build may report a card file out of range or overlapping.
  busy.End();
  if (BuildFromHeard(document_.Image(), heard_, variant_, ui_)) host_.RebuildTree();
  document_.SetModified();
  return TransactionOutcome::Done;
}

TransactionOutcome ModuleTransactions::AwaitAutoScan(BusyScope& busy) {
  const int pollMs = variant_.heardPollMs;
  for (int reads = 1; reads <= kAutoScanMaxPolls; ++reads) {
    if (LinkResult r = link_.ReadHeardConfig(heard_); !r.Ok()) {
      ui_.EndProgress();
      busy.End();
      // The user's Cancel may end the read under way.
      if (r.Error() == kOperationCanceled) {
        Report(LeftEmpty(r), variant_.autoScanTimeoutTitle, MsgIcon::None);
        return TransactionOutcome::Cancelled;
      }
      Report(r, HeardReadFailedTitle(variant_), MsgIcon::Stop);
      return TransactionOutcome::Failed;
    }
    if (heard_.ScanComplete()) {
      ui_.EndProgress();
      return TransactionOutcome::Done;
    }
    ProgressStep step;
    const int secondsLeft = ((kAutoScanMaxPolls - reads) * pollMs + 999) / 1000;
    step.text = "Waiting for the " + variant_.moduleWord + "'s auto-scan, " +
                std::to_string(secondsLeft) + " s left";
    step.done = reads;
    step.total = kAutoScanMaxPolls;
    step.cancellable = true;
    if (!ui_.Progress(step)) {
      ui_.EndProgress();
      busy.End();
      Report(LeftEmpty(LinkResult::Failure(std::string(kOperationCanceled))),
             variant_.autoScanTimeoutTitle, MsgIcon::None);
      return TransactionOutcome::Cancelled;
    }
    sleep_(pollMs);
  }
  ui_.EndProgress();
  busy.End();
  Report(LeftEmpty(LinkResult::Failure(std::string(kAutoScanTimeout))),
         variant_.autoScanTimeoutTitle, MsgIcon::Stop);
  return TransactionOutcome::Failed;
}

}  // namespace krn
