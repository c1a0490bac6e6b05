// Picture object: life, layout, palette, pixels, alpha plane, frames.
#include "kximage/ximage.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "kximage/codecs/codec.h"
#include "kximage/core/dib.h"
#include "kximage/core/parallel.h"

namespace {
// Limits that keep w * h * 4 and row arithmetic inside 32-bit sizes.
constexpr DWORD kMaxSide = 65535;
// At 4 bytes a pixel this is 1.6 billion bytes, which still fits the DWORD in biSizeImage.
constexpr uint64_t kMaxPixels = 400ull * 1000 * 1000;
// Pixel blocks carry a small prefix saying how they were got. Large ones
// are mapped straight from the system (zeroed, given back whole on free)
// and marked for huge pages: a 24 MP picture then costs a few dozen page
// faults while it is first written instead of tens of thousands. The prefix
// also counts the pictures sharing the block (CopyShared) and names it.
constexpr size_t kPrefix = 64;
constexpr size_t kMapFrom = size_t(4) << 20;
// Tells FreeDib how the block was obtained, since a mapping must go back through munmap and a heap
// block through free.
constexpr uint64_t kMagicHeap = 0x4b58486561704d6bull, kMagicMap = 0x4b584d61704d656dull;
struct Prefix {
  uint64_t magic;
  // Size of the whole block including the prefix, as munmap needs it.
  size_t length;
  std::atomic<long> refs;
  // Drawn from a running counter at each allocation, so a new block never takes the number of an
  // earlier one, even at the same address.
  uint64_t serial;
};
static_assert(sizeof(Prefix) <= kPrefix, "prefix too large");
std::atomic<uint64_t> g_nextSerial{1};

// Valid only for a pointer that AllocDib returned; it steps back over the prefix in front of the
// header.
Prefix* PrefixOf(const BYTE* p) { return reinterpret_cast<Prefix*>(const_cast<BYTE*>(p) - kPrefix); }

// Returns the address just after the prefix, with one reference held by the caller. Mapped memory
// is zero anyway, so the zero flag matters only for heap blocks; with zero false the contents must
// be treated as undefined. If mapping fails, the heap is tried before giving up.
BYTE* AllocDib(size_t size, bool zero) {
  const size_t total = size + kPrefix;
  BYTE* base = nullptr;
  uint64_t magic = kMagicHeap;
  if (total >= kMapFrom) {
    void* m = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m != MAP_FAILED) {
      madvise(m, total, MADV_HUGEPAGE);
      base = static_cast<BYTE*>(m);
      magic = kMagicMap;
    }
  }
  if (!base) base = static_cast<BYTE*>(zero ? std::calloc(1, total) : std::malloc(total));
  if (!base) return nullptr;
  Prefix* pre = new (base) Prefix;
  pre->magic = magic;
  pre->length = total;
  pre->refs.store(1);
  pre->serial = g_nextSerial.fetch_add(1);
  return base + kPrefix;
}

// Large blocks are copied in bands over the pool, so the copying and the
// first writes into the new pages are shared out.
void CopyBlock(BYTE* dst, const BYTE* src, size_t size) {
  constexpr size_t kBand = size_t(2) << 20;
  if (size < 4 * kBand) {
    std::memcpy(dst, src, size);
    return;
  }
  // Rounds up so the remainder gets its own band: 9 MB makes five bands, the last of 1 MB. Blocks
  // under 8 MB never get here, as sharing out so little is left to a plain memcpy.
  const long bands = long((size + kBand - 1) / kBand);
  kx::ParallelFor(bands, [&](long i) {
    const size_t at = size_t(i) * kBand;
    std::memcpy(dst + at, src + at, std::min(kBand, size - at));
  });
}

// One sharer less; the block goes with the last.
void FreeDib(BYTE* p) {
  if (!p) return;
  Prefix* pre = PrefixOf(p);
  // fetch_sub returns the count before the decrease, so 1 means this was the last holder.
  if (pre->refs.fetch_sub(1) != 1) return;
  BYTE* base = p - kPrefix;
  // The magic and length live inside the block, so they are read out before it is released.
  const bool mapped = pre->magic == kMagicMap;
  const size_t length = pre->length;
  pre->~Prefix();
  if (mapped) munmap(base, length);
  else std::free(base);
}

// OwnDib may replace pDib while other threads work on rows of the same picture, so there the
// pointer is read atomically.
BYTE* LoadDib(BYTE* const& p) { return __atomic_load_n(&p, __ATOMIC_SEQ_CST); }

// Unsharing is rare and short next to the copy it makes; one lock for all
// pictures keeps rows written from several threads on one copy.
std::mutex& UnshareLock() {
  static std::mutex m;
  return m;
}

}  // namespace

