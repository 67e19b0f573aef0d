// A backup's file name is made from the device list's line and read back
// into the device part and the slot: every name BackupFileName writes parses
// back to what it was made from, and no other name parses.
#include "plant/backup_file_name.h"

#include <gtest/gtest.h>

#include "config/module_variant.h"

namespace krn {
namespace {

// Each line goes through ParseDeviceList first, so BackupFileName gets a PlantDevice exactly as
// the parser builds it. The lines cover a port, a name, upper case with a trailing dot, bracketed
// IPv6 with and without a zone, and an underscore.
TEST(BackupFileNameTest, EveryNameBackupWritesReadsBackToItsStemAndSlot) {
  const char* const lines[] = {"10.1.4.20",
                               "10.1.4.30:2222",
                               "plc-north.site",
                               "PLC7.Example.",
                               "[2001:db8::1]:2222",
                               "[fe80::1%eth0]",
                               "h_1"};
  for (const ModuleVariant* variant : {&MonitorVariant(), &ScannerVariant()}) {
    for (const char* line : lines) {
      std::vector<PlantDevice> devices;
      std::vector<std::string> errors;
      ASSERT_TRUE(ParseDeviceList(line, devices, errors)) << line;
      // Slots 0 and 16 are the ends of the range the device list accepts; slot 17 is refused as a
      // name further down.
      for (const int slot : {0, 3, 10, 16}) {
        const std::string name = BackupFileName(devices[0], slot, *variant);
        SCOPED_TRACE(name);
        const auto parsed = ParseBackupFileName(name, *variant);
        ASSERT_TRUE(parsed.has_value());
        // The stem is compared with DeviceFileStem, not with the line, because the file name
        // spells the address differently, as the fixed cases below show.
        EXPECT_EQ(parsed->stem, DeviceFileStem(devices[0]));
        EXPECT_EQ(parsed->slot, slot);
      }
    }
  }
  EXPECT_EQ(BackupFileName({"10.1.4.30:2222", {"10.1.4.30", 2222}, true, 1}, 7, ScannerVariant()),
            "10.1.4.30_2222-slot7.pcw");
  EXPECT_EQ(BackupFileName({"[::1]", {"::1", 44818}, false, 1}, 3, MonitorVariant()),
            "--1-slot3.lkw");
}

TEST(BackupFileNameTest, BackupNamesAndModulePathsTranslateBothWays) {
  const ModuleVariant& monitor = MonitorVariant();
  EXPECT_EQ(BackupNameOfPath("ENET\\10.1.4.20\\Backplane\\3", monitor), "10.1.4.20-slot3.lkw");
  EXPECT_EQ(BackupNameOfPath("ENET\\10.1.4.30:2222\\Backplane\\16", monitor),
            "10.1.4.30_2222-slot16.lkw");
  EXPECT_EQ(BackupNameOfPath("ENET\\10.1.4.20\\Backplane\\3", ScannerVariant()),
            "10.1.4.20-slot3.pcw");
  EXPECT_EQ(BackupNameOfPath("ENET\\10.1.4.20", monitor), std::nullopt);
  EXPECT_EQ(BackupNameOfPath("SIM\\local\\Backplane\\3", monitor), std::nullopt);
  EXPECT_EQ(PathOfBackupName("10.1.4.30_2222-slot16.lkw", monitor),
            "ENET\\10.1.4.30:2222\\Backplane\\16");
  EXPECT_EQ(PathOfBackupName("plc-north.site-slot3.lkw", monitor),
            "ENET\\plc-north.site\\Backplane\\3");
  // Refused names are the other variant's extension, a manifest file, an empty stem, slot 17, a
  // zero-padded slot and a missing slot number.
  for (const char* name : {"10.1.4.20-slot3.pcw", "manifest-monitor.csv", "-slot3.lkw",
                           "10.1.4.20-slot17.lkw", "10.1.4.20-slot03.lkw", "10.1.4.20-slot.lkw"})
    EXPECT_EQ(ParseBackupFileName(name, monitor), std::nullopt) << name;
}

}  // namespace
}  // namespace krn
