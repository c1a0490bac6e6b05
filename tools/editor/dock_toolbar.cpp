/*
 * Lays out toolbar buttons in centred rows of limited width, with a title band above them.
 * CalcStripeLayout does the geometry without touching a widget: CalcSize calls it to measure only,
 * and AdjustLocations calls it with the same inputs to get the rectangles it then applies. Both
 * must pass the same column count, flags and toggle, or the buttons would not fit the reported
 * size. The pressed state hangs on one stored index, which the SetButtonStyle override enforces on
 * every style change.
 */
#include "tools/editor/dock_toolbar.h"

#include <QFontMetrics>
#include <QLabel>

#include <algorithm>

namespace {
constexpr int kSeparatorHeight = 8;
}

CKXDockToolbar::CKXDockToolbar(QWidget* parent) : CQVToolbar(parent) {
  EnableCustomLayout(true);
  setOrientation(Qt::Vertical);
  // A heavy sans face that every installation has.
  m_font = QFont(QStringLiteral("DejaVu Sans"));
  m_font.setPointSize(12);
  m_font.setWeight(QFont::Black);
  m_font.setStyleStrategy(QFont::PreferAntialias);
}

void CKXDockToolbar::SetColumnCount(int columns) {
  if (columns == m_nColumns || columns < 1) return;
  m_nColumns = columns;
  // The flag adds one pixel to the width on every other change, so the size differs even when one
  // wide button sets the width. A button 100 wide with columns of 24 needs 100 at both 2 and 3
  // columns, but reports 100 and then 101.
  m_bWidthToggle = !m_bWidthToggle;
  RecalcCustomLayout();
  updateGeometry();
  if (parentWidget()) parentWidget()->update();
}

void CKXDockToolbar::CheckCommand(UINT id) {
  if (id == UINT(-1)) {
    m_nCheckedIndex = -1;
  } else {
    const int index = CommandToIndex(id);
    if (index < 0) return;
    m_nCheckedIndex = index;
  }
  // Setting each style again runs it through the override below, which releases the old button and
  // presses the new one.
  for (int i = 0; i < GetCount(); ++i) SetButtonStyle(i, GetButtonStyle(i));
  update();
}

void CKXDockToolbar::SetButtonStyle(int index, UINT style) {
  // Only the current tool shows pressed, whatever the update handlers say.
  style = index == m_nCheckedIndex ? (style | qv::TBBS_CHECKED) : (style & ~qv::TBBS_CHECKED);
  CQVToolbar::SetButtonStyle(index, style);
}

int CKXDockToolbar::GetTitleFlags() const {
  return (windowTitle().isEmpty() ? 0 : 1) | (IsDocked() ? 2 : 0);
}

std::vector<CKXDockToolbar::Item> CKXDockToolbar::Items() const {
  std::vector<Item> items;
  for (int i = 0; i < GetCount(); ++i) {
    Item it;
    it.separator = IsSeparator(i);
    it.visible = IsButtonVisible(i);
    // Width 0 marks a separator's stripe in CalcStripeLayout, which drops such a stripe from the
    // end.
    it.size = it.separator ? QSize(0, kSeparatorHeight) : GetButtonSize(i);
    items.push_back(it);
  }
  return items;
}

