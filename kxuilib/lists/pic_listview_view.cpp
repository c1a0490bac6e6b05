// The list base on screen: layout, scrolling, drawing, the mouse and the
// keyboard, drags out and drops in.
#include <QApplication>
#include <QDrag>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <QThread>
#include <QUrl>

#include <algorithm>

#include "foundation/convert.h"
#include "kxuilib/lists/clipboard_files.h"
#include "kxuilib/lists/pic_listview.h"
#include "kxuilib/lists/plv_toolbar.h"
#include "kxuilib/lists/time_text.h"
#include "platform/ui/skin.h"
#include "platform/ui/ui_text.h"

namespace {

// The bits are the ones ApplyClickSelection and OnLButtonDown test: 1 for Shift, 2 for Ctrl, 3 for
// both. mouseMoveEvent adds 0x100 for a held left button, so new flags must stay clear of these
// values.
UINT KeyFlags(Qt::KeyboardModifiers m) {
  UINT f = 0;
  if (m & Qt::ShiftModifier) f |= 1;
  if (m & Qt::ControlModifier) f |= 2;
  return f;
}

// RECT ends one past the last pixel, while QRect::right() and bottom() name the last pixel itself.
// A QRect at 10 with width 20 gives a right edge of 30 here, where r.right() would give 29.
RECT ToRECT(const QRect& r) { return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

}  // namespace

// ---- layout

void CQVPicListView::ComputeLayout() {
  Layout l;
  l.margin = 6;
  const QSize box = m_szThumb;
  l.lineHeight = fontMetrics().height();
  // The lines are reserved in the cell of every item, whether or not it has a size or date to
  // show, so one cell size serves the whole grid.
  l.textLines = 0;
  if (m_bShowText && (m_bShowFileName || m_bForceName)) ++l.textLines;
  if (m_bShowText && m_bShowFileSize) ++l.textLines;
  if (m_bShowText && m_bShowFileDate) ++l.textLines;
  const int pad = 5;
  // A 96 by 96 box with two text lines of 15 pixels gives a cell 96 + 10 = 106 wide and 96 + 10 +
  // 30 + 2 = 138 high. The extra 2 is the gap above the text, which DrawItem relies on when it
  // places the first line.
  l.cell = QSize(box.width() + 2 * pad, box.height() + 2 * pad + l.textLines * l.lineHeight + (l.textLines ? 2 : 0));
  l.thumb = QRect(pad, pad, box.width(), box.height());
  const int width = std::max(1, viewport()->width() - l.margin);
  // In a viewport 600 wide, 594 / (106 + 6) gives 5 columns. The lower bound of 1 matters in a
  // very narrow window, because GetItemRect and others divide by the column count.
  l.columns = std::max(1, width / (l.cell.width() + l.margin));
  const int count = GetItemCount();
  // Rounds up, so a part-filled last row counts: 11 items in 5 columns give 15 / 5 = 3 rows. An
  // empty list gives 0 rows.
  l.rows = (count + l.columns - 1) / l.columns;
  m_layout = l;
  m_bLayoutDirty = false;
}

// Reads m_layout as it stands, so ComputeLayout has to run first. Three rows of 138 make 3 * 144 +
// 6 = 438 pixels, and a viewport 300 high then scrolls from 0 to 138.
void CQVPicListView::UpdateScrollRange() {
  const int content = m_layout.rows * (m_layout.cell.height() + m_layout.margin) + m_layout.margin;
  QScrollBar* sb = verticalScrollBar();
  sb->setRange(0, std::max(0, content - viewport()->height()));
  sb->setPageStep(std::max(1, viewport()->height()));
  sb->setSingleStep(std::max(1, (m_layout.cell.height() + m_layout.margin) / 3));
}

// Widgets may be touched only on the thread that owns them, so a call from another thread becomes
// a message and returns before anything is laid out. Such a caller can't count on new positions
// yet.
void CQVPicListView::Recalclayout() {
  if (!OnGuiThreadCheck()) {
    PostMessage(QVLM_UPDATE_VIEW);
    return;
  }
  ComputeLayout();
  UpdateScrollRange();
  // The toolbar is a separate base class that a derived list may also inherit, so it is found by a
  // cross cast. A list without one gets null and skips this.
  if (auto* bar = dynamic_cast<CQVPLVToolBar*>(this)) bar->LayoutToolBar();
  viewport()->update();
}

void CQVPicListView::RecalclayoutIcon(bool redraw) {
  // Workers may call this: the window lays out when the message arrives.
  if (!OnGuiThreadCheck()) {
    PostMessage(QVLM_UPDATE_VIEW);
    return;
  }
  Recalclayout();
  NotifyThumbPriority();
  if (redraw) viewport()->update();
}

void CQVPicListView::DrawListView() {
  if (!OnGuiThreadCheck()) {
    PostMessage(QVLM_UPDATE_VIEW);
    return;
  }
  viewport()->update();
}

// A quarter of the thumbnail height, held between 16 and 32: a height of 48 gives 16, 96 gives 24
// and 256 gives 32.
void CQVPicListView::RecalclayoutTagSize() { m_nTagSize = std::max(16, std::min(32, m_szThumb.height() / 4)); }

void CQVPicListView::RecalclayoutTagSize(int tagSize, LPCWSTR addIconName, const char* module) {
  CQVPicListView::RecalclayoutTagSize();
  // An explicit size lasts until the next ChangeIconSize, which works the size out from the
  // thumbnail again. Zero or less keeps the automatic size.
  if (tagSize > 0) m_nTagSize = tagSize;
  if (addIconName && *addIconName) {
    QString path = QString(":/%1/png/%2.png").arg(module ? module : "kxuilib").arg(QString::fromUtf16(addIconName));
    m_imgAddButton.LoadResource(path.toUtf8().constData(), CXIMAGE_FORMAT_PNG);
  }
}

bool CQVPicListView::OnGuiThreadCheck() const { return QThread::currentThread() == thread(); }

// Scales the three stock pictures once per thumbnail size, so that DrawItem can copy them without
// scaling on each paint. An invalid picture gives a null QImage, which DrawItem tests before it
// uses the copy. It must run again whenever m_szThumb changes.
void CQVPicListView::PrepareBaseShown() {
  auto ready = [&](const CQVImageFile& img) {
    if (!img.IsValid()) return QImage();
    return img.ToQImage()
        .scaled(m_szThumb, Qt::KeepAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
  };
  m_shownPlaceholder = ready(m_imgPlaceholder);
  m_shownBroken = ready(m_imgBroken);
  m_shownFolder = ready(m_imgFolder);
}

void CQVPicListView::ChangeIconSize(int size, bool redraw) {
  if (size == kIconSizeCurrent) size = m_nIconSize;
  // An index outside the table is pulled to the nearest end, so GetIconSizeBox gets one from 0 to
  // kIconSizeCount - 1.
  size = std::max(0, std::min(kIconSizeCount - 1, size));
  m_nIconSize = size;
  QSize box = GetIconSizeBox(size);
  ChangeIconSize(box.width(), box.height(), redraw);
  // Set a second time because the width and height overload marks the size as free with -1.
  m_nIconSize = size;
}

void CQVPicListView::ChangeIconSize(int width, int height, bool redraw) {
  if (width < 8 || height < 8) return;
  bool changed;
  {
    // Width and height change together under the list lock, so a reader holding it can't see half
    // of an old size and half of a new one. The lock is released before the slower reloading and
    // layout.
    std::lock_guard<ListMutex> lk(m_mutexList);
    changed = m_szThumb != QSize(width, height);
    m_szThumb = QSize(width, height);
  }
  m_nIconSize = -1;
  RecalclayoutTagSize();
  PrepareBaseShown();
  // Asking for the size already in use skips the reload but still lays out and scrolls afresh.
  if (changed) ReloadAllListItemImage();
  ComputeLayout();
  UpdateScrollRange();
  NotifyThumbPriority();
  if (redraw) viewport()->update();
}

QPoint CQVPicListView::ContentOffset() const { return QPoint(0, verticalScrollBar()->value()); }

// Gives the cell in viewport coordinates, with scrolling already taken off, so it may lie above or
// below the visible part. An index out of range, such as a hover of -1, gives an empty rectangle,
// and callers use isEmpty() as their test.
QRect CQVPicListView::GetItemRect(int index) {
  if (m_bLayoutDirty) ComputeLayout();
  if (index < 0 || index >= GetItemCount()) return QRect();
  const Layout& l = m_layout;
  const int row = index / l.columns, col = index % l.columns;
  // The width of the columns without the gap after the last one: 5 * 112 - 6 = 554. In a viewport
  // of 600 the grid starts at (600 - 554) / 2 = 23. GetItemOnPoint repeats this sum, and the two
  // must change together or clicks will miss what is drawn.
  const int used = l.columns * (l.cell.width() + l.margin) - l.margin;
  const int left = std::max(l.margin, (viewport()->width() - used) / 2);
  // With 5 columns, index 7 is row 1, column 2: x = 23 + 2 * 112 = 247 and y = 6 + 144 = 150,
  // before the scroll offset.
  QPoint p(left + col * (l.cell.width() + l.margin), l.margin + row * (l.cell.height() + l.margin));
  return QRect(p - ContentOffset(), l.cell);
}

QRect CQVPicListView::GetThumbRect(int index) {
  QRect r = GetItemRect(index);
  if (r.isEmpty()) return r;
  return m_layout.thumb.translated(r.topLeft());
}

// The reverse of GetItemRect: takes a viewport point and returns the item under it, or -1 for
// margins, gaps and the blank cells after the last item.
int CQVPicListView::GetItemOnPoint(const QPoint& pt) {
  if (m_bLayoutDirty) ComputeLayout();
  const int count = GetItemCount();
  if (count == 0) return -1;
  const Layout& l = m_layout;
  const int used = l.columns * (l.cell.width() + l.margin) - l.margin;
  const int left = std::max(l.margin, (viewport()->width() - used) / 2);
  QPoint c = pt + ContentOffset() - QPoint(left, l.margin);
  // Tested before dividing, since integer division rounds toward zero: -5 / 112 is 0 and would
  // count as the first column.
  if (c.x() < 0 || c.y() < 0) return -1;
  const int col = c.x() / (l.cell.width() + l.margin), row = c.y() / (l.cell.height() + l.margin);
  if (col >= l.columns) return -1;
  // The remainder is the position inside one cell plus its gap. With a cell 106 wide and a step of
  // 112, remainders 106 to 111 fall in the gap.
  if (c.x() % (l.cell.width() + l.margin) >= l.cell.width() || c.y() % (l.cell.height() + l.margin) >= l.cell.height())
    return -1;  // in the gap between items
  int index = row * l.columns + col;
  return index < count ? index : -1;
}

// Both ends are inclusive, and an empty result is 0 and -1, so a loop from first to last runs zero
// times. Either pointer may be null.
void CQVPicListView::GetVisibleRange(int* first, int* last) {
  if (m_bLayoutDirty) ComputeLayout();
  const Layout& l = m_layout;
  const int count = GetItemCount();
  const int rowH = l.cell.height() + l.margin;
  const int top = verticalScrollBar()->value();
  // Scrolled to 300 in a viewport 300 high with rows of 144, r0 is 294 / 144 = 2 and r1 is 600 /
  // 144 = 4. Five columns then give items 10 to 24, cut at the last item. A row at the edge may be
  // included without showing, which is why paintEvent still tests each rectangle.
  int r0 = std::max(0, (top - l.margin) / rowH);
  int r1 = std::max(r0, (top + viewport()->height()) / rowH);
  int f = r0 * l.columns, e = std::min(count - 1, (r1 + 1) * l.columns - 1);
  if (count == 0 || f >= count) {
    f = 0;
    e = -1;
  }
  if (first) *first = f;
  if (last) *last = e;
}

void CQVPicListView::EnsureVisible(int index, bool redraw) {
  QRect r = GetItemRect(index);
  if (r.isEmpty()) return;
  QScrollBar* sb = verticalScrollBar();
  // The rectangle is relative to the viewport, so a negative top is the distance hidden above and
  // the scroll moves by just that plus a margin. An item already in full view moves nothing, and
  // the scroll bar clamps the value to its range.
  if (r.top() < 0)
    sb->setValue(sb->value() + r.top() - m_layout.margin);
  else if (r.bottom() > viewport()->height())
    sb->setValue(sb->value() + r.bottom() - viewport()->height() + m_layout.margin);
  if (redraw) viewport()->update();
}

void CQVPicListView::ApplyToolBarMargin(int height) {
  // Setting margins lays out the scroll area and may resize the viewport, which leads back to
  // resizeEvent. Skipping an unchanged height stops that from going round.
  if (viewportMargins().top() != height) setViewportMargins(0, height, 0, 0);
}

void CQVPicListView::resizeEvent(QResizeEvent* e) {
  QAbstractScrollArea::resizeEvent(e);
  // The toolbar comes first because its margin takes height from the viewport, which the scroll
  // range below is measured against.
  if (auto* bar = dynamic_cast<CQVPLVToolBar*>(this)) bar->LayoutToolBar();
  ComputeLayout();
  UpdateScrollRange();
  NotifyThumbPriority();
}

// The pixels are not shifted. A full repaint places items by the new scroll value through
// GetItemRect, and the visible range is reported again because other items have come into view.
void CQVPicListView::scrollContentsBy(int, int) {
  viewport()->update();
  NotifyThumbPriority();
}

void CQVPicListView::wheelEvent(QWheelEvent* e) { QAbstractScrollArea::wheelEvent(e); }

// ---- drawing

void CQVPicListView::paintEvent(QPaintEvent* e) {
  QPainter p(viewport());
  p.fillRect(e->rect(), m_crFace);
  if (m_bLayoutDirty) ComputeLayout();
  int first = 0, last = -1;
  GetVisibleRange(&first, &last);
  {
    // The store is read under the lock; pictures are drawn from their
    // reduced copies, so the lock is held only for a moment.
    std::lock_guard<ListMutex> lk(m_mutexList);
    for (int i = first; i <= last; ++i) {
      QRect r = GetItemRect(i);
      if (!r.intersects(e->rect())) continue;
      QV_PIC_LIST_ITEM item;
      if (!GetItem(i, &item)) continue;
      DrawItem(p, r, i, item);
      // The hover index outlives the mouse leaving the list, so the frame also needs
      // m_bMouseInside.
      if (i == m_nHover && m_bMouseInside && m_bShowHoverFrame) DrawFocusRect(p, r, i);
      if (m_bExchange && m_bDragging && i == m_nExchangeTarget && i != m_nPressed) {
        p.setPen(QPen(qv::GetGlobalColors().clrAccent, 3));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r.adjusted(1, 1, -2, -2));
      }
    }
  }
  // Drawn last, over the items, and after the list lock has been released.
  if (m_animate.IsSplashVisible() || m_animate.IsVisible()) {
    QColor text = qv::GetGlobalColors().clrBtnText.isValid() ? qv::GetGlobalColors().clrBtnText : QColor(60, 60, 60);
    m_animate.Draw(p, viewport()->rect(), text);
  }
}

// Paints in layers: selection, picture, folder preview, corner marks, then text, each over the one
// before. paintEvent calls it with the list lock held, so item.pImage and item.pShown are used
// while the store is locked.
void CQVPicListView::DrawItem(QPainter& p, const QRect& rect, int index, const QV_PIC_LIST_ITEM& item) {
  const qv::GlobalColors& gc = qv::GetGlobalColors();
  QColor highlight = gc.clrHighlight.isValid() ? gc.clrHighlight : QColor(0, 120, 215);
  QColor text = gc.clrBtnText.isValid() ? gc.clrBtnText : QColor(30, 30, 30);
  const bool selected = item.nState & QVLS_SELECTED;
  if (selected) {
    QColor fill = highlight;
    fill.setAlpha(110);
    // The accent draws the edge: a pale skin's highlight alone is hard to see.
    p.setPen(QPen(gc.clrAccent.isValid() ? gc.clrAccent : highlight, 2));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect).adjusted(1, 1, -1, -1), 4, 4);
  }
  QRect thumb = m_layout.thumb.translated(rect.topLeft());
  // The fading covers the picture and the folder preview. Opacity goes back to 1.0 before the
  // marks and text, which stay solid on a cut item.
  if (item.nState & QVLS_CUT) p.setOpacity(0.45);
  CQVImageFile* img = item.pImage;
  // Pictures ready to draw are copied as they are, centred, never enlarged.
  auto drawShown = [&](const QImage& q, const QRect& box, bool frame) {
    QSize s = q.size();
    // A picture of 200 by 100 in a 96 box shrinks to 96 by 48 and is centred with 24 pixels above
    // it. One of 40 by 40 keeps its size.
    if (s.width() > box.width() || s.height() > box.height()) s.scale(box.size(), Qt::KeepAspectRatio);
    QRect r(box.left() + (box.width() - s.width()) / 2, box.top() + (box.height() - s.height()) / 2, s.width(), s.height());
    p.drawImage(r, q);
    if (frame) {
      p.setPen(QPen(QColor(0, 0, 0, 40), 1));
      p.setBrush(Qt::NoBrush);
      p.drawRect(r.adjusted(0, 0, -1, -1));
    }
  };
  // Stock pictures are recognised by address, not content: an item that uses one points at the
  // list's own member. A copy of the same picture would go down the slower path below.
  const QImage* base = img == &m_imgPlaceholder ? &m_shownPlaceholder
                       : img == &m_imgBroken    ? &m_shownBroken
                       : img == &m_imgFolder    ? &m_shownFolder
                                                : nullptr;
  // The item's own reduced picture wins, then the stock copies, and only then is the full image
  // fitted during the paint.
  if (item.pShown) {
    drawShown(*item.pShown, thumb, true);
  } else if (base && !base->isNull()) {
    drawShown(*base, thumb, false);
  } else if (img && img->IsValid()) {
    RECT tr = ToRECT(thumb);
    if (m_nAspectMode == 1 && !(item.nState & QVLS_FOLDER)) {
      img->DrawFullSupport(&p, tr, false);
    } else {
      RECT out;
      img->DrawAutoFit(&p, tr, &out, false, img == &m_imgFile || (item.nState & QVLS_FOLDER));
    }
  }
  if (item.nState & QVLS_FOLDER) {
    // The folder's first picture shows on the folder's front.
    CQVListFolder* f = m_root ? m_root->GetFolder(index) : nullptr;
    if (f && !f->m_shownPreview.isNull()) {
      // The front is a box inside the thumbnail. For 96 by 96 it starts 16 from the left and 28
      // from the top and is 64 wide and 57 high.
      QRect front(thumb.left() + thumb.width() / 6, thumb.top() + thumb.height() * 3 / 10, thumb.width() * 2 / 3,
                  thumb.height() * 3 / 5);
      drawShown(f->m_shownPreview, front, false);
    }
  }
  p.setOpacity(1.0);
  const int tag = m_nTagSize;
  if (item.nState & QVLS_NEW) m_imgNewMark.Draw(&p, ToRECT(QRect(thumb.topLeft(), QSize(tag, tag))));
  if (item.nState & QVLS_COPY)
    m_imgCopyMark.Draw(&p, ToRECT(QRect(thumb.left(), thumb.bottom() - tag + 1, tag, tag)));
  if (item.nState & QVLS_NOT_LOCAL)
    m_imgCloudMark.Draw(&p, ToRECT(QRect(thumb.right() - tag + 1, thumb.bottom() - tag + 1, tag, tag)));
  if (item.nState & QVLS_CLOSE_BUTTON) {
    // OnLButtonDown builds the same rectangle to test clicks on the close button, so a change here
    // must be made there too. The same holds for the add button below.
    QRect b(rect.right() - tag - 1, rect.top() + 2, tag, tag);
    // The cursor is mapped to the list and then shifted by the viewport's position, because a
    // toolbar margin moves the viewport down and b is in viewport coordinates.
    bool hot = index == m_nHover && b.contains(mapFromGlobal(QCursor::pos()) - viewport()->pos());
    (hot ? m_imgCloseHot : m_imgClose).Draw(&p, ToRECT(b));
  }
  // Shares the lower right corner with the cloud mark and is drawn later, so it covers the mark
  // while the item is hovered.
  if ((item.nState & QVLS_ADD_BUTTON) && index == m_nHover)
    m_imgAddButton.Draw(&p, ToRECT(QRect(thumb.right() - tag + 1, thumb.bottom() - tag + 1, tag, tag)));
  // The text lines under the picture.
  int y = thumb.bottom() + 3;
  p.setPen(selected ? text : text);
  QFontMetrics fm = fontMetrics();
  auto line = [&](const QString& s) {
    QRect tr(rect.left() + 2, y, rect.width() - 4, m_layout.lineHeight);
    p.drawText(tr, Qt::AlignHCenter | Qt::AlignVCenter, fm.elidedText(s, Qt::ElideMiddle, tr.width()));
    y += m_layout.lineHeight;
  };
  if (m_bShowText && (m_bShowFileName || m_bForceName || (item.nState & QVLS_SPECIAL))) {
    // Line breaks in names are shown as spaces, never as extra lines.
    QString name = qv::QStr(item.strText.c_str());
    name.replace('\n', ' ').replace('\r', ' ');
    line(name);
  }
  if (m_bShowText && m_bShowFileSize && item.nSize >= 0) {
    WCHAR buf[64];
    FormatByteSize(item.nSize, buf, 64, false);
    line(qv::QStr(buf));
  } else if (m_bShowText && m_bShowFileSize) {
    // An item without a size leaves its line blank, which keeps the date at the same height across
    // a row.
    y += m_layout.lineHeight;
  }
  if (m_bShowText && m_bShowFileDate && item.nTime > 0) line(qv::QStr(TimeToStr(item.nTime, false).c_str()));
}

