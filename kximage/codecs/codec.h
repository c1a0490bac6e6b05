// One codec per format: probe the bytes, load into a picture, save one.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "kximage/ximage.h"

namespace kx {

struct Codec {
  DWORD type;
  const char* exts;  // ';'-separated, lower case
  bool (*probe)(const BYTE* data, size_t size);
  // Fills img (fresh, with the caller's frame and scale options); false on
  // any damage, leaving img to be discarded.
  bool (*load)(CxImage& img, const BYTE* data, size_t size);
  // Null when the format is read only.
  bool (*save)(const CxImage& img, std::vector<BYTE>& out);
  // Optional: the same file written to f as it is made, so that a large
  // picture is never held a second time in memory.
  bool (*write)(const CxImage& img, std::FILE* f) = nullptr;
  // Optional: the picture read straight from the file (positioned at its
  // start), so that its bytes are never held whole beside the picture.
  // 1 read, 0 not a file this way reads (nothing taken; the caller loads the
  // bytes instead), -1 damaged.
  int (*read)(CxImage& img, std::FILE* f, size_t fileSize) = nullptr;
};

const std::vector<const Codec*>& Codecs();

// MNG's format id names JNG too; the file name decides, so a ".jng" target
// gets a JNG of the first frame.
bool EncodeJng(const CxImage& img, std::vector<BYTE>& out);

// Whether a declared picture (or canvas) size is within the library's pixel
// limit; every codec asks before it allocates anything of that size.
bool SizeAllowed(uint64_t w, uint64_t h);

// While a file is decoded on this thread, the memory its declarations may
// claim: 512 MB, or 1024 bytes for each byte of the file when that is more
// (no codec's compression goes much further), so a tiny file never takes
// gigabytes. Pictures take from it when created; codecs take their large
// buffers sized from the file before they allocate them.
// The same rule for a file of several pictures (a project's layers): what
// all of them together may claim.
uint64_t RoomForFile(uint64_t fileSize);
class DecodeRoom {
 public:
  explicit DecodeRoom(size_t fileSize);
  ~DecodeRoom();
  DecodeRoom(const DecodeRoom&) = delete;
  DecodeRoom& operator=(const DecodeRoom&) = delete;

 private:
  uint64_t saved_;
};
// False (and nothing taken) when bytes do not fit what is left; always true
// outside a decode.
bool TakeDecodeRoom(uint64_t bytes);
const Codec* FindCodec(DWORD type);
const Codec* FindCodecByExt(const char* extLower);

// Packed DIB (header, palette, rows) into img; `bits` may point elsewhere
// (file offset); sizes bound every read.
bool DibDecode(CxImage& img, const BYTE* dib, size_t dibSize, const BYTE* bits, size_t bitsSize);

// Little-endian readers/writers with bounds kept by the caller.
inline WORD Rd16(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
inline DWORD Rd32(const BYTE* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<DWORD>(p[3]) << 24); }
inline WORD Rd16BE(const BYTE* p) { return static_cast<WORD>((p[0] << 8) | p[1]); }
inline DWORD Rd32BE(const BYTE* p) { return (static_cast<DWORD>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; }
inline void Put16(std::vector<BYTE>& o, WORD v) {
  o.push_back(static_cast<BYTE>(v));
  o.push_back(static_cast<BYTE>(v >> 8));
}
inline void Put32(std::vector<BYTE>& o, DWORD v) {
  Put16(o, static_cast<WORD>(v));
  Put16(o, static_cast<WORD>(v >> 16));
}
inline void Put16BE(std::vector<BYTE>& o, WORD v) {
  o.push_back(static_cast<BYTE>(v >> 8));
  o.push_back(static_cast<BYTE>(v));
}
inline void Put32BE(std::vector<BYTE>& o, DWORD v) {
  Put16BE(o, static_cast<WORD>(v >> 16));
  Put16BE(o, static_cast<WORD>(v));
}
inline void PutBytes(std::vector<BYTE>& o, const void* p, size_t n) {
  const BYTE* b = static_cast<const BYTE*>(p);
  o.insert(o.end(), b, b + n);
}

// Reduced decodes for thumbnails. Each fills img with a picture whose longer
// side is at least maxSide where the source allows (the caller reduces it
// further) and gives the full picture's size; false when the format's fast
// path does not apply (the caller then decodes the whole picture).
bool JpegHeaderSize(const BYTE* d, size_t n, long* w, long* h);
// The damaged-file request of LoadFileKeepingDamaged for the loads of its
// thread; a codec that completed a cut picture with grey says so here.
struct DamagedLoad {
  bool keep = false;
  bool damaged = false;
};
DamagedLoad& ThreadDamagedLoad();

// Bits per pixel a load gives, from the header alone; 0 when not known.
WORD JpegHeaderBpp(const BYTE* d, size_t n);
WORD PngHeaderBpp(const BYTE* d, size_t n);
bool WebpLoadScaled(CxImage& img, const BYTE* d, size_t n, long maxSide, SIZE* original);
// Embedded previews: only used when they are at least maxSide on their longer side.
bool RawLoadPreview(CxImage& img, const BYTE* d, size_t n, long maxSide, SIZE* original);
bool HeicLoadPreview(CxImage& img, const BYTE* d, size_t n, long maxSide, SIZE* original);

// EXIF orientation (1..8) in an APP1 "Exif\0\0" payload or a bare TIFF block, 0 if none.
BYTE ExifOrientation(const BYTE* exif, size_t size);
// Rewrites the orientation tag in place; false when there is none.
bool ExifSetOrientation(BYTE* exif, size_t size, BYTE orientation);

}  // namespace kx
