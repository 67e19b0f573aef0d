// What the end-to-end module tests share: a Dtl that counts the services it
// carries on top of the real EnipDtl, a host without a window, and the
// pieces of one module session against krnsim.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "config/document.h"
#include "config/heard_config.h"
#include "config/image.h"
#include "link/enip_dtl.h"
#include "link/forwarding_dtl.h"
#include "link/modulelink.h"
#include "link/transactions.h"
#include "support/krnsim_process.h"
#include "support/recording_ui.h"

namespace krn::test {

class CountingDtl : public ForwardingDtl {
 public:
  CountingDtl() : ForwardingDtl(real) {}

  EnipDtl real;
  std::map<uint8_t, int> sent;  // requests by service

  DtlReply CipMessageSend(const DtlTargetRecord& target, uint8_t service,
                          const std::vector<uint8_t>& path, const uint8_t* data,
                          std::size_t dataSize, uint8_t* reply, std::size_t replyCapacity,
                          uint32_t timeoutMs) override {
    ++sent[service];
    return ForwardingDtl::CipMessageSend(target, service, path, data, dataSize, reply,
                                         replyCapacity, timeoutMs);
  }
};

class WindowlessHost : public TransactionHost {
 public:
  explicit WindowlessHost(ConfigDocument& document) : document_(document) {}
  int treeRebuilds = 0;
  bool NewFileKeepingLink() override {
    document_.NewConfiguration();
    return true;
  }
  void RebuildTree() override { ++treeRebuilds; }

 private:
  ConfigDocument& document_;
};

// One program's worth of module work: a document, its link and the
// transactions, with waits that return at once.
struct ModuleSession {
  explicit ModuleSession(const ModuleVariant& variant, const std::string& path)
      : document(variant, ui),
        link(dtl, variant, ui, [](int) {}),
        host(document),
        transactions(link, document, host, heard, [](int) {}) {
    ui.paths.push_back(path);
  }

  RecordingUi ui;
  CountingDtl dtl;
  ConfigDocument document;
  ModuleLink link;
  WindowlessHost host;
  HeardConfig heard{};
  ModuleTransactions transactions;
};

}  // namespace krn::test