void CQVPicListView::DrawFocusRect(QPainter& p, const QRect& rect, int index) {
  QColor c = qv::GetGlobalColors().clrAccent.isValid() ? qv::GetGlobalColors().clrAccent : QColor(0, 120, 215);
  c.setAlpha(160);
  p.setPen(QPen(c, 1.5));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -1, -1), 4, 4);
}

// ---- the mouse

void CQVPicListView::SetHover(int index) {
  // Mouse moves arrive far more often than the item changes, so the same index ends here, without
  // repainting or calling OnHoverItem.
  if (index == m_nHover) return;
  QRect old = GetItemRect(m_nHover);
  m_nHover = index;
  if (!old.isEmpty()) viewport()->update(old);
  QRect now = GetItemRect(index);
  if (!now.isEmpty()) viewport()->update(now);
  OnHoverItem(index);
}

void CQVPicListView::OnHoverItem(int index) {}

void CQVPicListView::mousePressEvent(QMouseEvent* e) {
  setFocus(Qt::MouseFocusReason);
  if (e->button() == Qt::LeftButton) OnLButtonDown(KeyFlags(e->modifiers()), e->pos());
  else if (e->button() == Qt::RightButton) {
    int index = GetItemOnPoint(e->pos());
    SetHover(index);
    // A right press on a selected item leaves the selection alone, so a menu command can act on
    // the whole of it. An unselected item first becomes the sole selection, and special items are
    // not selected.
    if (index >= 0 && !(GetItemState(index) & QVLS_SELECTED) && !(GetItemState(index) & QVLS_SPECIAL)) {
      Deselect();
      SelectItem(index, true);
    }
  }
}

