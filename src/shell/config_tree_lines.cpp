// The lines of the configuration tree: dotted lines join each node to its
// parent and siblings, and a small box with + or - marks a node that can be
// expanded or collapsed, as the configuration tree has always been drawn.
// The style of the platform draws neither.
#include <QPainter>

#include "shell/config_tree_view.h"

namespace krn::shell {

void ConfigTreeView::drawBranches(QPainter* painter, const QRect& rect,
                                  const QModelIndex& index) const {
  const int indent = indentation();
  int depth = 0;
  for (QModelIndex up = index.parent(); up.isValid(); up = up.parent()) ++depth;
  if (depth == 0 && !rootIsDecorated()) return;

  painter->save();
  QPen pen(palette().color(QPalette::Dark));
  pen.setStyle(Qt::DotLine);
  painter->setPen(pen);
  const int midY = rect.top() + rect.height() / 2;

  // The node's own column: down from the node above (or its parent), on to
  // the next sibling, and across to the node.
  const int cellLeft = rect.right() + 1 - indent;
  const int midX = cellLeft + indent / 2;
  const bool hasAbove = index.row() > 0 || index.parent().isValid();
  const bool hasBelow = index.sibling(index.row() + 1, 0).isValid();
  painter->drawLine(midX, hasAbove ? rect.top() : midY, midX, hasBelow ? rect.bottom() : midY);
  painter->drawLine(midX, midY, cellLeft + indent - 2, midY);

  // The columns of the ancestors that have siblings below: straight through.
  int left = cellLeft - indent;
  for (QModelIndex up = index.parent(); up.isValid() && left >= rect.left();
       up = up.parent(), left -= indent)
    if (up.sibling(up.row() + 1, 0).isValid())
      painter->drawLine(left + indent / 2, rect.top(), left + indent / 2, rect.bottom());

  // The expander box.
  if (model()->hasChildren(index)) {
    constexpr int kHalf = 4;
    const QRect box(midX - kHalf, midY - kHalf, 2 * kHalf, 2 * kHalf);
    painter->setPen(palette().color(QPalette::Dark));
    painter->fillRect(box, palette().brush(QPalette::Base));
    painter->drawRect(box);
    painter->setPen(palette().color(QPalette::Text));
    painter->drawLine(box.left() + 2, midY, box.right() - 2, midY);
    if (!isExpanded(index)) painter->drawLine(midX, box.top() + 2, midX, box.bottom() - 2);
  }
  painter->restore();
}

}  // namespace krn::shell
