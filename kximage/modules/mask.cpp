// Mask operations: the marks of a picture, in-painting, the hinted
// foreground cut-out and the fill of removed areas.
#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include "kximage/modules/cv.h"

using namespace kx::fx;

namespace {

// Red marks (background, or the area to remove) and green marks.
void SplitHints(const CxImage& mask, long w, long h, cv::Mat& red, cv::Mat& green) {
  const long mw = mask.GetWidth(), mh = mask.GetHeight();
  red = cv::Mat(int(mh), int(mw), CV_8U, cv::Scalar(0));
  green = red.clone();
  for (long y = 0; y < mh; ++y)
    for (long x = 0; x < mw; ++x) {
      RGBQUAD c = mask.GetPixelColor(x, y, true);
      if (mask.AlphaIsValid() && c.rgbReserved == 0) continue;
      if (c.rgbRed > 128 && c.rgbGreen < 100 && c.rgbBlue < 100) red.at<BYTE>(int(y), int(x)) = 255;
      else if (c.rgbGreen > 128 && c.rgbRed < 100 && c.rgbBlue < 100) green.at<BYTE>(int(y), int(x)) = 255;
    }
  if (mw != w || mh != h) {
    cv::resize(red, red, cv::Size(int(w), int(h)), 0, 0, cv::INTER_NEAREST);
    cv::resize(green, green, cv::Size(int(w), int(h)), 0, 0, cv::INTER_NEAREST);
  }
}

// The smoothest fill of the hole from its border (a membrane), solved from a
// coarse copy up, so a wide hole needs only a few sweeps at each size and
// shows neither streaks nor bands.
void MembraneFill(cv::Mat& img, const cv::Mat& hole, int depth = 0) {
  if (cv::countNonZero(hole) == 0) return;
  if (depth < 12 && std::min(img.cols, img.rows) >= 16) {
    cv::Mat small, smallHole;
    const cv::Size half((img.cols + 1) / 2, (img.rows + 1) / 2);
    cv::resize(img, small, half, 0, 0, cv::INTER_AREA);
    // A cell that holds any of the hole is hole at the smaller size.
    cv::resize(hole, smallHole, half, 0, 0, cv::INTER_AREA);
    smallHole = smallHole > 0;
    MembraneFill(small, smallHole, depth + 1);
    cv::Mat up;
    cv::resize(small, up, img.size(), 0, 0, cv::INTER_LINEAR);
    up.copyTo(img, hole);
  } else {
    img.setTo(cv::mean(img, ~hole), hole);
  }
  const cv::Rect box = cv::boundingRect(hole);
  const cv::Rect area = cv::Rect(box.x - 1, box.y - 1, box.width + 2, box.height + 2) & cv::Rect(0, 0, img.cols, img.rows);
  cv::Mat roi = img(area), inside = hole(area), avg;
  const cv::Mat kernel = (cv::Mat_<float>(3, 3) << 0, 0.25f, 0, 0.25f, 0, 0.25f, 0, 0.25f, 0);
  const int sweeps = depth == 12 || std::min(img.cols, img.rows) < 16 ? 400 : 40;
  for (int i = 0; i < sweeps; ++i) {
    cv::filter2D(roi, avg, -1, kernel, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
    avg.copyTo(roi, inside);
  }
}

}  // namespace

bool CKXImage::CvGetImageMask(CxImage* mask) const try {
  if (!mask || !IsValid()) return false;
  const long w = GetWidth(), h = GetHeight();
  cv::Mat m;
  if (SelectionIsValid()) {
    m = cv::Mat(int(h), int(w), CV_8U, const_cast<BYTE*>(GetSelectionMask())).clone();
  } else {
    // Thin bright or dark overlays (text, logos) stand out of a top-hat.
    CxImage tmp(*this);
    if (tmp.GetBpp() < 24) tmp.IncreaseBpp(24);
    cv::Mat grey, white, black;
    cv::cvtColor(ToBgr(tmp), grey, cv::COLOR_BGR2GRAY);
    int k = std::max(9, int(std::min(w, h) / 60) | 1);
    cv::Mat se = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(k, k));
    cv::morphologyEx(grey, white, cv::MORPH_TOPHAT, se);
    cv::morphologyEx(grey, black, cv::MORPH_BLACKHAT, se);
    cv::threshold(cv::max(white, black), m, 60, 255, cv::THRESH_BINARY);
    cv::dilate(m, m, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(3, 3)));
  }
  if (!mask->Create(DWORD(w), DWORD(h), 8)) return false;
  mask->SetGrayPalette();
  for (long y = 0; y < h; ++y) std::memcpy(mask->GetBits(y), m.ptr<BYTE>(int(y)), size_t(w));
  return true;
} catch (...) {
  return CallFailed(this);
}