namespace kx {
// The sides are checked before the product, so w * h cannot overflow. 20000 x 20000 is exactly at
// the limit and allowed; 65535 x 65535 passes the side checks but fails on pixels.
bool SizeAllowed(uint64_t w, uint64_t h) { return w > 0 && h > 0 && w <= kMaxSide && h <= kMaxSide && w * h <= kMaxPixels; }

constexpr uint64_t kBaseRoom = uint64_t(512) << 20;
namespace {
// Marks a thread that is not inside a DecodeRoom; there TakeDecodeRoom grants everything.
constexpr uint64_t kNoDecode = ~uint64_t(0);
// The budget belongs to one thread: blocks created on other threads during a decode are not
// charged to it.
thread_local uint64_t t_room = kNoDecode;
}  // namespace

// Allows 1024 bytes of picture per byte of file, but at least 512 MB. The floor applies up to 512
// KB of file; a 1 MB file gets 1 GB.
uint64_t RoomForFile(uint64_t fileSize) { return std::max<uint64_t>(kBaseRoom, fileSize * 1024); }

// Opens a fresh budget for the current thread and keeps the former one, which the destructor puts
// back. Nested decodes thus each have their own limit, provided the objects end in reverse order
// on the thread that made them.
DecodeRoom::DecodeRoom(size_t fileSize) : saved_(t_room) { t_room = RoomForFile(fileSize); }
DecodeRoom::~DecodeRoom() { t_room = saved_; }

// The budget only goes down: freeing a picture gives nothing back, so it limits the total created
// during a decode, not the amount held at once. A refused request leaves the budget unchanged.
bool TakeDecodeRoom(uint64_t bytes) {
  if (t_room == kNoDecode) return true;
  if (bytes > t_room) return false;
  t_room -= bytes;
  return true;
}
}  // namespace kx

// Lets a size be judged before anything is allocated, reckoning 4 bytes a pixel whatever the
// depth. 12000 x 12000 needs 576,000,000 bytes, over the 512 MB floor, so the file must have at
// least 562,500 bytes.
bool CxImage::IsSizeLoadable(uint64_t w, uint64_t h, uint64_t fileSize) {
  return kx::SizeAllowed(w, h) && w * h * 4 <= std::max<uint64_t>(kx::kBaseRoom, fileSize * 1024);
}

CxImage::CxImage(DWORD imagetype) { Startup(imagetype); }

CxImage::CxImage(const CxImage& src) {
  // Copy ends by freeing what this picture holds, so the pointers have to be null before it runs.
  Startup(0);
  Copy(src);
}

CxImage& CxImage::operator=(const CxImage& src) {
  if (this != &src) Copy(src);
  return *this;
}

CxImage::~CxImage() {
  DestroyFrames();
  Destroy();
}

// Resets the fields without freeing anything. On a picture that still owns its blocks they would
// leak; Transfer uses exactly this to empty a source whose pointers have moved on.
void CxImage::Startup(DWORD imagetype) {
  pDib = nullptr;
  pSelection = nullptr;
  pAlpha = nullptr;
  std::memset(&head, 0, sizeof(head));
  info = CXIMAGEINFO();
  info.dwType = imagetype;
}

// Call it only from inside a catch handler: the bare throw raises the current exception again to
// find its kind, and with none active the program would terminate. The const_cast lets const
// methods record their error too.
bool CxImage::CallFailed(const CxImage* img) noexcept {
  const char* why = "internal error";
  try {
    throw;
  } catch (const std::bad_alloc&) {
    why = "out of memory";
  } catch (...) {
  }
  if (img) const_cast<CxImage*>(img)->SetLastError(why);
  return false;
}

void CxImage::SetLastError(const char* msg) {
  std::snprintf(info.szLastError, sizeof(info.szLastError), "%s", msg ? msg : "");
}

// Drops the pixels and both planes but keeps the frames and most of info, such as type, resolution
// and last error, which Create builds on afterwards.
bool CxImage::Destroy() try {
  FreeDib(pDib);
  std::free(pSelection);
  std::free(pAlpha);
  pDib = nullptr;
  pSelection = nullptr;
  pAlpha = nullptr;
  std::memset(&head, 0, sizeof(head));
  info.dwEffWidth = 0;
  info.rSelectionBox = RECT{0, 0, 0, 0};
  return true;
} catch (...) {
  return CallFailed(this);
}

bool CxImage::DestroyFrames() try {
  for (CxImage* f : ppFrames) delete f;
  ppFrames.clear();
  return true;
} catch (...) {
  return CallFailed(this);
}

