// CxImageGIF's writer. Each frame's LZW stream depends only on its own
// indices, so frames are prepared and compressed on the pool into byte
// buffers and written in order after the file's header.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

#include "kximage/core/parallel.h"
#include "kximage/ximagegif.h"

namespace {

using Bytes = std::vector<BYTE>;

void Put16(Bytes& o, long v) {
  o.push_back(static_cast<BYTE>(v & 0xFF));
  o.push_back(static_cast<BYTE>((v >> 8) & 0xFF));
}

// Every table is written with 256 entries (8 bits an index).
void PutTable(Bytes& o, const CxImage& img) {
  for (int i = 0; i < 256; ++i) {
    const RGBQUAD c = img.GetPaletteColor(static_cast<BYTE>(i));
    o.insert(o.end(), {c.rgbRed, c.rgbGreen, c.rgbBlue});
  }
}

// The LZW code stream of 8-bit indices (minimum code size 8): a clear code
// first, codes widened as the table grows, and a clear once it holds 4095
// codes; packed into sub-blocks of at most 255 bytes and an empty one.
// The dictionary is an open hash of 32-bit slots, prefix << 20 | index << 12
// | code, small enough to stay in the first-level cache: one load a probe.
class LzwEncoder {
 public:
  explicit LzwEncoder(Bytes& out) : m_out(out), m_slots(kSlots) {
    m_out.push_back(kMinBits);
    ResetTable();
    Put(kClear);
  }

  void Add(const BYTE* p, long n) {
    long i = 0;
    if (m_prefix < 0 && n > 0) m_prefix = p[i++];
    uint32_t prefix = static_cast<uint32_t>(m_prefix);
    uint32_t* const slots = m_slots.data();
    for (; i < n; ++i) {
      const uint32_t key = (prefix << 8 | p[i]) << 12;
      uint32_t at = Slot(key);
      uint32_t entry;
      // A slot is free while its code is 0 (no code is below kFirst).
      while ((entry = slots[at]) != 0 && (entry & ~kCodeMask) != key) at = (at + 1) & (kSlots - 1);
      if (entry) {
        prefix = entry & kCodeMask;
        continue;
      }
      Put(prefix);
      prefix = p[i];
      if (m_next >= kMaxCode) {
        Put(kClear);
        ResetTable();
      } else {
        slots[at] = key | m_next++;
      }
    }
    m_prefix = prefix;
  }

  void Finish() {
    if (m_prefix >= 0) Put(static_cast<unsigned>(m_prefix));
    Put(kEnd);
    for (; m_bitCount > 0; m_bitCount -= 8, m_bits >>= 8) Byte(static_cast<BYTE>(m_bits & 0xFF));
    m_bitCount = 0;
    if (m_blockLength) FlushBlock();
    m_out.push_back(0);
  }

 private:
  static constexpr int kMinBits = 8;
  static constexpr unsigned kClear = 1u << kMinBits, kEnd = kClear + 1, kFirst = kClear + 2, kMaxCode = 4095;
  static constexpr uint32_t kCodeMask = 0xFFF;
  static constexpr uint32_t kSlots = 16384;  // four times the codes: short probes

  static uint32_t Slot(uint32_t key) { return ((key >> 12) * 2654435761u) >> 18; }

  void ResetTable() {
    std::fill(m_slots.begin(), m_slots.end(), 0u);
    m_next = kFirst;
    m_width = kMinBits + 1;
    m_limit = 1u << m_width;
  }
  // A code at the present width; the width grows once the next code to be
  // made no longer fits it (a decoder, one code behind, widens there too).
  void Put(unsigned code) {
    m_bits |= static_cast<uint64_t>(code) << m_bitCount;
    m_bitCount += m_width;
    for (; m_bitCount >= 8; m_bitCount -= 8, m_bits >>= 8) Byte(static_cast<BYTE>(m_bits & 0xFF));
    if (m_next >= m_limit) m_limit = 1u << ++m_width;
  }
  void Byte(BYTE b) {
    m_block[m_blockLength++] = b;
    if (m_blockLength == 255) FlushBlock();
  }
  void FlushBlock() {
    m_out.push_back(static_cast<BYTE>(m_blockLength));
    m_out.insert(m_out.end(), m_block, m_block + m_blockLength);
    m_blockLength = 0;
  }

