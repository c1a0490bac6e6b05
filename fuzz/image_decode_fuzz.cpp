// The picture library's readers: the first byte picks the format (0: the
// probes decide, as for a file of unknown type; bit 0x40 asks for the 1/8
// reduction, which JPEGs read their own way), the rest is the file. Any
// bytes give a refusal or a picture whose size holds together.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "kximage/codecs/jpeg_eighth.h"
#include "kximage/kximage.h"
#include "kximage/tests/hostile_files.h"
#include "gui_app.h"
#include "seeds.h"

namespace {

const DWORD kTypes[] = {CXIMAGE_FORMAT_UNKNOWN, CXIMAGE_FORMAT_BMP, CXIMAGE_FORMAT_GIF,  CXIMAGE_FORMAT_JPG,
                        CXIMAGE_FORMAT_PNG,     CXIMAGE_FORMAT_ICO, CXIMAGE_FORMAT_TIF,  CXIMAGE_FORMAT_TGA,
                        CXIMAGE_FORMAT_PCX,     CXIMAGE_FORMAT_WBMP, CXIMAGE_FORMAT_WMF, CXIMAGE_FORMAT_JP2,
                        CXIMAGE_FORMAT_JPC,     CXIMAGE_FORMAT_PGX, CXIMAGE_FORMAT_PNM,  CXIMAGE_FORMAT_RAS,
                        CXIMAGE_FORMAT_JBG,     CXIMAGE_FORMAT_MNG, CXIMAGE_FORMAT_RAW,  CXIMAGE_FORMAT_PSD,
                        CXIMAGE_FORMAT_WEBP,    CXIMAGE_FORMAT_HEIC, CXIMAGE_FORMAT_SVG, CXIMAGE_FORMAT_CUR};
constexpr size_t kTypeCount = sizeof(kTypes) / sizeof(kTypes[0]);

std::string WithType(BYTE typeIndex, const std::vector<BYTE>& file) {
  std::string s(1, static_cast<char>(typeIndex));
  s.append(file.begin(), file.end());
  return s;
}

}  // namespace

void QvFuzzSeeds(std::vector<std::string>& seeds) {
  EnsureGuiApplication();
  CKXImage rgb;
  rgb.Create(12, 8, 24, 0);
  for (long y = 0; y < 8; ++y)
    for (long x = 0; x < 12; ++x) rgb.SetPixelColor(x, y, RGBQUAD{BYTE(x * 20), BYTE(y * 30), BYTE(x * y), 0});
  CKXImage indexed(rgb);
  indexed.DecreaseBpp(8, false);
  indexed.SetTransIndex(2);
  for (size_t i = 1; i < kTypeCount; ++i) {
    if (kTypes[i] == CXIMAGE_FORMAT_HEIC) continue;  // slow to encode, read through the same path as WebP's
    for (const CKXImage* img : {&rgb, &indexed}) {
      std::vector<BYTE> file;
      if (img->Encode(file, kTypes[i]) && file.size() < 4096) seeds.push_back(WithType(BYTE(i), file));
    }
  }
  // A JPEG of several MCUs at 1/8.
  CKXImage wide;
  wide.Create(96, 40, 24, 0);
  for (long y = 0; y < 40; ++y)
    for (long x = 0; x < 96; ++x) wide.SetPixelColor(x, y, RGBQUAD{BYTE(x * 7), BYTE(y * 11), BYTE((x ^ y) * 5), 0});
  std::vector<BYTE> jpeg;
  if (wide.Encode(jpeg, CXIMAGE_FORMAT_JPG)) seeds.push_back(WithType(BYTE(3 | 0x40), jpeg));
  // Headers that declare more than they hold, typed and untyped.
  using namespace kxh;
  for (const Bytes& b : {Gif(65535, 65535), Tiff(20000, 20000), Psd(12000, 12000), Bmp(20000, 20000, 4, 2, 1024),
                         Bmp(20000, 20000, 24, 0, 256), Mng(64, 65535), JbigWithoutStripes(20000)}) {
    seeds.push_back(WithType(0, b));
  }
  seeds.push_back(WithType(22, std::vector<BYTE>{'<', 's', 'v', 'g', '>', '<', 't', 'e', 'x', 't', '>', 'a', '<', '/',
                                                  't', 'e', 'x', 't', '>', '<', '/', 's', 'v', 'g', '>'}));
}

namespace {

// The 1/8 reader fed the stream in small pieces after its headers gives what
// it gives for the stream at once: the same answer and the same pixels.
void CheckEighthInPieces(const BYTE* d, size_t n) {
  size_t sos = 2;
  while (sos + 4 < n && !(d[sos] == 0xFF && d[sos + 1] == 0xDA)) ++sos;
  if (sos + 4 >= n) return;
  const size_t head = std::min(n, sos + 2 + ((size_t(d[sos + 2]) << 8) | d[sos + 3]));
  CxImage whole, pieces;
  const kx::EighthDecode a = kx::DecodeJpegEighth(whole, d, n);
  size_t at = head;
  const std::function<size_t(BYTE*, size_t)> read = [&](BYTE* to, size_t k) {
    k = std::min(k, n - at);
    std::memcpy(to, d + at, k);
    at += k;
    return k;
  };
  const kx::EighthDecode b = kx::DecodeJpegEighth(pieces, d, head, n, read, 1 + n % 5);
  if (a != b) std::abort();
  if (a != kx::EighthDecode::kDecoded) return;
  if (whole.GetWidth() != pieces.GetWidth() || whole.GetHeight() != pieces.GetHeight() ||
      whole.GetBpp() != pieces.GetBpp())
    std::abort();
  const size_t row = (size_t(whole.GetWidth()) * whole.GetBpp() + 7) / 8;
  for (DWORD y = 0; y < whole.GetHeight(); ++y)
    if (std::memcmp(whole.GetBits(y), pieces.GetBits(y), row) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  EnsureGuiApplication();
  CxImage img;
  img.SetRetreiveAllFrames((data[0] & 0x80) != 0);
  if (data[0] & 0x40) img.SetJpegScale(8);
  if (data[0] & 0x40) CheckEighthInPieces(data + 1, size - 1);
  if (!img.Decode(data + 1, size - 1, kTypes[(data[0] & 0x3F) % kTypeCount])) return 0;
  const bool ok = img.IsValid() && img.GetWidth() > 0 && img.GetHeight() > 0 && img.GetWidth() <= 65535 &&
                  img.GetHeight() <= 65535 && img.GetBits() != nullptr;
  if (!ok) std::abort();
  return 0;
}