// Lays out one block: header, palette, then the rows. Depths are rounded up to 1, 4, 8, 24 or 32
// bits, so 16 becomes 24. An imagetype of 0 keeps the type already set. Old pixels are gone even
// when the call fails; a new picture starts zeroed, with a grey ramp if it has a palette.
void* CxImage::Create(DWORD dwWidth, DWORD dwHeight, DWORD wBpp, DWORD imagetype) {
  Destroy();
  if (!kx::SizeAllowed(dwWidth, dwHeight)) {
    SetLastError("bad size");
    return nullptr;
  }
  if (wBpp <= 1) wBpp = 1;
  else if (wBpp <= 4) wBpp = 4;
  else if (wBpp <= 8) wBpp = 8;
  else if (wBpp <= 24) wBpp = 24;
  else wBpp = 32;
  if (imagetype) info.dwType = imagetype;
  DWORD ncolors = wBpp <= 8 ? (1u << wBpp) : 0;
  info.dwEffWidth = kx::Stride(dwWidth, wBpp);
  size_t imageSize = static_cast<size_t>(info.dwEffWidth) * dwHeight;
  size_t total = sizeof(BITMAPINFOHEADER) + ncolors * sizeof(RGBQUAD) + imageSize;
  // Charged before allocating, so a small file claiming a huge picture is refused without touching
  // memory.
  if (!kx::TakeDecodeRoom(total)) {
    SetLastError("larger than its file can hold");
    info.dwEffWidth = 0;
    return nullptr;
  }
  pDib = AllocDib(total, true);
  if (!pDib) {
    SetLastError("out of memory");
    info.dwEffWidth = 0;
    return nullptr;
  }
  head.biSize = sizeof(BITMAPINFOHEADER);
  head.biWidth = static_cast<LONG>(dwWidth);
  head.biHeight = static_cast<LONG>(dwHeight);
  head.biPlanes = 1;
  head.biBitCount = static_cast<WORD>(wBpp);
  head.biCompression = BI_RGB;
  head.biSizeImage = static_cast<DWORD>(imageSize);
  head.biClrUsed = ncolors;
  // Replaces an unset resolution by 96 and fills the header fields before the header is copied
  // into the block.
  SetXDPI(info.xDPI);
  SetYDPI(info.yDPI);
  std::memcpy(pDib, &head, sizeof(head));
  if (ncolors) SetGrayPalette();
  return GetBits();
}

void CxImage::Clear(BYTE bval) {
  if (IsValid()) std::memset(GetBits(), bval, head.biSizeImage);
}

DWORD CxImage::GetSize() const {
  return IsValid() ? static_cast<DWORD>(sizeof(BITMAPINFOHEADER) + GetPaletteSize() + head.biSizeImage) : 0;
}

// Returns a block that only this picture uses, copying it first if it is shared. Each pass reads
// pDib anew, because a thread writing another row may have swapped it in the meantime; the later
// arrivals then use that thread's copy instead of making their own. Null means no pixels or no
// memory for the copy, and the shared block stays in place.
BYTE* CxImage::OwnDib() {
  for (;;) {
    BYTE* p = LoadDib(pDib);
    if (!p) return nullptr;
    if (PrefixOf(p)->refs.load() == 1) {
      // Still ours: another thread's unsharing may have just replaced it.
      if (LoadDib(pDib) == p) return p;
      continue;
    }
    std::lock_guard<std::mutex> g(UnshareLock());
    if (LoadDib(pDib) != p) continue;  // unshared meanwhile by another row's thread
    const size_t sz = GetSize();
    BYTE* own = AllocDib(sz, false);
    if (!own) {
      SetLastError("out of memory");
      return nullptr;
    }
    std::memcpy(own, p, sz);
    // The shared header may not carry this picture's resolution.
    std::memcpy(own, &head, sizeof(head));
    // The new block is published before this picture's reference to the old one is dropped, so
    // pDib does not point at a block already given up.
    __atomic_store_n(&pDib, own, __ATOMIC_SEQ_CST);
    FreeDib(p);
    return own;
  }
}

// Asking for a writable row unshares the picture, even if the caller only reads. Pointers taken
// earlier from the const overload may then still refer to the old block. Row 0 is the bottom row;
// a row past the top gives null.
BYTE* CxImage::GetBits(DWORD row) {
  BYTE* dib = OwnDib();
  if (!dib) return nullptr;
  BYTE* bits = dib + sizeof(BITMAPINFOHEADER) + GetPaletteSize();
  if (row >= static_cast<DWORD>(head.biHeight)) return row == 0 ? bits : nullptr;
  return bits + static_cast<size_t>(row) * info.dwEffWidth;
}

// Never unshares, so what it returns may belong to several pictures and must not be written
// through.
const BYTE* CxImage::GetBits(DWORD row) const {
  const BYTE* dib = LoadDib(pDib);
  if (!dib) return nullptr;
  const BYTE* bits = dib + sizeof(BITMAPINFOHEADER) + GetPaletteSize();
  if (row >= static_cast<DWORD>(head.biHeight)) return row == 0 ? bits : nullptr;
  return bits + static_cast<size_t>(row) * info.dwEffWidth;
}

