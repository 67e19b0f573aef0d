// A Dtl that passes every call to another one: the base of the wrappers that
// change a call or two (the plant run's shared device connection, a test's
// request counter) and leave the rest as the inner Dtl does it.
#pragma once

#include "link/dtl.h"

namespace krn {

class ForwardingDtl : public Dtl {
 public:
  explicit ForwardingDtl(Dtl& inner) : inner_(inner) {}

  uint32_t StartLibrary() override { return inner_.StartLibrary(); }
  void StopLibrary() override { inner_.StopLibrary(); }
  uint32_t DriverList(std::vector<std::string>& names, uint32_t timeoutMs) override {
    return inner_.DriverList(names, timeoutMs);
  }
  uint32_t OpenDriver(uint32_t driverId, const std::string& name, uint32_t timeoutMs) override {
    return inner_.OpenDriver(driverId, name, timeoutMs);
  }
  uint32_t CloseDriver(uint32_t driverId, uint32_t timeoutMs) override {
    return inner_.CloseDriver(driverId, timeoutMs);
  }
  std::string ErrorText(uint32_t code) override { return inner_.ErrorText(code); }
  bool CreateTargetFromPath(const std::string& pathText, DtlTarget& target) override {
    return inner_.CreateTargetFromPath(pathText, target);
  }
  DtlReply CipMessageSend(const DtlTargetRecord& target, uint8_t service,
                          const std::vector<uint8_t>& path, const uint8_t* data,
                          std::size_t dataSize, uint8_t* reply, std::size_t replyCapacity,
                          uint32_t timeoutMs) override {
    return inner_.CipMessageSend(target, service, path, data, dataSize, reply, replyCapacity,
                                 timeoutMs);
  }

 private:
  Dtl& inner_;
};

}  // namespace krn
