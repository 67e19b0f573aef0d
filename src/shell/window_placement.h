// Where the program's top-level windows go on the user's screens: the main
// window's stored rectangle brought back onto a screen, and the help window
// placed beside a message box or dialog instead of over it. Rectangles are
// whole windows, frame included, in screen coordinates.
#pragma once

#include <QList>
#include <QRect>
#include <optional>

namespace krn::shell {

// `frame` when its title strip lies on a screen, so the user can reach and
// move the window; otherwise the same size (shrunk to fit) moved onto the
// nearest screen, wholly on it. `screens` are the screens' available areas;
// without any, `frame` as it is.
QRect OnReachableScreen(const QRect& frame, const QList<QRect>& screens);

// A place for a window of `size` within `available` that leaves `keepClear`
// uncovered: on the side of it with the most room, the window shrunk to that
// room but never below `minimum`. None when no side has that much room.
std::optional<QRect> BesideWithRoom(const QRect& keepClear, const QSize& size, const QSize& minimum,
                                    const QRect& available);

}  // namespace krn::shell