bool CxImage::IsShared() const { return pDib && PrefixOf(pDib)->refs.load() > 1; }

// Equal for pictures sharing a block, 0 without pixels. Unsharing or a new Create changes it;
// writing into an unshared block does not.
uint64_t CxImage::GetPixelsId() const { return pDib ? PrefixOf(pDib)->serial : 0; }

void CxImage::SetXDPI(long dpi) {
  if (dpi <= 0) dpi = 96;
  info.xDPI = dpi;
  // Dots per inch to dots per metre in whole numbers: 96 * 10000 / 254 = 3779.
  head.biXPelsPerMeter = static_cast<LONG>(dpi * 10000 / 254);
  // A shared header is left alone; unsharing writes this picture's.
  if (pDib && !IsShared()) reinterpret_cast<BITMAPINFOHEADER*>(pDib)->biXPelsPerMeter = head.biXPelsPerMeter;
}

void CxImage::SetYDPI(long dpi) {
  if (dpi <= 0) dpi = 96;
  info.yDPI = dpi;
  head.biYPelsPerMeter = static_cast<LONG>(dpi * 10000 / 254);
  if (pDib && !IsShared()) reinterpret_cast<BITMAPINFOHEADER*>(pDib)->biYPelsPerMeter = head.biYPelsPerMeter;
}

void CxImage::SetJpegQuality(BYTE q) { info.nQuality = std::max<BYTE>(1, std::min<BYTE>(q, 100)); }

void CxImage::SetJpegScale(BYTE scale) {
  // Rounds down to a supported reduction: 5 becomes 4, and 0 becomes 1.
  info.nJpegScale = (scale >= 8) ? 8 : (scale >= 4) ? 4 : (scale >= 2) ? 2 : 1;
}

// Reuses this picture's blocks instead of allocating new ones. That needs the same size and depth,
// the same planes present on both sides and no frames on either. All this is checked before the
// first write, so false means nothing was changed and the caller can fall back to Copy.
bool CxImage::CopyPixelsFrom(const CxImage& src) {
  if (this == &src) return true;
  // A block shared with another picture is never written in place.
  if (IsShared() || !IsValid() || !src.IsValid() || src.GetSize() != GetSize() || src.head.biWidth != head.biWidth ||
      src.head.biHeight != head.biHeight || src.head.biBitCount != head.biBitCount || !pAlpha != !src.pAlpha ||
      !pSelection != !src.pSelection || !ppFrames.empty() || !src.ppFrames.empty())
    return false;
  CopyBlock(pDib, src.pDib, src.GetSize());
  // Planes of the same size on both sides are written in place too.
  const size_t plane = size_t(head.biWidth) * size_t(head.biHeight);
  if (pAlpha) CopyBlock(pAlpha, src.pAlpha, plane);
  if (pSelection) CopyBlock(pSelection, src.pSelection, plane);
  head = src.head;
  info = src.info;
  m_exif = src.m_exif;
  return true;
}

bool CxImage::Copy(const CxImage& src, bool copypixels, bool copyselection, bool copyalpha, bool copyinfo) {
  return CopyImpl(src, copypixels, copyselection, copyalpha, copyinfo, false);
}

bool CxImage::CopyShared(const CxImage& src, bool copyinfo) { return CopyImpl(src, true, true, true, copyinfo, true); }

