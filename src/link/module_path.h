// The module's vocabulary: where a module is, as the path dialog words it and
// the command line takes it, "DRIVER\ADDRESS\Backplane\SLOT" for a module
// (ENET\192.168.1.20\Backplane\3, ENET\127.0.0.1:44818\Backplane\3,
// SIM\local\Backplane\3) and "DRIVER\ADDRESS" for the device alone; the
// drivers the link offers; the slots of a chassis. Everything that reads,
// writes or checks a path goes through here.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace krn {

struct ModulePath {
  // The drivers, in the order the link lists them: EtherNet/IP over TCP to a
  // device named by address ("host", "host:port"), and the embedded
  // simulated chassis, whose one device is "local".
  static constexpr std::string_view kEnetDriver = "ENET";
  static constexpr std::string_view kSimDriver = "SIM";
  static constexpr std::array<std::string_view, 2> kDrivers = {kEnetDriver, kSimDriver};
  static constexpr std::string_view kSimAddress = "local";

  // The word between the device and the slot.
  static constexpr std::string_view kBackplane = "Backplane";

  // The slots of the largest ControlLogix chassis.
  static constexpr int kFirstSlot = 0;
  static constexpr int kLastSlot = 16;
  // The largest slot a path may name: a route carries the slot in one byte.
  // A slot past the chassis is the device's to refuse, in its own words.
  static constexpr unsigned kLastRouteSlot = 255;

  std::string driver;
  std::string address;
  std::optional<unsigned> slot;  // set for a module, none for the device alone

  static ModulePath Device(std::string_view driver, std::string_view address);
  static ModulePath Module(std::string_view driver, std::string_view address, unsigned slot);

  // Nullopt when the text is neither form: an empty driver or address, a
  // third part other than "Backplane", a slot that is not a number 0 to
  // kLastRouteSlot, fewer or more parts.
  static std::optional<ModulePath> Parse(std::string_view text);

  // True for kFirstSlot..kLastSlot.
  static constexpr bool IsChassisSlot(long long slot) {
    return slot >= kFirstSlot && slot <= kLastSlot;
  }

  bool NamesModule() const { return slot.has_value(); }
  // "DRIVER\ADDRESS\Backplane\SLOT", or "DRIVER\ADDRESS" for a device.
  std::string Text() const;
  // "DRIVER\ADDRESS" whatever the slot.
  std::string DeviceText() const;

  bool operator==(const ModulePath&) const = default;
};

}  // namespace krn
