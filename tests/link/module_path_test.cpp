// The module's vocabulary: every form a path text takes and every way one is
// malformed, the slots of a chassis, the drivers.
#include "link/module_path.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace krn {
namespace {

struct PathCase {
  const char* text;
  std::optional<ModulePath> parsed;  // none: refused
  const char* written;               // Text() of the parsed path, when it differs from text
};

const ModulePath kEnetDevice = ModulePath::Device("ENET", "192.168.1.20");

const PathCase kPaths[] = {
    // Good paths: a module, a device, the host and port forms, the SIM chassis.
    {"ENET\\192.168.1.20\\Backplane\\3", ModulePath::Module("ENET", "192.168.1.20", 3), nullptr},
    {"ENET\\127.0.0.1:44818\\Backplane\\3", ModulePath::Module("ENET", "127.0.0.1:44818", 3),
     nullptr},
    {"ENET\\[::1]:2222\\Backplane\\0", ModulePath::Module("ENET", "[::1]:2222", 0), nullptr},
    {"SIM\\local\\Backplane\\3", ModulePath::Module("SIM", "local", 3), nullptr},
    {"ENET\\192.168.1.20", kEnetDevice, nullptr},
    {"SIM\\local", ModulePath::Device("SIM", "local"), nullptr},
    // The slot's edges: the chassis's last, a route's last.
    {"ENET\\h\\Backplane\\16", ModulePath::Module("ENET", "h", 16), nullptr},
    {"ENET\\h\\Backplane\\17", ModulePath::Module("ENET", "h", 17), nullptr},
    {"ENET\\h\\Backplane\\255", ModulePath::Module("ENET", "h", 255), nullptr},
    {"ENET\\h\\Backplane\\256", std::nullopt, nullptr},
    // A slot written with a leading zero is the same slot.
    {"ENET\\h\\Backplane\\03", ModulePath::Module("ENET", "h", 3), "ENET\\h\\Backplane\\3"},
    // Malformed: each part missing, empty or wrong.
    {"", std::nullopt, nullptr},
    {"ENET", std::nullopt, nullptr},
    {"ENET\\", std::nullopt, nullptr},
    {"\\192.168.1.20", std::nullopt, nullptr},
    {"ENET\\\\Backplane\\3", std::nullopt, nullptr},
    {"ENET\\h\\Backplane", std::nullopt, nullptr},
    {"ENET\\h\\Backplane\\", std::nullopt, nullptr},
    {"ENET\\h\\backplane\\3", std::nullopt, nullptr},
    {"ENET\\h\\Chassis\\3", std::nullopt, nullptr},
    {"ENET\\h\\Backplane\\3\\4", std::nullopt, nullptr},
    {"ENET\\h\\Backplane\\3\\", std::nullopt, nullptr},
    {"ENET\\h\\Backplane\\-1", std::nullopt, nullptr},
    {"ENET\\h\\Backplane\\+3", std::nullopt, nullptr},
    {"ENET\\h\\Backplane\\0x3", std::nullopt, nullptr},
    {"ENET\\h\\Backplane\\3 ", std::nullopt, nullptr},
    {"ENET\\h\\Backplane\\99999999999", std::nullopt, nullptr},
    {"ENET/h/Backplane/3", std::nullopt, nullptr},
};

TEST(ModulePath, ParsesEachFormAndRefusesEachMalformedOne) {
  for (const PathCase& c : kPaths) {
    SCOPED_TRACE(c.text);
    const std::optional<ModulePath> parsed = ModulePath::Parse(c.text);
    EXPECT_EQ(parsed, c.parsed);
    if (!parsed) continue;
    // Round trip: what is written reads back as the same path.
    EXPECT_EQ(parsed->Text(), c.written ? c.written : c.text);
    EXPECT_EQ(ModulePath::Parse(parsed->Text()), parsed);
    EXPECT_EQ(parsed->NamesModule(), parsed->slot.has_value());
  }
}

TEST(ModulePath, DeviceTextLeavesTheSlotOut) {
  EXPECT_EQ(ModulePath::Module("ENET", "192.168.1.20", 3).DeviceText(), "ENET\\192.168.1.20");
  EXPECT_EQ(kEnetDevice.DeviceText(), kEnetDevice.Text());
}

TEST(ModulePath, ChassisSlotsAreZeroToSixteen) {
  const std::pair<long long, bool> cases[] = {{-1, false}, {0, true},   {3, true},
                                              {16, true},  {17, false}, {255, false}};
  for (const auto& [slot, inChassis] : cases)
    EXPECT_EQ(ModulePath::IsChassisSlot(slot), inChassis) << slot;
  EXPECT_EQ(ModulePath::kFirstSlot, 0);
  EXPECT_EQ(ModulePath::kLastSlot, 16);
}

// The drivers as the link lists them, and the words a path is made of: what
// a user types after --path and what the path dialog remembers.
TEST(ModulePath, DriversAreEnetThenSim) {
  ASSERT_EQ(ModulePath::kDrivers.size(), 2u);
  EXPECT_EQ(ModulePath::kDrivers[0], "ENET");
  EXPECT_EQ(ModulePath::kDrivers[1], "SIM");
  EXPECT_EQ(ModulePath::Module(ModulePath::kSimDriver, ModulePath::kSimAddress, 3).Text(),
            "SIM\\local\\Backplane\\3");
}

}  // namespace
}  // namespace krn