void CQVPicListView::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) OnLButtonUp(KeyFlags(e->modifiers()), e->pos());
}

void CQVPicListView::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) OnLButtonDblClk(KeyFlags(e->modifiers()), e->pos());
}

void CQVPicListView::mouseMoveEvent(QMouseEvent* e) {
  m_bMouseInside = true;
  UINT f = KeyFlags(e->modifiers());
  if (e->buttons() & Qt::LeftButton) f |= 0x100;
  OnMouseMove(f, e->pos());
}

void CQVPicListView::leaveEvent(QEvent* e) {
  // The hover item stays the item a command acts on; only its frame goes.
  m_bMouseInside = false;
  QRect r = GetItemRect(m_nHover);
  if (!r.isEmpty()) viewport()->update(r);
  QAbstractScrollArea::leaveEvent(e);
}

void CQVPicListView::contextMenuEvent(QContextMenuEvent* e) {
  int index = GetItemOnPoint(viewport()->mapFrom(this, e->pos()));
  // A handler that returns true has dealt with the click. Otherwise, and on blank space, the
  // list's own menu opens.
  if (index >= 0 && OnItemRightClicked(index)) return;
  OnContextMenu(e->globalPos());
}

void CQVPicListView::ApplyClickSelection(int index, UINT flags) {
  // Tested before Shift, so Ctrl and Shift together toggle one item and leave the range alone.
  if (flags & 2) {  // Ctrl toggles
    ToggleSelectItem(index, true);
    return;
  }
  // The anchor stays put, so further Shift clicks pivot on it: with anchor 3, a click on 7 selects
  // 3 to 7, and then a click on 1 selects 1 to 3. Items outside the range lose their selection.
  // Without an anchor or multiple selection this falls through to a plain click.
  if ((flags & 1) && m_bMultiSelect && m_nAnchor >= 0) {  // Shift: the range from the anchor
    const int a = std::min(m_nAnchor, index), b = std::max(m_nAnchor, index);
    const int count = GetItemCount();
    for (int i = 0; i < count; ++i) {
      bool in = i >= a && i <= b && !(GetItemState(i) & QVLS_SPECIAL);
      SetItemState(i, in ? DWORD(QVLS_SELECTED) : 0u, in ? 0u : DWORD(QVLS_SELECTED));
    }
    // The states were set one by one, so the count is taken afresh. OnLButtonDown needs
    // m_nSelected to be right when it decides whether to put off a click.
    ResetSelectedCount();
    viewport()->update();
    return;
  }
  const int count = GetItemCount();
  for (int i = 0; i < count; ++i)
    if (i != index && (GetItemState(i) & QVLS_SELECTED)) SetItemState(i, 0, QVLS_SELECTED);
  if (!(GetItemState(index) & QVLS_SPECIAL)) SetItemState(index, QVLS_SELECTED, 0);
  m_nAnchor = index;
  ResetSelectedCount();
  viewport()->update();
  OnItemSingleSelected(index);
}

