/*
 * Draws a preview, a tone curve, a histogram with level markers, a grey ramp and a hue ramp, and
 * lets the mouse change their values. Setters store their values, limited or checked where needed,
 * and repaint without telling the owner. Mouse handlers store the new value first and then call
 * NotifyOwner, so an owner that reads the control in its handler gets the new state; the preview
 * emits imageClicked instead. Positions are converted between window pixels and levels from the
 * current window size, so nothing has to be recomputed on a resize.
 */
#include "kxuilib/controls/picture_ctrls.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "platform/ui/skin.h"

namespace {

// The triangle under a ramp that marks a level at x.
void DrawMarker(QPainter& p, int x, int top, int bottom, const QColor& fill) {
  p.setPen(Qt::black);
  p.setBrush(fill);
  p.drawPolygon(QPolygon({QPoint(x, top), QPoint(x - 5, bottom), QPoint(x + 5, bottom)}));
}

}  // namespace

void CQVPictureCtrl::NotifyOwner() {
  emit changed();
  // The signal goes out before the message, and the message carries id_ but no value, so the owner
  // has to read that from the control.
  if (owner_) owner_->SendMessage(WM_HSCROLL, id_, 0);
}

QRect CalcFitRect(const QSize& size, const QRect& rect) {
  if (size.isEmpty() || rect.isEmpty()) return QRect();
  QSize fit = size;
  if (fit.width() > rect.width() || fit.height() > rect.height()) fit.scale(rect.size(), Qt::KeepAspectRatio);
  // Scaling a very flat picture can round a side down to 0, as 1000 x 1 in a 100 x 100 window
  // does. One pixel is kept so that the rectangle is not empty.
  fit = fit.expandedTo(QSize(1, 1));
  return QRect(rect.x() + (rect.width() - fit.width()) / 2, rect.y() + (rect.height() - fit.height()) / 2,
               fit.width(), fit.height());
}

CKXPreviewWnd::CKXPreviewWnd(QWidget* parent) : CQVPictureCtrl(parent) {}

void CKXPreviewWnd::SetImage(const QImage& image) {
  image_ = image;
  update();
}

void CKXPreviewWnd::Reset() {
  image_ = QImage();
  update();
}

QRect CKXPreviewWnd::GetImageRect() const { return CalcFitRect(image_.size(), rect()); }

bool CKXPreviewWnd::WindowToImage(const QPoint& pt, QPoint* out) const {
  const QRect r = GetImageRect();
  // On false, out is left untouched. Otherwise the offset is scaled and cut to a whole pixel: for
  // a picture 400 wide shown 100 wide, offset 99 gives 396, so the result stays inside the
  // picture.
  if (r.isEmpty() || !r.contains(pt) || !out) return false;
  *out = QPoint(static_cast<int>((pt.x() - r.x()) * static_cast<double>(image_.width()) / r.width()),
                static_cast<int>((pt.y() - r.y()) * static_cast<double>(image_.height()) / r.height()));
  return true;
}

void CKXPreviewWnd::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), qv::GetGlobalColors().clrListBk);
  if (image_.isNull()) return;
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(GetImageRect(), image_);
}

void CKXPreviewWnd::mousePressEvent(QMouseEvent* e) {
  QPoint at;
  if (e->button() == Qt::LeftButton && WindowToImage(e->pos(), &at)) emit imageClicked(at);
}

CQVCurveWnd::CQVCurveWnd(QWidget* parent) : CQVPictureCtrl(parent) { ResetCurve(); }

void CQVCurveWnd::ResetCurve() {
  points_ = {QPoint(0, 0), QPoint(255, 255)};
  update();
}

// Collects the points in a separate list, so a refused call leaves the curve as it was. Of two
// points with the same input the later one wins, which keeps inputs distinct; GetImageLevel
// divides by their differences.
bool CQVCurveWnd::SetPoints(const std::vector<QPoint>& points) {
  std::vector<QPoint> sorted;
  for (const QPoint& p : points) {
    if (p.x() < 0 || p.x() > 255 || p.y() < 0 || p.y() > 255) return false;
    auto it = std::find_if(sorted.begin(), sorted.end(), [&](const QPoint& q) { return q.x() == p.x(); });
    if (it != sorted.end()) *it = p;
    else sorted.push_back(p);
  }
  if (sorted.size() < 2) return false;
  std::sort(sorted.begin(), sorted.end(), [](const QPoint& a, const QPoint& b) { return a.x() < b.x(); });
  points_ = std::move(sorted);
  update();
  return true;
}

