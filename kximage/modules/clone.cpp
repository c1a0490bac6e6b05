// Seamless cloning: a picture laid into another by OpenCV's Poisson
// blending (gradients of the source, boundary of the destination).
#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include "kximage/modules/cv.h"

using namespace kx::fx;

namespace {

// Margin of destination pixels around the covered area: the dilated mask
// keeps clear of the border OpenCV takes as the fixed boundary.
constexpr int kPad = 3;

}  // namespace

bool CKXImage::CvSeamlessClone(const CxImage* src, long x, long y) try {
  if (!src || !src->IsValid() || !StartOpenCv(*this)) return false;
  CxImage s;
  if (!s.Copy(*src, true, false, true, false) || (!s.IsValid32bits() && !s.Convert24To32())) return false;
  const long W = GetWidth(), H = GetHeight(), sw = s.GetWidth(), sh = s.GetHeight();
  const BYTE* sel = GetSelectionMask();
  // Level of every destination pixel: source alpha times the selection.
  const long ox0 = std::max(0L, x), ox1 = std::min(W, x + sw), oy0 = std::max(0L, y), oy1 = std::min(H, y + sh);
  long bx0 = W, bx1 = -1, by0 = H, by1 = -1;
  for (long py = oy0; py < oy1; ++py) {
    const BYTE* sp = s.GetBits(DWORD(py - y));
    for (long px = ox0; px < ox1; ++px) {
      int m = sp[(px - x) * 4 + 3];
      if (sel) m = m * sel[size_t(py) * W + px] / 255;
      if (!m) continue;
      bx0 = std::min(bx0, px), bx1 = std::max(bx1, px);
      by0 = std::min(by0, py), by1 = std::max(by1, py);
    }
  }
  if (bx1 < 0) {
    SetProgress(100);
    return true;
  }
  // Work box around the covered area; pixels beyond the picture repeat its edge.
  const int bw = int(bx1 - bx0 + 1 + 2 * kPad), bh = int(by1 - by0 + 1 + 2 * kPad);
  const long left = bx0 - kPad, bottom = by0 - kPad;
  const int c = Channels(*this);
  cv::Mat dst(bh, bw, CV_8UC3), paste, level(bh, bw, CV_8U, cv::Scalar(0));
  for (int j = 0; j < bh; ++j) {
    const long py = std::min(std::max(bottom + j, 0L), H - 1);
    const BYTE* dp = GetBits(DWORD(py));
    BYTE* q = dst.ptr<BYTE>(j);
    for (int i = 0; i < bw; ++i, q += 3) {
      const BYTE* p = dp + std::min(std::max(left + i, 0L), W - 1) * c;
      q[0] = p[0], q[1] = p[1], q[2] = p[2];
    }
  }
  // The guide: a plain paste by level, so the ring around the covered
  // area carries the destination's own gradients.
  paste = dst.clone();
  for (long py = std::max(by0, oy0); py <= by1; ++py) {
    const BYTE* sp = s.GetBits(DWORD(py - y));
    const int j = int(py - bottom);
    BYTE* lv = level.ptr<BYTE>(j);
    BYTE* q = paste.ptr<BYTE>(j);
    for (long px = bx0; px <= bx1; ++px) {
      const BYTE* p = sp + (px - x) * 4;
      int m = p[3];
      if (sel) m = m * sel[size_t(py) * W + px] / 255;
      const int i = int(px - left);
      lv[i] = BYTE(m);
      for (int k = 0; k < 3; ++k) q[i * 3 + k] = BYTE(q[i * 3 + k] + ((int(p[k]) - q[i * 3 + k]) * m + 127) / 255);
    }
  }
  cv::Mat mask = level > 0, out;
  cv::dilate(mask, mask, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(5, 5)));
  const cv::Rect r = cv::boundingRect(mask);
  try {
    // OpenCV centres the mask's bounding box on this point.
    cv::seamlessClone(paste, dst, mask, cv::Point(r.x + r.width / 2, r.y + r.height / 2), out, cv::NORMAL_CLONE);
  } catch (const cv::Exception&) {
    return false;
  }
  if (GetEscape() != 0) return false;
  return kx::ForEachRow(*this, by0, by1 + 1, [&](long py, const BYTE*) {
    const int j = int(py - bottom);
    const BYTE* lv = level.ptr<BYTE>(j);
    const BYTE* o = out.ptr<BYTE>(j);
    BYTE* d = GetBits(DWORD(py));
    for (long px = bx0; px <= bx1; ++px) {
      const int i = int(px - left), m = lv[i];
      if (!m) continue;
      BYTE* p = d + px * c;
      p[0] = o[i * 3], p[1] = o[i * 3 + 1], p[2] = o[i * 3 + 2];
      if (c == 4) p[3] = BYTE(p[3] + ((255 - p[3]) * m + 127) / 255);
    }
  });
} catch (...) {
  return CallFailed(this);
}