  Bytes& m_out;
  // On the heap: a caller's thread may have a small stack.
  std::vector<uint32_t> m_slots;
  long m_prefix = -1;
  unsigned m_next = kFirst, m_width = kMinBits + 1, m_limit = 1u << (kMinBits + 1);
  uint64_t m_bits = 0;
  int m_bitCount = 0;
  BYTE m_block[255];
  int m_blockLength = 0;
};

// An 8-bit version of the frame (quantised when needed): the frame itself
// when it already is one, out otherwise.
const CxImage* Prepare(const CxImage& src, CxImage& out) {
  if (!src.IsValid()) return nullptr;
  if (src.GetBpp() == 8) return &src;
  if (!out.Copy(src, true, false, true, true)) return nullptr;
  if (out.GetBpp() < 8 && !out.IncreaseBpp(8)) return nullptr;
  if (out.GetBpp() > 8) {
    const bool alpha = out.AlphaIsValid();
    std::vector<BYTE> clear;
    if (alpha) {
      clear.resize(static_cast<size_t>(out.GetWidth()) * out.GetHeight());
      for (long y = 0; y < static_cast<long>(out.GetHeight()); ++y)
        for (long x = 0; x < static_cast<long>(out.GetWidth()); ++x)
          clear[static_cast<size_t>(y) * out.GetWidth() + x] = out.AlphaGet(x, y) < 128;
    }
    if (!out.DecreaseBpp(8, false, nullptr, alpha ? 255 : 256)) return nullptr;
    if (alpha) {
      // The spare last entry becomes the transparent index.
      out.SetPaletteColor(255, 0, 0, 0, 0);
      for (long y = 0; y < static_cast<long>(out.GetHeight()); ++y)
        for (long x = 0; x < static_cast<long>(out.GetWidth()); ++x)
          if (clear[static_cast<size_t>(y) * out.GetWidth() + x]) out.SetPixelIndex(x, y, 255);
      out.SetTransIndex(255);
    }
  }
  return &out;
}

// fr's indices put on first's table (nearest colour; transparency kept), into out.
void MapOntoTable(const CxImage& fr, const CxImage& first, CxImage& out) {
  const long ti = fr.GetTransIndex();
  CxImage mapped;
  mapped.Create(fr.GetWidth(), fr.GetHeight(), 8, CXIMAGE_FORMAT_GIF);
  mapped.SetPalette(first.GetPalette(), 256);
  BYTE to[256];
  for (int i = 0; i < 256; ++i)
    to[i] = (ti >= 0 && i == ti && first.GetTransIndex() >= 0) ? static_cast<BYTE>(first.GetTransIndex())
                                                               : first.GetNearestIndex(fr.GetPaletteColor(static_cast<BYTE>(i)));
  const long w = fr.GetWidth();
  for (long y = 0; y < static_cast<long>(fr.GetHeight()); ++y) {
    const BYTE* s = fr.GetBits(y);
    BYTE* d = mapped.GetBits(y);
    for (long x = 0; x < w; ++x) d[x] = to[s[x]];
  }
  mapped.SetTransIndex(ti >= 0 ? first.GetTransIndex() : -1);
  mapped.SetFrameDelay(fr.GetFrameDelay());
  mapped.SetDisposalMethod(fr.GetDisposalMethod());
  mapped.SetOffset(fr.GetXOffset(), fr.GetYOffset());
  out.Transfer(mapped);
}

// Control block, image descriptor, local table and code stream of a frame.
void EncodeFrame(const CxImage& fr, BYTE disposal, bool localTable, Bytes& o) {
  const long trans = fr.GetTransIndex() >= 0 && fr.GetTransIndex() < 256 ? fr.GetTransIndex() : -1;
  const long delay = static_cast<long>(std::min<DWORD>(fr.GetFrameDelay(), 65535));
  o.insert(o.end(), {0x21, 0xF9, 4, static_cast<BYTE>(((disposal & 7) << 2) | (trans >= 0 ? 1 : 0))});
  Put16(o, delay);
  o.insert(o.end(), {static_cast<BYTE>(trans & 0xFF), 0});
  const long fw = fr.GetWidth(), fh = fr.GetHeight();
  o.push_back(0x2C);
  Put16(o, std::max(0L, fr.GetXOffset()));
  Put16(o, std::max(0L, fr.GetYOffset()));
  Put16(o, fw);
  Put16(o, fh);
  o.push_back(localTable ? 0x87 : 0);
  if (localTable) PutTable(o, fr);
  LzwEncoder lzw(o);
  for (long y = 0; y < fh; ++y) lzw.Add(fr.GetBits(fh - 1 - y), fw);  // rows top-down
  lzw.Finish();
}

}  // namespace

