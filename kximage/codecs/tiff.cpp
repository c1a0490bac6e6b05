// TIFF through libtiff, from and to memory; every page a frame.
#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include "kximage/codecs/codec.h"
#include "kximage/core/dib.h"

namespace kx {
namespace {

// Reads and writes TIFF through libtiff's client callbacks, which work on a Mem: a borrowed block
// when loading, a growing vector when saving, with one position shared by reads, writes and seeks.
// Load opens the block and hands each wanted directory to ReadPage, which asks DataPresent whether
// the file can hold the picture, then takes one of three decode paths. Save goes the other way,
// WritePage turning one frame into one directory. CxImage rows are bottom-up BGR, while TIFF
// scanlines are handled as top-down RGB, so rows are flipped and channels swapped on the way.
struct Mem {
  const BYTE* in = nullptr;
  size_t inSize = 0;
  // When set, the callbacks treat this vector as the file and ignore in and inSize. It belongs to
  // the caller of Save.
  std::vector<BYTE>* out = nullptr;
  // May lie past the end after a seek: MRead then gives 0 bytes and MWrite fills the gap.
  size_t pos = 0;
};

tsize_t MRead(thandle_t h, tdata_t buf, tsize_t n) {
  Mem* m = static_cast<Mem*>(h);
  // While writing, libtiff reads back what it wrote (directory links).
  const BYTE* src = m->out ? m->out->data() : m->in;
  size_t size = m->out ? m->out->size() : m->inSize;
  if (!src) return 0;
  // The inner min keeps the subtraction from wrapping when pos is past the end. With size 100 and
  // pos 90 a request for 20 bytes gives 10; with pos 120 it gives 0, which libtiff sees as a short
  // read.
  size_t k = std::min<size_t>(static_cast<size_t>(n), size - std::min(m->pos, size));
  std::memcpy(buf, src + m->pos, k);
  m->pos += k;
  return static_cast<tsize_t>(k);
}
tsize_t MWrite(thandle_t h, tdata_t buf, tsize_t n) {
  Mem* m = static_cast<Mem*>(h);
  if (!m->out) return 0;
  // Grows only when the write passes the end, since libtiff also seeks back to patch offsets
  // inside what is already there. A gap left by a seek is zero-filled by resize.
  if (m->pos + n > m->out->size()) m->out->resize(m->pos + n);
  std::memcpy(m->out->data() + m->pos, buf, static_cast<size_t>(n));
  m->pos += static_cast<size_t>(n);
  return n;
}
toff_t MSeek(thandle_t h, toff_t off, int whence) {
  Mem* m = static_cast<Mem*>(h);
  size_t size = m->out ? m->out->size() : m->inSize;
  // Signed arithmetic lets a negative offset, passed in the unsigned toff_t, step backwards from
  // the current position or the end.
  int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<int64_t>(m->pos) : static_cast<int64_t>(size);
  int64_t p = base + static_cast<int64_t>(off);
  // A target before the start is refused and pos stays where it was; one past the end is accepted,
  // as with a real file.
  if (p < 0) return static_cast<toff_t>(-1);
  m->pos = static_cast<size_t>(p);
  return static_cast<toff_t>(p);
}
// Nothing to release: the Mem and its bytes belong to Load or Save and outlive the handle.
int MClose(thandle_t) { return 0; }
toff_t MSize(thandle_t h) {
  Mem* m = static_cast<Mem*>(h);
  return m->out ? m->out->size() : m->inSize;
}
// Returning 0 says that mapping is not available, so libtiff fetches its data through MRead.
int MMap(thandle_t, tdata_t*, toff_t*) { return 0; }
void MUnmap(thandle_t, tdata_t, toff_t) {}
void Silent(const char*, const char*, va_list) {}

// libtiff's handlers are process-wide: set once, from whichever thread comes first.
void QuietLibtiff() {
  static std::once_flag once;
  std::call_once(once, [] {
    TIFFSetErrorHandler(Silent);
    TIFFSetWarningHandler(Silent);
  });
}

bool Probe(const BYTE* d, size_t n) {
  // The byte order mark, then 42 in that order: little-endian after II, big-endian after MM. The
  // length is tested first, so shorter input is never indexed.
  return n >= 8 && ((d[0] == 'I' && d[1] == 'I' && d[2] == 42 && d[3] == 0) || (d[0] == 'M' && d[1] == 'M' && d[2] == 0 && d[3] == 42));
}

// Scales 0..65535 to 0..255 with rounding: 65535 gives 255, 128 gives 0 and 129 gives 1. Values
// written by WritePage as c * 257 come back as exactly c.
inline BYTE To8(uint16_t v) { return static_cast<BYTE>((v * 255u + 32767u) / 65535u); }

// Every strip or tile of the page lies inside the file, and uncompressed
// ones hold the whole picture: asked before any room is taken for it.
bool DataPresent(TIFF* tif, uint32_t h) {
  // The client data is the Mem given to TIFFClientOpen. Only inSize is looked at, so this works
  // for a handle opened by Load, not by Save.
  const size_t fileSize = static_cast<const Mem*>(TIFFClientdata(tif))->inSize;
  const bool tiled = TIFFIsTiled(tif) != 0;
  const uint32_t n = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
  uint64_t* offsets = nullptr;
  uint64_t* counts = nullptr;
  if (n == 0 || !TIFFGetField(tif, tiled ? TIFFTAG_TILEOFFSETS : TIFFTAG_STRIPOFFSETS, &offsets) ||
      !TIFFGetField(tif, tiled ? TIFFTAG_TILEBYTECOUNTS : TIFFTAG_STRIPBYTECOUNTS, &counts) || !offsets || !counts)
    return false;
  uint64_t total = 0;
  for (uint32_t i = 0; i < n; ++i) {
    // The offset is tested first so that the subtraction cannot wrap. In a file of 1000 bytes,
    // offset 900 with count 200 fails because only 100 bytes remain.
    if (offsets[i] > fileSize || counts[i] > fileSize - offsets[i]) return false;
    total += counts[i];
  }
  uint16_t compression = COMPRESSION_NONE, planar = PLANARCONFIG_CONTIG, spp = 1;
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
  if (total == 0) return false;
  const uint64_t line = static_cast<uint64_t>(TIFFScanlineSize64(tif));
  // With separate planes a scanline covers one sample only, hence the factor spp; the tile count
  // already includes the tiles of each plane.
  const uint64_t wanted = tiled ? static_cast<uint64_t>(TIFFTileSize64(tif)) * n
                                : line * h * (planar == PLANARCONFIG_SEPARATE ? spp : 1);
  // The most one stored byte gives back at the best each scheme can do (a
  // fax row can be a single bit); others are left to the decode room.
  uint64_t most = 0;
  switch (compression) {
    case COMPRESSION_NONE: most = 1; break;
    case COMPRESSION_PACKBITS: most = 64; break;
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE: most = 1100; break;
    case COMPRESSION_JPEG:
    case COMPRESSION_OJPEG: most = 1024; break;
    case COMPRESSION_LZW: most = 4096; break;
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTRLEW:
    case COMPRESSION_CCITTFAX3:
    // One bit per row means 8 rows per stored byte. A row of 1728 black and white pixels takes 216
    // bytes, so a byte may stand for 8 * 216 = 1728.
    case COMPRESSION_CCITTFAX4: most = 8 * std::max<uint64_t>(line, 1); break;
    default: return true;
  }
  if (compression == COMPRESSION_NONE && tiled) return true;
  // A little per strip for headers and the last partial run.
  return total * most + (most > 1 ? uint64_t(n) * 4096 : 0) >= wanted;
}

// The current directory into a picture.
bool ReadPage(TIFF* tif, CxImage& img) {
  uint32_t w = 0, h = 0;
  uint16_t spp = 1, bps = 1, photo = 0, extra = 0, planar = PLANARCONFIG_CONTIG;
  uint16_t* extraTypes = nullptr;
  // A missing width or height leaves the 0 set above, and SizeAllowed decides on it.
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bps);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extra, &extraTypes);
  if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photo)) photo = PHOTOMETRIC_MINISBLACK;
  // Has to come before the Create calls and buffers below: the sizes are only claims of the header
  // until they are checked against the file.
  if (!SizeAllowed(w, h) || !DataPresent(tif, h)) return false;
  float xres = 0, yres = 0;
  uint16_t unit = RESUNIT_INCH;
  TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xres);
  TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yres);
  TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
  // Indexed and grey 8-bit pages read as they are stored.
  if (spp == 1 && bps == 8 && planar == PLANARCONFIG_CONTIG && !TIFFIsTiled(tif) &&
      (photo == PHOTOMETRIC_PALETTE || photo == PHOTOMETRIC_MINISBLACK)) {
    if (!img.Create(w, h, 8, CXIMAGE_FORMAT_TIF)) return false;
    if (photo == PHOTOMETRIC_PALETTE) {
      uint16_t *r, *g, *b;
      // The three tables stay libtiff's own and hold 1 << bps entries, which is 256 here because
      // this path takes 8-bit pages only.
      if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b)) return false;
      for (int i = 0; i < 256; ++i) img.SetPaletteColor(static_cast<BYTE>(i), To8(r[i]), To8(g[i]), To8(b[i]));
    } else {
      img.SetGrayPalette();
    }
    // The copy below takes w bytes from each line, so a shorter scanline would be read past its
    // end.
    if (TIFFScanlineSize(tif) < static_cast<tmsize_t>(w)) return false;
    std::vector<BYTE> line(static_cast<size_t>(TIFFScanlineSize(tif)));
    for (uint32_t y = 0; y < h; ++y) {
      // Rows are asked for in rising order, as compressed strips cannot be entered at an arbitrary
      // row; the flip is done on the destination instead.
      if (TIFFReadScanline(tif, line.data(), y, 0) < 0) return false;
      std::memcpy(img.GetBits(h - 1 - y), line.data(), w);
    }
  } else if (bps == 8 && planar == PLANARCONFIG_CONTIG && !TIFFIsTiled(tif) && photo == PHOTOMETRIC_RGB &&
             (spp == 3 || spp == 4)) {
    // Plain RGB(A) rows read exactly; libtiff's RGBA reader premultiplies.
    if (!img.Create(w, h, spp == 4 ? 32 : 24, CXIMAGE_FORMAT_TIF)) return false;
    if (TIFFScanlineSize(tif) < static_cast<tmsize_t>(w) * spp) return false;
    std::vector<BYTE> line(static_cast<size_t>(TIFFScanlineSize(tif)));
    // Only associated alpha has its colours multiplied in; with other kinds they are copied as
    // stored.
    const bool assoc = spp == 4 && extraTypes && extra > 0 && extraTypes[0] == EXTRASAMPLE_ASSOCALPHA;
    for (uint32_t y = 0; y < h; ++y) {
      if (TIFFReadScanline(tif, line.data(), y, 0) < 0) return false;
      BYTE* d = img.GetBits(h - 1 - y);
      for (uint32_t x = 0; x < w; ++x, d += spp) {
        const BYTE* p = &line[static_cast<size_t>(x) * spp];
        d[0] = p[2];
        d[1] = p[1];
        d[2] = p[0];
        if (spp == 4) {
          d[3] = p[3];
          // Undoes the multiplication: 64 at alpha 128 becomes 64 * 255 / 128 = 127. Alpha 0 would
          // divide by zero and 255 changes nothing, so both are skipped; the min catches colours
          // larger than their alpha.
          if (assoc && p[3] && p[3] < 255)
            for (int k = 0; k < 3; ++k) d[k] = static_cast<BYTE>(std::min(255, d[k] * 255 / p[3]));
        }
      }
    }
  } else {
    // This path holds the whole page a second time, as 4 bytes per pixel, so that room is claimed
    // before the vector is made. The product is taken in 64 bits so it does not wrap where size_t
    // is 32 bits.
    if (!TakeDecodeRoom(uint64_t(w) * h * 4)) return false;
    std::vector<uint32_t> px(static_cast<size_t>(w) * h);
    // Bottom-left orientation makes row 0 the bottom one, matching GetBits(y), so no flip follows.
    // The last argument 0 lets libtiff carry on after a damaged strip or tile.
    if (!TIFFReadRGBAImageOriented(tif, w, h, px.data(), ORIENTATION_BOTLEFT, 0)) return false;
    const bool alpha = extra > 0 || spp == 4 || spp == 2;
    if (!img.Create(w, h, alpha ? 32 : 24, CXIMAGE_FORMAT_TIF)) return false;
    const int c = alpha ? 4 : 3;
    for (uint32_t y = 0; y < h; ++y) {
      BYTE* d = img.GetBits(y);
      const uint32_t* s = &px[static_cast<size_t>(y) * w];
      for (uint32_t x = 0; x < w; ++x, d += c) {
        d[0] = static_cast<BYTE>(TIFFGetB(s[x]));
        d[1] = static_cast<BYTE>(TIFFGetG(s[x]));
        d[2] = static_cast<BYTE>(TIFFGetR(s[x]));
        if (alpha) d[3] = static_cast<BYTE>(TIFFGetA(s[x]));
      }
    }
    if (alpha) {
      // libtiff hands back premultiplied colours: give back plain ones.
      for (uint32_t y = 0; y < h; ++y) {
        BYTE* d = img.GetBits(y);
        for (uint32_t x = 0; x < w; ++x, d += 4)
          if (d[3] && d[3] < 255)
            for (int k = 0; k < 3; ++k) d[k] = static_cast<BYTE>(std::min(255, d[k] * 255 / d[3]));
      }
    }
  }
  // Per-centimetre values become per inch and are rounded: 100 per cm gives 254. A missing or zero
  // resolution leaves the value img already has.
  if (xres > 0) img.SetXDPI(static_cast<long>((unit == RESUNIT_CENTIMETER ? xres * 2.54f : xres) + 0.5f));
  if (yres > 0) img.SetYDPI(static_cast<long>((unit == RESUNIT_CENTIMETER ? yres * 2.54f : yres) + 0.5f));
  return true;
}

