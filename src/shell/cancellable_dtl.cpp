#include "shell/cancellable_dtl.h"

#include <algorithm>

#include "link/enip/link_codes.h"
#include "link/link_texts.h"
#include "shell/background_thread.h"

namespace krn::shell {

namespace {

// How long the replaced network layer is given to close its drivers.
constexpr uint32_t kReopenTimeoutMs = 1000;

}  // namespace

CancellableDtl::CancellableDtl(std::unique_ptr<Dtl> first,
                               std::function<std::unique_ptr<Dtl>()> make,
                               std::shared_ptr<ModuleWorkStop> stop)
    : inner_(std::move(first)), make_(std::move(make)), stop_(std::move(stop)) {}

CancellableDtl::~CancellableDtl() = default;

uint32_t CancellableDtl::StartLibrary() {
  const uint32_t code = inner_->StartLibrary();
  if (code == 0) started_ = true;
  return code;
}

void CancellableDtl::StopLibrary() {
  inner_->StopLibrary();
  started_ = false;
  openDrivers_.clear();
}

uint32_t CancellableDtl::DriverList(std::vector<std::string>& names, uint32_t timeoutMs) {
  return inner_->DriverList(names, timeoutMs);
}

uint32_t CancellableDtl::OpenDriver(uint32_t driverId, const std::string& name,
                                    uint32_t timeoutMs) {
  const uint32_t code = inner_->OpenDriver(driverId, name, timeoutMs);
  if (code == 0) openDrivers_[driverId] = name;
  return code;
}

uint32_t CancellableDtl::CloseDriver(uint32_t driverId, uint32_t timeoutMs) {
  openDrivers_.erase(driverId);
  return inner_->CloseDriver(driverId, timeoutMs);
}

std::string CancellableDtl::ErrorText(uint32_t code) {
  if (code == enip::kLinkCancelled) return std::string(kOperationCanceled);
  if (const auto it = texts_.find(code); it != texts_.end()) return it->second;
  return inner_->ErrorText(code);
}

bool CancellableDtl::CreateTargetFromPath(const std::string& pathText, DtlTarget& target) {
  return inner_->CreateTargetFromPath(pathText, target);
}

DtlReply CancellableDtl::CipMessageSend(const DtlTargetRecord& target, uint8_t service,
                                        const std::vector<uint8_t>& path, const uint8_t* data,
                                        std::size_t dataSize, uint8_t* reply,
                                        std::size_t replyCapacity, uint32_t timeoutMs) {
  const DtlReply cancelled{enip::kLinkCancelled, 0, 0};
  if (stop_->Stopped()) return cancelled;

  // The request thread owns copies of everything it reads and writes, so it
  // may outlive this call.
  struct Call {
    std::vector<uint8_t> data;
    std::vector<uint8_t> reply;
    DtlReply result;
    std::string text;
    bool done = false;
  };
  auto call = std::make_shared<Call>();
  if (data != nullptr) call->data.assign(data, data + dataSize);
  call->reply.resize(replyCapacity);
  const bool withData = data != nullptr;
  StartBackgroundThread(
      [inner = inner_, stop = stop_, call, target, service, path, dataSize, withData, timeoutMs] {
        const DtlReply r =
            inner->CipMessageSend(target, service, path, withData ? call->data.data() : nullptr,
                                  dataSize, call->reply.data(), call->reply.size(), timeoutMs);
        std::string text = r.status != 0 ? inner->ErrorText(r.status) : std::string();
        stop->Signal([&] {
          call->result = r;
          call->text = std::move(text);
          call->done = true;
        });
      });

  // Without a fresh network layer to go on with, the request is waited for.
  const bool done = make_ ? stop_->Await([&call] { return call->done; })
                          : stop_->AwaitUnstoppable([&call] { return call->done; });
  if (!done) {
    Replace();
    return cancelled;
  }
  const DtlReply result = call->result;
  if (result.status != 0) texts_[result.status] = call->text;
  std::copy_n(call->reply.begin(), std::min(result.size, replyCapacity), reply);
  return result;
}

void CancellableDtl::Replace() {
  std::shared_ptr<Dtl> fresh = make_();
  if (started_) fresh->StartLibrary();
  for (const auto& [id, name] : openDrivers_) fresh->OpenDriver(id, name, kReopenTimeoutMs);
  inner_ = std::move(fresh);
}

}  // namespace krn::shell