// Tests run from the most specific target to the least: close button, add button, the item's other
// buttons, then the item itself. A button click sets m_nPressed to -1, so moving the mouse
// afterwards starts no drag and the release selects nothing.
void CQVPicListView::OnLButtonDown(UINT flags, const QPoint& pt) {
  m_bDragging = false;
  m_bSelectOnRelease = false;
  m_ptPress = pt;
  int index = GetItemOnPoint(pt);
  m_nPressed = index;
  SetHover(index);
  if (index < 0) {
    // A click on blank space clears the selection unless Shift or Ctrl is held, so a near miss
    // while picking several items loses nothing.
    if (!(flags & 3)) Deselect();
    return;
  }
  const DWORD state = GetItemState(index);
  QRect r = GetItemRect(index);
  const int tag = m_nTagSize;
  if ((state & QVLS_CLOSE_BUTTON) && QRect(r.right() - tag - 1, r.top() + 2, tag, tag).contains(pt)) {
    m_nPressed = -1;
    ItemCloseBTClicked(index);
    return;
  }
  QRect thumb = GetThumbRect(index);
  if ((state & QVLS_ADD_BUTTON) && QRect(thumb.right() - tag + 1, thumb.bottom() - tag + 1, tag, tag).contains(pt)) {
    m_nPressed = -1;
    ItemAddBTClicked(index);
    return;
  }
  if (TestItemBTClicked(index, pt)) {
    m_nPressed = -1;
    return;
  }
  if (state & QVLS_SPECIAL) {
    OnItemClicked(index, flags);
    return;
  }
  // A press on a selected item keeps the selection for a drag; the release decides.
  if ((state & QVLS_SELECTED) && !(flags & 3) && m_nSelected > 1)
    m_bSelectOnRelease = true;
  else
    ApplyClickSelection(index, flags);
  OnItemClicked(index, flags);
}

