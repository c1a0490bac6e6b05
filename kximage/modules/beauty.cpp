// Portrait retouches. The face-dependent ones find faces and eyes with the
// cascades and leave a picture without a face unchanged (result false).
#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>
#include <string>

#include "kximage/modules/cv.h"
#include "platform/win/text.h"

using namespace kx::fx;

namespace {

// Local warps of the liquify kind, on a snapshot: each maps a destination
// point to its source inside a circle.
struct Bulge {
  // The centre is in picture coordinates, rows counted from the bottom like the pixels LocalWarp
  // visits.
  float cx, cy, radius, strength;  // strength > 0 magnifies
};
struct Push {
  float cx, cy, radius, dx, dy;  // content moves by (dx, dy) at the centre
};

// Works backwards: for each destination pixel it finds the source point to sample. Bulges are
// applied first, then pushes, each starting from the point the previous one left, so overlapping
// circles add up. Reading from the snapshot matters because rows are overwritten as the warp
// proceeds.
bool LocalWarp(CxImage& img, const std::vector<Bulge>& bulges, const std::vector<Push>& pushes) {
  Snapshot src(img);
  const long w = src.w;
  const int c = src.c;
  return MapRows(img, [&](long y, BYTE* out) {
    for (long x = 0; x < w; ++x) {
      float sx = float(x), sy = float(y);
      bool moved = false;
      for (const Bulge& b : bulges) {
        float u = sx - b.cx, v = sy - b.cy, d2 = u * u + v * v, r2 = b.radius * b.radius;
        if (d2 >= r2) continue;
        // At the centre k is 1 - strength and at the rim it is 1, so the warp joins the untouched
        // surroundings without a step. With strength 0.25, a point at half the radius gets 1 -
        // 0.25 * 0.75 = 0.8125 and is sampled that much closer to the centre.
        float k = 1 - b.strength * (1 - d2 / r2);  // classic eye-enlarging falloff
        sx = b.cx + u * k;
        sy = b.cy + v * k;
        moved = true;
      }
      for (const Push& p : pushes) {
        float u = sx - p.cx, v = sy - p.cy, d2 = u * u + v * v, r2 = p.radius * p.radius;
        if (d2 >= r2) continue;
        // The test above keeps r2 - d2 positive, so the division is defined even for a zero push.
        // The weight fades to 0 at the rim; at the centre, with radius 40 and a push of 8, it is
        // 1600 / 1664 = 0.96, squared 0.92.
        float t = (r2 - d2) / (r2 - d2 + (p.dx * p.dx + p.dy * p.dy));
        t *= t;
        sx -= t * p.dx;
        sy -= t * p.dy;
        moved = true;
      }
      // Pixels outside the circles are not resampled and so keep their exact values.
      if (moved) Bilinear(src, sx, sy, out + x * c);
    }
  });
}

// Face rectangle centre to picture coordinates (y from the bottom).
inline float Py(const CxImage& img, float topDownY) { return float(img.GetHeight()) - 1 - topDownY; }

// The template's shape as coverage 0..255: dark or opaque parts count.
bool LoadShape(const WCHAR* path, cv::Mat& shape) {
  // A null or empty path counts as no template; the caller then fails or falls back to
  // SoftEllipse.
  if (!path || !*path) return false;
  CxImage t;
  if (!t.LoadFile(path) || !t.IsValid()) return false;
  const long w = t.GetWidth(), h = t.GetHeight();
  shape = cv::Mat(int(h), int(w), CV_8U);
  bool alpha = t.AlphaIsValid();
  for (long y = 0; y < h; ++y)
    for (long x = 0; x < w; ++x) {
      RGBQUAD c = t.GetPixelColor(x, y, true);
      int dark = 255 - Luma(c.rgbRed, c.rgbGreen, c.rgbBlue);
      // With a valid alpha channel, a pixel below 250 counts by its alpha whatever its colour, so
      // alpha 100 gives cover 100. Nearly opaque pixels count by darkness, which lets a dark
      // drawing on an opaque light ground work too.
      int cover = alpha ? (c.rgbReserved < 250 ? c.rgbReserved : dark) : dark;
      shape.at<BYTE>(int(h - 1 - y), int(x)) = BYTE(cover);  // top-down
    }
  return true;
}

cv::Mat SoftEllipse(int size) {
  cv::Mat m(size, size, CV_8U, cv::Scalar(0));
  cv::ellipse(m, cv::Point(size / 2, size / 2), cv::Size(size / 3, size / 4), 0, 0, 360, cv::Scalar(255), cv::FILLED);
  cv::GaussianBlur(m, m, cv::Size(0, 0), size / 8.0);
  return m;
}

// Paints color (opacity alpha 0..255) through shape stretched into the
// top-down box, mirrored when asked.
void Stamp(CxImage& img, const cv::Mat& shape, cv::Rect box, bool mirror, RGBQUAD color, int alpha, bool multiply) {
  // Tiny boxes, which small faces can give after the integer divisions, are dropped before the
  // resize, which cannot take an empty size.
  if (box.width < 2 || box.height < 2) return;
  cv::Mat s;
  cv::resize(shape, s, box.size(), 0, 0, cv::INTER_LINEAR);
  if (mirror) cv::flip(s, s, 1);
  const long W = img.GetWidth(), H = img.GetHeight();
  // Three channels are written per pixel, so the picture must already have 24 or 32 bits; callers
  // run Begin first. The alpha of a 32-bit picture stays as it is.
  const int c = img.GetBpp() / 8;
  const BYTE* sel = img.GetSelectionMask();
  for (int j = 0; j < box.height; ++j) {
    long ty = box.y + j;
    // Boxes may reach past the picture: rows and columns outside are skipped here instead of being
    // clipped by the callers, which keeps the shape's scale.
    if (ty < 0 || ty >= H) continue;
    long y = H - 1 - ty;
    BYTE* row = img.GetBits(y);
    for (int i = 0; i < box.width; ++i) {
      long x = box.x + i;
      if (x < 0 || x >= W) continue;
      // Coverage 128 at alpha 76 gives k = 38; a selection level of 128 lowers that to 19.
      int k = s.at<BYTE>(j, i) * alpha / 255;
      if (sel) k = k * sel[size_t(y) * W + x] / 255;
      if (!k) continue;
      BYTE* p = row + x * c;
      int tgt[3] = {color.rgbBlue, color.rgbGreen, color.rgbRed};
      for (int ch = 0; ch < 3; ++ch) {
        // Multiplying keeps the skin's shading and can only darken: a value of 200 with a target
        // of 100 aims at 78. With k = 38 the next line then gives 182. As k stays within 0..255,
        // the result lies between old value and target and fits a byte.
        int t = multiply ? p[ch] * tgt[ch] / 255 : tgt[ch];
        p[ch] = BYTE(p[ch] + (t - p[ch]) * k / 255);
      }
    }
  }
}

// The low byte is red, then green, blue and, on top, the opacity: 0x4C0000FF is pure red at
// opacity 76.
RGBQUAD FromColorValue(DWORD v) {
  return RGBQUAD{BYTE(v >> 16), BYTE(v >> 8), BYTE(v), BYTE(v >> 24)};
}

// Common start of the face retouches. False covers a failed preparation, a cancelled run and a
// picture without faces, so callers can return at once.
bool Begin(CxImage& img, std::vector<Face>& faces) {
  img.SetProgress(0);
  if (!Prepare(img) || img.GetEscape() != 0) return false;
  faces = kx::fx::FindFaces(img);
  return !faces.empty();
}

enum class Place { Brow, Lash, Shadow };

bool EyeTemplate(CKXImage& img, const WCHAR* path, RGBQUAD color, Place place, bool softFallback) {
  std::vector<Face> faces;
  cv::Mat shape;
  bool loaded = LoadShape(path, shape);
  // The template is checked before Begin, so a missing one ends the call before the face search.
  if (!loaded && !softFallback) return false;
  if (!loaded) shape = SoftEllipse(64);
  if (!Begin(img, faces)) return false;
  bool any = false;
  for (const Face& f : faces) {
    for (size_t i = 0; i < f.eyes.size(); ++i) {
      const cv::Rect& e = f.eyes[i];
      cv::Rect box;
      // Eye boxes are top-down, so subtracting from y moves up. A 60 x 60 eye at (100, 200) gives
      // a brow box of 80 x 30 at (90, 180), overlapping the top of the eye box by 10 rows.
      if (place == Place::Brow) box = cv::Rect(e.x - e.width / 6, e.y - e.height / 3, e.width * 4 / 3, e.height / 2);
      else if (place == Place::Lash) box = cv::Rect(e.x - e.width / 10, e.y + e.height / 6, e.width * 6 / 5, e.height * 2 / 3);
      else box = cv::Rect(e.x, e.y + e.height / 12, e.width, e.height / 2);
      // Templates are drawn for the eye on the picture's left; the other is mirrored.
      Stamp(img, shape, box, i == 1 && f.eyes.size() == 2, color, color.rgbReserved ? color.rgbReserved : 255,
            place == Place::Shadow);
      // Faces found without eyes leave this false, and the call then reports failure.
      any = true;
    }
  }
  img.SetProgress(100);
  return any;
}

}  // namespace

