// ICO and CUR: every entry a frame (BMP or PNG payload); saves one 32-bit entry.
#include <cstring>
#include <memory>

#include "kximage/codecs/codec.h"
#include "kximage/core/dib.h"

namespace kx {
namespace {

// Reads icon and cursor files and writes them with a single 32-bit entry. Both kinds share one
// layout, a 6-byte header, 16-byte directory records and the payloads, and differ by the kind
// number in the header. Load chooses records and hands each payload to LoadEntry, which leaves PNG
// data to the PNG codec and DIB data to DibDecode, then turns the AND mask into alpha. SaveKind
// goes the other way, building the DIB and mask first because the directory needs their length.
bool ProbeKind(const BYTE* d, size_t n, int kind) {
  if (n < 22 || Rd16(d) != 0 || Rd16(d + 2) != kind) return false;
  WORD count = Rd16(d + 4);
  if (count == 0 || 6 + static_cast<size_t>(count) * 16 > n) return false;
  // Only the first record is checked here; Load checks the range of each entry it reads.
  DWORD size = Rd32(d + 6 + 8), off = Rd32(d + 6 + 12);
  return size > 0 && off >= 6 + count * 16u && off < n;
}
bool ProbeIco(const BYTE* d, size_t n) { return ProbeKind(d, n, 1); }
bool ProbeCur(const BYTE* d, size_t n) { return ProbeKind(d, n, 2); }


// One entry: a PNG, or a DIB of twice the height (colours, then the AND mask).
bool LoadEntry(CxImage& img, const BYTE* d, size_t n) {
  if (n >= 8 && d[0] == 0x89 && d[1] == 'P') {
    const Codec* png = FindCodec(CXIMAGE_FORMAT_PNG);
    return png && png->load(img, d, n);
  }
  if (n < 40) return false;
  // DibDecode must see the height of the colour rows alone, so it is halved in a copy: a stored 64
  // becomes 32.
  std::vector<BYTE> hdr(d, d + n);
  LONG h2 = static_cast<LONG>(Rd32(d + 8));
  if (h2 <= 0 || (h2 & 1)) return false;
  LONG h = h2 / 2;
  std::memcpy(hdr.data() + 8, &h, 4);
  if (!DibDecode(img, hdr.data(), hdr.size(), nullptr, 0)) return false;
  // Locate the AND mask after the colour rows.
  DWORD hsize = Rd32(d);
  WORD bpp = Rd16(d + 14);
  DWORD ncol = bpp <= 8 ? (Rd32(d + 32) ? Rd32(d + 32) : (1u << bpp)) : 0;
  const long w = img.GetWidth();
  // For 32 by 32 at 4 bits: 40 + 16 * 4 + 16 * 32 = 616, and the mask's 4 * 32 bytes end at 744.
  size_t maskOff = hsize + ncol * 4 + static_cast<size_t>(Stride(w, bpp)) * h;
  size_t maskStride = Stride(w, 1);
  const bool haveMask = maskOff + maskStride * h <= n;
  if (bpp == 32) {
    bool anyAlpha = false;
    for (long y = 0; y < h && !anyAlpha; ++y)
      for (long x = 0; x < w; ++x)
        if (img.GetBits(y)[x * 4 + 3]) {
          anyAlpha = true;
          break;
        }
    if (anyAlpha || !haveMask) return true;
  }
  if (!haveMask) return true;
  if (!img.Convert24To32() && img.GetBpp() != 32) return false;
  for (long y = 0; y < h; ++y) {
    const BYTE* m = d + maskOff + maskStride * y;
    // The leftmost pixel is the highest bit: x = 10 reads bit 5 of m[1]. A set bit means
    // transparent.
    for (long x = 0; x < w; ++x) img.AlphaSet(x, y, ((m[x >> 3] >> (7 - (x & 7))) & 1) ? 0 : 255);
  }
  return true;
}

bool Load(CxImage& img, const BYTE* d, size_t n) {
  if (!ProbeIco(d, n) && !ProbeCur(d, n)) return false;
  WORD count = Rd16(d + 4);
  const bool all = img.GetRetreiveAllFrames() && count > 1;
  // Without a chosen frame the largest entry is the picture.
  long pick = img.GetFrame();
  // Frame 0 counts as not chosen, so asking for it also gives the largest entry.
  if (pick <= 0) {
    long best = -1, bestArea = -1;
    for (WORD i = 0; i < count; ++i) {
      const BYTE* e = d + 6 + i * 16;
      // A size byte cannot hold 256, so 0 stands for it.
      long w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256;
      if (w * h > bestArea) {
        bestArea = w * h;
        best = i;
      }
    }
    pick = best;
  }
  pick = std::min<long>(pick, count - 1);
  std::vector<std::unique_ptr<CxImage>> frames;
  std::unique_ptr<CxImage> chosen;
  for (WORD i = 0; i < count; ++i) {
    if (!all && i != pick) continue;
    const BYTE* e = d + 6 + i * 16;
    DWORD size = Rd32(e + 8), off = Rd32(e + 12);
    // Testing off first keeps n - off from wrapping.
    if (off > n || size > n - off) return false;
    std::unique_ptr<CxImage> fr(new CxImage());
    if (!LoadEntry(*fr, d + off, size)) return false;
    if (i == pick) chosen.reset(new CxImage(*fr));
    frames.push_back(std::move(fr));
  }
  if (!chosen) return false;
  img.Copy(*chosen);
  if (all)
    for (auto& f : frames) img.AddFrame(f.release());
  img.SetNumFrames(count);
  return true;
}

bool SaveKind(const CxImage& src, std::vector<BYTE>& out, int kind) {
  if (!src.IsValid() || src.GetWidth() > 256 || src.GetHeight() > 256) return false;
  CxImage img;
  if (!img.Copy(src) || (img.GetBpp() != 32 && !img.Convert24To32())) return false;
  const long w = img.GetWidth(), h = img.GetHeight();
  const DWORD maskStride = Stride(w, 1);
  std::vector<BYTE> dib;
  BITMAPINFOHEADER bi{};
  bi.biSize = 40;
  bi.biWidth = w;
  // The height covers the colour rows and the mask: 32 rows are stored as 64.
  bi.biHeight = h * 2;
  bi.biPlanes = 1;
  bi.biBitCount = 32;
  bi.biSizeImage = static_cast<DWORD>(w * 4 * h + maskStride * h);
  PutBytes(dib, &bi, sizeof(bi));
  PutBytes(dib, img.GetBits(), static_cast<size_t>(w) * 4 * h);
  for (long y = 0; y < h; ++y) {
    std::vector<BYTE> row(maskStride, 0);
    // Only fully transparent pixels go into the mask; partial alpha stays in the colour rows
    // alone.
    for (long x = 0; x < w; ++x)
      if (img.AlphaGet(x, y) == 0) row[x >> 3] |= static_cast<BYTE>(0x80 >> (x & 7));
    PutBytes(dib, row.data(), row.size());
  }
  out.clear();
  Put16(out, 0);
  Put16(out, static_cast<WORD>(kind));
  Put16(out, 1);
  out.push_back(static_cast<BYTE>(w == 256 ? 0 : w));
  out.push_back(static_cast<BYTE>(h == 256 ? 0 : h));
  out.push_back(0);
  out.push_back(0);
  Put16(out, kind == 1 ? 1 : 0);   // planes, or the hot spot x of a cursor
  Put16(out, kind == 1 ? 32 : 0);  // bits, or the hot spot y
  Put32(out, static_cast<DWORD>(dib.size()));
  // The payload starts after the 6-byte header and one 16-byte record.
  Put32(out, 22);
  PutBytes(out, dib.data(), dib.size());
  return true;
}
bool SaveIco(const CxImage& img, std::vector<BYTE>& out) { return SaveKind(img, out, 1); }
bool SaveCur(const CxImage& img, std::vector<BYTE>& out) { return SaveKind(img, out, 2); }

}  // namespace

// Both codecs share Load, which takes either kind; the probes and savers tell them apart.
extern const Codec kCodecIco = {CXIMAGE_FORMAT_ICO, "ico", ProbeIco, Load, SaveIco};
extern const Codec kCodecCur = {CXIMAGE_FORMAT_CUR, "cur", ProbeCur, Load, SaveCur};

}  // namespace kx
