// Photo repairs handed to OpenCV: non-local-means denoising and detail
// enhancement.
#include <opencv2/photo.hpp>

#include "kximage/modules/cv.h"

using namespace kx::fx;

bool CKXImage::CvNlMeansDenoising(float h) try {
  if (!(h > 0.0f) || !StartOpenCv(*this)) return false;  // NaN too
  cv::Mat src = ToBgr(*this), dst;
  // Strength h serves both brightness and colour; patches of 5 pixels are compared within a window
  // of 15.
  cv::fastNlMeansDenoisingColored(src, dst, h, h, 5, 15);
  return GetEscape() == 0 && FromBgr(*this, dst);
} catch (...) {
  return CallFailed(this);
}

bool CKXImage::CvDetailEnhance(float sigma_s, float sigma_r) try {
  if (sigma_s <= 0 || sigma_r <= 0 || !StartOpenCv(*this)) return false;
  cv::Mat src = ToBgr(*this), dst;
  // Caps the values at the upper ends of OpenCV's ranges, so a sigma_s of 300 works as 200.
  cv::detailEnhance(src, dst, std::min(200.0f, sigma_s), std::min(1.0f, sigma_r));
  return GetEscape() == 0 && FromBgr(*this, dst);
} catch (...) {
  return CallFailed(this);
}