void CQVCurveWnd::GetImageLevel(BYTE levels[256]) const {
  // Monotone cubic (Fritsch–Carlson) through the points; flat outside them.
  const size_t n = points_.size();
  std::vector<double> x(n), y(n), d(n - 1), m(n);
  for (size_t i = 0; i < n; ++i) {
    x[i] = points_[i].x();
    y[i] = points_[i].y();
  }
  for (size_t i = 0; i + 1 < n; ++i) d[i] = (y[i + 1] - y[i]) / (x[i + 1] - x[i]);
  m[0] = d[0];
  m[n - 1] = d[n - 2];
  // Where the slope changes sign or is flat on one side the tangent is 0, so a peak lies on the
  // point itself and not beside it.
  for (size_t i = 1; i + 1 < n; ++i) m[i] = d[i - 1] * d[i] <= 0 ? 0 : (d[i - 1] + d[i]) / 2;
  for (size_t i = 0; i + 1 < n; ++i) {
    // Between two points of equal output both tangents are 0, so that stretch stays level.
    if (d[i] == 0) {
      m[i] = m[i + 1] = 0;
      continue;
    }
    double a = m[i] / d[i], b = m[i + 1] / d[i];
    double s = a * a + b * b;
    // Limits the tangents so that the curve does not overshoot between its points. With a slope of
    // 1 and tangents 4 and 3, s is 25 and t is 0.6, giving 2.4 and 1.8, whose squares add up to 9.
    if (s > 9) {
      double t = 3 / std::sqrt(s);
      m[i] = t * a * d[i];
      m[i + 1] = t * b * d[i];
    }
  }
  // The levels are visited in rising order, so seg only has to move forward.
  size_t seg = 0;
  for (int v = 0; v < 256; ++v) {
    double out;
    if (v <= x[0]) {
      out = y[0];
    } else if (v >= x[n - 1]) {
      out = y[n - 1];
    } else {
      while (seg + 1 < n - 1 && v > x[seg + 1]) ++seg;
      // t runs from 0 to 1 along the segment. The tangents are slopes per input level, so they are
      // multiplied by h.
      const double h = x[seg + 1] - x[seg];
      const double t = (v - x[seg]) / h;
      const double t2 = t * t, t3 = t2 * t;
      out = (2 * t3 - 3 * t2 + 1) * y[seg] + (t3 - 2 * t2 + t) * h * m[seg] + (-2 * t3 + 3 * t2) * y[seg + 1] +
            (t3 - t2) * h * m[seg + 1];
    }
    levels[v] = static_cast<BYTE>(std::clamp(static_cast<int>(std::lround(out)), 0, 255));
  }
}

QPoint CQVCurveWnd::ToCurve(const QPoint& w) const {
  // The lower bound of 1 avoids a division by zero in a window one pixel wide or high. The clamps
  // below hold a drag that leaves the window to the curve's range, and the output is flipped
  // because window y grows downwards.
  const int cw = std::max(1, width() - 1), ch = std::max(1, height() - 1);
  return QPoint(std::clamp(w.x() * 255 / cw, 0, 255), std::clamp(255 - w.y() * 255 / ch, 0, 255));
}

QPoint CQVCurveWnd::ToWindow(const QPoint& c) const {
  // Whole-number division makes this an inexact inverse of ToCurve: in a window 101 wide, x 50
  // becomes input 127, which maps back to 49.
  return QPoint(c.x() * (width() - 1) / 255, (255 - c.y()) * (height() - 1) / 255);
}

void CQVCurveWnd::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  p.setPen(QColor(220, 220, 220));
  for (int i = 1; i < 4; ++i) {
    p.drawLine(width() * i / 4, 0, width() * i / 4, height());
    p.drawLine(0, height() * i / 4, width(), height() * i / 4);
  }
  BYTE levels[256];
  // Draws the same table that callers get, so the line on screen matches the levels applied.
  GetImageLevel(levels);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 1.5));
  QPointF last = ToWindow(QPoint(0, levels[0]));
  for (int v = 1; v < 256; ++v) {
    QPointF cur = ToWindow(QPoint(v, levels[v]));
    p.drawLine(last, cur);
    last = cur;
  }
  p.setBrush(Qt::white);
  for (const QPoint& pt : points_) p.drawRect(QRect(ToWindow(pt) - QPoint(3, 3), QSize(6, 6)));
}

void CQVCurveWnd::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  const QPoint c = ToCurve(e->pos());
  for (size_t i = 0; i < points_.size(); ++i) {
    // A press within 6 pixels, counted as horizontal plus vertical distance, grabs the point
    // without moving it or telling the owner.
    if ((ToWindow(points_[i]) - e->pos()).manhattanLength() <= 6) {
      drag_ = static_cast<int>(i);
      return;
    }
  }
  // A new point between its neighbours.
  auto it = std::find_if(points_.begin(), points_.end(), [&](const QPoint& q) { return q.x() >= c.x(); });
  // Another point already has this input, so none is added and inputs stay distinct.
  if (it != points_.end() && it->x() == c.x()) return;
  // The index is taken before the insert, which invalidates the iterator. Inserting at this place
  // keeps the points sorted.
  const auto at = it - points_.begin();
  points_.insert(it, c);
  drag_ = static_cast<int>(at);
  update();
  NotifyOwner();
}

