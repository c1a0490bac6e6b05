/*
 * Picks a run of files around the current one, splits it into a left and a right column and draws
 * their thumbnails. Layout fills m_cells, and HitTest, GetCells and Draw work from what the last
 * Layout left, so it must run again when the size, the list or the current file changes. Layout
 * and Draw hold the list's mutex while they read its records; DrawCell takes no lock itself.
 */
#include "browser/viewer/preview_strip.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QScreen>

#include <cmath>
#include <mutex>

#include "browser/picture_list.h"
#include "core/nrcore.h"
#include "foundation/cfg.h"
#include "kxuilib/lists/list_items.h"

CPicPreviewStrip::CPicPreviewStrip() {
  m_read = m_visible = theCfg.GetInt(nullptr, u"ShowPreviewList", 1) != 0;
  // Cells grow with very wide screens only (twice from 3840 pixels on).
  const QScreen* screen = QGuiApplication::primaryScreen();
  // Integer division keeps a 2560-pixel screen at factor 1, and the lower bound stops narrower
  // screens from getting cells of size zero.
  const int x = std::max(1, (screen ? screen->availableGeometry().width() : 1920) / 1920);
  m_cellW = x * 120;
  m_cellH = x * 100;
  // Two grey squares on the diagonal of a white tile give a checkerboard when repeated; it lies
  // behind transparent thumbnails.
  m_checker = QImage(16, 16, QImage::Format_RGB32);
  m_checker.fill(QColor(255, 255, 255));
  QPainter cp(&m_checker);
  cp.fillRect(0, 0, 8, 8, QColor(204, 204, 204));
  cp.fillRect(8, 8, 8, 8, QColor(204, 204, 204));
}

// Without store, the change lasts only for this object and the setting keeps its value. The hover
// is dropped because the cells under the pointer may change.
void CPicPreviewStrip::SetVisible(bool on, bool store) {
  m_visible = on;
  if (store) {
    theCfg.SetInt(nullptr, u"ShowPreviewList", on ? 1 : 0);
    m_read = on;
  }
  m_dirty = true;
  m_hover = -1;
}

void CPicPreviewStrip::Layout(CPictureListView* list, int width, int avail, int current, int direction) {
  const int files = list && list->GetListFolder() ? list->GetFileCount() : 0;
  const int c = std::max(0, avail / (kGap + m_cellH));
  m_perColumn = c;
  // While the current file stays inside the shown run, the run is kept, so the columns stand still
  // as the user steps through it.
  if (current < m_first || current >= m_last) m_dirty = true;
  const int oldFirst = m_first, oldLast = m_last;
  if (current < 0 || files == 0 || !m_visible) {
    // Nothing of the list is shown (a picture opened by path that is not in it).
    m_first = m_last = m_split = 0;
    // Staying dirty makes the run be chosen afresh once there is something to show.
    m_dirty = true;
    m_cellCount = 0;
    return;
  }
  if (m_dirty) {
    const int n = 2 * c;
    // Going forward the run starts at the current file, going back it ends there. With 8 rows, 100
    // files and current 50 it covers 50 to 65 or 35 to 50; near the end, current 95 going forward
    // gives 84 to 99.
    if (direction > 0) {
      m_last = std::min(current + n, files);
      m_first = std::max(0, m_last - n);
    } else {
      m_first = std::max(0, current - n + 1);
      m_last = std::min(m_first + n, files);
    }
    m_dirty = false;
    m_split = m_first + (m_last - m_first) / 2;
  }
  // The list may have shrunk since the run was chosen, so the bounds are clamped to keep m_first
  // <= m_split <= m_last <= files.
  m_last = std::min(m_last, files);
  m_first = std::min(m_first, m_last);
  m_split = qBound(m_first, m_split, m_last);
  const int folders = list->GetFolderCount();
  std::lock_guard<CQVPicListView::ListMutex> hold(list->GetListMutex());
  // Thumbnails are requested only when the run has changed. One missing thumbnail is enough to
  // request the whole run, hence the break; failed ones do not count, so they cause no new
  // request.
  if (m_first != oldFirst || m_last != oldLast) {
    for (int i = m_first; i < m_last; ++i) {
      const CQVListFile* item = list->GetListFile(i + folders);
      if (item && !item->m_pImage && item->m_nLoadState != QVLOAD_FAILED) {
        list->UpdatePreviewImageList(m_first, m_last - m_first, true);
        break;
      }
    }
  }
  m_cellCount = m_last - m_first;
  if (static_cast<int>(m_cells.size()) < m_cellCount) m_cells.resize(m_cellCount);
  const int step = kGap + m_cellH;
  // Centres the column, whose last cell has no gap below it: with avail 1000 and cells 100 high, 8
  // rows take 954 pixels and y0 is 23.
  const int y0 = (kGap + avail - step * c) / 2;
  for (int i = m_first; i < m_last; ++i) {
    Cell& cell = m_cells[i - m_first];
    const bool left = i < m_split;
    const int k = left ? i - m_first : i - m_split;
    const int x = left ? kMargin : width - kMargin - m_cellW;
    cell.index = i;
    cell.rect = QRect(x, y0 + k * step, m_cellW, m_cellH);
    if (i == current) {
      // The current picture's cell stands out toward the picture.
      cell.rect.adjust(0, -(m_cellH / 8), 0, m_cellH / 8);
      if (left) cell.rect.setRight(cell.rect.right() + m_cellW / 4);
      else cell.rect.setLeft(cell.rect.left() - m_cellW / 4);
    }
  }
}

