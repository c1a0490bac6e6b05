/*
 * Turns a drag into a new selection rectangle, and keeps a picture that can be filled from rows
 * laid out as in a device bitmap. BeginTrack stores the start point and the rectangle, and Track
 * works out the new rectangle from those two and the current point. HitTest and Draw both take the
 * handle places from HandleRect, so the drawn squares sit in the middle of the areas that react.
 * The picture needs a size and a depth, from AdjustGDIBitmap or SetImage, before CopyData accepts
 * data.
 */
#include "kxuilib/controls/rect_tracker.h"

#include <QFileInfo>
#include <QPainter>
#include <QSaveFile>

#include <algorithm>
#include <cstring>

#include "platform/ui/skin.h"

// The bounds survive a reset; the selection and a running drag do not.
void CQVRectTracker::Reset(int handleSize, int minSize) {
  handle_ = std::max(handleSize, 3);
  minSize_ = std::max(minSize, 1);
  Clear();
  hit_ = hitNothing;
}

QRect CQVRectTracker::HandleRect(int hit) const {
  const int l = m_rect.left, t = m_rect.top, r = m_rect.right, b = m_rect.bottom;
  const int cx = (l + r) / 2, cy = (t + b) / 2;
  QPoint c;
  switch (hit) {
    case hitTopLeft: c = QPoint(l, t); break;
    case hitTopRight: c = QPoint(r, t); break;
    case hitBottomRight: c = QPoint(r, b); break;
    case hitBottomLeft: c = QPoint(l, b); break;
    case hitTop: c = QPoint(cx, t); break;
    case hitRight: c = QPoint(r, cy); break;
    case hitBottom: c = QPoint(cx, b); break;
    case hitLeft: c = QPoint(l, cy); break;
    default: return QRect();
  }
  // A handle of 20 on a corner at 100 covers 90 to 109, so it also reacts outside the selection.
  return QRect(c.x() - handle_ / 2, c.y() - handle_ / 2, handle_, handle_);
}

int CQVRectTracker::HitTest(const POINT& pt) const {
  if (!HasSelection()) return hitNothing;
  const QPoint p(pt.x, pt.y);
  // Handles go before the interior and corners before sides, so where squares overlap on a small
  // selection the corner wins.
  for (int h = hitTopLeft; h <= hitLeft; ++h)
    if (HandleRect(h).contains(p)) return h;
  if (pt.x >= m_rect.left && pt.x < m_rect.right && pt.y >= m_rect.top && pt.y < m_rect.bottom) return hitMiddle;
  return hitNothing;
}

bool CQVRectTracker::BeginTrack(int hit, const POINT& pt) {
  if (hit < hitTopLeft || hit > hitMiddle) return false;
  hit_ = hit;
  start_ = pt;
  startRect_ = m_rect;
  return true;
}

void CQVRectTracker::Track(const POINT& pt) {
  if (hit_ == hitNothing) return;
  // Measured from the start of the drag, not from the last move, so clamped moves add up no error
  // and the rectangle returns when the pointer does.
  const int dx = pt.x - start_.x, dy = pt.y - start_.y;
  RECT r = startRect_;
  const bool hasBounds = !bounds_.isEmpty();
  // QRect's right and bottom are the last pixels inside, RECT's are one past them, hence the + 1.
  const int bl = bounds_.left(), bt = bounds_.top(), br = bounds_.right() + 1, bb = bounds_.bottom() + 1;
  if (hit_ == hitMiddle) {
    int w = r.right - r.left, h = r.bottom - r.top;
    int x = r.left + dx, y = r.top + dy;
    if (hasBounds) {
      // The inner max keeps the upper limit from falling below the lower one, which std::clamp
      // requires; a rectangle wider than the bounds is held at their left edge.
      x = std::clamp(x, bl, std::max(bl, br - w));
      y = std::clamp(y, bt, std::max(bt, bb - h));
    }
    m_rect = RECT{x, y, x + w, y + h};
    return;
  }
  const bool left = hit_ == hitTopLeft || hit_ == hitBottomLeft || hit_ == hitLeft;
  const bool right = hit_ == hitTopRight || hit_ == hitBottomRight || hit_ == hitRight;
  const bool top = hit_ == hitTopLeft || hit_ == hitTopRight || hit_ == hitTop;
  const bool bottom = hit_ == hitBottomLeft || hit_ == hitBottomRight || hit_ == hitBottom;
  // The dragged edge stops minSize_ short of the opposite one, so a rectangle cannot turn inside
  // out.
  if (left) r.left = std::min(r.left + dx, r.right - minSize_);
  if (right) r.right = std::max(r.right + dx, r.left + minSize_);
  if (top) r.top = std::min(r.top + dy, r.bottom - minSize_);
  if (bottom) r.bottom = std::max(r.bottom + dy, r.top + minSize_);
  if (hasBounds) {
    r.left = std::max(r.left, bl);
    r.top = std::max(r.top, bt);
    r.right = std::min(r.right, br);
    r.bottom = std::min(r.bottom, bb);
  }
  m_rect = r;
}