void CQVPicListView::OnLButtonUp(UINT flags, const QPoint& pt) {
  const int pressed = m_nPressed;
  // An exchange drag ends by swapping the pressed item with the one under the mouse. Released over
  // a gap or over itself, it swaps nothing and just removes the target frame.
  if (m_bDragging && m_bExchange) {
    int target = GetItemOnPoint(pt);
    m_bDragging = false;
    m_nExchangeTarget = -1;
    if (pressed >= 0 && target >= 0 && target != pressed) {
      ItemExchange(pressed, target);
      Recalclayout();
    }
    viewport()->update();
  } else if (m_bSelectOnRelease && pressed >= 0 && !m_bDragging) {
    // The press on a multiple selection was put off, and since no drag followed, it now counts as
    // a plain click that reduces the selection to this item.
    ApplyClickSelection(pressed, flags);
  }
  m_bSelectOnRelease = false;
  m_bDragging = false;
  m_nPressed = -1;
}

bool CQVPicListView::OnItemClicked(int index, UINT keyFlags) { return false; }

void CQVPicListView::OnLButtonDblClk(UINT flags, const QPoint& pt) {
  int index = GetItemOnPoint(pt);
  // OnKeyDown passes (-1, -1), whose x lies left of the grid at any scroll position, so no item is
  // found by point.
  if (index < 0) index = GetHoverItem(true, true);  // Enter: the chosen item
  if (index < 0) return;
  OnItemDBClicked(index);
}

