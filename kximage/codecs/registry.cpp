// The codec table: probe order matters only for formats without a signature.
#include <cstring>
#include <string>

#include "kximage/codecs/codec.h"

namespace kx {

// Builds the codec table by including one list twice, first to declare each codec and then to take
// its address, so the list file must not have an include guard. Lookups return the first match in
// list order, or null.
#define KX_CODEC(name) extern const Codec name;
#include "kximage/codecs/codec_list.inc"
#undef KX_CODEC

const std::vector<const Codec*>& Codecs() {
  static const std::vector<const Codec*> list = {
#define KX_CODEC(name) &name,
#include "kximage/codecs/codec_list.inc"
#undef KX_CODEC
  };
  return list;
}

const Codec* FindCodec(DWORD type) {
  for (const Codec* c : Codecs())
    if (c->type == type) return c;
  return nullptr;
}

// Compares whole entries of a semicolon-separated list, case-sensitively: "tpic" matches the
// second entry of "tga;tpic", while "tp" matches nothing.
const Codec* FindCodecByExt(const char* ext) {
  if (!ext || !*ext) return nullptr;
  for (const Codec* c : Codecs()) {
    const char* p = c->exts;
    size_t n = std::strlen(ext);
    while (*p) {
      const char* e = std::strchr(p, ';');
      size_t len = e ? static_cast<size_t>(e - p) : std::strlen(p);
      if (len == n && std::strncmp(p, ext, n) == 0) return c;
      if (!e) break;
      p = e + 1;
    }
  }
  return nullptr;
}

}  // namespace kx
