// The packed DIB of the clipboard and the private dump block.
#include <cstring>

#include "kximage/codecs/codec.h"
#include "kximage/core/dib.h"
#include "kximage/ximage.h"

// Turns a picture into one flat block of bytes and back, in two forms. The packed DIB carries just
// header, palette and pixels; the dump puts a fixed header with the picture's settings in front of
// the DIB and the alpha and selection planes behind it. Both writers put values from head over the
// header bytes copied from pDib. Both readers decode into a temporary picture and call Transfer
// near the end, so a refused block leaves the current picture as it was.
std::vector<BYTE> CxImage::CopyToHandle() const {
  std::vector<BYTE> out;
  if (!IsValid()) return out;
  out.resize(GetSize());
  std::memcpy(out.data(), pDib, out.size());
  BITMAPINFOHEADER* bi = reinterpret_cast<BITMAPINFOHEADER*>(out.data());
  *bi = head;
  bi->biCompression = BI_RGB;
  return out;
}

bool CxImage::CreateFromHANDLE(const void* hMem, size_t size) try {
  if (!hMem || size < sizeof(BITMAPINFOHEADER)) return false;
  CxImage tmp;
  if (!kx::DibDecode(tmp, static_cast<const BYTE*>(hMem), size, nullptr, 0)) return false;
  // The format id belongs to this picture and not to the block, so it is carried across Transfer.
  DWORD type = info.dwType;
  Transfer(tmp);
  info.dwType = type;
  return true;
} catch (...) {
  return CallFailed(this);
}

namespace {
// "KXD1", then fixed fields, then the DIB, alpha and selection.
constexpr DWORD kMagic = 0x3144584B;
// Copied to and from the block as raw memory: the order and size of the fields are the format, and
// changing them makes existing dumps unreadable.
struct DumpHead {
  DWORD magic;
  DWORD dibSize;
  DWORD hasAlpha;
  DWORD hasSelection;
  LONG transIndex;
  RGBQUAD transColor;
  DWORD quality;
  DWORD frameDelay;
  LONG xdpi, ydpi;
  DWORD type;
  RECT selBox;
  LONG xoff, yoff;
};
}  // namespace

DWORD CxImage::DumpSize() const {
  if (!IsValid()) return 0;
  size_t n = static_cast<size_t>(head.biWidth) * head.biHeight;
  return static_cast<DWORD>(sizeof(DumpHead) + GetSize() + (pAlpha ? n : 0) + (pSelection ? n : 0));
}

// dst must have room for DumpSize() bytes, as no size is passed to check against. Returns the
// bytes written, or 0 on failure.
DWORD CxImage::Dump(BYTE* dst) const {
  if (!dst || !IsValid()) return 0;
  DumpHead h{};
  h.magic = kMagic;
  h.dibSize = GetSize();
  h.hasAlpha = pAlpha ? 1 : 0;
  h.hasSelection = pSelection ? 1 : 0;
  h.transIndex = info.nBkgndIndex;
  h.transColor = info.nBkgndColor;
  h.quality = info.nQuality;
  h.frameDelay = info.dwFrameDelay;
  h.xdpi = info.xDPI;
  h.ydpi = info.yDPI;
  h.type = info.dwType;
  h.selBox = info.rSelectionBox;
  h.xoff = info.xOffset;
  h.yoff = info.yOffset;
  BYTE* p = dst;
  std::memcpy(p, &h, sizeof(h));
  p += sizeof(h);
  std::memcpy(p, pDib, h.dibSize);
  reinterpret_cast<BITMAPINFOHEADER*>(p)->biWidth = head.biWidth;
  reinterpret_cast<BITMAPINFOHEADER*>(p)->biHeight = head.biHeight;
  reinterpret_cast<BITMAPINFOHEADER*>(p)->biBitCount = head.biBitCount;
  reinterpret_cast<BITMAPINFOHEADER*>(p)->biClrUsed = head.biClrUsed;
  reinterpret_cast<BITMAPINFOHEADER*>(p)->biXPelsPerMeter = head.biXPelsPerMeter;
  reinterpret_cast<BITMAPINFOHEADER*>(p)->biYPelsPerMeter = head.biYPelsPerMeter;
  p += h.dibSize;
  size_t n = static_cast<size_t>(head.biWidth) * head.biHeight;
  if (pAlpha) {
    std::memcpy(p, pAlpha, n);
    p += n;
  }
  if (pSelection) {
    std::memcpy(p, pSelection, n);
    p += n;
  }
  return static_cast<DWORD>(p - dst);
}

// Returns the number of bytes consumed, so a caller can find what follows the dump; 0 means the
// block was refused.
DWORD CxImage::UnDump(const BYTE* src, DWORD size) {
  if (!src || size < sizeof(DumpHead)) return 0;
  DumpHead h;
  std::memcpy(&h, src, sizeof(h));
  // The size test above keeps the subtraction from wrapping; adding to dibSize instead could
  // overflow for a huge value.
  if (h.magic != kMagic || h.dibSize > size - sizeof(h)) return 0;
  CxImage tmp;
  if (!kx::DibDecode(tmp, src + sizeof(h), h.dibSize, nullptr, 0)) return 0;
  size_t n = static_cast<size_t>(tmp.head.biWidth) * tmp.head.biHeight;
  // The plane size comes from the decoded picture, not from the dump header, so the check can be
  // made only after DibDecode.
  size_t need = sizeof(h) + h.dibSize + (h.hasAlpha ? n : 0) + (h.hasSelection ? n : 0);
  if (need > size) return 0;
  const BYTE* p = src + sizeof(h) + h.dibSize;
  if (tmp.head.biBitCount == 32) {
    // The dump keeps the alpha bytes exactly, also when all of them are 0.
    const BYTE* bits = src + sizeof(h) + sizeof(BITMAPINFOHEADER);
    std::memcpy(tmp.GetBits(), bits, tmp.head.biSizeImage);
  }
  if (h.hasAlpha) {
    tmp.pAlpha = static_cast<BYTE*>(std::malloc(n));
    if (!tmp.pAlpha) return 0;
    std::memcpy(tmp.pAlpha, p, n);
    p += n;
  }
  if (h.hasSelection) {
    tmp.pSelection = static_cast<BYTE*>(std::malloc(n));
    if (!tmp.pSelection) return 0;
    std::memcpy(tmp.pSelection, p, n);
    p += n;
  }
  tmp.info.nBkgndIndex = h.transIndex;
  tmp.info.nBkgndColor = h.transColor;
  tmp.info.nQuality = static_cast<BYTE>(h.quality);
  tmp.info.dwFrameDelay = h.frameDelay;
  tmp.SetXDPI(h.xdpi);
  tmp.SetYDPI(h.ydpi);
  tmp.info.dwType = h.type;
  tmp.info.rSelectionBox = h.selBox;
  tmp.info.xOffset = h.xoff;
  tmp.info.yOffset = h.yoff;
  // Replaces the box just taken from the header with one rebuilt for the restored plane.
  if (tmp.pSelection) tmp.SelectionRebuildBox();
  Transfer(tmp);
  return static_cast<DWORD>(p - src);
}