bool CKXImage::CvInPaint(const CxImage* mask, double radius, long method) try {
  if (!mask || !mask->IsValid() || radius <= 0 || !StartOpenCv(*this)) return false;
  const long w = GetWidth(), h = GetHeight();
  if (long(mask->GetWidth()) != w || long(mask->GetHeight()) != h) return false;
  cv::Mat m = ToMask(*mask, w, h);
  if (cv::countNonZero(m) == 0) {
    SetProgress(100);
    return true;
  }
  cv::Mat src = ToBgr(*this), dst;
  cv::inpaint(src, m, dst, radius, method == 0 ? cv::INPAINT_NS : cv::INPAINT_TELEA);
  return GetEscape() == 0 && FromBgr(*this, dst);
} catch (...) {
  return CallFailed(this);
}

bool CKXImage::CvCutout(const CxImage* mask, long w, long h) try {
  if (!mask || !mask->IsValid() || w < 8 || h < 8 || !StartOpenCv(*this)) return false;
  const long W = GetWidth(), H = GetHeight();
  // Work on the picture fitted into w x h (never enlarged).
  double s = std::min(1.0, std::min(double(w) / W, double(h) / H));
  cv::Size ws(std::max(8, int(W * s)), std::max(8, int(H * s)));
  cv::Mat src = ToBgr(*this), work;
  cv::resize(src, work, ws, 0, 0, cv::INTER_AREA);
  cv::Mat red, green;
  SplitHints(*mask, ws.width, ws.height, red, green);
  if (cv::countNonZero(green) == 0) return false;  // nothing marked to keep
  cv::Mat gc(ws, CV_8U, cv::Scalar(cv::GC_PR_BGD));
  if (cv::countNonZero(red) == 0) {
    // Without background marks the picture's border stands for it.
    cv::rectangle(gc, cv::Rect(0, 0, ws.width, ws.height), cv::Scalar(cv::GC_BGD), 2);
  }
  // Pixels near the kept marks start as probable foreground.
  cv::Mat near;
  cv::dilate(green, near, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(15, 15)));
  gc.setTo(cv::GC_PR_FGD, near);
  gc.setTo(cv::GC_BGD, red);
  gc.setTo(cv::GC_FGD, green);
  cv::Mat bgd, fgd;
  cv::grabCut(work, gc, cv::Rect(), bgd, fgd, 4, cv::GC_INIT_WITH_MASK);
  if (GetEscape() != 0) return false;
  cv::Mat fg = (gc == cv::GC_FGD) | (gc == cv::GC_PR_FGD), alpha;
  cv::resize(fg, alpha, cv::Size(int(W), int(H)), 0, 0, cv::INTER_LINEAR);
  cv::GaussianBlur(alpha, alpha, cv::Size(3, 3), 0);
  // The foreground keeps an alpha above 0 even on its softened rim.
  cv::Mat hard;
  cv::resize(fg, hard, cv::Size(int(W), int(H)), 0, 0, cv::INTER_NEAREST);
  alpha.setTo(255, hard & (alpha == 0));
  if (!IsValid32bits() && !Convert24To32()) return false;
  return kx::fx::MapRows(*this, [&](long y, BYTE* out) {
    const BYTE* a = alpha.ptr<BYTE>(int(y));
    for (long x = 0; x < W; ++x) out[x * 4 + 3] = BYTE(out[x * 4 + 3] * a[x] / 255);
  }, true);
} catch (...) {
  return CallFailed(this);
}

bool CKXImage::CvResynthesizer(const CxImage* mask) try {
  if (!mask || !mask->IsValid() || !StartOpenCv(*this)) return false;
  const long w = GetWidth(), h = GetHeight();
  cv::Mat red, green;
  SplitHints(*mask, w, h, red, green);
  if (cv::countNonZero(red) == 0) {
    SetProgress(100);
    return true;
  }
  cv::dilate(red, red, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(5, 5)));
  cv::Mat src = ToBgr(*this), dst;
  // The smooth fill first, then texture: noise of the reference area's own
  // grain, so a large fill does not look smeared.
  cv::Mat fill;
  src.convertTo(fill, CV_32FC3);
  MembraneFill(fill, red);
  if (GetEscape() != 0) return false;
  fill.convertTo(dst, CV_8UC3);
  cv::Mat ref = green;
  if (cv::countNonZero(ref) == 0) {
    cv::dilate(red, ref, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(31, 31)));
    ref &= ~red;
  }
  // Grain only where the blur below does not reach into what is erased.
  cv::Mat reach;
  cv::dilate(red, reach, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(15, 15)));
  ref = ref & ~reach;
  cv::Mat blurred;
  cv::GaussianBlur(src, blurred, cv::Size(0, 0), 2.0);
  cv::Mat detail;
  cv::subtract(src, blurred, detail, cv::noArray(), CV_16SC3);
  cv::Scalar mean, dev;
  cv::meanStdDev(detail, mean, dev, ref);
  cv::Mat grain(dst.size(), CV_16SC3);
  cv::randn(grain, cv::Scalar::all(0), dev);
  cv::Mat grainy;
  cv::add(dst, grain, grainy, red, CV_8UC3);
  grainy.copyTo(dst, red);
  return GetEscape() == 0 && FromBgr(*this, dst);
} catch (...) {
  return CallFailed(this);
}