long CKXImage::CvFindFaces(std::vector<RECT>* faces) const {
  if (faces) faces->clear();
  if (!IsValid()) return 0;
  CxImage tmp;
  const CxImage* src = this;
  // The method is const, so a picture of lower depth is raised to 24 bits in a copy.
  if (GetBpp() < 24) {
    tmp.Copy(*this);
    if (!tmp.IncreaseBpp(24)) return 0;
    src = &tmp;
  }
  std::vector<Face> found = kx::fx::FindFaces(*src);
  if (faces)
    for (const Face& f : found) {
      // Turns the top-down face into rows from the bottom, with top above bottom: in a picture 480
      // high, a face at y 100 with height 200 gives top 380 and bottom 180.
      LONG top = LONG(GetHeight()) - f.face.y;
      faces->push_back(RECT{f.face.x, top, f.face.x + f.face.width, top - f.face.height});
    }
  return long(found.size());
}

bool CKXImage::CvSkinSanding(double dSmooth, double dWhiten) try {
  // Writing the tests as !(v >= 0) also rejects NaN, which would pass a plain v < 0.
  if (!Prepare(*this) || !(dSmooth >= 0) || !(dWhiten >= 0) || !std::isfinite(dSmooth) || !std::isfinite(dWhiten))
    return false;
  if (dSmooth == 0 && dWhiten == 0) return true;
  const long w = GetWidth(), h = GetHeight();
  const int c = Channels(*this);
  // Skin by its chroma (YCrCb), softened so the retouch has no seams.
  cv::Mat bgr = ToBgr(*this), ycc, skin;
  cv::cvtColor(bgr, ycc, cv::COLOR_BGR2YCrCb);
  // The channel order is Y, Cr, Cb. Very dark pixels are left out by the lower bound on Y.
  cv::inRange(ycc, cv::Scalar(30, 133, 77), cv::Scalar(255, 178, 130), skin);
  cv::GaussianBlur(skin, skin, cv::Size(0, 0), std::max(2.0, std::min(w, h) / 200.0));
  Snapshot smooth(*this);
  // The blur grows with the picture: dSmooth 2 on a shorter side of 1200 gives 2 * 3 = 6, and the
  // value never drops below 1.
  if (!BlurBuffer(*this, smooth, float(std::max(1.0, dSmooth * std::max(1.0, std::min(w, h) / 400.0)))))
    return false;
  // Edges survive: the blur only replaces pixels close to it in value.
  const float range = float(dSmooth * 6 + 8);
  // Logarithmic brightening that keeps 0 and 255 fixed and lifts the middle: dWhiten 1 gives beta
  // 2 and maps 128 to 150. For dWhiten 0 the divisor log(beta) would be 0, hence the identity
  // table.
  const double beta = dWhiten + 1;
  BYTE lift[256];
  for (int i = 0; i < 256; ++i)
    lift[i] = dWhiten > 0 ? kx::ClampByte(std::lround(255 * std::log(i / 255.0 * (beta - 1) + 1) / std::log(beta))) : BYTE(i);
  return MapRows(*this, [&](long y, BYTE* out) {
    const BYTE* m = skin.ptr<BYTE>(int(y));
    const BYTE* s = smooth.Row(y);
    for (long x = 0; x < w; ++x) {
      if (!m[x]) continue;
      BYTE* p = out + x * c;
      const BYTE* q = s + x * c;
      int diff = std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]);
      // diff sums three channels, so the 9 turns its square into that of the mean difference. With
      // dSmooth 2 the range is 20: a diff of 60 keeps a factor of 0.61, one of 180 about 0.01, so
      // strong edges stay.
      float k = m[x] / 255.0f * std::exp(-(diff * diff) / (2 * range * range * 9));
      if (dSmooth == 0) k = 0;
      for (int ch = 0; ch < 3; ++ch) {
        float v = p[ch] + (q[ch] - p[ch]) * k;
        float lv = lift[kx::ClampByte(long(v + 0.5f))];
        // At most 60 percent of the lift is applied, scaled by the skin mask: 128 with a lifted
        // value of 150 becomes 141 on full skin.
        p[ch] = kx::ClampByte(std::lround(v + (lv - v) * m[x] / 255.0f * 0.6f));
      }
    }
  });
} catch (...) {
  return CallFailed(this);
}

