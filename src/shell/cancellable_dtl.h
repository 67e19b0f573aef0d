// The module link's network layer in the desktop programs: each request
// runs on a thread of its own while the worker waits for it or for the
// window to stop the work (ModuleWorkStop). A stopped request is not waited
// for: it ends by itself (within its time-out) with the network layer it
// used, and the link goes on with a fresh one, its library and drivers
// opened as before. So Cancel and closing take effect at once, also while a
// module does not answer.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "link/dtl.h"
#include "shell/module_work_stop.h"

namespace krn::shell {

class CancellableDtl : public Dtl {
 public:
  // `first` carries the requests until one is stopped; `make` gives the
  // next one (none: requests are always waited for).
  CancellableDtl(std::unique_ptr<Dtl> first, std::function<std::unique_ptr<Dtl>()> make,
                 std::shared_ptr<ModuleWorkStop> stop);
  ~CancellableDtl() override;

  uint32_t StartLibrary() override;
  void StopLibrary() override;
  uint32_t DriverList(std::vector<std::string>& names, uint32_t timeoutMs) override;
  uint32_t OpenDriver(uint32_t driverId, const std::string& name, uint32_t timeoutMs) override;
  uint32_t CloseDriver(uint32_t driverId, uint32_t timeoutMs) override;
  std::string ErrorText(uint32_t code) override;
  bool CreateTargetFromPath(const std::string& pathText, DtlTarget& target) override;
  DtlReply CipMessageSend(const DtlTargetRecord& target, uint8_t service,
                          const std::vector<uint8_t>& path, const uint8_t* data,
                          std::size_t dataSize, uint8_t* reply, std::size_t replyCapacity,
                          uint32_t timeoutMs) override;

 private:
  // Leaves the current network layer to the stopped request and opens a
  // fresh one as the link had it.
  void Replace();

  std::shared_ptr<Dtl> inner_;
  std::function<std::unique_ptr<Dtl>()> make_;
  std::shared_ptr<ModuleWorkStop> stop_;
  bool started_ = false;
  std::map<uint32_t, std::string> openDrivers_;
  // The texts of the failures of finished requests, by code.
  std::map<uint32_t, std::string> texts_;
};

}  // namespace krn::shell