void CQVCurveWnd::mouseMoveEvent(QMouseEvent* e) {
  if (drag_ < 0) return;
  QPoint c = ToCurve(e->pos());
  // A point stays between its neighbours; the end points keep their input.
  const int lo = drag_ > 0 ? points_[drag_ - 1].x() + 1 : 0;
  const int hi = drag_ + 1 < static_cast<int>(points_.size()) ? points_[drag_ + 1].x() - 1 : 255;
  // For the first and last point the input is put back, so only their output can be dragged.
  if (drag_ == 0 || drag_ + 1 == static_cast<int>(points_.size())) c.setX(points_[drag_].x());
  // With inputs 0, 100 and 255 the middle point can move from 1 to 254, so it neither meets nor
  // passes a neighbour.
  c.setX(std::clamp(c.x(), lo, std::max(lo, hi)));
  if (points_[drag_] == c) return;
  points_[drag_] = c;
  update();
  NotifyOwner();
}

void CQVCurveWnd::mouseReleaseEvent(QMouseEvent*) { drag_ = -1; }

CQVHistogramWnd::CQVHistogramWnd(QWidget* parent) : CQVPictureCtrl(parent) {}

void CQVHistogramWnd::SetHistogram(const std::array<uint32_t, 256>& counts) {
  counts_ = counts;
  update();
}

// Channels 0, 1 and 2 count blue, green and red; other values count brightness. A null image gives
// all zeros.
std::array<uint32_t, 256> CQVHistogramWnd::CountImage(const QImage& image, int channel) {
  std::array<uint32_t, 256> c{};
  const QImage img = image.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < img.height(); ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      const QRgb v = row[x];
      int level;
      switch (channel) {
        case 0: level = qBlue(v); break;
        case 1: level = qGreen(v); break;
        case 2: level = qRed(v); break;
        // The weights add up to 1000 and the 500 rounds to nearest: pure red gives 76 and white
        // gives 255, so the index stays within the table.
        default: level = (qRed(v) * 299 + qGreen(v) * 587 + qBlue(v) * 114 + 500) / 1000; break;
      }
      ++c[level];
    }
  }
  return c;
}

void CQVHistogramWnd::SetLevels(int black, double gamma, int white) {
  black_ = std::clamp(black, 0, 254);
  // White is limited after black and depends on it: black 200 with white 100 gives white 201.
  // White stays above black, so the division in mouseMoveEvent has no zero divisor.
  white_ = std::clamp(white, black_ + 1, 255);
  gamma_ = std::clamp(gamma, 0.1, 9.99);
  update();
}

int CQVHistogramWnd::XOf(double level) const { return static_cast<int>(std::lround(level * (width() - 1) / 255.0)); }

double CQVHistogramWnd::LevelOf(int x) const { return std::clamp(x * 255.0 / std::max(1, width() - 1), 0.0, 255.0); }

// The gamma marker sits where the mid grey of the output comes from.
double CQVHistogramWnd::GammaX() const { return black_ + (white_ - black_) * std::pow(0.5, gamma_); }

void CQVHistogramWnd::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  // The lowest 10 pixels are kept for the markers.
  const int barsH = height() - 10;
  const uint32_t top = *std::max_element(counts_.begin(), counts_.end());
  p.setPen(Qt::black);
  // Bars are scaled to the highest count; an empty histogram is skipped, as that count would be a
  // divisor of 0.
  if (top > 0)
    for (int v = 0; v < 256; ++v)
      p.drawLine(XOf(v), barsH, XOf(v), barsH - static_cast<int>(static_cast<double>(counts_[v]) * barsH / top));
  const double marks[] = {static_cast<double>(black_), GammaX(), static_cast<double>(white_)};
  const QColor fills[] = {Qt::black, Qt::gray, Qt::white};
  for (int i = 0; i < 3; ++i) DrawMarker(p, XOf(marks[i]), barsH, height() - 1, fills[i]);
}

void CQVHistogramWnd::mousePressEvent(QMouseEvent* e) {
  const double marks[] = {static_cast<double>(black_), GammaX(), static_cast<double>(white_)};
  int best = -1, bestDist = 8;
  for (int i = 0; i < 3; ++i) {
    int dist = std::abs(XOf(marks[i]) - e->pos().x());
    // Takes the nearest marker within 8 pixels. On a tie the later one in the order black, gamma,
    // white wins; with none in reach drag_ is -1 and moves are ignored.
    if (dist <= bestDist) {
      best = i;
      bestDist = dist;
    }
  }
  drag_ = best;
}

