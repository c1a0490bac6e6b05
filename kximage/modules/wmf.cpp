// Windows metafiles through libwmf: played into SVG, drawn by QtSvg.
#include <libwmf/api.h>
#include <libwmf/svg.h>

#include <cstdlib>
#include <cstring>

#include "kximage/codecs/module.h"

namespace kx {
namespace {

// libwmf allocates the largest record the header declares before reading
// any: no record can be longer than the file.
bool RecordsFitTheFile(const BYTE* d, size_t n) {
  size_t at = 0;
  if (n >= 22 && Rd32(d) == 0x9AC6CDD7u) at = 22;  // the placeable header
  if (n < at + 18) return false;
  return uint64_t(Rd32(d + at + 12)) * 2 <= n - at;
}

bool Load(CxImage& img, const BYTE* d, size_t n) {
  if (n > (1u << 30) || !RecordsFitTheFile(d, n)) return false;
  wmfAPI_Options opts;
  std::memset(&opts, 0, sizeof(opts));
  opts.function = wmf_svg_function;
  wmfAPI* api = nullptr;
  if (wmf_api_create(&api, WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG, &opts) != wmf_E_None || !api) {
    if (api) wmf_api_destroy(api);
    return false;
  }
  std::vector<BYTE> copy(d, d + n);  // libwmf wants a writable buffer
  wmfD_Rect bbox;
  bool ok = wmf_mem_open(api, copy.data(), static_cast<long>(n)) == wmf_E_None && wmf_scan(api, 0, &bbox) == wmf_E_None;
  char* svg = nullptr;
  unsigned long len = 0;
  if (ok) {
    wmf_svg_t* dd = WMF_SVG_GetData(api);
    dd->out = wmf_stream_create(api, nullptr);
    dd->Description = const_cast<char*>("metafile");
    dd->bbox = bbox;
    unsigned int w = 0, h = 0;
    ok = wmf_display_size(api, &w, &h, 96, 96) == wmf_E_None && w > 0 && h > 0 && w <= 16384 && h <= 16384;
    dd->width = w;
    dd->height = h;
    ok = ok && wmf_play(api, 0, &bbox) == wmf_E_None;
    wmf_stream_destroy(api, dd->out, &svg, &len);
  }
  // The SVG is drawn by the SVG codec.
  const Codec* sc = FindCodec(CXIMAGE_FORMAT_SVG);
  ok = ok && svg && len > 0 && sc && sc->load(img, reinterpret_cast<const BYTE*>(svg), len);
  if (svg) wmf_free(api, svg);
  wmf_api_destroy(api);
  if (ok) img.SetType(CXIMAGE_FORMAT_WMF);
  return ok;
}

// Only load counts here; the table of the picture library probes and names the format.
const Codec kCodec = {CXIMAGE_FORMAT_WMF, "", nullptr, Load, nullptr};
const CodecModule kModule = {&kCodec, nullptr};

}  // namespace

}  // namespace kx

KX_MODULE_ENTRY const void* kx_wmf_module() { return &kx::kModule; }
