// What the link benchmarks drive: the monitor's document, module link and
// transactions over a real EtherNet/IP link to `path`, without a window and
// with nobody to answer but the silent user.
#pragma once

#include <string>

#include "config/document.h"
#include "config/heard_config.h"
#include "link/enip_dtl.h"
#include "link/modulelink.h"
#include "link/transactions.h"
#include "silent_ui.h"

namespace krn::bench {

class NoWindow : public TransactionHost {
 public:
  bool NewFileKeepingLink() override { return true; }
  void RebuildTree() override {}
};

struct LinkRig {
  explicit LinkRig(const std::string& path)
      : document(MonitorVariant(), ui),
        link(dtl, MonitorVariant(), ui),
        transactions(link, document, host, heard) {
    ui.SetPath(path);
  }
  SilentUi ui;
  EnipDtl dtl;
  ConfigDocument document;
  ModuleLink link;
  NoWindow host;
  HeardConfig heard{};
  ModuleTransactions transactions;
};

}  // namespace krn::bench
