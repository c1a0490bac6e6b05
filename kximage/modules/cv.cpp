/*
 * Converts pictures to and from OpenCV matrices, finds faces with Haar cascades, and hands out a
 * constant table of function pointers through the module entry. ToBgr, ToMask and FromBgr keep the
 * picture's own row order, so matrices made from one picture line up without flipping. FindFaces
 * turns its copy over first and therefore answers in top-down coordinates. The classifiers are
 * loaded on first use into one process-wide object, whose mutex must be held while loading or
 * detecting.
 */
#include "kximage/modules/cv.h"
#include "kximage/codecs/module.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>
#include <string>

namespace kx {
namespace fx {

cv::Mat ToBgr(const CxImage& img) {
  const long w = img.GetWidth(), h = img.GetHeight();
  cv::Mat m(int(h), int(w), CV_8UC3);
  // Bytes per pixel. At least 3 are needed, since the slow path reads p[0] to p[2]; FindFaces
  // turns away anything under 24 bits before calling.
  const int c = img.GetBpp() / 8;
  for (long y = 0; y < h; ++y) {
    const BYTE* p = img.GetBits(y);
    BYTE* q = m.ptr<BYTE>(int(y));
    if (c == 3) {
      std::memcpy(q, p, size_t(w) * 3);
    } else {
      for (long x = 0; x < w; ++x, p += c, q += 3) q[0] = p[0], q[1] = p[1], q[2] = p[2];
    }
  }
  return m;
}

cv::Mat ToMask(const CxImage& mask, long w, long h) {
  const long mw = mask.GetWidth(), mh = mask.GetHeight();
  cv::Mat m(int(mh), int(mw), CV_8U, cv::Scalar(0));
  for (long y = 0; y < mh; ++y)
    for (long x = 0; x < mw; ++x) {
      RGBQUAD c = mask.GetPixelColor(x, y, true);
      // The channels are ORed, not added or compared one by one: (16, 0, 0) gives 16 and stays
      // off, while (8, 16, 0) gives 24 and is on.
      bool on = (c.rgbRed | c.rgbGreen | c.rgbBlue) > 16 && (!mask.AlphaIsValid() || c.rgbReserved > 0);
      m.at<BYTE>(int(y), int(x)) = on ? 255 : 0;
    }
  // Nearest neighbour keeps the mask strictly 0 or 255; a smoothing filter would bring in grey
  // values at the edges.
  if (mw != w || mh != h) cv::resize(m, m, cv::Size(int(w), int(h)), 0, 0, cv::INTER_NEAREST);
  return m;
}

bool FromBgr(CxImage& img, const cv::Mat& bgr) {
  // Checked before any row is written, because the loop below trusts w and the three-byte pixel
  // layout.
  if (bgr.rows != long(img.GetHeight()) || bgr.cols != long(img.GetWidth()) || bgr.type() != CV_8UC3) return false;
  const long w = img.GetWidth();
  const int c = Channels(img);
  return MapRows(img, [&](long y, BYTE* out) {
    const BYTE* p = bgr.ptr<BYTE>(int(y));
    // Writes three bytes of each pixel, so with four channels the fourth is left as it was in out.
    for (long x = 0; x < w; ++x, p += 3) out[x * c] = p[0], out[x * c + 1] = p[1], out[x * c + 2] = p[2];
  });
}

std::string CascadeFolder() {
  std::vector<std::string> places;
  if (const char* env = std::getenv("KX_HAARCASCADES")) places.push_back(env);
  char exe[4096];
  // readlink does not add a terminating zero, so the string below is built from the returned
  // length.
  ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
  if (n > 0) {
    std::string dir(exe, size_t(n));
    // An executable at /opt/app/bin gives /opt/app/Data/haarcascades.
    places.push_back(dir.substr(0, dir.rfind('/')) + "/Data/haarcascades");
  }
  // Where Debian's opencv-data (and a local build) put them.
  places.push_back("/usr/share/opencv4/haarcascades");
  places.push_back("/usr/local/share/opencv4/haarcascades");
  places.push_back("/usr/share/opencv/haarcascades");
  // The order of places is the precedence. Only the face cascade is tested for, as the eye cascade
  // is optional.
  for (const std::string& p : places)
    if (access((p + "/haarcascade_frontalface_default.xml").c_str(), R_OK) == 0) return p;
  return std::string();
}

namespace {

struct Cascades {
  std::mutex lock;
  bool tried = false;
  cv::CascadeClassifier face, eye;
  // Call with lock held. tried is set before loading, so a failed search is not repeated and
  // cascades installed later are not noticed by a running process.
  bool Load() {
    if (!tried) {
      tried = true;
      std::string dir = CascadeFolder();
      if (!dir.empty()) {
        face.load(dir + "/haarcascade_frontalface_default.xml");
        eye.load(dir + "/haarcascade_eye.xml");
      }
    }
    return !face.empty();
  }
};

Cascades& TheCascades() {
  static Cascades c;
  return c;
}

}  // namespace

std::vector<Face> FindFaces(const CxImage& img) {
  std::vector<Face> faces;
  if (!img.IsValid() || img.GetBpp() < 24) return faces;
  cv::Mat bgr = ToBgr(img), grey;
  cv::flip(bgr, bgr, 0);  // the cascades want the picture upright
  cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
  // Shrinks the longer side to 640 but never enlarges: 1280x960 gives scale 0.5, so a face found
  // at x 100 is reported at x 200.
  double scale = std::min(1.0, 640.0 / std::max(grey.cols, grey.rows));
  cv::Mat small;
  cv::resize(grey, small, cv::Size(), scale, scale, cv::INTER_AREA);
  cv::equalizeHist(small, small);
  Cascades& c = TheCascades();
  // Held until the function returns, since detection uses working state inside the shared
  // classifiers.
  std::lock_guard<std::mutex> l(c.lock);
  if (!c.Load()) return faces;
  std::vector<cv::Rect> found;
  int minSide = std::max(24, std::min(small.cols, small.rows) / 10);
  c.face.detectMultiScale(small, found, 1.1, 5, 0, cv::Size(minSide, minSide));
  for (const cv::Rect& r : found) {
    Face f;
    f.face = cv::Rect(int(r.x / scale), int(r.y / scale), int(r.width / scale), int(r.height / scale));
    if (!c.eye.empty()) {
      // Eyes in the upper half of the face, at full resolution.
      cv::Rect upper(f.face.x, f.face.y, f.face.width, f.face.height / 2);
      // Taking a submatrix outside the image throws, so the rectangle is clipped first.
      upper &= cv::Rect(0, 0, grey.cols, grey.rows);
      std::vector<cv::Rect> eyes;
      int side = std::max(8, f.face.width / 8);
      c.eye.detectMultiScale(grey(upper), eyes, 1.1, 4, 0, cv::Size(side, side), cv::Size(f.face.width / 2, f.face.width / 2));
      // Largest first, so that where detections overlap the bigger one is kept.
      std::sort(eyes.begin(), eyes.end(), [](const cv::Rect& a, const cv::Rect& b) { return a.area() > b.area(); });
      for (const cv::Rect& e : eyes) {
        cv::Rect g(e.x + upper.x, e.y + upper.y, e.width, e.height);
        bool overlaps = false;
        for (const cv::Rect& o : f.eyes) overlaps |= (g & o).area() > 0;
        if (!overlaps) f.eyes.push_back(g);
        if (f.eyes.size() == 2) break;
      }
      std::sort(f.eyes.begin(), f.eyes.end(), [](const cv::Rect& a, const cv::Rect& b) { return a.x < b.x; });
    }
    faces.push_back(f);
  }
  return faces;
}

}  // namespace fx
}  // namespace kx

