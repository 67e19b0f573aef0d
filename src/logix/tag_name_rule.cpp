#include "logix/tag_name_rule.h"

#include "config/messages.h"
#include "util/format.h"

namespace krn {
namespace {

bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The character as a user reads it in a message: "the blank", "\"-\"", or
// its code when it has no visible form in every font.
std::string CharacterName(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (c == ' ') return "the blank";
  if (byte < 0x21 || byte > 0x7E) return Format("the character 0x%02X", byte);
  return Format("the character \"%c\"", c);
}

}  // namespace

std::optional<TagNameFault> FindTagNameFault(std::string_view name) {
  using Kind = TagNameFault::Kind;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (!IsLetter(c) && !IsDigit(c) && c != '_') return TagNameFault{Kind::BadCharacter, i + 1, c};
    if (i == 0 && IsDigit(c)) return TagNameFault{Kind::BadFirstCharacter, 1, c};
    if (c == '_' && i > 0 && name[i - 1] == '_')
      return TagNameFault{Kind::DoubleUnderscore, i + 1, c};
  }
  if (!name.empty() && name.back() == '_')
    return TagNameFault{Kind::TrailingUnderscore, name.size(), '_'};
  return std::nullopt;
}

std::string TagNameFaultText(const TagNameFault& fault) {
  using Kind = TagNameFault::Kind;
  switch (fault.kind) {
    case Kind::BadCharacter:
      return CharacterName(fault.character) + Format(" at position %zu", fault.position) +
             " is not a letter, digit or underscore";
    case Kind::BadFirstCharacter:
      return CharacterName(fault.character) +
             " at position 1 is a digit; a tag name starts with a letter or an underscore";
    case Kind::DoubleUnderscore:
      return Format("the underscore at position %zu follows another one", fault.position);
    case Kind::TrailingUnderscore:
      return Format(
          "the underscore at position %zu ends the name, so the tag names would hold two in a row",
          fault.position);
  }
  return {};
}

std::string TagNameHint(const TagNameFault& fault) {
  return "RSLogix 5000 refuses tags made from this name: " + TagNameFaultText(fault) + ".";
}

std::string ExportAnywayQuestion(std::string_view name, const TagNameFault& fault) {
  return "The module name \"" + std::string(name) +
         "\" cannot start a ControlLogix tag name: " + TagNameFaultText(fault) +
         ".\nRSLogix 5000 will refuse to import the tag file.\n\nExport anyway?";
}

bool TagNameGate(std::string_view name, UserInterface& ui) {
  const std::optional<TagNameFault> fault = FindTagNameFault(name);
  if (!fault) return true;
  UserMessage question = msg::Question(ExportAnywayQuestion(name, *fault));
  question.id = MessageId::TagNameQuestion;  // F1 leads to its entry in the help
  return ui.Show(question) == MsgResult::Ok;
}

}  // namespace krn