bool CKXImage::CvEyeEnlarge() try {
  std::vector<Face> faces;
  if (!Begin(*this, faces)) return false;
  std::vector<Bulge> bulges;
  // A 40 pixel wide eye gets a circle of radius 30, wider than the eye itself so the change fades
  // out in the skin around it. Py turns the top-down eye centre into the warp's row order.
  for (const Face& f : faces)
    for (const cv::Rect& e : f.eyes)
      bulges.push_back({e.x + e.width / 2.0f, Py(*this, e.y + e.height / 2.0f), e.width * 0.75f, 0.25f});
  if (bulges.empty()) return false;
  return LocalWarp(*this, bulges, {});
} catch (...) {
  return CallFailed(this);
}

bool CKXImage::CvFaceLift() try {
  std::vector<Face> faces;
  if (!Begin(*this, faces)) return false;
  std::vector<Push> pushes;
  for (const Face& f : faces) {
    // For a face 200 wide the circles have radius 40 and push by 8, centred 36 and 164 pixels from
    // its left edge, so the two cheeks of one face do not overlap.
    float fw = float(f.face.width), fh = float(f.face.height);
    float cy = Py(*this, f.face.y + fh * 0.72f), r = fw * 0.2f, d = fw * 0.04f;
    // Both cheeks move towards the middle; the jaw narrows.
    pushes.push_back({f.face.x + fw * 0.18f, cy, r, d, 0});
    pushes.push_back({f.face.x + fw * 0.82f, cy, r, -d, 0});
  }
  return LocalWarp(*this, {}, pushes);
} catch (...) {
  return CallFailed(this);
}