// ---- the module's entry ----
#include "kximage/effects/cv_module.h"

namespace kx {
namespace fx {
namespace {

// Draws straight into the caller's buffer, which must hold w * h bytes without row padding. For
// 400x200 the ellipse is centred at (200, 100) and spans 200x100.
void FocusEllipse(BYTE* mask, long w, long h) {
  cv::Mat focus(int(h), int(w), CV_8U, mask);
  focus = cv::Scalar(0);
  cv::ellipse(focus, cv::Point(int(w / 2), int(h / 2)), cv::Size(int(w / 4), int(h / 4)), 0, 0, 360, cv::Scalar(255),
              cv::FILLED);
}

// Gives each non-zero pixel its distance to the nearest zero pixel. bin is only read; the cast is
// there because cv::Mat takes a non-const pointer.
void Distance(const BYTE* bin, long w, long h, float* out) {
  cv::Mat src(int(h), int(w), CV_8U, const_cast<BYTE*>(bin)), dist(int(h), int(w), CV_32F, out);
  cv::distanceTransform(src, dist, cv::DIST_L2, 3);
  // distanceTransform writes into dist's own buffer when it fits.
  if (dist.data != reinterpret_cast<uchar*>(out)) std::memcpy(out, dist.data, size_t(w) * h * sizeof(float));
}

// Filled by position: the order of entries in cv_list.inc, followed by the two helpers, must match
// the fields of CvModule.
const CvModule kModule = {
#define KX_CV(ret, name, params, args, cq) &CKXImage::Cv##name,
#include "kximage/effects/cv_list.inc"
#undef KX_CV
    FocusEllipse, Distance};

}  // namespace
}  // namespace fx
}  // namespace kx

KX_MODULE_ENTRY const void* kx_cv_module() { return &kx::fx::kModule; }