Qt::CursorShape CQVRectTracker::CursorOf(int hit) {
  switch (hit) {
    case hitTopLeft:
    case hitBottomRight: return Qt::SizeFDiagCursor;
    case hitTopRight:
    case hitBottomLeft: return Qt::SizeBDiagCursor;
    case hitTop:
    case hitBottom: return Qt::SizeVerCursor;
    case hitLeft:
    case hitRight: return Qt::SizeHorCursor;
    case hitMiddle: return Qt::SizeAllCursor;
    default: return Qt::ArrowCursor;
  }
}

void CQVRectTracker::Draw(QPainter* painter) const {
  if (!painter || !HasSelection()) return;
  const QColor accent = qv::GetGlobalColors().clrAccent;
  painter->save();
  painter->setBrush(Qt::NoBrush);
  painter->setPen(QPen(accent, 1, Qt::DashLine));
  painter->drawRect(QRect(QPoint(m_rect.left, m_rect.top), QPoint(m_rect.right - 1, m_rect.bottom - 1)));
  painter->setPen(QPen(accent, 1));
  painter->setBrush(Qt::white);
  // Drawn smaller than the area that reacts: a handle of 20 shows a square of 6, one of 8 a square
  // of 5.
  const int side = std::max(5, handle_ / 3);
  for (int h = hitTopLeft; h <= hitLeft; ++h) {
    QRect hr = HandleRect(h);
    painter->drawRect(QRect(hr.center().x() - side / 2, hr.center().y() - side / 2, side, side));
  }
  painter->restore();
}

bool CQVMemDC::AdjustGDIBitmap(int width, int height, int bits) {
  if (width <= 0 || height <= 0 || (bits != 24 && bits != 32)) return false;
  // A matching picture is kept with its pixels; only a new one starts black.
  if (image_.width() == width && image_.height() == height && bits_ == bits) return true;
  image_ = QImage(width, height, bits == 24 ? QImage::Format_RGB888 : QImage::Format_ARGB32);
  if (image_.isNull()) return false;
  image_.fill(Qt::black);
  bits_ = bits;
  return true;
}

bool CQVMemDC::SetImage(const QImage& picture) {
  switch (picture.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32: bits_ = 32; break;
    case QImage::Format_RGB888: bits_ = 24; break;
    default: return false;
  }
  image_ = picture;
  return true;
}

size_t CQVMemDC::GetByteSize() const {
  // Rounds the row's bits up to whole 32-bit words: 3 pixels of 24 bits are 72 bits, so 3 words or
  // 12 bytes.
  const size_t stride = ((static_cast<size_t>(GetWidth()) * bits_ + 31) / 32) * 4;
  return stride * static_cast<size_t>(GetHeight());
}

bool CQVMemDC::CopyData(const BYTE* data, size_t size, bool bottomUp) {
  if (!data || image_.isNull() || size < GetByteSize()) return false;
  const int w = GetWidth(), h = GetHeight();
  const size_t stride = GetByteSize() / h;
  const int bpp = bits_ / 8;
  for (int y = 0; y < h; ++y) {
    const BYTE* src = data + stride * static_cast<size_t>(bottomUp ? h - 1 - y : y);
    // scanLine detaches shared pixels, so writing here leaves the picture once given to SetImage
    // unchanged.
    uchar* dst = image_.scanLine(y);
    for (int x = 0; x < w; ++x) {
      const BYTE* s = src + x * bpp;
      if (bits_ == 24) {
        // The data is in the order blue, green, red; RGB888 stores red first.
        dst[3 * x] = s[2];
        dst[3 * x + 1] = s[1];
        dst[3 * x + 2] = s[0];
      } else {
        reinterpret_cast<QRgb*>(dst)[x] = qRgba(s[2], s[1], s[0], s[3]);
      }
    }
  }
  return true;
}

bool CQVMemDC::SaveToFile(const QString& path) const {
  if (image_.isNull() || path.isEmpty()) return false;
  QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix.isEmpty()) suffix = QStringLiteral("bmp");
  // The data goes to a temporary file that replaces the target only on commit, so a failed save
  // leaves an existing file as it was.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  if (!image_.save(&file, suffix.toLatin1().constData())) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}
