// The help window: the program's help pages in a browser with Back,
// Forward and Contents. It is not modal; the program goes on beside it. It
// opens fully on its screen, and beside the message box or dialog it
// explains rather than over its buttons.
#pragma once

#include <QPointer>
#include <QWidget>

class QTextBrowser;

namespace krn::shell {

class HelpWindow : public QWidget {
  Q_OBJECT

 public:
  HelpWindow(const QString& programName, const QString& folder);

  // Shows "page.htm" or "page.htm#anchor" of the help folder and raises the
  // window.
  void ShowTopic(const QString& topic);
  QString CurrentTopic() const;
  QTextBrowser* Browser() const { return browser_; }
  // Shrinks and moves the window so that all of it, frame included, lies on
  // its screen, clear of the window KeepClearOf names.
  void FitOnScreen();
  // The modal window the help is asked from: the help window goes beside
  // it, or at least leaves its buttons free. Null: no such window.
  void KeepClearOf(QWidget* window);

 private:
  void MoveClear();

  QPointer<QWidget> keepClear_;
  QString folder_;
  QString startPage_;
  QTextBrowser* browser_;
};

}  // namespace krn::shell
