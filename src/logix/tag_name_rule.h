// The rule ControlLogix keeps for tag names, applied to the module name that
// starts every exported tag name ("<name>_StatSlvTx", "<name>_R01_A_In"): a
// tag name holds letters, digits and underscores, starts with a letter or an
// underscore, has no two underscores in a row and does not end with one. A
// name that breaks it makes a tag file that RSLogix 5000 refuses to import.
// Module Properties hints at it, Export Tags and the command line's
// export-tags ask before they export anyway.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "config/user_interface.h"

namespace krn {

struct TagNameFault {
  enum class Kind {
    BadCharacter,        // not a letter, digit or underscore
    BadFirstCharacter,   // a digit where a tag name must start
    DoubleUnderscore,    // two underscores in a row
    TrailingUnderscore,  // ends with one; the tag's own "_" follows it
  };
  Kind kind = Kind::BadCharacter;
  std::size_t position = 0;  // counted from 1
  char character = 0;
};

// The first fault of `name` as the start of tag names, or none. The empty
// name is fine: its tags start with the underscore of their own part.
std::optional<TagNameFault> FindTagNameFault(std::string_view name);

// What is wrong, naming the first bad character, e.g. `the blank at
// position 6 is not a letter, digit or underscore`.
std::string TagNameFaultText(const TagNameFault& fault);

// Module Properties' hint under the name field.
std::string TagNameHint(const TagNameFault& fault);

// The question before tags are exported with such a name ("Export anyway?").
std::string ExportAnywayQuestion(std::string_view name, const TagNameFault& fault);

// Export Tags' gate for the name: asks ExportAnywayQuestion (OK and Cancel)
// when `name` breaks the rule; true when the export may go on.
bool TagNameGate(std::string_view name, UserInterface& ui);

}  // namespace krn
