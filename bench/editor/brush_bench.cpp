// Brush latency of the editor in one run: on a 4000 x 3000 layer with a
// 200 px brush, the time from each synthetic mouse event to the repainted
// view, for the Brush, the Blur brush, the Clone Stamp and the warper;
// beside a plain QPainter stamping the same tip along the same path on a
// QImage of the same size. Prints the median and the 99th percentile per
// tool and the ratio to the peer.
// Run: QT_QPA_PLATFORM=offscreen build/bench/editor_brush_bench
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/qvfolder.h"
#include "tools/editor/pic_edit_view.h"

namespace {

constexpr int kW = 4000, kH = 3000, kSize = 200, kEvents = 120;

double Ms(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

// A zig-zag across the middle of the picture, in canvas pixels.
std::vector<QPoint> Path() {
  std::vector<QPoint> p;
  for (int i = 0; i < kEvents; ++i) p.emplace_back(400 + i * 25, 1500 + int(400 * std::sin(i * 0.2)));
  return p;
}

struct Stats {
  double median, p99;
};
Stats Of(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return {v[v.size() / 2], v[std::min(v.size() - 1, size_t(v.size() * 0.99))]};
}

QImage Picture() {
  QImage img(kW, kH, QImage::Format_RGB32);
  for (int y = 0; y < kH; ++y) {
    auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < kW; ++x) row[x] = qRgb((x / 7) & 255, (y / 5) & 255, ((x ^ y) >> 3) & 255);
  }
  return img;
}

// Each event stamps from the last point to the new one every size / 4 px.
std::vector<double> Peer(const QImage& tip) {
  QImage canvas = Picture();
  const QImage scaled = tip.scaled(kSize, kSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  std::vector<double> out;
  const std::vector<QPoint> path = Path();
  QPoint last = path.front();
  for (const QPoint& p : path) {
    QElapsedTimer t;
    t.start();
    QPainter g(&canvas);
    const double d = std::hypot(p.x() - last.x(), p.y() - last.y());
    const int n = std::max(1, int(d / (kSize / 4)));
    for (int i = 1; i <= n; ++i) {
      const QPointF at = last + (p - last) * (double(i) / n);
      g.drawImage(QPointF(at.x() - kSize / 2, at.y() - kSize / 2), scaled);
    }
    g.end();
    out.push_back(Ms(t));
    last = p;
  }
  return out;
}

std::vector<double> Tool(CPicEditView& v, int tool, int kind) {
  CKXImage pic;
  pic.CreateFromQImage(Picture());
  v.CreateCanvasFromImage(pic);
  v.SetZoom(1.f);
  v.m_nToolType = tool;
  v.SetBrush(kind, kSize, 0, 255, 1, 0);
  v.PrepareBrushImage();
  const std::vector<QPoint> path = Path();
  auto client = [&](QPoint c) {
    const POINT p = v.GetCanvas().CanvasToClient(POINT{c.x(), c.y()});
    return QPoint(p.x, p.y);
  };
  // The view follows the stroke, as a user scrolls to where they paint.
  v.ShowImageCenterOnScrollBar(float(path.front().x()), float(path.front().y()));
  if (tool == 20) {
    v.OnLButtonDown(1, client(path.front() - QPoint(300, 0)));
    v.OnLButtonUp(0, client(path.front() - QPoint(300, 0)));
  }
  v.OnLButtonDown(1, client(path.front()));
  std::vector<double> out;
  for (const QPoint& p : path) {
    v.ShowImageCenterOnScrollBar(float(p.x()), float(p.y()));
    QCoreApplication::processEvents();
    const QPoint c = client(p);
    QElapsedTimer t;
    t.start();
    v.OnMouseMove(1, c);
    v.repaint();
    out.push_back(Ms(t));
  }
  v.OnLButtonUp(0, client(path.back()));
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QTemporaryDir home;
  qputenv("XDG_DATA_HOME", home.path().toUtf8());
  QApplication app(argc, argv);
  // The brush files of the build, where the program keeps its data.
  const QString from = QCoreApplication::applicationDirPath() + "/../bin/Data/Editor/Brushes";
  const QString to = QString::fromUtf16(GetQVDataFolder(u"Data/Editor/Brushes").c_str());
  QDir().mkpath(to);
  for (const QString& f : QDir(from).entryList({"*.webp"})) QFile::copy(from + "/" + f, to + "/" + f);
  const CKXImage* tip = CPicEditView::GetBrushTip(0, 0);
  if (!tip) {
    std::fprintf(stderr, "no brush files in %s\n", qPrintable(from));
    return 1;
  }
  CPicEditView view;
  view.resize(1280, 800);
  view.show();
  QCoreApplication::processEvents();

  const Stats peer = Of(Peer(tip->ToQImage()));
  std::printf("brush latency, %dx%d layer, %d px brush, %d events (ms per event to the repainted frame)\n", kW, kH,
              kSize, kEvents);
  std::printf("%-16s %9s %9s %9s\n", "tool", "median", "p99", "x peer");
  std::printf("%-16s %9.2f %9.2f %9s\n", "QPainter peer", peer.median, peer.p99, "1.00");
  const struct {
    const char* name;
    int tool, kind;
  } tools[] = {{"Brush", 18, 1}, {"Blur brush", 38, 14}, {"Clone Stamp", 20, 16}, {"Warper", 39, 20}};
  for (const auto& t : tools) {
    const Stats s = Of(Tool(view, t.tool, t.kind));
    std::printf("%-16s %9.2f %9.2f %9.2f\n", t.name, s.median, s.p99, s.median / std::max(1e-6, peer.median));
  }
  return 0;
}
