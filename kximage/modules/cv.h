// Bridges between pictures and OpenCV matrices, and the face finder.
#pragma once

#include <opencv2/core.hpp>
#include <vector>

#include "kximage/effects/common.h"

namespace kx {
namespace fx {

// The pixels as BGR rows in the picture's own order (bottom row first).
cv::Mat ToBgr(const CxImage& img);
// An 8-bit mask of the marked pixels of mask (non-zero colour where the
// alpha, if any, is not 0), scaled to w x h when the sizes differ.
cv::Mat ToMask(const CxImage& mask, long w, long h);
// Writes the BGR matrix (picture order, same size) through the selection.
bool FromBgr(CxImage& img, const cv::Mat& bgr);

// OpenCV cannot be interrupted: the escape flag is honoured before the
// work (here) and again before the result is written (by the caller).
inline bool StartOpenCv(CxImage& img) {
  img.SetProgress(0);
  return Prepare(img) && img.GetEscape() == 0;
}

// A face and its eyes, in top-down picture pixels (row 0 = top row).
struct Face {
  cv::Rect face;
  std::vector<cv::Rect> eyes;  // left to right on screen, at most two
};
// Faces found by the Haar cascades of opencv-data; empty when none (or
// when no cascade is installed).
std::vector<Face> FindFaces(const CxImage& img);
// The folder holding the cascades: $KX_HAARCASCADES, the program's
// Data/haarcascades, then the system's opencv-data folders; empty if none.
std::string CascadeFolder();

// Top-down rectangle to the picture's rows-from-the-bottom y of its top edge.
inline long BottomUpY(const CxImage& img, int topDownY) { return long(img.GetHeight()) - 1 - topDownY; }

}  // namespace fx
}  // namespace kx
