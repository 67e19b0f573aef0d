#include "sim/seeded_network.h"

namespace krn::sim {

namespace {

// SplitMix64: small, fast, and the same everywhere.
class Draw {
 public:
  explicit Draw(uint64_t state) : state_(state) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // A number from 0 to n - 1.
  unsigned Below(unsigned n) { return static_cast<unsigned>(Next() % n); }

 private:
  uint64_t state_;
};

struct Card {
  uint8_t code;
  uint8_t analog;
  uint8_t bytes;
};

// Empty, 8/16/32-bit digital, 8/16/32-bit analog: as the network file's
// "-", "8", "16", "32", "A8", "A16", "A32".
constexpr Card kCards[] = {{0, 0, 0}, {1, 0, 1}, {3, 0, 2}, {15, 0, 4},
                           {1, 1, 1}, {3, 1, 2}, {15, 1, 4}};
constexpr unsigned kCardKinds = sizeof kCards / sizeof kCards[0];
constexpr unsigned kLastByte = 255;

}  // namespace

std::vector<HeardCardFile> SeededNetwork(uint64_t seed, int chassis) {
  Draw draw(seed * 0xD1B54A32D192ED03ull ^ static_cast<uint64_t>(chassis));
  std::vector<HeardCardFile> files;
  const unsigned count = 1 + draw.Below(4);
  unsigned address = draw.Below(16);
  for (unsigned f = 0; f < count; ++f) {
    HeardCardFile file;
    const unsigned slots = 1 + draw.Below(static_cast<unsigned>(kHeardSlots));
    unsigned bytes = 0;
    for (unsigned s = 0; s < slots; ++s) {
      const Card& card = kCards[draw.Below(kCardKinds)];
      file.sizeCode[s] = card.code;
      file.analog[s] = card.analog;
      bytes += card.bytes;
    }
    if (bytes == 0) {  // a card file holds at least one card
      file.sizeCode[0] = kCards[1].code;
      bytes = kCards[1].bytes;
    }
    if (address + bytes - 1 > kLastByte) break;
    file.byteAddress = static_cast<uint8_t>(address);
    file.dlen = static_cast<uint8_t>(bytes);
    files.push_back(file);
    address += bytes + draw.Below(8);
  }
  return files;
}

}  // namespace krn::sim
