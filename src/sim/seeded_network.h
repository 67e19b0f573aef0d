// Heard networks for a simulated plant: each chassis hears card files of its
// own, drawn from a seed and the chassis number, so a plant differs from
// chassis to chassis and is the same on every run with the same seed. The
// draw uses its own arithmetic (not the standard distributions), so every
// platform builds the same networks.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/heard_network.h"

namespace krn::sim {

// One to four card files at ascending byte addresses that neither overlap
// nor run past byte 255, each with one to twelve slots of digital and
// analog cards.
std::vector<HeardCardFile> SeededNetwork(uint64_t seed, int chassis);

}  // namespace krn::sim