void CQVHistogramWnd::mouseMoveEvent(QMouseEvent* e) {
  if (drag_ < 0) return;
  const double level = LevelOf(e->pos().x());
  int black = black_, white = white_;
  double gamma = gamma_;
  // Black stops one level below white, and white one level above black, so the markers cannot
  // cross.
  if (drag_ == 0) black = std::min(static_cast<int>(std::lround(level)), white_ - 1);
  if (drag_ == 2) white = std::max(static_cast<int>(std::lround(level)), black_ + 1);
  if (drag_ == 1) {
    double rel = std::clamp((level - black_) / (white_ - black_), 0.001, 0.999);
    // The inverse of GammaX: a marker a quarter of the way from black to white gives log(0.25) /
    // log(0.5) = 2. The clamp above keeps rel off 0, where the logarithm is infinite.
    gamma = std::log(rel) / std::log(0.5);
  }
  if (black == black_ && white == white_ && gamma == gamma_) return;
  SetLevels(black, gamma, white);
  NotifyOwner();
}

CQVGrayLevelWnd::CQVGrayLevelWnd(QWidget* parent) : CQVPictureCtrl(parent) {}

void CQVGrayLevelWnd::SetLevels(int black, int white) {
  black_ = std::clamp(black, 0, 255);
  white_ = std::clamp(white, 0, 255);
  update();
}

int CQVGrayLevelWnd::LevelAt(int x) const {
  return std::clamp(static_cast<int>(std::lround(x * 255.0 / std::max(1, width() - 1))), 0, 255);
}

void CQVGrayLevelWnd::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QLinearGradient g(0, 0, width(), 0);
  g.setColorAt(0, Qt::black);
  g.setColorAt(1, Qt::white);
  const int rampH = height() - 10;
  p.fillRect(QRect(0, 0, width(), rampH), g);
  for (int i = 0; i < 2; ++i) {
    const int level = i == 0 ? black_ : white_;
    const int x = static_cast<int>(std::lround(level * (width() - 1) / 255.0));
    DrawMarker(p, x, rampH, height() - 1, i == 0 ? Qt::black : Qt::white);
  }
}

void CQVGrayLevelWnd::mousePressEvent(QMouseEvent* e) {
  const int level = LevelAt(e->pos().x());
  // Takes the marker nearer in level, black on a tie, and then moves it to the pointer at once:
  // with 0 and 255, a press at level 127 moves black and one at 128 moves white.
  drag_ = std::abs(level - black_) <= std::abs(level - white_) ? 0 : 1;
  mouseMoveEvent(e);
}

void CQVGrayLevelWnd::mouseMoveEvent(QMouseEvent* e) {
  if (drag_ < 0) return;
  const int level = LevelAt(e->pos().x());
  // Output black may lie above output white: that inverts the picture.
  if ((drag_ == 0 ? black_ : white_) == level) return;
  (drag_ == 0 ? black_ : white_) = level;
  update();
  NotifyOwner();
}

CQVRGBSliderCtrl::CQVRGBSliderCtrl(QWidget* parent) : CQVPictureCtrl(parent) {}

void CQVRGBSliderCtrl::SetPos(int hue) {
  // Wraps the hue and does not clamp it: -30 becomes 330 and 360 becomes 0.
  hue_ = ((hue % 360) + 360) % 360;
  update();
}

void CQVRGBSliderCtrl::SetColor(const QColor& color) {
  // Greys have no hue and report -1, so the marker stays where it was.
  if (color.hsvHue() >= 0) SetPos(color.hsvHue());
}

int CQVRGBSliderCtrl::HueAt(int x) const {
  return std::clamp(static_cast<int>(std::lround(x * 359.0 / std::max(1, width() - 1))), 0, 359);
}

void CQVRGBSliderCtrl::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QLinearGradient g(0, 0, width(), 0);
  // The colour stops lie 60 degrees apart; the last is 359 because hues run from 0 to 359.
  for (int i = 0; i <= 6; ++i) g.setColorAt(i / 6.0, QColor::fromHsv(i == 6 ? 359 : i * 60, 255, 255));
  p.fillRect(QRect(0, 0, width(), height() - 8), g);
  const int x = static_cast<int>(std::lround(hue_ * (width() - 1) / 359.0));
  DrawMarker(p, x, height() - 8, height() - 1, Qt::black);
}

void CQVRGBSliderCtrl::mousePressEvent(QMouseEvent* e) { mouseMoveEvent(e); }

void CQVRGBSliderCtrl::mouseMoveEvent(QMouseEvent* e) {
  // Tests the buttons held down, which include the one just pressed, so a press can be passed on
  // here and moves the marker at once.
  if (!(e->buttons() & Qt::LeftButton)) return;
  const int hue = HueAt(e->pos().x());
  if (hue == hue_) return;
  SetPos(hue);
  NotifyOwner();
}
