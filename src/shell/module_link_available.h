// The module commands' first check: a program built without a network layer
// has no module link; it says so instead of doing nothing.
#pragma once

#include "config/user_interface.h"
#include "link/modulelink.h"

namespace krn::shell {

// True when `link` exists; otherwise tells the user and returns false.
bool LinkAvailable(const ModuleLink* link, UserInterface& ui);

}  // namespace krn::shell