bool CKXImage::CvRemoveAcne(long x, long y, long w, long h) try {
  if (!Prepare(*this) || w < 2 || h < 2 || GetEscape() != 0) return false;
  const long W = GetWidth(), H = GetHeight();
  // (x, y) is the centre of the spot. No row flip is needed, as ToBgr keeps the picture's own row
  // order.
  cv::Rect box(int(x - w / 2), int(y - h / 2), int(w), int(h));
  box &= cv::Rect(0, 0, int(W), int(H));
  if (box.area() == 0) return false;
  // Spots darker or redder than their surroundings are filled from the ring.
  cv::Rect around(box.x - box.width / 2, box.y - box.height / 2, box.width * 2, box.height * 2);
  around &= cv::Rect(0, 0, int(W), int(H));
  cv::Mat bgr = ToBgr(*this)(around).clone(), smooth;
  // The median needs an odd aperture, hence the | 1: a box of 40 gives 21. The cap of 31 is odd as
  // well.
  int k = std::max(3, (std::max(box.width, box.height) / 2) | 1);
  cv::medianBlur(bgr, smooth, std::min(k, 31));
  cv::Mat mask(bgr.size(), CV_8U, cv::Scalar(0));
  cv::Point centre(int(x) - around.x, int(y) - around.y);
  float rx = box.width / 2.0f, ry = box.height / 2.0f;
  for (int j = 0; j < bgr.rows; ++j)
    for (int i = 0; i < bgr.cols; ++i) {
      float u = (i - centre.x) / rx, v = (j - centre.y) / ry;
      if (u * u + v * v > 1) continue;
      cv::Vec3b p = bgr.at<cv::Vec3b>(j, i), s = smooth.at<cv::Vec3b>(j, i);
      int lp = Luma(p[2], p[1], p[0]), ls = Luma(s[2], s[1], s[0]);
      // Compares how far red exceeds the mean of green and blue here and in the median. A spot of
      // R 200, G 120, B 110 has 85, surroundings of 190, 140, 130 have 55; the difference of 30
      // marks it.
      int red = (p[2] - (p[1] + p[0]) / 2) - (s[2] - (s[1] + s[0]) / 2);
      if (ls - lp > 10 || red > 14) mask.at<BYTE>(j, i) = 255;
    }
  // Nothing that stands out is a success with the pixels unchanged.
  if (cv::countNonZero(mask) == 0) return true;
  // Grows the mask by a pixel so the spot's blended rim is not used as a source for the filling.
  cv::dilate(mask, mask, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(3, 3)));
  cv::Mat fixed;
  cv::inpaint(bgr, mask, fixed, 3.0, cv::INPAINT_TELEA);
  const int c = Channels(*this);
  const BYTE* sel = GetSelectionMask();
  for (int j = 0; j < fixed.rows; ++j) {
    BYTE* row = GetBits(around.y + j);
    for (int i = 0; i < fixed.cols; ++i) {
      if (!mask.at<BYTE>(j, i)) continue;
      long px = around.x + i;
      // The selection acts as a yes or no here: any level above 0 takes the filled pixel in full.
      if (sel && !sel[size_t(around.y + j) * W + px]) continue;
      cv::Vec3b f = fixed.at<cv::Vec3b>(j, i);
      BYTE* p = row + px * c;
      p[0] = f[0], p[1] = f[1], p[2] = f[2];
    }
  }
  return true;
} catch (...) {
  return CallFailed(this);
}

