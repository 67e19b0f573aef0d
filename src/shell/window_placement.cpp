#include "shell/window_placement.h"

#include <algorithm>
#include <array>

namespace krn::shell {
namespace {

// The part of a window the user grabs to move it: its top, where the title
// bar is, this high; and how much of it must show.
constexpr int kTitleStripHeight = 24;
constexpr int kTitleShownWidth = 100;

// The distance between two rectangles (0 when they meet).
long long Distance(const QRect& a, const QRect& b) {
  const long long dx = std::max({0, b.left() - a.right(), a.left() - b.right()});
  const long long dy = std::max({0, b.top() - a.bottom(), a.top() - b.bottom()});
  return dx * dx + dy * dy;
}

long long Area(const QRect& r) {
  return r.isValid() ? static_cast<long long>(r.width()) * r.height() : 0;
}

}  // namespace

QRect OnReachableScreen(const QRect& frame, const QList<QRect>& screens) {
  if (screens.isEmpty()) return frame;
  const QRect strip(frame.left(), frame.top(), frame.width(),
                    std::min(frame.height(), kTitleStripHeight));
  const int shownWidth = std::min(frame.width(), kTitleShownWidth);
  for (const QRect& screen : screens) {
    const QRect shown = screen.intersected(strip);
    if (shown.width() >= shownWidth && shown.height() == strip.height()) return frame;
  }
  // The screen that shows most of the window, else the closest one.
  const QRect* nearest = &screens.front();
  for (const QRect& screen : screens) {
    const long long area = Area(screen.intersected(frame));
    const long long best = Area(nearest->intersected(frame));
    if (area > best ||
        (area == best && area == 0 && Distance(screen, frame) < Distance(*nearest, frame)))
      nearest = &screen;
  }
  const QSize size = frame.size().boundedTo(nearest->size());
  const int x = std::clamp(frame.left(), nearest->left(), nearest->right() + 1 - size.width());
  const int y = std::clamp(frame.top(), nearest->top(), nearest->bottom() + 1 - size.height());
  return {QPoint(x, y), size};
}

std::optional<QRect> BesideWithRoom(const QRect& keepClear, const QSize& size, const QSize& minimum,
                                    const QRect& available) {
  constexpr int kGap = 8;
  // The free room right of, left of, below and above `keepClear`.
  const std::array<QRect, 4> rooms = {
      QRect(QPoint(keepClear.right() + 1 + kGap, available.top()), available.bottomRight()),
      QRect(available.topLeft(), QPoint(keepClear.left() - 1 - kGap, available.bottom())),
      QRect(QPoint(available.left(), keepClear.bottom() + 1 + kGap), available.bottomRight()),
      QRect(available.topLeft(), QPoint(available.right(), keepClear.top() - 1 - kGap)),
  };
  std::optional<QRect> best;
  for (std::size_t side = 0; side < rooms.size(); ++side) {
    const QRect room = rooms[side].intersected(available);
    if (room.width() < minimum.width() || room.height() < minimum.height()) continue;
    const QSize fitted = size.boundedTo(room.size()).expandedTo(minimum);
    // Beside `keepClear`, as near to it as the room allows.
    int x = std::clamp(keepClear.left(), room.left(), room.right() + 1 - fitted.width());
    int y = std::clamp(keepClear.top(), room.top(), room.bottom() + 1 - fitted.height());
    if (side == 0) x = room.left();
    if (side == 1) x = room.right() + 1 - fitted.width();
    if (side == 2) y = room.top();
    if (side == 3) y = room.bottom() + 1 - fitted.height();
    const QRect placed(QPoint(x, y), fitted);
    if (!best || Area(placed) > Area(*best)) best = placed;
  }
  return best;
}

}  // namespace krn::shell
