// Bit depth changes.
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "kximage/core/dib.h"
#include "kximage/core/parallel.h"
#include "kximage/quantizer.h"
#include "kximage/ximage.h"

namespace {

// Nearest palette entry: exact palette colours first, otherwise the entry
// nearest to the centre of the colour's 5-bit-per-channel cell (built once,
// read-only afterwards so rows can map in parallel).
class PaletteMap {
 public:
  // pal must hold at least one entry even when n is 0, as max(1, n) entries are copied. Indexes
  // are stored as bytes, so n must not go above 256.
  PaletteMap(const RGBQUAD* pal, DWORD n) : m_palCopy(pal, pal + std::max<DWORD>(1, n)), m_pal(m_palCopy.data()), m_n(std::max<DWORD>(1, n)), m_cell(32768) {
    for (DWORD i = 0; i < m_n; ++i) {
      const uint32_t key = Key(pal[i].rgbRed, pal[i].rgbGreen, pal[i].rgbBlue);
      // emplace keeps the first index of a colour that occurs twice, and the cell arrays below do
      // the same.
      m_exact.emplace(key, static_cast<BYTE>(i));
      const long cell = Cell(pal[i].rgbRed, pal[i].rgbGreen, pal[i].rgbBlue);
      // A repeat of the same colour leaves the count at 1; a second, different colour in the cell
      // sets it to 2, which sends Find to the hash table.
      if (m_exactCount[cell] == 0) {
        m_exactKey[cell] = key;
        m_exactIndex[cell] = static_cast<BYTE>(i);
        m_exactCount[cell] = 1;
      } else if (m_exactKey[cell] != key) {
        m_exactCount[cell] = 2;
      }
    }
    // A cell number packs five bits each of red, green and blue, and adding 4 gives the middle of
    // its 8 wide steps: cell 1091 is (1, 2, 3) with centre (12, 20, 28). Iterations write separate
    // elements of the presized m_cell and otherwise just read the palette.
    kx::ParallelFor(32768, [&](long k) {
      m_cell[k] = Nearest(((k >> 10) << 3) + 4, (((k >> 5) & 31) << 3) + 4, ((k & 31) << 3) + 4);
    });
  }
  // Channels may lie outside 0..255, as error diffusion passes them, and are clamped first because
  // the cell number indexes the arrays. A colour not in the palette gets its cell's answer, so two
  // close colours share an entry even where their own nearest entries differ.
  BYTE Find(long r, long g, long b) const {
    r = kx::ClampByte(r);
    g = kx::ClampByte(g);
    b = kx::ClampByte(b);
    const long cell = Cell(r, g, b);
    // Only cells holding a palette colour need an exact look-up; the table
    // only where the cell holds more than one.
    if (m_exactCount[cell] == 1) {
      if (m_exactKey[cell] == Key(r, g, b)) return m_exactIndex[cell];
    } else if (m_exactCount[cell] > 1) {
      auto it = m_exact.find(Key(r, g, b));
      if (it != m_exact.end()) return it->second;
    }
    return m_cell[cell];
  }

  // The count is compared first, so memcmp stays within m_pal. The reserved bytes take part too: a
  // difference there alone leads to a new map.
  bool Same(const RGBQUAD* pal, DWORD n) const {
    return n == m_n && std::memcmp(pal, m_pal, n * sizeof(RGBQUAD)) == 0;
  }

  // The map of the last palette is kept: frames sharing one palette (an
  // animation) build it once.
  static std::shared_ptr<const PaletteMap> For(const RGBQUAD* pal, DWORD n) {
    static std::mutex mutex;
    static std::shared_ptr<const PaletteMap> last;
    n = std::max<DWORD>(1, n);
    {
      std::lock_guard<std::mutex> l(mutex);
      if (last && last->Same(pal, n)) return last;
    }
    // Built outside the lock so that other threads need not wait; two may build the same map at
    // once, and the one stored later stays. Callers hold a shared_ptr, so a map in use outlives
    // its replacement.
    auto map = std::make_shared<const PaletteMap>(pal, n);
    std::lock_guard<std::mutex> l(mutex);
    last = map;
    return map;
  }