// Builds the whole copy in tmp and swaps it in only at the end, so a failure on the way leaves
// this picture as it was and tmp's destructor releases the partial work, including a shared
// reference.
bool CxImage::CopyImpl(const CxImage& src, bool copypixels, bool copyselection, bool copyalpha, bool copyinfo,
                       bool share) try {
  if (this == &src) return true;
  // The source may be this picture's own frame: copy via a temporary.
  CxImage tmp;
  if (copyinfo) {
    tmp.info = src.info;
    tmp.m_exif = src.m_exif;
  } else {
    // Without copyinfo this picture's own settings and EXIF data are carried through tmp, so the
    // final assignment does not lose them.
    tmp.info = info;
    tmp.m_exif = m_exif;
  }
  tmp.info.dwEffWidth = 0;
  if (src.IsValid()) {
    if (copypixels && share && src.head.biClrUsed == 0) {
      // Palettes stay apart: their writers do not unshare.
      tmp.pDib = src.pDib;
      // tmp now holds the block as well, and its destructor will give one reference back if the
      // copy fails later.
      PrefixOf(tmp.pDib)->refs.fetch_add(1);
      tmp.head = src.head;
      tmp.info.dwEffWidth = src.info.dwEffWidth;
    } else if (copypixels) {
      size_t sz = src.GetSize();
      tmp.pDib = AllocDib(sz, false);
      if (!tmp.pDib) return false;
      CopyBlock(tmp.pDib, src.pDib, sz);
      tmp.head = src.head;
      tmp.info.dwEffWidth = src.info.dwEffWidth;
    } else {
      // Without the pixels the result is a blank picture of the same size, depth and palette,
      // ready to be filled by the caller.
      if (!tmp.Create(src.GetWidth(), src.GetHeight(), src.GetBpp(), src.GetType())) return false;
      tmp.SetPalette(src.GetPalette(), src.GetNumColors());
    }
    size_t n = static_cast<size_t>(src.head.biWidth) * src.head.biHeight;
    // The selection and alpha planes have no reference count, so they are duplicated even when the
    // pixels are shared.
    if (copyselection && src.pSelection) {
      tmp.pSelection = static_cast<BYTE*>(std::malloc(n));
      if (!tmp.pSelection) return false;
      std::memcpy(tmp.pSelection, src.pSelection, n);
    }
    if (copyalpha && src.pAlpha) {
      tmp.pAlpha = static_cast<BYTE*>(std::malloc(n));
      if (!tmp.pAlpha) return false;
      std::memcpy(tmp.pAlpha, src.pAlpha, n);
    }
  }
  if (!copyselection) tmp.info.rSelectionBox = RECT{0, 0, 0, 0};
  if (copyinfo) {
    // Frames come along only with copyinfo, each as a full copy that does not share pixels.
    for (const CxImage* f : src.ppFrames) {
      CxImage* c = new CxImage();
      if (!c->Copy(*f)) {
        delete c;
        return false;
      }
      tmp.ppFrames.push_back(c);
    }
  }
  // From here src must not be read: if it was one of this picture's frames, it has just been
  // deleted.
  DestroyFrames();
  Destroy();
  std::swap(pDib, tmp.pDib);
  std::swap(pSelection, tmp.pSelection);
  std::swap(pAlpha, tmp.pAlpha);
  head = tmp.head;
  info = tmp.info;
  m_exif.swap(tmp.m_exif);
  ppFrames.swap(tmp.ppFrames);
  // A copy starts with its own clear state.
  m_nEscape = 0;
  m_nProgress = 0;
  return true;
} catch (...) {
  return CallFailed(this);
}

// Moves the pixels over without copying and leaves from empty. Frames that are not transferred are
// deleted with it. from must not be one of this picture's own frames, since those are deleted
// first.
bool CxImage::Transfer(CxImage& from, bool bTransferFrames) try {
  if (this == &from) return true;
  Destroy();
  DestroyFrames();
  pDib = from.pDib;
  pSelection = from.pSelection;
  pAlpha = from.pAlpha;
  head = from.head;
  info = from.info;
  m_exif.swap(from.m_exif);
  if (bTransferFrames) ppFrames.swap(from.ppFrames);
  from.pDib = nullptr;
  from.pSelection = nullptr;
  from.pAlpha = nullptr;
  from.DestroyFrames();
  // Clears the moved pointers and settings; the nulls above keep the two pictures from freeing the
  // same blocks.
  from.Startup(0);
  from.m_exif.clear();
  return true;
} catch (...) {
  return CallFailed(this);
}

// Exchanges only what describes the pixels: blocks, header, row width and selection box. Frames,
// EXIF data and the other settings stay where they are.
void CxImage::SwapPixels(CxImage& o) {
  std::swap(pDib, o.pDib);
  std::swap(pSelection, o.pSelection);
  std::swap(pAlpha, o.pAlpha);
  std::swap(head, o.head);
  std::swap(info.dwEffWidth, o.info.dwEffWidth);
  std::swap(info.rSelectionBox, o.info.rSelectionBox);
}

// Ends an operation that built its outcome in result. Without iDst the new pixels replace this
// picture's and the old ones leave with result; with iDst this picture keeps its pixels and the
// destination receives its settings and EXIF data.
bool CxImage::Finish(CxImage& result, CxImage* iDst) try {
  CxImage* d = iDst ? iDst : this;
  CXIMAGEINFO keep = info;
  if (d != this) {
    // The destination takes this picture's state with the new pixels.
    d->DestroyFrames();
    d->Destroy();
    d->m_exif = m_exif;
  }
  d->SwapPixels(result);
  RECT box = d->info.rSelectionBox;
  d->info = keep;
  // The kept info still holds the old picture's row width, so it is worked out again from the new
  // header. The selection box likewise comes from the result.
  d->info.dwEffWidth = d->head.biWidth ? kx::Stride(d->head.biWidth, d->head.biBitCount) : 0;
  d->info.rSelectionBox = box;
  // The result's header may carry another resolution; this writes the kept one into it.
  d->SetXDPI(keep.xDPI);
  d->SetYDPI(keep.yDPI);
  return d->IsValid();
} catch (...) {
  return CallFailed(this);
}

