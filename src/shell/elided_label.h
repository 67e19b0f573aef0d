// A status bar pane that shows as much of its text as its width allows,
// cut with "..." (in the middle by default, so that both ends stay: a path's
// driver and slot, a message's start and its Cfg Id), and the whole text in
// its tooltip while it is cut. text() is always the whole text.
#pragma once

#include <QLabel>

namespace krn::shell {

class ElidedLabel : public QLabel {
 public:
  explicit ElidedLabel(QWidget* parent = nullptr, Qt::TextElideMode mode = Qt::ElideMiddle);

  // Sets the whole text (use this, not setText, so the tooltip follows).
  void SetText(const QString& text);
  // The text as it is painted now.
  QString ShownText() const;
  // The width the whole text needs, frame and margins included; the width
  // `text` would need.
  int WholeWidth() const { return WidthFor(text()); }
  int WidthFor(const QString& text) const;

  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  int Extras() const;
  void UpdateToolTip();

  Qt::TextElideMode mode_;
};

}  // namespace krn::shell