bool Load(CxImage& img, const BYTE* d, size_t n) {
  if (!Probe(d, n)) return false;
  QuietLibtiff();
  Mem m;
  m.in = d;
  m.inSize = n;
  // The m in the mode turns memory mapping off. The handle keeps a pointer to m, so m must live
  // until TIFFClose.
  TIFF* tif = TIFFClientOpen("mem", "rm", &m, MRead, MWrite, MSeek, MClose, MSize, MMap, MUnmap);
  if (!tif) return false;
  // Declared after m and therefore destroyed before it, which closes the handle on every return
  // while its Mem still exists.
  std::unique_ptr<TIFF, void (*)(TIFF*)> guard(tif, TIFFClose);
  const long pages = TIFFNumberOfDirectories(tif);
  if (pages < 1) return false;
  const bool all = img.GetRetreiveAllFrames() && pages > 1;
  // Clamps the asked frame to the pages there are: with 3 pages, frame 7 reads page 2 and frame -1
  // reads page 0.
  const long wanted = std::max(0L, std::min(img.GetFrame(), pages - 1));
  std::vector<std::unique_ptr<CxImage>> frames;
  for (long p = all ? 0 : wanted; p < (all ? pages : wanted + 1); ++p) {
    if (img.GetEscape() || !TIFFSetDirectory(tif, static_cast<uint16_t>(p))) return false;
    std::unique_ptr<CxImage> fr(new CxImage(CXIMAGE_FORMAT_TIF));
    // One bad page fails the whole load. Since img is written only after the loop, it keeps its
    // old picture then.
    if (!ReadPage(tif, *fr)) return false;
    frames.push_back(std::move(fr));
  }
  // The first page read becomes the picture itself; with all frames wanted it is also added as
  // frame 0 below, where release() hands the pages over to img.
  img.Copy(*frames[0]);
  img.SetType(CXIMAGE_FORMAT_TIF);
  if (all)
    for (auto& f : frames) img.AddFrame(f.release());
  // The count of the file, even when a single page was read, so a caller can learn how many there
  // are.
  img.SetNumFrames(pages);
  return true;
}

