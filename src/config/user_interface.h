// The seam through which the GUI-free core reaches the user: message boxes,
// the wait cursor, the module path choice and progress of long module work.
// The Qt shell implements it with widgets, the command line with the
// terminal, and the tests with a scripted recorder (tests/support).
#pragma once

#include <optional>
#include <string>

namespace krn {

enum class MsgIcon { None, Exclamation, Stop, Information, Question };
enum class MsgButtons { Ok, OkCancel, YesNoCancel };
enum class MsgResult { Ok, Cancel, Yes, No };

// What a message box is for, so that each user interface can treat it right
// without reading its text:
// - Refusal: gates a command (OK and Cancel, no icon); the command ends
//   whatever the answer.
// - Question: the command goes on only on OK (or Yes).
// - Notice: tells what happened (OK).
// - Report: a failed step of module work, under a title that names the step.
enum class MessageKind { Refusal, Question, Notice, Report };

// The system's numbered messages: each number is the message's string-table
// number and, offset by the help base, its help context. Messages outside the
// string table that the help explains have numbers from 1000 on, for their
// help context only. Every other message is None.
enum class MessageId : int {
  None = 0,
  DirectionsMissing = 151,
  FileFormatError = 152,
  ClearModuleQuestion = 164,
  AddressesMissing = 165,
  ConfigurationEmpty = 202,
  CardFileOverflows = 203,
  CardFileOverlaps = 204,
  ClearAddressesQuestion = 205,
  TagNameQuestion = 1001,  // "Export anyway?" before tags with a bad module name
};

struct UserMessage {
  MessageId id = MessageId::None;
  MessageKind kind = MessageKind::Notice;
  std::string text;
  std::string title;  // empty: the application's title
  MsgButtons buttons = MsgButtons::Ok;
  MsgIcon icon = MsgIcon::Exclamation;
};

// One step of long module work, for a progress display.
struct ProgressStep {
  std::string text;  // what is being done, e.g. "Writing configuration"
  int done = 0;      // chunks sent, polls made, ...
  int total = 0;     // 0 when unknown
  bool cancellable = false;
  // What `done` and `total` count ("chunk": a window shows "chunk 5 of 27");
  // empty when the text says it.
  std::string unit;
  // A second line, e.g. why the step cannot be cancelled.
  std::string note;
  // A single wait of unknown length (the module writing its FLASH): a window
  // shows the seconds since the step began.
  bool countsSeconds = false;
};

class UserInterface {
 public:
  virtual ~UserInterface() = default;

  // A modal message box.
  virtual MsgResult Show(const UserMessage& message) = 0;

  // Wait cursor; calls nest.
  virtual void BeginBusy() = 0;
  virtual void EndBusy() = 0;

  // The path dialog: the module's path text ("ENET\\host\\Backplane\\3"), or
  // none when the user cancelled.
  virtual std::optional<std::string> ChooseModulePath() = 0;

  // Progress of long work. Returns false when the user asked to cancel (only
  // honoured where the step says it is cancellable).
  virtual bool Progress(const ProgressStep& step) {
    (void)step;
    return true;
  }
  virtual void EndProgress() {}

  // Convenience: an unnumbered notice with OK.
  void Tell(const std::string& text, MsgIcon icon = MsgIcon::Exclamation,
            const std::string& title = {}) {
    Show({MessageId::None, MessageKind::Notice, text, title, MsgButtons::Ok, icon});
  }
};

// RAII wait cursor.
class BusyScope {
 public:
  explicit BusyScope(UserInterface& ui) : ui_(&ui) { ui_->BeginBusy(); }
  ~BusyScope() { End(); }
  void End() {
    if (ui_) ui_->EndBusy();
    ui_ = nullptr;
  }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  UserInterface* ui_;
};

}  // namespace krn
