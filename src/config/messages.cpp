#include "config/messages.h"

#include "util/format.h"

namespace krn::msg {

std::string ClearModuleQuestion(const ModuleVariant& variant) {
  return "This operation will clear the KRN-735 " + variant.modeWord +
         "'s configuration.\n Is that Ok?";
}

std::string AddressesMissing(const ModuleVariant& variant) {
  return "All I/O slots must have a defined ControlLogix Address.\nRight-click on the " +
         variant.modeWord + " and use the auto-address function.";
}

std::string CardFileOverflows(int bitAddress) {
  return Format("Card file at byte address %04d overflows the I/O range (0-2040)", bitAddress);
}

std::string CardFileOverlaps(int bitAddress) {
  return Format("Card file at bit address %04d overlaps with another card file.", bitAddress);
}

std::string HeardTooManyRacks(unsigned rackCount) {
  return "The module reported " + std::to_string(rackCount) +
         " card files, more than the 16 a configuration can hold.\n"
         "The configuration was not changed.";
}

std::string ReadStopped(const std::string& path, const ReadFindings& findings) {
  std::string text;
  for (const ReadFinding& f : findings) {
    if (f.kind != FindingKind::HeaderMissing && f.kind != FindingKind::RackCountOutOfRange &&
        f.kind != FindingKind::EndedAwaitingMarker)
      continue;
    text += (text.empty() ? "" : "\n") + FindingLine(path, f);
  }
  return text;
}

std::string TooManyCharacters(int limit) {
  return "Please enter no more than " + std::to_string(limit) + " characters.";
}

std::string SaveChangesQuestion(const std::string& title) {
  return "Save changes to " + title + "?";
}

}  // namespace krn::msg

namespace krn::msg {

UserMessage Refusal(std::string text) {
  return {MessageId::None,      MessageKind::Refusal, std::move(text), {},
          MsgButtons::OkCancel, MsgIcon::None};
}

UserMessage Question(std::string text, MsgButtons buttons, MsgIcon icon) {
  return {MessageId::None, MessageKind::Question, std::move(text), {}, buttons, icon};
}

UserMessage Notice(std::string text, MsgIcon icon) {
  return {MessageId::None, MessageKind::Notice, std::move(text), {}, MsgButtons::Ok, icon};
}

UserMessage Report(std::string text, std::string title, MsgIcon icon) {
  return {MessageId::None,  MessageKind::Report, std::move(text),
          std::move(title), MsgButtons::Ok,      icon};
}

namespace {

UserMessage NumberedBox(MessageId id, const ModuleVariant& variant, int bitAddress) {
  UserMessage m;
  switch (id) {
    case MessageId::DirectionsMissing: m = Refusal(std::string(kDirectionsMissing)); break;
    case MessageId::FileFormatError: m = Notice(std::string(kFileFormatError)); break;
    case MessageId::ClearModuleQuestion: m = Question(ClearModuleQuestion(variant)); break;
    case MessageId::AddressesMissing: m = Refusal(AddressesMissing(variant)); break;
    case MessageId::ConfigurationEmpty: m = Refusal(std::string(kConfigurationEmpty)); break;
    case MessageId::CardFileOverflows: m = Refusal(CardFileOverflows(bitAddress)); break;
    case MessageId::CardFileOverlaps: m = Refusal(CardFileOverlaps(bitAddress)); break;
    case MessageId::ClearAddressesQuestion:
      m = Question(std::string(kClearAddressesQuestion), MsgButtons::OkCancel, MsgIcon::None);
      break;
    case MessageId::TagNameQuestion:  // its text names the module: see TagNameGate
    case MessageId::None: break;
  }
  m.id = id;
  return m;
}

}  // namespace

UserMessage Numbered(MessageId id, const ModuleVariant& variant) {
  return NumberedBox(id, variant, 0);
}

UserMessage Numbered(MessageId id, int bitAddress) {
  // Only 164 and 165 use the variant's words; the others read the same in both.
  return NumberedBox(id, MonitorVariant(), bitAddress);
}

}  // namespace krn::msg