// Only the left and top of client count; its width and height have no effect on the result.
QSize CKXDockToolbar::CalcStripeLayout(const std::vector<Item>& items, int columns, int c, int r, int flags,
                                       bool widthToggle, const QRect& client, std::vector<QRect>* rects,
                                       std::vector<Stripe>* stripesOut) {
  (void)r;
  const int n = std::max(columns, 1);
  QRect R = client;
  if (flags & 1) R.setTop(R.top() + kTitleHeight + 4);
  int extraW = 0, extraH = 0;
  if (flags & 2) {
    R.setLeft(R.left() + 8);
    R.setTop(R.top() + 10);
    extraW = 10;
    extraH = 14;
  } else {
    R.setLeft(R.left() + 1);
  }
  // The row limit leaves a fifth more than the plain column width: 2 columns of 24 give 57, so two
  // buttons of up to 28 still share a row.
  const int M = (n * c * 12) / 10;
  // Which items take part: visible, and no leading or doubled separators.
  std::vector<bool> taken(items.size(), false);
  // Starting at true drops leading separators. Hidden items leave the flag alone, so the
  // separators on both sides of a hidden group merge into one.
  bool lastSeparator = true;
  for (size_t i = 0; i < items.size(); ++i) {
    if (!items[i].visible) continue;
    if (items[i].separator && lastSeparator) continue;
    taken[i] = true;
    lastSeparator = items[i].separator;
  }
  std::vector<Stripe> stripes;
  Stripe cur;
  for (size_t i = 0; i < items.size(); ++i) {
    if (!taken[i]) continue;
    const QSize s = items[i].size;
    if (items[i].separator) {
      if (cur.count > 0) stripes.push_back(cur);
      stripes.push_back({1, s.height(), 0});
      cur = {};
    } else if (s.width() > M) {
      // An item wider than the limit gets a row of its own, and the next item starts afresh.
      if (cur.count > 0) stripes.push_back(cur);
      stripes.push_back({1, s.height(), s.width()});
      cur = {};
    } else if (cur.width + s.width() > M) {
      if (cur.count > 0) stripes.push_back(cur);
      cur = {1, s.height(), s.width()};
    } else {
      cur.count += 1;
      cur.width += s.width();
      cur.height = std::max(cur.height, s.height());
    }
  }
  if (cur.count > 0) stripes.push_back(cur);
  if (rects) rects->assign(items.size(), QRect());
  if (stripes.empty()) {
    if (stripesOut) stripesOut->clear();
    return QSize(0, 0);
  }
  if (stripes.back().width == 0) stripes.pop_back();
  int H = kTitleHeight + 4, W = M;
  for (const Stripe& s : stripes) {
    H += s.height;
    W = std::max(W, s.width);
  }
  if (rects) {
    // This walk must skip the same items as the one above, because left counts down the items of
    // the current stripe. A dropped trailing separator finds no stripe left, ends the loop and
    // keeps its empty rectangle.
    size_t next = 0;
    int left = 0, x = 0, y = R.top(), lastHeight = 0;
    const Stripe* stripe = nullptr;
    for (size_t i = 0; i < items.size(); ++i) {
      if (!taken[i]) continue;
      if (left == 0) {
        if (next >= stripes.size()) break;
        y += lastHeight;
        stripe = &stripes[next++];
        lastHeight = stripe->height;
        x = R.left() + (W - stripe->width) / 2;
        left = stripe->count;
      }
      const QSize s = items[i].size;
      if (items[i].separator) {
        (*rects)[i] = QRect(R.left(), y, W, s.height());
      } else {
        (*rects)[i] = QRect(QPoint(x, y + (stripe->height - s.height()) / 2), s);
        x += s.width();
      }
      --left;
    }
  }
  if (stripesOut) *stripesOut = stripes;
  // Docked and titled, with 2 columns of 24 and four 24 x 24 buttons, W is 57 and H is 27 + 48 =
  // 75, so the result is 67 x 89 with the toggle off.
  return QSize(extraW + W + (widthToggle ? 1 : 0), extraH + H);
}

QSize CKXDockToolbar::CalcSize(bool) {
  return CalcStripeLayout(Items(), m_nColumns, GetColumnWidth(), GetRowHeight(), GetTitleFlags(), m_bWidthToggle,
                          QRect(0, 0, 0, 0), nullptr);
}

void CKXDockToolbar::AdjustLocations() {
  std::vector<QRect> rects;
  const std::vector<Item> items = Items();
  CalcStripeLayout(items, m_nColumns, GetColumnWidth(), GetRowHeight(), GetTitleFlags(), m_bWidthToggle,
                   QRect(0, 0, 0, 0), &rects);
  QWidget* surface = nullptr;
  for (int i = 0; i < GetCount(); ++i) {
    QWidget* w = GetButtonWidget(i);
    if (!w) continue;
    surface = w->parentWidget();
    // Buttons without a place are hidden, while separators only receive their rectangle and are
    // neither hidden nor shown here.
    if (rects[size_t(i)].isEmpty() || items[size_t(i)].separator) {
      if (!items[size_t(i)].separator) w->hide();
      else w->setGeometry(rects[size_t(i)]);
      continue;
    }
    w->setGeometry(rects[size_t(i)]);
    w->show();
  }
  // The title band: white text on a blue gradient.
  if (!surface || !(GetTitleFlags() & 1)) {
    if (m_title) m_title->hide();
    return;
  }
  // The QPointer turns null if the parent deletes the label, and a new one is then made.
  if (!m_title) {
    m_title = new QLabel(surface);
    m_title->setObjectName(QStringLiteral("DockToolbarTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setFont(m_font);
    m_title->setStyleSheet(QStringLiteral(
        "QLabel#DockToolbarTitle { color: white; background: qlineargradient(x1:0, y1:0, x2:1, y2:1,"
        " stop:0 rgb(48,112,202), stop:1 rgb(21,57,111)); }"));
  }
  const int top = (GetTitleFlags() & 2) ? 11 : 1;
  const QSize size = CalcSize(true);
  // A longer title (a translation) takes a smaller font before it is cut.
  const int room = std::max(0, size.width() - 2);
  // Each pass starts from the full font, so a title that was shrunk grows again when the bar gets
  // wider. Eight half-point steps take 12 points down to 8 at the least; what is still too long is
  // elided.
  QFont font = m_font;
  const bool pixels = font.pixelSize() > 0;
  for (int step = 0; step < 8 && QFontMetrics(font).horizontalAdvance(windowTitle()) > room; ++step) {
    if (pixels) {
      if (font.pixelSize() <= 8) break;
      font.setPixelSize(font.pixelSize() - 1);
    } else {
      if (font.pointSizeF() <= 6) break;
      font.setPointSizeF(font.pointSizeF() - 0.5);
    }
  }
  m_title->setFont(font);
  m_title->setText(QFontMetrics(font).elidedText(windowTitle(), Qt::ElideRight, room));
  m_title->setGeometry(0, top, size.width(), kTitleHeight);
  m_title->show();
}