bool CKXImage::CvRedEyeRemove(float strength) try {
  if (!Prepare(*this) || strength < 0) return false;
  strength = std::min(1.0f, strength);
  std::vector<BYTE> zone;
  if (!SelectionIsValid()) {
    // Without a selection the eyes found in the picture are the zone.
    std::vector<Face> faces = kx::fx::FindFaces(*this);
    const long W = GetWidth();
    zone.assign(size_t(W) * GetHeight(), 0);
    bool any = false;
    for (const Face& f : faces)
      for (const cv::Rect& e : f.eyes) {
        any = true;
        for (int j = e.y; j < e.y + e.height; ++j)
          for (int i = e.x; i < e.x + e.width; ++i)
            if (i >= 0 && i < W && j >= 0 && j < long(GetHeight())) zone[size_t(GetHeight() - 1 - j) * W + i] = 255;
      }
    if (!any) return false;
  }
  const long w = GetWidth();
  const int c = Channels(*this);
  return kx::ForEachRow(*this, [&](long y, const BYTE* sel) {
    // A selection takes precedence; the eye zone is filled only when there is none.
    const BYTE* m = sel ? sel : (zone.empty() ? nullptr : &zone[size_t(y) * w]);
    BYTE* p = GetBits(y);
    for (long x = 0; x < w; ++x, p += c) {
      int k = m ? m[x] : 255;
      int other = (p[0] + p[1]) / 2;
      // Pixels must be clearly red to change: with blue 40 and green 60, other is 50 and the limit
      // 95. A red of 200 passes and at full strength drops to 50, a neutral level that keeps the
      // pupil dark.
      if (!k || p[2] <= 80 || p[2] <= other * 3 / 2 + 20) continue;
      p[2] = BYTE(p[2] + (other - p[2]) * strength * k / 255);
    }
  });
} catch (...) {
  return CallFailed(this);
}