 private:
  static long Cell(long r, long g, long b) { return ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3); }
  static uint32_t Key(long r, long g, long b) { return static_cast<uint32_t>((r << 16) | (g << 8) | b); }
  // Squared distance weighted 3, 4 and 2 for red, green and blue; at most 255 * 255 * 9 = 585225,
  // far below the start value. The strict comparison gives a tie to the lower index.
  BYTE Nearest(long r, long g, long b) const {
    long best = 0, bestd = 0x7fffffff;
    for (DWORD i = 0; i < m_n; ++i) {
      long dr = m_pal[i].rgbRed - r, dg = m_pal[i].rgbGreen - g, db = m_pal[i].rgbBlue - b;
      long d = dr * dr * 3 + dg * dg * 4 + db * db * 2;
      if (d < bestd) {
        bestd = d;
        best = static_cast<long>(i);
      }
    }
    return static_cast<BYTE>(best);
  }
  // Must stay declared before m_pal: members are initialised in this order, and m_pal points into
  // the copy.
  std::vector<RGBQUAD> m_palCopy;
  const RGBQUAD* m_pal;
  DWORD m_n;
  std::vector<BYTE> m_cell;
  std::vector<BYTE> m_exactCount = std::vector<BYTE>(32768, 0);  // palette colours in the cell: 0, 1, 2 = more
  std::vector<uint32_t> m_exactKey = std::vector<uint32_t>(32768, 0);
  std::vector<BYTE> m_exactIndex = std::vector<BYTE>(32768, 0);
  std::unordered_map<uint32_t, BYTE> m_exact;
};

}  // namespace

// Hands the alpha and selection planes to tmp, which must have the same width and height. Pointers
// that are moved are nulled here, so that two pictures never own one plane.
void CxImage::MovePlanesTo(CxImage& tmp) {
  // A 32-bit picture keeps its transparency as a plane.
  if (head.biBitCount == 32) {
    const long w = head.biWidth, h = head.biHeight;
    tmp.pAlpha = static_cast<BYTE*>(std::malloc(static_cast<size_t>(w) * h));
    if (tmp.pAlpha)
      for (long y = 0; y < h; ++y)
        for (long x = 0; x < w; ++x) tmp.pAlpha[static_cast<size_t>(y) * w + x] = GetBits(y)[x * 4 + 3];
  } else {
    tmp.pAlpha = pAlpha;
    pAlpha = nullptr;
  }
  tmp.pSelection = pSelection;
  pSelection = nullptr;
  tmp.info.rSelectionBox = info.rSelectionBox;
}