// Indices run through folders, then files, then special items. With 2 folders and 5 files, index 1
// is a folder, index 4 is file 2, and index 8 is special item 1.
bool CQVPicListView::OnItemDBClicked(int index) {
  const DWORD state = GetItemState(index);
  if (state & QVLS_SPECIAL) {
    void* record = nullptr;
    {
      // The lock covers just the lookup. The handler runs after it is released, so it can take its
      // time or change the list without holding up other threads.
      std::lock_guard<ListMutex> lk(m_mutexList);
      int s = index - StoreItemCount();
      if (s >= 0 && s < static_cast<int>(m_special.size())) record = m_special[s].record;
    }
    OnSpecialItemClicked(index, record);
  } else if (index < GetFolderCount()) {
    EnterFolder(index);
  } else if (index < StoreItemCount()) {
    OnFileItemClicked(index - GetFolderCount(), false);
  }
  return true;
}

void CQVPicListView::OnMouseMove(UINT flags, const QPoint& pt) {
  const int index = GetItemOnPoint(pt);
  if ((flags & 0x100) && m_nPressed >= 0 && !m_bDragging &&
      (pt - m_ptPress).manhattanLength() >= QApplication::startDragDistance() && TestItemDrag(m_ptPress)) {
    m_bDragging = true;
    if (!m_bExchange) {
      const int pressed = m_nPressed;
      // Cleared before the drag begins, so later mouse moves can't start a second one. BeginDrag
      // doesn't need it, as it finds the item again from m_ptPress.
      m_nPressed = -1;
      m_bSelectOnRelease = false;
      (void)pressed;
      BeginDrag();
      m_bDragging = false;
      return;
    }
  }
  if (m_bDragging && m_bExchange) {
    if (index != m_nExchangeTarget) {
      m_nExchangeTarget = index;
      viewport()->update();
    }
    // The hover item stays as it was during an exchange; only the target frame follows the mouse.
    return;
  }
  SetHover(index);
}