bool WritePage(TIFF* tif, const CxImage& img, int page, int pages) {
  const long w = img.GetWidth(), h = img.GetHeight();
  const WORD bpp = img.GetBpp();
  CxImage conv;
  const CxImage* src = &img;
  // TIFF rows are written here with 1, 3 or 4 bytes per pixel. Smaller depths are raised to 8
  // bits, and a separate alpha plane is merged into 32-bit pixels; both happen on a copy, as img
  // is const.
  if (bpp < 8 || (bpp == 24 && img.GetAlphaPlane()) || (bpp == 8 && img.GetAlphaPlane())) {
    if (!conv.Copy(img) || !(img.GetAlphaPlane() ? conv.Convert24To32() : conv.IncreaseBpp(8))) return false;
    src = &conv;
  }
  const WORD b = src->GetBpp();
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(w));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(h));
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  TIFFSetField(tif, TIFFTAG_XRESOLUTION, static_cast<float>(img.GetXDPI()));
  TIFFSetField(tif, TIFFTAG_YRESOLUTION, static_cast<float>(img.GetYDPI()));
  TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  if (pages > 1) {
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    TIFFSetField(tif, TIFFTAG_PAGENUMBER, static_cast<uint16_t>(page), static_cast<uint16_t>(pages));
  }
  std::vector<uint16_t> r(256), g(256), bl(256);
  if (b == 8) {
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    // Without a palette the sample value itself is the grey level, so this needs a full 256-step
    // grey palette; shorter ones are stored with their colours.
    if (src->IsGrayScale() && src->GetNumColors() == 256) {
      TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    } else {
      TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
      for (int i = 0; i < 256; ++i) {
        RGBQUAD c = src->GetPaletteColor(static_cast<BYTE>(i));
        // Spreads 8 bits over the 16 of a TIFF colour map: 255 * 257 = 65535, and 0 stays 0.
        r[i] = static_cast<uint16_t>(c.rgbRed * 257);
        g[i] = static_cast<uint16_t>(c.rgbGreen * 257);
        bl[i] = static_cast<uint16_t>(c.rgbBlue * 257);
      }
      TIFFSetField(tif, TIFFTAG_COLORMAP, r.data(), g.data(), bl.data());
    }
  } else {
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, b == 32 ? 4 : 3);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    if (b == 32) {
      // The colours are stored unmultiplied, and this tag makes ReadPage copy them back unchanged.
      uint16_t ex = EXTRASAMPLE_UNASSALPHA;
      TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &ex);
    }
  }
  // libtiff derives the rows per strip from the scanline size, so width, depth and samples must be
  // set before this.
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
  const int c = b / 8;
  std::vector<BYTE> line(static_cast<size_t>(w) * c);
  for (long y = 0; y < h; ++y) {
    const BYTE* s = src->GetBits(h - 1 - y);
    if (c == 1) {
      std::memcpy(line.data(), s, w);
    } else {
      for (long x = 0; x < w; ++x) {
        line[x * c] = s[x * c + 2];
        line[x * c + 1] = s[x * c + 1];
        line[x * c + 2] = s[x * c];
        if (c == 4) line[x * c + 3] = s[x * c + 3];
      }
    }
    if (TIFFWriteScanline(tif, line.data(), static_cast<uint32_t>(y), 0) < 0) return false;
  }
  // Finishes this page and leaves the handle with a fresh directory for the next call.
  return TIFFWriteDirectory(tif) != 0;
}