// Builds the wider picture in a temporary and passes it to Finish. A depth already reached or
// passed counts as success and changes nothing.
bool CxImage::IncreaseBpp(DWORD nbit) try {
  if (!IsValid()) return false;
  if (nbit <= head.biBitCount) return true;
  if (nbit != 4 && nbit != 8 && nbit != 24 && nbit != 32) return false;
  if (nbit == 32) {
    if (head.biBitCount < 24 && !IncreaseBpp(24)) return false;
    return Convert24To32();
  }
  CxImage tmp;
  if (!tmp.Create(GetWidth(), GetHeight(), nbit, GetType())) return false;
  if (nbit <= 8) tmp.SetPalette(GetPalette(), GetNumColors());
  const long w = head.biWidth;
  for (long y = 0; y < head.biHeight; ++y) {
    const BYTE* s = GetBits(y);
    BYTE* d = tmp.GetBits(y);
    for (long x = 0; x < w; ++x) {
      // Up to 8 bits the index keeps its value and just gets more room, so the copied palette
      // still fits: 4-bit index 13 becomes byte 13.
      BYTE i = kx::GetIndex(s, x, head.biBitCount);
      if (nbit <= 8) {
        kx::SetIndex(d, x, static_cast<WORD>(nbit), i);
      } else {
        RGBQUAD c = GetPaletteColor(i);
        d[x * 3] = c.rgbBlue;
        d[x * 3 + 1] = c.rgbGreen;
        d[x * 3 + 2] = c.rgbRed;
      }
    }
  }
  if (nbit == 24 && info.nBkgndIndex >= 0) {
    // The transparent index becomes the transparent colour.
    info.nBkgndColor = GetPaletteColor(static_cast<BYTE>(info.nBkgndIndex));
    info.nBkgndColor.rgbReserved = 0;
  }
  // The planes hold one byte per pixel whatever the depth, so they move over unchanged.
  tmp.pAlpha = pAlpha;
  tmp.pSelection = pSelection;
  pAlpha = nullptr;
  pSelection = nullptr;
  tmp.info.rSelectionBox = info.rSelectionBox;
  return Finish(tmp, nullptr);
} catch (...) {
  return CallFailed(this);
}

