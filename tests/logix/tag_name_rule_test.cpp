#include "logix/tag_name_rule.h"

#include <gtest/gtest.h>

namespace krn {
namespace {

using Kind = TagNameFault::Kind;

TEST(TagNameRuleTest, FindsTheFirstFaultOfAName) {
  struct Case {
    std::string_view name;
    std::optional<Kind> kind;
    std::size_t position;
  };
  const Case cases[] = {
      {"Line4", std::nullopt, 0},
      {"Auto_Scan", std::nullopt, 0},
      {"_Press_1", std::nullopt, 0},
      {"", std::nullopt, 0},  // tags then start with their own "_"
      {"Press line", Kind::BadCharacter, 6},
      {"Line-4 a", Kind::BadCharacter, 5},  // the first of two
      {"4Line", Kind::BadFirstCharacter, 1},
      {"Line__4", Kind::DoubleUnderscore, 6},
      {"Line_", Kind::TrailingUnderscore, 5},
      {"_", Kind::TrailingUnderscore, 1},
      {std::string_view("Li\xE9", 3), Kind::BadCharacter, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    const auto fault = FindTagNameFault(c.name);
    ASSERT_EQ(fault.has_value(), c.kind.has_value());
    if (!fault) continue;
    EXPECT_EQ(fault->kind, *c.kind);
    EXPECT_EQ(fault->position, c.position);
  }
}

TEST(TagNameRuleTest, TextsNameTheBadCharacter) {
  EXPECT_EQ(TagNameFaultText(*FindTagNameFault("Press line")),
            "the blank at position 6 is not a letter, digit or underscore");
  EXPECT_EQ(TagNameFaultText(*FindTagNameFault("Line-4")),
            "the character \"-\" at position 5 is not a letter, digit or underscore");
  EXPECT_EQ(TagNameFaultText(*FindTagNameFault("4Line")),
            "the character \"4\" at position 1 is a digit; a tag name starts with a letter or an "
            "underscore");
  EXPECT_EQ(TagNameFaultText(*FindTagNameFault(std::string_view("A\x01", 2))),
            "the character 0x01 at position 2 is not a letter, digit or underscore");
  EXPECT_EQ(ExportAnywayQuestion("Press line", *FindTagNameFault("Press line")),
            "The module name \"Press line\" cannot start a ControlLogix tag name: the blank at "
            "position 6 is not a letter, digit or underscore.\nRSLogix 5000 will refuse to import "
            "the tag file.\n\nExport anyway?");
}

}  // namespace
}  // namespace krn