// ---- palette ----

RGBQUAD* CxImage::GetPalette() const {
  // Only depths up to 8 bits have a palette. The pointer leads into the pixel block itself, so it
  // is invalid once that block is freed.
  if (!pDib || head.biClrUsed == 0) return nullptr;
  return reinterpret_cast<RGBQUAD*>(pDib + sizeof(BITMAPINFOHEADER));
}

RGBQUAD CxImage::GetPaletteColor(BYTE idx) const {
  RGBQUAD c{0, 0, 0, 0};
  RGBQUAD* pal = GetPalette();
  if (pal && idx < head.biClrUsed) c = pal[idx];
  return c;
}

bool CxImage::SetPaletteColor(BYTE idx, BYTE r, BYTE g, BYTE b, BYTE alpha) try {
  RGBQUAD* pal = GetPalette();
  if (!pal || idx >= head.biClrUsed) return false;
  pal[idx] = RGBQUAD{b, g, r, alpha};
  return true;
} catch (...) {
  return CallFailed(this);
}

bool CxImage::SetPaletteColor(BYTE idx, RGBQUAD c) try {
  return SetPaletteColor(idx, c.rgbRed, c.rgbGreen, c.rgbBlue, c.rgbReserved);
} catch (...) {
  return CallFailed(this);
}

bool CxImage::SetPaletteColor(BYTE idx, COLORREF cr) try {
  return SetPaletteColor(idx, GetRValue(cr), GetGValue(cr), GetBValue(cr), 0);
} catch (...) {
  return CallFailed(this);
}

void CxImage::SetPalette(const RGBQUAD* pPal, DWORD nColors) {
  RGBQUAD* pal = GetPalette();
  if (!pal || !pPal) return;
  DWORD n = std::min(nColors, head.biClrUsed);
  std::memcpy(pal, pPal, n * sizeof(RGBQUAD));
  // Entries the caller did not supply become black, so no old colours linger.
  for (DWORD i = n; i < head.biClrUsed; ++i) pal[i] = RGBQUAD{0, 0, 0, 0};
}

void CxImage::SetGrayPalette() {
  RGBQUAD* pal = GetPalette();
  if (!pal) return;
  DWORD n = head.biClrUsed;
  for (DWORD i = 0; i < n; ++i) {
    // Spreads the ramp over the full range: 16 colours step by 17, and 2 colours give 0 and 255.
    BYTE v = static_cast<BYTE>(n > 1 ? i * 255 / (n - 1) : 0);
    pal[i] = RGBQUAD{v, v, v, 0};
  }
}

// Judges the palette only, so a 24 or 32-bit picture gives false even if its pixels are all grey.
bool CxImage::IsGrayScale() const try {
  RGBQUAD* pal = GetPalette();
  if (!pal) return false;
  for (DWORD i = 0; i < head.biClrUsed; ++i)
    if (pal[i].rgbRed != pal[i].rgbGreen || pal[i].rgbRed != pal[i].rgbBlue) return false;
  return true;
} catch (...) {
  return CallFailed(this);
}

// Smallest squared distance over red, green and blue; the first of equal entries wins and an exact
// match ends the search. The largest possible distance is 3 * 255 * 255 = 195075, so the first
// entry always beats the starting value.
BYTE CxImage::GetNearestIndex(RGBQUAD c) const {
  RGBQUAD* pal = GetPalette();
  if (!pal) return 0;
  long best = 0, bestd = 0x7fffffff;
  for (DWORD i = 0; i < head.biClrUsed; ++i) {
    long dr = pal[i].rgbRed - c.rgbRed, dg = pal[i].rgbGreen - c.rgbGreen, db = pal[i].rgbBlue - c.rgbBlue;
    long d = dr * dr + dg * dg + db * db;
    if (d < bestd) {
      bestd = d;
      best = static_cast<long>(i);
      if (d == 0) break;
    }
  }
  return static_cast<BYTE>(best);
}

RGBQUAD CxImage::GetTransColor() const {
  if (head.biBitCount < 24 && info.nBkgndIndex >= 0) return GetPaletteColor(static_cast<BYTE>(info.nBkgndIndex));
  return info.nBkgndColor;
}

void CxImage::SetTransColor(RGBQUAD rgb) {
  rgb.rgbReserved = 0;
  info.nBkgndColor = rgb;
  // True-colour pictures have no index to name, so 0 merely marks the transparent colour as set,
  // where a negative index stands for none.
  if (head.biBitCount >= 24 && info.nBkgndIndex < 0) info.nBkgndIndex = 0;
}

