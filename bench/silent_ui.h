// The benchmarks' user: nobody at the screen. The path dialog gives `path`
// and the clearing question of a download is answered OK; any other message
// means the benchmark measures something else than it says, so it is printed.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "config/user_interface.h"

namespace krn::bench {

class SilentUi : public UserInterface {
 public:
  std::string path;
  MsgResult Show(const UserMessage& m) override {
    if (m.id != MessageId::ClearModuleQuestion)
      std::fprintf(stderr, "unexpected message: %s\n", m.text.c_str());
    return MsgResult::Ok;
  }
  void BeginBusy() override {}
  void EndBusy() override {}
  std::optional<std::string> ChooseModulePath() override { return path; }
};

}  // namespace krn::bench