bool CQVPicListView::viewportEvent(QEvent* e) {
  if (e->type() == QEvent::ToolTip && m_bShowToolTip) {
    auto* he = static_cast<QHelpEvent*>(e);
    int index = GetItemOnPoint(he->pos());
    QV_PIC_LIST_ITEM item;
    if (index >= 0 && GetItem(index, &item) && !item.strText.IsEmpty()) {
      QString tip = qv::QStr(item.strText.c_str());
      if (item.nSize >= 0) {
        WCHAR buf[64];
        FormatByteSize(item.nSize, buf, 64, false);
        tip += "\n" + qv::QStr(buf);
      }
      if (item.nTime > 0) tip += "\n" + qv::QStr(TimeToStr(item.nTime).c_str());
      // The item's rectangle is handed to Qt, which hides the tip once the cursor leaves it.
      QToolTip::showText(he->globalPos(), tip, viewport(), GetItemRect(index));
    } else {
      QToolTip::hideText();
    }
    return true;
  }
  return QAbstractScrollArea::viewportEvent(e);
}

// ---- drags

bool CQVPicListView::GetDragFiles(int pressed, TStringSet& paths) {
  if (pressed < 0) return false;
  // Dragging a selected item takes the whole selection along; dragging an unselected one takes
  // that file alone. Items without a path are left out, and false means there is nothing to drag.
  if (GetItemState(pressed) & QVLS_SELECTED) {
    for (int i = GetNextSelectItem(-1); i >= 0; i = GetNextSelectItem(i)) {
      TStringW p = GetItemFullFileName(i);
      if (!p.IsEmpty()) paths.Insert(p);
    }
  } else {
    TStringW p = GetItemFullFileName(pressed);
    if (!p.IsEmpty()) paths.Insert(p);
  }
  return paths.GetCount() > 0;
}