// ---- pixels ----

bool CxImage::IsInside(long x, long y) const try {
  return IsValid() && x >= 0 && y >= 0 && x < head.biWidth && y < head.biHeight;
} catch (...) {
  return CallFailed(this);
}

BYTE CxImage::GetPixelIndex(long x, long y) const {
  if (!IsInside(x, y) || head.biClrUsed == 0) return 0;
  return kx::GetIndex(GetBits(y), x, head.biBitCount);
}

void CxImage::SetPixelIndex(long x, long y, BYTE i) {
  if (!IsInside(x, y) || head.biClrUsed == 0) return;
  kx::SetIndex(GetBits(y), x, head.biBitCount, i);
}

// With bGetAlpha the separate plane wins, then the fourth byte of a 32-bit pixel, and otherwise
// the pixel is opaque. Without it rgbReserved is 0. A point outside gives all zeros, which cannot
// be told from transparent black.
RGBQUAD CxImage::GetPixelColor(long x, long y, bool bGetAlpha) const {
  RGBQUAD c{0, 0, 0, 0};
  if (!IsInside(x, y)) return c;
  const BYTE* row = GetBits(y);
  if (head.biClrUsed) {
    c = GetPaletteColor(kx::GetIndex(row, x, head.biBitCount));
    c.rgbReserved = 255;
  } else {
    const BYTE* p = row + x * (head.biBitCount / 8);
    c.rgbBlue = p[0];
    c.rgbGreen = p[1];
    c.rgbRed = p[2];
    c.rgbReserved = head.biBitCount == 32 ? p[3] : 255;
  }
  if (bGetAlpha) {
    if (pAlpha) c.rgbReserved = pAlpha[static_cast<size_t>(y) * head.biWidth + x];
  } else {
    c.rgbReserved = 0;
  }
  return c;
}

// With bSetAlpha false the pixel's alpha becomes 255; the old value is not kept. In palette
// pictures the colour is replaced by the nearest entry, so reading it back may give another one.
void CxImage::SetPixelColor(long x, long y, RGBQUAD c, bool bSetAlpha) {
  if (!IsInside(x, y)) return;
  BYTE a = bSetAlpha ? c.rgbReserved : 255;
  BYTE* row = GetBits(y);
  if (head.biClrUsed) {
    kx::SetIndex(row, x, head.biBitCount, GetNearestIndex(c));
  } else {
    BYTE* p = row + x * (head.biBitCount / 8);
    p[0] = c.rgbBlue;
    p[1] = c.rgbGreen;
    p[2] = c.rgbRed;
    if (head.biBitCount == 32) p[3] = a;
  }
  if (pAlpha) pAlpha[static_cast<size_t>(y) * head.biWidth + x] = a;
}

void CxImage::SetPixelColor(long x, long y, COLORREF cr) {
  SetPixelColor(x, y, RGBQUAD{GetBValue(cr), GetGValue(cr), GetRValue(cr), 255}, false);
}

bool CxImage::SetRectColor(long left, long top, long right, long bottom, RGBQUAD c, bool bSetAlpha) try {
  if (!IsValid()) return false;
  RECT r = kx::ClipRect(*this, left, top, right, bottom);
  if (r.right <= r.left || r.top <= r.bottom) return false;
  BYTE a = bSetAlpha ? c.rgbReserved : 255;
  const long w = head.biWidth;
  if (head.biClrUsed) {
    // Looked up once for the whole rectangle, as the search runs through the palette.
    BYTE idx = GetNearestIndex(c);
    for (long y = r.bottom; y < r.top; ++y)
      for (long x = r.left; x < r.right; ++x) kx::SetIndex(GetBits(y), x, head.biBitCount, idx);
  } else {
    const int bpp = head.biBitCount / 8;
    for (long y = r.bottom; y < r.top; ++y) {
      BYTE* p = GetBits(y) + r.left * bpp;
      for (long x = r.left; x < r.right; ++x, p += bpp) {
        p[0] = c.rgbBlue;
        p[1] = c.rgbGreen;
        p[2] = c.rgbRed;
        if (bpp == 4) p[3] = a;
      }
    }
  }
  if (pAlpha)
    for (long y = r.bottom; y < r.top; ++y) std::memset(pAlpha + static_cast<size_t>(y) * w + r.left, a, r.right - r.left);
  return true;
} catch (...) {
  return CallFailed(this);
}

bool CxImage::SetRectColor(const RECT& rc, RGBQUAD c, bool bSetAlpha) try {
  return SetRectColor(rc.left, rc.top, rc.right, rc.bottom, c, bSetAlpha);
} catch (...) {
  return CallFailed(this);
}