// Picks a palette (the caller's, black and white for 1 bit, or one from CQuantizer), then maps the
// pixels to it through PaletteMap. ppal must hold 2^nbit entries, or clrimportant entries if that
// is smaller and not 0.
bool CxImage::DecreaseBpp(DWORD nbit, bool bErrorDiffusion, const RGBQUAD* ppal, DWORD clrimportant) try {
  if (!IsValid()) return false;
  if (nbit != 1 && nbit != 4 && nbit != 8) return false;
  if (nbit >= head.biBitCount && head.biBitCount <= 8 && !ppal) return true;
  const DWORD maxc = 1u << nbit;
  DWORD ncol = clrimportant ? std::min(clrimportant, maxc) : maxc;
  std::vector<RGBQUAD> pal(maxc, RGBQUAD{0, 0, 0, 0});
  if (ppal) {
    std::memcpy(pal.data(), ppal, ncol * sizeof(RGBQUAD));
  } else if (nbit == 1) {
    pal[1] = RGBQUAD{255, 255, 255, 0};
    ncol = 2;
  } else {
    CQuantizer q(ncol, nbit == 8 ? 7 : 6);
    if (!q.ProcessImage(GetDIB())) return false;
    ncol = std::max<DWORD>(1, q.GetColorCount());
    q.SetColorTable(pal.data());
  }
  CxImage tmp;
  if (!tmp.Create(GetWidth(), GetHeight(), nbit, GetType())) return false;
  tmp.SetPalette(pal.data(), maxc);
  // The map sees just the ncol chosen colours, while tmp got maxc entries, so the black padding is
  // never picked: with 10 colours at 4 bits, indexes 10 to 15 stay unused. mapPtr keeps the map
  // alive if another thread replaces the cached one.
  std::shared_ptr<const PaletteMap> mapPtr = PaletteMap::For(pal.data(), ncol);
  const PaletteMap& map = *mapPtr;
  const long w = head.biWidth, h = head.biHeight;
  if (!bErrorDiffusion) {
    const long step = head.biBitCount / 8;
    // Rows are independent: Find changes nothing, and a row writes just its own row of tmp. Below
    // 8 bits SetIndex rewrites bytes shared by neighbouring pixels, but those lie in the same row.
    kx::ForEachRow(*this, [&](long y, const BYTE*) {
      BYTE* d = tmp.GetBits(y);
      if (step >= 3) {  // 24 and 32 bits read straight from the row
        const BYTE* s = GetBits(y);
        for (long x = 0; x < w; ++x, s += step) kx::SetIndex(d, x, static_cast<WORD>(nbit), map.Find(s[2], s[1], s[0]));
        return;
      }
      for (long x = 0; x < w; ++x) {
        RGBQUAD c = GetPixelColor(x, y, false);
        kx::SetIndex(d, x, static_cast<WORD>(nbit), map.Find(c.rgbRed, c.rgbGreen, c.rgbBlue));
      }
    });
  } else {
    // Two rows of error sums in sixteenths, three channels per cell. Pixel x uses cell x + 1; the
    // spare cell at either end takes what spills past the edge, so no edge test is needed.
    std::vector<long> err(static_cast<size_t>(w + 2) * 3 * 2, 0);
    // Top row first so the diffused error flows down the picture as seen.
    for (long yy = 0; yy < h; ++yy) {
      if (GetEscape()) break;
      long y = h - 1 - yy;
      long* cur = &err[(yy & 1) * (w + 2) * 3];
      long* nxt = &err[((yy + 1) & 1) * (w + 2) * 3];
      // nxt still holds the sums spent on the previous row and would add them a second time if not
      // cleared.
      std::fill(nxt, nxt + (w + 2) * 3, 0);
      BYTE* d = tmp.GetBits(y);
      for (long x = 0; x < w; ++x) {
        RGBQUAD c = GetPixelColor(x, y, false);
        long r = c.rgbRed + cur[(x + 1) * 3] / 16, g = c.rgbGreen + cur[(x + 1) * 3 + 1] / 16,
             b = c.rgbBlue + cur[(x + 1) * 3 + 2] / 16;
        BYTE i = map.Find(r, g, b);
        kx::SetIndex(d, x, static_cast<WORD>(nbit), i);
        // The error is measured from the clamped value, so an excess no palette can show is not
        // passed on: 270 against an entry of 255 gives 0, not 15.
        const long e[3] = {kx::ClampByte(r) - pal[i].rgbRed, kx::ClampByte(g) - pal[i].rgbGreen,
                           kx::ClampByte(b) - pal[i].rgbBlue};
        // Sixteenths go 7 to the right, 3 below left, 5 below and 1 below right. An error of 20
        // adds 140 to the right-hand cell, which the next pixel reads as 140 / 16 = 8.
        for (int k = 0; k < 3; ++k) {
          cur[(x + 2) * 3 + k] += e[k] * 7;
          nxt[x * 3 + k] += e[k] * 3;
          nxt[(x + 1) * 3 + k] += e[k] * 5;
          nxt[(x + 2) * 3 + k] += e[k];
        }
      }
      SetProgress(yy * 100 / h);
    }
  }
  MovePlanesTo(tmp);
  // head still describes the source here. The transparent colour gets the index that the same map
  // gives to pixels of that colour.
  if (head.biBitCount > 8 && info.nBkgndIndex >= 0) {
    RGBQUAD tc = info.nBkgndColor;
    info.nBkgndIndex = map.Find(tc.rgbRed, tc.rgbGreen, tc.rgbBlue);
  }
  SetProgress(100);
  return Finish(tmp, nullptr);
} catch (...) {
  return CallFailed(this);
}

// Reads through GetPixelColor, so the source may have any depth. The byte stored is the brightness
// itself: pure red gives 255 * 77 >> 8 = 76, and white stays 255 because the weights add up to
// 256.
bool CxImage::GrayScale() try {
  if (!IsValid()) return false;
  CxImage tmp;
  if (!tmp.Create(GetWidth(), GetHeight(), 8, GetType())) return false;
  tmp.SetGrayPalette();
  for (long y = 0; y < head.biHeight; ++y) {
    BYTE* d = tmp.GetBits(y);
    for (long x = 0; x < head.biWidth; ++x) {
      RGBQUAD c = GetPixelColor(x, y, false);
      d[x] = kx::Gray(c.rgbRed, c.rgbGreen, c.rgbBlue);
    }
  }
  MovePlanesTo(tmp);
  // Pixel bytes are grey levels now, so the old transparent index would point at an unrelated
  // grey.
  info.nBkgndIndex = -1;
  return Finish(tmp, nullptr);
} catch (...) {
  return CallFailed(this);
}