bool CKXImage::CvEyeBrow(const WCHAR* templatePath, RGBQUAD color) try {
  return EyeTemplate(*this, templatePath, color, Place::Brow, false);
} catch (...) {
  return CallFailed(this);
}

bool CKXImage::CvEyeLash(const WCHAR* templatePath, DWORD color) try {
  return EyeTemplate(*this, templatePath, FromColorValue(color), Place::Lash, false);
} catch (...) {
  return CallFailed(this);
}

bool CKXImage::CvEyeShadow(const WCHAR* templatePath, const DWORD* colors) try {
  if (!colors) return false;
  // Of colors, just the first entry is read. The soft fallback lets the shadow work without a
  // template, unlike brows and lashes.
  return EyeTemplate(*this, templatePath, FromColorValue(colors[0]), Place::Shadow, true);
} catch (...) {
  return CallFailed(this);
}

bool CKXImage::CvBlush(const WCHAR* templatePath, DWORD color) try {
  cv::Mat shape;
  if (!LoadShape(templatePath, shape)) shape = SoftEllipse(64);
  std::vector<Face> faces;
  if (!Begin(*this, faces)) return false;
  RGBQUAD c = FromColorValue(color);
  for (const Face& f : faces) {
    // For a 200 x 200 face at (100, 100) the stamps are 60 x 60 at (110, 194) and (230, 194), the
    // right one mirrored. Opacity is taken as given, so 0 paints nothing.
    int s = f.face.width * 3 / 10;
    int cy = f.face.y + f.face.height * 62 / 100 - s / 2;
    Stamp(*this, shape, cv::Rect(f.face.x + f.face.width / 5 - s / 2, cy, s, s), false, c, c.rgbReserved, false);
    Stamp(*this, shape, cv::Rect(f.face.x + f.face.width * 4 / 5 - s / 2, cy, s, s), true, c, c.rgbReserved, false);
  }
  SetProgress(100);
  return true;
} catch (...) {
  return CallFailed(this);
}

bool CKXImage::CvLipGloss(RGBQUAD color) try {
  std::vector<Face> faces;
  if (!Begin(*this, faces)) return false;
  cv::Mat bgr = ToBgr(*this), ycc;
  // Brings the rows into top-down order to match the face rectangles. The chroma is taken once,
  // before painting, so gloss on one face cannot affect the search on another.
  cv::flip(bgr, bgr, 0);
  cv::cvtColor(bgr, ycc, cv::COLOR_BGR2YCrCb);
  bool any = false;
  for (const Face& f : faces) {
    cv::Rect mouth(f.face.x + f.face.width / 4, f.face.y + f.face.height * 68 / 100, f.face.width / 2, f.face.height * 22 / 100);
    mouth &= cv::Rect(0, 0, bgr.cols, bgr.rows);
    if (mouth.area() == 0) continue;
    // Lips are redder than the skin around them.
    cv::Mat cr;
    cv::extractChannel(ycc(mouth), cr, 1);
    cv::Scalar mean, dev;
    cv::meanStdDev(cr, mean, dev);
    // The threshold adapts to each mouth area: mean 150 with deviation 12 asks for more than 156.
    // The minimum margin of 4 keeps noise in an even area from counting as lips.
    cv::Mat lips = cr > mean[0] + std::max(4.0, dev[0] * 0.5);
    // Opening removes isolated specks; the blur after it softens the edge of what remains.
    cv::morphologyEx(lips, lips, cv::MORPH_OPEN, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(3, 3)));
    cv::GaussianBlur(lips, lips, cv::Size(0, 0), std::max(1.0, mouth.width / 60.0));
    // The lip mask already has the size of the mouth box, so Stamp does not distort it. A colour
    // with opacity 0 is laid on at 76.
    Stamp(*this, lips, mouth, false, color, color.rgbReserved ? color.rgbReserved : 76, false);
    any = true;
  }
  SetProgress(100);
  return any;
} catch (...) {
  return CallFailed(this);
}