// Counts into local tables first, so null can be passed for tables not wanted; the others need 256
// entries. The result is the highest count among the requested tables only, suited to scaling a
// graph of just those.
long CxImage::Histogram(long* red, long* green, long* blue, long* gray, long colorspace) const {
  if (!IsValid()) return 0;
  long r[256] = {0}, g[256] = {0}, b[256] = {0}, k[256] = {0};
  for (long y = 0; y < head.biHeight; ++y)
    for (long x = 0; x < head.biWidth; ++x) {
      RGBQUAD c = GetPixelColor(x, y, false);
      r[c.rgbRed]++;
      g[c.rgbGreen]++;
      b[c.rgbBlue]++;
      k[kx::Gray(c.rgbRed, c.rgbGreen, c.rgbBlue)]++;
    }
  long mx = 0;
  for (int i = 0; i < 256; ++i) {
    if (red) red[i] = r[i];
    if (green) green[i] = g[i];
    if (blue) blue[i] = b[i];
    if (gray) gray[i] = k[i];
    if (red) mx = std::max(mx, r[i]);
    if (green) mx = std::max(mx, g[i]);
    if (blue) mx = std::max(mx, b[i]);
    if (gray) mx = std::max(mx, k[i]);
  }
  return mx;
}

// ---- frames ----

void CxImage::SetNumFrames(long n) {
  if (n < 0) n = 0;
  info.nNumFrames = n;
  // Lowering the number deletes the frames beyond it. Raising it only changes the count, so
  // nNumFrames can exceed the frames actually held.
  while (static_cast<long>(ppFrames.size()) > n) {
    delete ppFrames.back();
    ppFrames.pop_back();
  }
}

CxImage* CxImage::GetFrame(long nFrame) const {
  if (nFrame >= 0 && nFrame < static_cast<long>(ppFrames.size())) return ppFrames[nFrame];
  // A picture without frames acts as its own frame 0, so the result must not be deleted by the
  // caller.
  if (nFrame == 0 && ppFrames.empty() && IsValid()) return const_cast<CxImage*>(this);
  return nullptr;
}

// Takes ownership: the frame must come from new and is later deleted with the list. If the call
// fails, it still belongs to the caller.
bool CxImage::AddFrame(CxImage* frame) try {
  if (!frame) return false;
  ppFrames.push_back(frame);
  info.nNumFrames = static_cast<long>(ppFrames.size());
  return true;
} catch (...) {
  return CallFailed(this);
}

// ---- alpha ----

bool CxImage::AlphaCreate() try {
  if (!IsValid()) return false;
  // A 32-bit picture keeps alpha in its pixels and needs no plane.
  if (head.biBitCount == 32) return true;
  if (pAlpha) return true;
  size_t n = static_cast<size_t>(head.biWidth) * head.biHeight;
  pAlpha = static_cast<BYTE*>(std::malloc(n));
  if (!pAlpha) return false;
  std::memset(pAlpha, 255, n);
  return true;
} catch (...) {
  return CallFailed(this);
}

void CxImage::AlphaDelete() {
  std::free(pAlpha);
  pAlpha = nullptr;
}

void CxImage::AlphaClear() { AlphaSet(0); }

// Sets one level for the whole picture, in the fourth byte of 32-bit pixels or else in the plane,
// which is created when absent.
bool CxImage::AlphaSet(BYTE level) try {
  if (!IsValid()) return false;
  if (head.biBitCount == 32) {
    for (long y = 0; y < head.biHeight; ++y) {
      BYTE* p = GetBits(y);
      for (long x = 0; x < head.biWidth; ++x) p[x * 4 + 3] = level;
    }
    return true;
  }
  if (!AlphaCreate()) return false;
  std::memset(pAlpha, level, static_cast<size_t>(head.biWidth) * head.biHeight);
  return true;
} catch (...) {
  return CallFailed(this);
}

// Unlike the whole-picture overload, this creates no plane: below 32 bits without one, the call
// does nothing.
void CxImage::AlphaSet(long x, long y, BYTE level) {
  if (!IsInside(x, y)) return;
  if (head.biBitCount == 32) GetBits(y)[x * 4 + 3] = level;
  else if (pAlpha) pAlpha[static_cast<size_t>(y) * head.biWidth + x] = level;
}

BYTE CxImage::AlphaGet(long x, long y) const {
  if (!IsInside(x, y)) return 0;
  if (head.biBitCount == 32) return GetBits(y)[x * 4 + 3];
  if (pAlpha) return pAlpha[static_cast<size_t>(y) * head.biWidth + x];
  // No alpha stored anywhere means opaque.
  return 255;
}

bool CxImage::AlphaSet32(BYTE level) try {
  if (!IsValid32bits()) return false;
  return AlphaSet(level);
} catch (...) {
  return CallFailed(this);
}