std::vector<CPicPreviewStrip::Cell> CPicPreviewStrip::GetCells() const {
  // Cells past m_cellCount are left over from a longer run and must not be handed out.
  return std::vector<Cell>(m_cells.begin(), m_cells.begin() + std::min<size_t>(m_cellCount, m_cells.size()));
}

int CPicPreviewStrip::HitTest(const QPoint& pt, int width) const {
  if (!m_visible || m_cellCount <= 0) return -1;
  const int x = pt.x();
  if (x < kMargin || x > width - kMargin) return -1;
  // The space between the columns is ruled out first, so the part of the current cell that sticks
  // out toward the picture does not count as a hit.
  if (x >= kMargin + m_cellW && x <= width - kMargin - m_cellW) return -1;
  for (int i = 0; i < m_cellCount; ++i)
    if (m_cells[i].rect.contains(pt)) return m_cells[i].index;
  return -1;
}

bool CPicPreviewStrip::SetHover(int index) {
  if (index == m_hover) return false;
  m_hover = index;
  return true;
}

void CPicPreviewStrip::Draw(QPainter& p, CPictureListView* list, int current, const QPalette& palette) const {
  if (!m_visible || m_cellCount <= 0 || !list) return;
  std::lock_guard<CQVPicListView::ListMutex> hold(list->GetListMutex());
  for (int i = 0; i < m_cellCount; ++i) DrawCell(p, list, m_cells[i], current, palette);
}

void CPicPreviewStrip::DrawCell(QPainter& p, CPictureListView* list, const Cell& cell, int current,
                                const QPalette& palette) const {
  // The cells date from the last Layout, and the list may have become shorter since.
  if (!list || cell.index < 0 || cell.index >= list->GetFileCount()) return;
  CQVListFile* item = list->GetListFile(cell.index + list->GetFolderCount());
  if (!item) return;
  const QRect& r = cell.rect;
  // QRect::right() and bottom() are the last pixels inside, while RECT ends one past them, hence
  // the + 1.
  const RECT rc{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
  QRect framed;
  if (item->m_pImage && item->m_pImage->IsValid()) {
    const RECT fit = item->m_pImage->GetAutoFitRect(rc);
    framed = QRect(fit.left, fit.top, fit.right - fit.left, fit.bottom - fit.top).adjusted(-5, -5, 5, 5);
    if (item->m_pImage->IsTransparent()) p.drawTiledPixmap(framed, QPixmap::fromImage(m_checker));
    else p.fillRect(framed, Qt::white);
    item->m_pImage->DrawAutoFit(&p, rc);
    // A soft shadow to the right and below.
    for (int i = 1; i <= 5; ++i) {
      // The shadow fades outward, from alpha 75 at the first pixel to 15 at the fifth.
      const QColor shade(0, 0, 0, 90 - i * 15);
      p.fillRect(framed.right() + i, framed.top() + i, 1, framed.height(), shade);
      p.fillRect(framed.left() + i, framed.bottom() + i, framed.width() - 1, 1, shade);
    }
  } else {
    static const QImage placeholder(QStringLiteral(":/bitmap/181.png"));
    if (!placeholder.isNull()) {
      // The placeholder is shrunk to fit the cell but never enlarged beyond its own size.
      const QSize sz = placeholder.size().scaled(r.size(), Qt::KeepAspectRatio).boundedTo(placeholder.size());
      p.drawImage(QRect(r.center() - QPoint(sz.width() / 2, sz.height() / 2), sz), placeholder);
    }
  }
  // framed is still empty when the placeholder was drawn, so such a cell gets no ring, even as the
  // current one.
  if (!framed.isEmpty()) {
    // Ring width follows the frame's diagonal: 130 by 110 gives d = 170, so 3 pixels for the
    // current cell, or 2 of highlight and 1 dark for the hovered one.
    const int d = static_cast<int>(std::lround(std::hypot(framed.width(), framed.height())));
    QRect edge = framed;
    p.setBrush(Qt::NoBrush);
    auto ring = [&](const QColor& colour, int n) {
      p.setPen(colour);
      for (int i = 0; i < n && edge.width() > 2 && edge.height() > 2; ++i) {
        // drawRect with a one-pixel pen covers one pixel more than the rectangle's size, hence the
        // -1. edge shrinks with each line, so a second ring falls inside the first.
        p.drawRect(edge.adjusted(0, 0, -1, -1));
        edge.adjust(1, 1, -1, -1);
      }
    };
    if (cell.index == current) {
      ring(QColor(255, 128, 0), d / 50);
    } else if (cell.index == m_hover) {
      const int m = d / 60;
      ring(palette.color(QPalette::Highlight), m);
      ring(palette.color(QPalette::Dark), m / 2);
    }
  }
  // The marks sit at the cell's corners, not the thumbnail's, so they also appear over a
  // placeholder.
  if (item->m_nState & QVLS_SHELL_THUMB) {
    static const QImage mark(QStringLiteral(":/bitmap/396.png"));
    p.drawImage(QPoint(r.right() + 1 - mark.width(), r.top()), mark);
  }
  if (item->m_nState & QVLS_NOT_LOCAL) {
    static const QImage cloud(QStringLiteral(":/bitmap/strip-cloud.png"));
    p.drawImage(QPoint(r.left(), r.top()), cloud);
  }
}
