// The GIF maker's save: 25 photo-like 640 x 360 frames, each led in by
// "Erase, Left" and shown 0.2 s, built into 150 output frames, reduced to one
// palette and written. Prints the time from Save to the file written and the
// process's peak memory; writes the user and output frames as PNG for the
// peers (bench/gif-maker/run).
#include <sys/resource.h>

#include <QApplication>
#include <QImage>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

#include "tools/layout/animation/animation_frame_list.h"
#include "tools/layout/animation/frame_builder.h"

namespace {

// Smooth colour fields with fine grain: what a photo gives a quantiser.
QImage PhotoLike(int w, int h, int seed) {
  QImage img(w, h, QImage::Format_RGB32);
  unsigned r = 12345u + unsigned(seed) * 7919u;
  const double a = 0.011 + seed * 0.0007, b = 0.017 - seed * 0.0003;
  for (int y = 0; y < h; ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < w; ++x) {
      r = r * 1103515245u + 12345u;
      const int grain = int((r >> 16) % 17) - 8;
      const double u = std::sin(x * a + seed) + std::cos(y * b - seed * 0.5);
      const double v = std::sin((x + y) * 0.006 + seed * 0.3) * std::cos(x * 0.004 - y * 0.009);
      auto clamp = [](double c) { return c < 0 ? 0 : c > 255 ? 255 : int(c); };
      row[x] = qRgb(clamp(128 + 60 * u + 50 * v + grain), clamp(110 + 70 * v - 30 * u + grain),
                    clamp(90 + 40 * u * v + 60 * std::sin(y * 0.02 + seed) + grain));
    }
  }
  return img;
}

long PeakKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

std::u16string U16(const std::string& s) { return QString::fromStdString(s).toStdU16String(); }

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);  // the picture library's Qt conversions
  const std::string dir = argc > 1 ? argv[1] : "/tmp/qv_gif_maker_bench";
  const int count = 25, w = 640, h = 360;
  CAnimationFrameList list;
  list.m_nOutWidth = w;
  list.m_nOutHeight = h;
  for (int i = 0; i < count; ++i) {
    const QImage img = PhotoLike(w, h, i);
    img.save(QString::fromStdString(dir + "/user_" + std::to_string(100 + i).substr(1) + ".png"));
    CKXImage pic;
    pic.CreateFromQImage(img);
    NormaliseFramePicture(pic);
    if (!list.AddFrame(&pic)) return 1;
    list.GetFrame(i)->nTransition = TRANSITION_ERASE_LEFT;
  }
  list.SetFrameDelayAll(20);
  const long before = PeakKb();

  const std::string gif = dir + "/ours.gif";
  const auto t0 = std::chrono::steady_clock::now();
  if (!SaveAnimatedGif(list, U16(gif).c_str())) {
    std::fprintf(stderr, "cannot write %s\n", gif.c_str());
    return 1;
  }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  const long peak = PeakKb();

  // The output frames as the peers get them (built again: the save quantised its copy).
  BuildAnimationFrames(list);
  for (int i = 0; i < list.GetOutputCount(); ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/out_%03d.png", i);
    list.GetOutputFrame(i)->ToQImage().convertToFormat(QImage::Format_RGB32).save(QString::fromStdString(dir + name));
  }
  std::printf("frames %d\nsave_ms %.1f\npeak_kb_before_save %ld\npeak_kb %ld\n", list.GetOutputCount(), ms, before,
              peak);
  return 0;
}
