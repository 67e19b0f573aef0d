// The benchmarks' user: nobody at the screen. The path dialog gives the
// rig's path and the clearing question of a download is answered OK; any
// other message means the benchmark measures something else than it says,
// so it is printed.
#pragma once

#include <cstdio>

#include "config/null_ui.h"

namespace krn::bench {

class SilentUi : public NullUi {
 public:
  SilentUi() : NullUi(MsgResult::Ok) {}
  MsgResult Show(const UserMessage& m) override {
    if (m.id != MessageId::ClearModuleQuestion)
      std::fprintf(stderr, "unexpected message: %s\n", m.text.c_str());
    return NullUi::Show(m);
  }
};

}  // namespace krn::bench