// With iDst the result goes there and this picture keeps its pixels and planes, which is why the
// selection is copied and not moved.
bool CxImage::Convert24To32(CxImage* iDst) try {
  if (!IsValid()) return false;
  if (head.biBitCount == 32) return iDst ? iDst->Copy(*this) : true;
  CxImage tmp;
  if (!tmp.Create(GetWidth(), GetHeight(), 32, GetType())) return false;
  const long w = head.biWidth;
  const bool trans = info.nBkgndIndex >= 0 && head.biBitCount <= 24;
  const RGBQUAD tc = GetTransColor();
  kx::ForEachRow(tmp, [&](long y, const BYTE*) {
    const BYTE* s = GetBits(y);
    BYTE* d = tmp.GetBits(y);
    const BYTE* al = pAlpha ? pAlpha + static_cast<size_t>(y) * w : nullptr;
    if (head.biBitCount == 24) {
      for (long x = 0; x < w; ++x) {
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
        d[3] = al ? al[x] : 255;
        // The transparent colour wins over the alpha plane.
        if (trans && s[0] == tc.rgbBlue && s[1] == tc.rgbGreen && s[2] == tc.rgbRed) d[3] = 0;
        s += 3;
        d += 4;
      }
    } else {
      for (long x = 0; x < w; ++x, d += 4) {
        BYTE i = kx::GetIndex(s, x, head.biBitCount);
        RGBQUAD c = GetPaletteColor(i);
        d[0] = c.rgbBlue;
        d[1] = c.rgbGreen;
        d[2] = c.rgbRed;
        d[3] = al ? al[x] : 255;
        // Compared by index, not by colour: another palette entry of the same colour keeps its
        // alpha.
        if (trans && i == info.nBkgndIndex) d[3] = 0;
      }
    }
  });
  tmp.SetProgress(0);
  if (pSelection) {
    size_t n = static_cast<size_t>(w) * head.biHeight;
    tmp.pSelection = static_cast<BYTE*>(std::malloc(n));
    if (tmp.pSelection) std::memcpy(tmp.pSelection, pSelection, n);
    tmp.info.rSelectionBox = info.rSelectionBox;
  }
  // The transparent index is cleared after this, on the picture that took the result, since
  // transparency now sits in the fourth byte.
  bool ok = Finish(tmp, iDst);
  (iDst ? iDst : this)->info.nBkgndIndex = -1;
  return ok;
} catch (...) {
  return CallFailed(this);
}

// Drops the alpha byte without blending, so a fully transparent pixel shows its stored colour.
// Pictures below 24 bits are raised to 24 instead.
bool CxImage::Convert32To24(CxImage* iDst) try {
  if (!IsValid()) return false;
  if (head.biBitCount != 32) {
    if (iDst) return iDst->Copy(*this) && (iDst->GetBpp() >= 24 || iDst->IncreaseBpp(24));
    return head.biBitCount == 24 || IncreaseBpp(24);
  }
  CxImage tmp;
  if (!tmp.Create(GetWidth(), GetHeight(), 24, GetType())) return false;
  const long w = head.biWidth;
  kx::ForEachRow(tmp, [&](long y, const BYTE*) {
    const BYTE* s = GetBits(y);
    BYTE* d = tmp.GetBits(y);
    for (long x = 0; x < w; ++x, s += 4, d += 3) {
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
    }
  });
  if (pSelection) {
    size_t n = static_cast<size_t>(w) * head.biHeight;
    tmp.pSelection = static_cast<BYTE*>(std::malloc(n));
    if (tmp.pSelection) std::memcpy(tmp.pSelection, pSelection, n);
    tmp.info.rSelectionBox = info.rSelectionBox;
  }
  return Finish(tmp, iDst);
} catch (...) {
  return CallFailed(this);
}