bool CxImageGIF::Encode(CxFile* f) {
  CxImage* self = this;
  return Encode(f, &self, 1, false, false);
}

bool CxImageGIF::Encode(CxFile* f, CxImage** pImages, int pagecount, bool bLocalColorMap, bool bLocalDispMeth) {
  if (!f || !pImages || pagecount < 1) return false;
  const size_t n = static_cast<size_t>(pagecount);
  // Converted and mapped frames; 8-bit frames are read where they are.
  std::vector<CxImage> made(n);
  std::vector<const CxImage*> frames(n);
  std::atomic<bool> ok{true};
  kx::ParallelFor(pagecount, [&](long i) {
    if (ok && (!pImages[i] || !(frames[size_t(i)] = Prepare(*pImages[i], made[size_t(i)])))) ok = false;
  });
  if (!ok) return false;
  long W = 0, H = 0;
  for (const CxImage* fr : frames) {
    W = std::max<long>(W, fr->GetWidth() + std::max(0L, fr->GetXOffset()));
    H = std::max<long>(H, fr->GetHeight() + std::max(0L, fr->GetYOffset()));
  }
  if (W > 65535 || H > 65535) return false;

  std::vector<Bytes> bodies(n);
  std::atomic<long> done{0};
  kx::ParallelFor(pagecount, [&](long i) {
    if (!ok || GetEscape()) {
      ok = false;
      return;
    }
    const CxImage* fr = frames[size_t(i)];
    // Shared table: frames with another palette are mapped onto the first one's.
    if (!bLocalColorMap && i > 0 && std::memcmp(fr->GetPalette(), frames[0]->GetPalette(), 256 * sizeof(RGBQUAD)) != 0) {
      MapOntoTable(*fr, *frames[0], made[size_t(i)]);
      fr = &made[size_t(i)];
    }
    const BYTE disposal = static_cast<BYTE>(bLocalDispMeth ? fr->GetDisposalMethod() : GetDisposalMethod());
    EncodeFrame(*fr, disposal, bLocalColorMap && i > 0, bodies[size_t(i)]);
    SetProgress((done.fetch_add(1) + 1) * 100 / pagecount);
  });
  if (!ok) return false;

  Bytes head{'G', 'I', 'F', '8', '9', 'a'};
  Put16(head, W);
  Put16(head, H);
  head.insert(head.end(), {0xF7, 0, 0});  // global table of 256, 8-bit colour resolution
  PutTable(head, *frames[0]);
  if (m_loops != 0) {
    const long loops = m_loops < 0 ? 0 : std::min(m_loops, 65535);
    head.insert(head.end(), {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1});
    Put16(head, loops);
    head.push_back(0);
  }
  if (!m_comment.empty()) {
    head.insert(head.end(), {0x21, 0xFE, static_cast<BYTE>(m_comment.size())});
    head.insert(head.end(), m_comment.begin(), m_comment.end());
    head.push_back(0);
  }
  bool written = f->Write(head.data(), 1, head.size()) == head.size();
  for (size_t i = 0; written && i < n; ++i) {
    written = f->Write(bodies[i].data(), 1, bodies[i].size()) == bodies[i].size();
    Bytes().swap(bodies[i]);
  }
  const BYTE trailer = 0x3B;
  written = written && f->Write(&trailer, 1, 1) == 1;
  return written && !f->Error();
}