bool Save(const CxImage& img, std::vector<BYTE>& out) {
  if (!img.IsValid()) return false;
  QuietLibtiff();
  out.clear();
  Mem m;
  m.out = &out;
  TIFF* tif = TIFFClientOpen("mem", "w", &m, MRead, MWrite, MSeek, MClose, MSize, MMap, MUnmap);
  if (!tif) return false;
  bool ok = true;
  // GetNumFrames can exceed the frames held, as after a Load of one page out of many. Without a
  // frame 1 only the picture itself is saved.
  const long frames = img.GetFrame(1) ? img.GetNumFrames() : 1;
  for (long i = 0; ok && i < frames; ++i) {
    const CxImage* f = frames > 1 ? img.GetFrame(i) : &img;
    ok = f && WritePage(tif, *f, static_cast<int>(i), static_cast<int>(frames));
  }
  // Closing flushes through MWrite into out, so it must come before out is tested and while m is
  // alive. After a failure out may hold part of a file.
  TIFFClose(tif);
  return ok && !out.empty();
}

}  // namespace

// A const object at namespace scope is local to its source file unless declared extern, which lets
// other files refer to this entry.
extern const Codec kCodecTiff = {CXIMAGE_FORMAT_TIF, "tif;tiff", Probe, Load, Save};

}  // namespace kx
