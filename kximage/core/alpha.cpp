// Alpha helpers: the pixel alpha of 32-bit pictures or the separate plane.
#include <cstring>

#include "kximage/core/dib.h"
#include "kximage/core/parallel.h"
#include "kximage/ximage.h"

// Edits a picture's transparency, which sits either in the fourth byte of 32-bit pixels or in
// pAlpha, one byte per pixel. Most methods reach both through AlphaGet and AlphaSet; mirroring and
// flipping touch only the plane, and AlphaStrip blends colours over white before the alpha goes.
// Exceptions in these methods end in CallFailed, which supplies the return value.
bool CxImage::AlphaStrip() try {
  if (!IsValid() || !AlphaIsValid()) return false;
  if (head.biBitCount == 32) {
    for (long y = 0; y < head.biHeight; ++y) {
      BYTE* p = GetBits(y);
      for (long x = 0; x < head.biWidth; ++x, p += 4) {
        unsigned a = p[3];
        // Blends over white with rounding: 100 at alpha 128 gives (12800 + 32385 + 127) / 255 =
        // 177. Alpha 255 keeps the colour and 0 gives 255.
        for (int k = 0; k < 3; ++k) p[k] = static_cast<BYTE>((p[k] * a + 255 * (255 - a) + 127) / 255);
        p[3] = 255;
      }
    }
    return Convert32To24();
  }
  if (head.biBitCount == 24) {
    for (long y = 0; y < head.biHeight; ++y) {
      BYTE* p = GetBits(y);
      // Plane rows have no padding and run in the same order as GetBits, so the offset is simply y
      // * width.
      const BYTE* al = pAlpha + static_cast<size_t>(y) * head.biWidth;
      for (long x = 0; x < head.biWidth; ++x, p += 3) {
        unsigned a = al[x];
        for (int k = 0; k < 3; ++k) p[k] = static_cast<BYTE>((p[k] * a + 255 * (255 - a) + 127) / 255);
      }
    }
  }
  AlphaDelete();
  return true;
} catch (...) {
  return CallFailed(this);
}

// Caps the alpha rather than scaling it: with a maximum of 128, 200 becomes 128 and 50 stays.
bool CxImage::AlphaSetMax(BYTE nAlphaMax) try {
  if (!IsValid() || !AlphaIsValid()) return false;
  for (long y = 0; y < head.biHeight; ++y)
    for (long x = 0; x < head.biWidth; ++x)
      if (AlphaGet(x, y) > nAlphaMax) AlphaSet(x, y, nAlphaMax);
  return true;
} catch (...) {
  return CallFailed(this);
}

bool CxImage::AlphaInvert() try {
  if (!IsValid() || !AlphaIsValid()) return false;
  for (long y = 0; y < head.biHeight; ++y)
    for (long x = 0; x < head.biWidth; ++x) AlphaSet(x, y, static_cast<BYTE>(255 - AlphaGet(x, y)));
  return true;
} catch (...) {
  return CallFailed(this);
}

bool CxImage::AlphaMirror() try {
  // In 32-bit pictures alpha travels with the pixels, so there is nothing to do and that counts as
  // success; other depths without a plane report false.
  if (!pAlpha) return head.biBitCount == 32;
  kx::MirrorPlane(pAlpha, head.biWidth, head.biHeight);
  return true;
} catch (...) {
  return CallFailed(this);
}

bool CxImage::AlphaFlip() try {
  if (!pAlpha) return head.biBitCount == 32;
  kx::FlipPlane(pAlpha, head.biWidth, head.biHeight);
  return true;
} catch (...) {
  return CallFailed(this);
}

bool CxImage::AlphaSetMask(const CxImage* mask) try {
  if (!IsValid() || !mask || !mask->IsValid()) return false;
  if (mask->GetWidth() != GetWidth() || mask->GetHeight() != GetHeight()) return false;
  // 32-bit pixels have their own alpha byte; other depths need a plane before AlphaSet can store
  // anything.
  if (head.biBitCount != 32 && !AlphaCreate()) return false;
  for (long y = 0; y < head.biHeight; ++y)
    for (long x = 0; x < head.biWidth; ++x) {
      RGBQUAD c = mask->GetPixelColor(x, y, false);
      // The mask's brightness becomes the alpha: white is opaque, black transparent.
      AlphaSet(x, y, kx::Gray(c.rgbRed, c.rgbGreen, c.rgbBlue));
    }
  return true;
} catch (...) {
  return CallFailed(this);
}

bool CxImage::AlphaSetFromSelection(BYTE level) try {
  if (!IsValid()) return false;
  if (head.biBitCount != 32 && !AlphaCreate()) return false;
  for (long y = 0; y < head.biHeight; ++y)
    for (long x = 0; x < head.biWidth; ++x) {
      if (pSelection) {
        BYTE s = pSelection[static_cast<size_t>(y) * head.biWidth + x];
        if (!s) continue;
        // Partly selected pixels move partly towards the level.
        BYTE a = AlphaGet(x, y);
        // At alpha 255, level 0 and selection 128 this gives (255 * 127 + 127) / 255 = 127. Full
        // selection gives exactly level.
        AlphaSet(x, y, static_cast<BYTE>((a * (255 - s) + level * s + 127) / 255));
      } else {
        AlphaSet(x, y, level);
      }
    }
  return true;
} catch (...) {
  return CallFailed(this);
}

bool CxImage::AlphaSplit(CxImage* dest) const try {
  if (!IsValid() || !dest || !AlphaIsValid()) return false;
  CxImage tmp;
  // Built in a temporary, so dest keeps its picture if there is no room. With the grey palette
  // each index shows as its alpha value.
  if (!tmp.Create(GetWidth(), GetHeight(), 8)) return false;
  tmp.SetGrayPalette();
  for (long y = 0; y < head.biHeight; ++y) {
    BYTE* d = tmp.GetBits(y);
    for (long x = 0; x < head.biWidth; ++x) d[x] = AlphaGet(x, y);
  }
  return dest->Transfer(tmp);
} catch (...) {
  return CallFailed(this);
}
