#include "sim/sim_module.h"

#include <algorithm>
#include <cerrno>

#include "config/atomic_file.h"
#include "config/image_checksum.h"
#include "config/image_layout.h"
#include "config/input_file.h"
#include "util/byte_order.h"

namespace krn::sim {

using namespace krn::enip;

namespace {

const ModuleVariant& VariantOf(ModuleKind kind) {
  return kind == ModuleKind::Monitor ? MonitorVariant() : ScannerVariant();
}

}  // namespace

SimModule::SimModule(const ModuleSettings& settings)
    : variant_(VariantOf(settings.kind)), settings_(settings) {
  identity_.vendorId = variant_.vendorId;
  identity_.productCode = settings.productCode != 0 ? settings.productCode : variant_.productCode;
  identity_.productName =
      settings.productName.empty() ? variant_.productName : settings.productName;
  identity_.serialNumber = settings.serialNumber;
}

bool SimModule::LoadFlash(std::string& error) {
  if (settings_.flashPath.empty()) return true;
  // Only a file is read (a FIFO or a device is refused, never waited for),
  // and never more than one byte beyond the image. No file yet: the module
  // starts unconfigured.
  std::string content;
  if (const FileStatus status = ReadFileHead(settings_.flashPath, content, kImageSize);
      !status.ok()) {
    if (status.error == ENOENT) return true;
    error = "cannot read FLASH: " + FileErrorText(status, settings_.flashPath);
    return false;
  }
  if (content.size() != kImageSize) {
    error = "FLASH file " + settings_.flashPath + " is not a " + std::to_string(kImageSize) +
            "-byte configuration image";
    return false;
  }
  std::copy(content.begin(), content.end(), reinterpret_cast<char*>(flash_.data()));
  return true;
}

bool SimModule::StoreFlash(const ImageBytes& image) {
  if (settings_.flashPath.empty()) {
    flash_ = image;
    return true;
  }
  // The project's safe save: a temporary file of its own, created
  // exclusively beside the target and renamed over it, so a stop halfway
  // never leaves a damaged FLASH file, a planted link is never written
  // through, and two simulators on one FLASH file never share a temporary.
  const FileStatus status = WriteFileAtomically(
      settings_.flashPath,
      std::string_view(reinterpret_cast<const char*>(image.data()), image.size()));
  storeError_ =
      status.ok() ? "" : "cannot store FLASH: " + FileErrorText(status, settings_.flashPath);
  // FLASH that cannot be written keeps what it held, as the error answer says.
  if (status.ok()) flash_ = image;
  return status.ok();
}

CipOutcome SimModule::Request(const MrRequest& request) {
  if (auto fault = faults_.Next(request.service)) {
    switch (fault->kind) {
      case FaultKind::Silent: return {CipOutcome::Kind::Silent, 0, {}, {}};
      case FaultKind::Drop: return {CipOutcome::Kind::Drop, 0, {}, {}};
      case FaultKind::Fail: {
        std::vector<uint16_t> extended;
        if (fault->extended) extended.push_back(*fault->extended);
        return CipOutcome::Error(fault->general, std::move(extended));
      }
    }
  }
  return Serve(request);
}

CipOutcome SimModule::Serve(const MrRequest& request) {
  LogicalPath path;
  CipOutcome error;
  if (!DecodeTargetPath(request.path, path, error)) return error;
  if (path.classId == 1) return IdentityRequest(identity_, request.service, path);
  if (path.classId == kClassConfig) return ConfigRequest(request.service, path, request.data);
  return CipOutcome::Error(kCipPathDestinationUnknown);
}

CipOutcome SimModule::ConfigRequest(uint8_t service, const LogicalPath& path,
                                    std::span<const uint8_t> data) {
  if (service == kSvcGetAttributeSingle) {
    if (path.instance.value_or(0) != 1 || !path.attribute) {
      return CipOutcome::Error(kCipPathDestinationUnknown);
    }
    if (*path.attribute != 2) return CipOutcome::Error(kCipAttributeNotSupported);
    return HeardRead();
  }
  // The configuration services address the class; instance 1 is taken as
  // the same object.
  if (path.attribute || path.instance.value_or(1) != 1) {
    return CipOutcome::Error(kCipPathDestinationUnknown);
  }
  const bool takesData = service == kSvcWriteChunk || service == kSvcReadChunk;
  if (!takesData && service >= kSvcStartEdits && service <= kSvcEndEdits && !data.empty()) {
    return CipOutcome::Error(kCipTooMuchData);
  }
  switch (service) {
    case kSvcStartEdits:
      edit_ = flash_;
      editing_ = true;
      return CipOutcome::Ok();
    case kSvcAbandonEdits: editing_ = false; return CipOutcome::Ok();
    case kSvcStartAutoScan:
      editing_ = false;
      scan_ = Scan::Running;
      heardReads_ = 0;
      return CipOutcome::Ok();
    case kSvcClear: {
      if (!StoreFlash(ImageBytes{})) return CipOutcome::Error(kCipDeviceStateConflict);
      edit_.fill(0);
      return CipOutcome::Ok();
    }
    case kSvcEndEdits: return EndEdits();
    case kSvcWriteChunk: return WriteChunk(data);
    case kSvcReadChunk: return ReadChunk(data);
    default: return CipOutcome::Error(kCipServiceNotSupported);
  }
}

CipOutcome SimModule::HeardRead() {
  if (scan_ == Scan::Running) {
    ++heardReads_;
    if (settings_.scanPolls != 0 && heardReads_ >= settings_.scanPolls) scan_ = Scan::Complete;
  }
  HeardBytes record{};
  if (scan_ == Scan::Complete) {
    record = settings_.heard;
    record[0] = static_cast<uint8_t>(record[0] | 1);
  }
  return CipOutcome::Ok(std::vector<uint8_t>(record.begin(), record.end()));
}

CipOutcome SimModule::EndEdits() {
  if (!editing_) return CipOutcome::Error(kCipObjectStateConflict);
  editing_ = false;
  if (ImageWordSum(edit_.data()) != 0) {
    return CipOutcome::Error(kCipInvalidAttributeValue, {uint16_t{layout::kChecksum}});
  }
  if (GetLe32(edit_.data() + layout::kCheckPattern) != variant_.checkPattern) {
    return CipOutcome::Error(kCipInvalidAttributeValue, {uint16_t{layout::kCheckPattern}});
  }
  return StoreFlash(edit_) ? CipOutcome::Ok() : CipOutcome::Error(kCipDeviceStateConflict);
}

CipOutcome SimModule::WriteChunk(std::span<const uint8_t> data) {
  if (!editing_) return CipOutcome::Error(kCipObjectStateConflict);
  if (data.size() < 5) return CipOutcome::Error(kCipNotEnoughData);
  if (data.size() > 4 + kMaxChunk) return CipOutcome::Error(kCipTooMuchData);
  const uint64_t offset = GetLe32(data.data());
  const std::size_t size = data.size() - 4;
  if (offset + size > kImageSize) return CipOutcome::Error(kCipInvalidAttributeValue, {0});
  std::copy(data.begin() + 4, data.end(), edit_.begin() + static_cast<std::ptrdiff_t>(offset));
  return CipOutcome::Ok();
}

CipOutcome SimModule::ReadChunk(std::span<const uint8_t> data) {
  if (data.size() < 8) return CipOutcome::Error(kCipNotEnoughData);
  if (data.size() > 8) return CipOutcome::Error(kCipTooMuchData);
  const uint64_t offset = GetLe32(data.data());
  const uint32_t size = GetLe32(data.data() + 4);
  if (size == 0 || size > kMaxChunk) return CipOutcome::Error(kCipInvalidAttributeValue, {4});
  if (offset + size > kImageSize) return CipOutcome::Error(kCipInvalidAttributeValue, {0});
  auto begin = flash_.begin() + static_cast<std::ptrdiff_t>(offset);
  return CipOutcome::Ok(std::vector<uint8_t>(begin, begin + size));
}

}  // namespace krn::sim
