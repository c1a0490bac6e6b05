// Placing a top-level window by its outer rectangle, the window manager's
// frame included, as a stored window rectangle gives it.
#pragma once

#include <QRect>

class QWidget;

namespace qv {

// Places window so that its frame covers outer; placed again once the window
// manager has framed it (its frame is only known then). A resize or
// maximise by someone else before that wins.
void PlaceOuterGeometry(QWidget* window, const QRect& outer);

}  // namespace qv
