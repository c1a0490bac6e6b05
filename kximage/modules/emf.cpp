// Enhanced metafiles (and their EMF+ records, as far as libemf2svg goes):
// turned into SVG, drawn by the SVG codec.
#include <emf2svg.h>

#include <cstdlib>
#include <vector>

#include "kximage/codecs/module.h"

namespace kx {
namespace {

bool Load(CxImage& img, const BYTE* d, size_t n) {
  if (n > (1u << 30)) return false;
  std::vector<char> copy(d, d + n);  // the library takes a writable buffer
  generatorOptions opts{};
  opts.nameSpace = const_cast<char*>("");
  opts.emfplus = true;
  opts.svgDelimiter = true;
  char* svg = nullptr;
  size_t len = 0;
  const bool ok = emf2svg(copy.data(), copy.size(), &svg, &len, &opts) && svg && len > 0;
  const Codec* sc = FindCodec(CXIMAGE_FORMAT_SVG);
  const bool drawn = ok && sc && sc->load(img, reinterpret_cast<const BYTE*>(svg), len);
  std::free(svg);
  if (drawn) img.SetType(CXIMAGE_FORMAT_WMF);
  return drawn;
}

// Only load counts here; the table of the picture library probes and names the format.
const Codec kCodec = {CXIMAGE_FORMAT_WMF, "", nullptr, Load, nullptr};
const CodecModule kModule = {&kCodec, nullptr};

}  // namespace

}  // namespace kx

KX_MODULE_ENTRY const void* kx_emf_module() { return &kx::kModule; }
