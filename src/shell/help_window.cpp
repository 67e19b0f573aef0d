#include "shell/help_window.h"

#include <QDialogButtonBox>
#include <QScreen>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "shell/window_placement.h"

namespace krn::shell {

HelpWindow::HelpWindow(const QString& programName, const QString& folder)
    : QWidget(nullptr, Qt::Window),
      folder_(folder),
      startPage_(programName + QStringLiteral(".htm")),
      browser_(new QTextBrowser(this)) {
  setObjectName(QStringLiteral("helpWindow"));
  setWindowTitle(programName + QStringLiteral(" Help"));
  setAttribute(Qt::WA_DeleteOnClose, false);
  resize(720, 600);

  browser_->setSearchPaths({folder_});
  // Links to the web leave the program's pages to the desktop's browser.
  browser_->setOpenExternalLinks(true);

  auto* bar = new QToolBar(this);
  QAction* back = bar->addAction(QStringLiteral("Back"), browser_, &QTextBrowser::backward);
  QAction* forward = bar->addAction(QStringLiteral("Forward"), browser_, &QTextBrowser::forward);
  bar->addAction(QStringLiteral("Contents"), this, [this] { ShowTopic(startPage_); });
  back->setEnabled(false);
  forward->setEnabled(false);
  connect(browser_, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
  connect(browser_, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);
  connect(browser_, &QTextBrowser::sourceChanged, this, [this] {
    const QString title = browser_->documentTitle();
    if (!title.isEmpty()) setWindowTitle(title);
  });

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(bar);
  layout->addWidget(browser_);
}

void HelpWindow::ShowTopic(const QString& topic) {
  QUrl url =
      QUrl::fromLocalFile(folder_ + QLatin1Char('/') + topic.section(QLatin1Char('#'), 0, 0));
  const QString anchor = topic.section(QLatin1Char('#'), 1);
  if (!anchor.isEmpty()) url.setFragment(anchor);
  browser_->setSource(url);
  show();
  raise();
  activateWindow();
  FitOnScreen();
  // The window manager adds its frame a moment after the first show.
  QTimer::singleShot(200, this, &HelpWindow::FitOnScreen);
}

void HelpWindow::FitOnScreen() {
  const QScreen* on = screen();
  if (!on) return;
  const QRect available = on->availableGeometry();
  const QSize frame = frameGeometry().size() - size();
  const QSize room = available.size() - frame;
  if (width() > room.width() || height() > room.height())
    resize(std::min(width(), room.width()), std::min(height(), room.height()));
  const QRect whole = frameGeometry();
  const int x = std::clamp(whole.left(), available.left(),
                           std::max(available.left(), available.right() + 1 - whole.width()));
  const int y = std::clamp(whole.top(), available.top(),
                           std::max(available.top(), available.bottom() + 1 - whole.height()));
  if (x != whole.left() || y != whole.top()) move(x, y);
  MoveClear();
}

void HelpWindow::KeepClearOf(QWidget* window) {
  keepClear_ = window;
  if (isVisible()) MoveClear();
}

void HelpWindow::MoveClear() {
  const QScreen* on = screen();
  if (!keepClear_ || !keepClear_->isVisible() || !on) return;
  const QRect whole = keepClear_->frameGeometry();
  // Where it lies clear of the window already (the user may have put it
  // there), it stays.
  if (!frameGeometry().intersects(whole)) return;
  constexpr QSize kMinimum(320, 240);  // small enough, still readable
  const QRect available = on->availableGeometry();
  std::optional<QRect> place = BesideWithRoom(whole, frameGeometry().size(), kMinimum, available);
  if (!place) {
    // No room beside the whole window: at least its buttons stay free.
    const auto* buttons = keepClear_->findChild<QDialogButtonBox*>();
    if (!buttons) return;
    const QRect area(buttons->mapToGlobal(QPoint(0, 0)), buttons->size());
    if (!frameGeometry().intersects(area)) return;
    place = BesideWithRoom(area, frameGeometry().size(), kMinimum, available);
    if (!place) return;
  }
  const QSize frame = frameGeometry().size() - size();
  resize(place->size() - frame);
  move(place->topLeft());
}

QString HelpWindow::CurrentTopic() const {
  const QUrl url = browser_->source();
  QString topic = url.fileName();
  if (url.hasFragment()) topic += QLatin1Char('#') + url.fragment();
  return topic;
}

}  // namespace krn::shell
