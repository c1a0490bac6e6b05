// HEIC/AVIF, camera raw, SVG and metafiles: the table entries are here, the
// codecs themselves are modules opened when a file of theirs turns up.
#include <QCoreApplication>

#include <algorithm>
#include <cstring>
#include <string>

#include "kximage/codecs/module.h"

namespace kx {
namespace {

const CodecModule* Heic() {
  return static_cast<const CodecModule*>(OpenModule(KX_MODULE_FILE("Heic"), "kx_heic_module", "HEIF/AVIF"));
}
const CodecModule* Raw() {
  return static_cast<const CodecModule*>(OpenModule(KX_MODULE_FILE("Raw"), "kx_raw_module", "Camera raw"));
}

// ISO media files (MP4 videos too) open with an ftyp box; without the module
// only HEIF brands are claimed, so that their load says what is missing.
bool HeicProbe(const BYTE* d, size_t n) {
  if (n < 12 || std::memcmp(d + 4, "ftyp", 4) != 0) return false;
  if (const CodecModule* m = Heic()) return m->codec->probe(d, n);
  static const char* const brands[] = {"heic", "heix", "hevc", "hevx", "heim", "heis", "mif1", "msf1", "avif", "avis"};
  for (const char* b : brands)
    if (std::memcmp(d + 8, b, 4) == 0) return true;
  return false;
}
bool HeicLoad(CxImage& img, const BYTE* d, size_t n) {
  const CodecModule* m = Heic();
  return m && m->codec->load(img, d, n);
}
bool HeicSave(const CxImage& img, std::vector<BYTE>& out) {
  const CodecModule* m = Heic();
  return m && m->codec->save && m->codec->save(img, out);
}

// TIFF-based raws share TIFF's signature: the module (LibRaw) is only asked
// about files that could be raws at all.
bool MayBeRaw(const BYTE* d, size_t n) {
  if (n < 16) return false;
  if ((d[0] == 'I' && d[1] == 'I') || (d[0] == 'M' && d[1] == 'M')) return true;  // TIFF-based, CRW, ORF, RW2
  return std::memcmp(d, "FUJIFILM", 8) == 0 || std::memcmp(d, "\0MRM", 4) == 0 || std::memcmp(d, "FOVb", 4) == 0;
}
bool RawProbe(const BYTE* d, size_t n) {
  if (!MayBeRaw(d, n)) return false;
  const CodecModule* m = Raw();
  return m && m->codec->probe(d, n);
}
bool RawLoad(CxImage& img, const BYTE* d, size_t n) {
  const CodecModule* m = Raw();
  return m && m->codec->load(img, d, n);
}

// Plain text (or UTF-8 with its mark) opening with a tag, an <svg> in its first 4 KB.
bool SvgProbe(const BYTE* d, size_t n) {
  size_t k = std::min<size_t>(n, 4096);
  std::string head(reinterpret_cast<const char*>(d), k);
  size_t lt = head.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
  if (lt == std::string::npos || head[lt] != '<') return false;
  return head.find("<svg") != std::string::npos;
}
void (*gTextSetUp)() = nullptr;
bool SvgLoad(CxImage& img, const BYTE* d, size_t n) {
  const CodecModule* m =
      static_cast<const CodecModule*>(OpenModule(KX_MODULE_FILE("Vector"), "kx_svg_module", "SVG"));
  if (!m) return false;
  if (gTextSetUp && !QCoreApplication::instance()) gTextSetUp();
  return m->codec->load(img, d, n);
}

// An enhanced metafile opens with its header record and " EMF" at byte 40.
bool IsEmf(const BYTE* d, size_t n) { return n >= 88 && Rd32(d) == 1 && Rd32(d + 40) == 0x464D4520; }

bool WmfProbe(const BYTE* d, size_t n) {
  if (IsEmf(d, n)) return true;
  if (n < 22) return false;
  if (Rd32(d) == 0x9AC6CDD7) return true;  // placeable header
  // Plain header: type 1 (memory) or 2 (disk), 9 words long, version 0x0300/0x0100.
  return (Rd16(d) == 1 || Rd16(d) == 2) && Rd16(d + 2) == 9 && (Rd16(d + 4) == 0x0300 || Rd16(d + 4) == 0x0100);
}
bool WmfLoad(CxImage& img, const BYTE* d, size_t n) {
  const bool emf = IsEmf(d, n);
  const CodecModule* m = static_cast<const CodecModule*>(OpenModule(
      KX_MODULE_FILE("Vector"), emf ? "kx_emf_module" : "kx_wmf_module", emf ? "Enhanced metafile" : "Windows metafile"));
  return m && m->codec->load(img, d, n);
}

}  // namespace

void SetTextSetUp(void (*setUp)()) { gTextSetUp = setUp; }

bool HeicLoadPreview(CxImage& img, const BYTE* d, size_t n, long maxSide, SIZE* original) {
  if (n < 12 || std::memcmp(d + 4, "ftyp", 4) != 0) return false;
  const CodecModule* m = Heic();
  return m && m->preview && m->preview(img, d, n, maxSide, original);
}

bool RawLoadPreview(CxImage& img, const BYTE* d, size_t n, long maxSide, SIZE* original) {
  if (!MayBeRaw(d, n)) return false;
  const CodecModule* m = Raw();
  return m && m->preview && m->preview(img, d, n, maxSide, original);
}

const char* MissingSupport() { return ModuleError().c_str(); }

extern const Codec kCodecHeic = {CXIMAGE_FORMAT_HEIC, "heic;heif;avif", HeicProbe, HeicLoad, HeicSave};
extern const Codec kCodecRaw = {CXIMAGE_FORMAT_RAW,
                                "raw;nef;crw;cr2;mrw;raf;erf;3fr;dcr;rw2;dng;pef;x3f;arw;sr2;mef;orf",
                                RawProbe, RawLoad, nullptr};
extern const Codec kCodecSvg = {CXIMAGE_FORMAT_SVG, "svg", SvgProbe, SvgLoad, nullptr};
extern const Codec kCodecWmf = {CXIMAGE_FORMAT_WMF, "wmf;emf", WmfProbe, WmfLoad, nullptr};

}  // namespace kx
