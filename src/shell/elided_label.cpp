#include "shell/elided_label.h"

#include <QPainter>
#include <QStyle>

namespace krn::shell {

ElidedLabel::ElidedLabel(QWidget* parent, Qt::TextElideMode mode) : QLabel(parent), mode_(mode) {}

int ElidedLabel::Extras() const {
  const QMargins m = contentsMargins();
  return m.left() + m.right() + 2 * margin() + fontMetrics().horizontalAdvance(QLatin1Char(' '));
}

QString ElidedLabel::ShownText() const {
  return fontMetrics().elidedText(text(), mode_,
                                  std::max(0, contentsRect().width() - 2 * margin()));
}

int ElidedLabel::WidthFor(const QString& text) const {
  return fontMetrics().horizontalAdvance(text) + Extras();
}

QSize ElidedLabel::minimumSizeHint() const {
  // Room for a few characters and the dots.
  return {fontMetrics().horizontalAdvance(QStringLiteral("ENET...16")) + Extras(),
          QLabel::minimumSizeHint().height()};
}

void ElidedLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  drawFrame(&painter);
  const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
  style()->drawItemText(&painter, area, static_cast<int>(alignment()), palette(), isEnabled(),
                        ShownText(), foregroundRole());
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  UpdateToolTip();
}

void ElidedLabel::SetText(const QString& text) {
  setText(text);
  UpdateToolTip();
}

void ElidedLabel::UpdateToolTip() {
  const QString whole = text();
  setToolTip(ShownText() == whole ? QString() : whole);
}

}  // namespace krn::shell
