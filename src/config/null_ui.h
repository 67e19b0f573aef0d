// The user interface of code that runs with nobody at the screen (the
// simulator building a module's configuration, benchmarks, fuzzers, corpus
// tools, plant runs): every message box gets one chosen answer (a box with
// only OK gets OK, the one button it has), the path dialog one chosen path,
// and the last text shown is kept for whoever wants to say why something was
// refused.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "config/user_interface.h"

namespace krn {

class NullUi : public UserInterface {
 public:
  explicit NullUi(MsgResult answer = MsgResult::Cancel,
                  std::optional<std::string> path = std::nullopt)
      : answer_(answer), path_(std::move(path)) {}

  MsgResult Show(const UserMessage& message) override {
    if (!message.text.empty()) lastText_ = message.text;
    ++shown_;
    return message.buttons == MsgButtons::Ok ? MsgResult::Ok : answer_;
  }
  void BeginBusy() override {}
  void EndBusy() override {}
  std::optional<std::string> ChooseModulePath() override { return path_; }

  void SetPath(std::optional<std::string> path) { path_ = std::move(path); }

  // The text of the last message box that had one; empty while none was shown.
  const std::string& LastText() const { return lastText_; }
  // How many message boxes were shown.
  int Shown() const { return shown_; }

 private:
  MsgResult answer_;
  std::optional<std::string> path_;
  std::string lastText_;
  int shown_ = 0;
};

}  // namespace krn