bool CQVPicListView::BeginDrag() {
  TStringSet paths;
  if (GetDragFiles(GetItemOnPoint(m_ptPress), paths)) DragDropFileList(paths, false, this);
  return false;
}

void CQVPicListView::dragEnterEvent(QDragEnterEvent* e) {
  // Refuses drags that this list started itself, so files can't be dropped back on their own list.
  if (e->mimeData()->hasUrls() && e->source() != this) e->acceptProposedAction();
}

void CQVPicListView::dragMoveEvent(QDragMoveEvent* e) {
  if (e->mimeData()->hasUrls() && e->source() != this) e->acceptProposedAction();
}

void CQVPicListView::dropEvent(QDropEvent* e) {
  TStringList paths;
  if (!GetDroppedFiles(e->mimeData(), paths) || paths.IsEmpty()) return;
  e->acceptProposedAction();
  // The index is -1 when the drop lands on no item, so OnDropFiles has to expect that.
  OnDropFiles(paths, GetItemOnPoint(e->pos()));
}

// ---- the keyboard

void CQVPicListView::keyPressEvent(QKeyEvent* e) { OnKeyDown(e->key(), KeyFlags(e->modifiers())); }

void CQVPicListView::OnKeyDown(int key, UINT flags) {
  const int count = GetItemCount();
  if (count == 0) return;
  int cur = m_nAnchor >= 0 ? m_nAnchor : GetHoverItem(true, true);
  int next = cur;
  const int cols = std::max(1, m_layout.columns);
  // Whole rows that fit, times the columns: a viewport 300 high with rows of 144 gives 2 * 5 = 10
  // items. Both lower bounds of 1 keep the step and the divisor above zero.
  const int page = std::max(1, viewport()->height() / std::max(1, m_layout.cell.height() + m_layout.margin)) * cols;
  switch (key) {
    case Qt::Key_Left: next = cur - 1; break;
    case Qt::Key_Right: next = cur + 1; break;
    case Qt::Key_Up: next = cur - cols; break;
    case Qt::Key_Down: next = cur + cols; break;
    case Qt::Key_PageUp: next = cur - page; break;
    case Qt::Key_PageDown: next = cur + page; break;
    case Qt::Key_Home: next = 0; break;
    case Qt::Key_End: next = count - 1; break;
    case Qt::Key_Return:
    case Qt::Key_Enter: OnLButtonDblClk(0, QPoint(-1, -1)); return;
    default: return;
  }
  // With no current item, a movement key starts at the first item, even End.
  if (cur < 0) next = 0;
  // Moves past either end stop there: with 11 items in 5 columns, Down from index 8 aims at 13 and
  // lands on 10.
  next = std::max(0, std::min(count - 1, next));
  SetHover(next);
  // Passes on Shift but drops Ctrl, so moving with Ctrl held selects the new item and doesn't
  // toggle it.
  ApplyClickSelection(next, flags & 1);
  EnsureVisible(next, true);
}
