// The DXF reader and its drawing: any bytes give a refusal or a drawing
// that renders into a small picture.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "batch/cad_drawing.h"
#include "kximage/kximage.h"
#include "platform/win/text.h"
#include "gui_app.h"
#include "seeds.h"

namespace {

// One DXF group is a code line and a value line: Group(0, "LINE") gives "0\nLINE\n".
std::string Group(int code, const std::string& value) { return std::to_string(code) + "\n" + value + "\n"; }

}  // namespace

// Three ordinary entities come first, then an arc with a huge, a non-numeric and an infinite value
// and a negative radius.
void QvFuzzSeeds(std::vector<std::string>& seeds) {
  std::string d = Group(0, "SECTION") + Group(2, "ENTITIES");
  d += Group(0, "LINE") + Group(8, "0") + Group(10, "0") + Group(20, "0") + Group(11, "100") + Group(21, "50");
  d += Group(0, "CIRCLE") + Group(8, "0") + Group(10, "50") + Group(20, "25") + Group(40, "20");
  d += Group(0, "TEXT") + Group(8, "0") + Group(10, "5") + Group(20, "5") + Group(40, "8") + Group(1, "Hello");
  d += Group(0, "ARC") + Group(10, "1e308") + Group(20, "nan") + Group(40, "-1") + Group(50, "0") + Group(51, "inf");
  d += Group(0, "ENDSEC") + Group(0, "EOF");
  seeds.push_back(d);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  EnsureGuiApplication();
  const char* tmp = std::getenv("TMPDIR");
  // The process number keeps harnesses running side by side from overwriting each other's file;
  // within one process each input replaces the last.
  const std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/dxf_fuzz." + std::to_string(getpid()) + ".dxf";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  // Closing flushes the buffered bytes, so the reader finds the whole input.
  std::fclose(f);
  CKXImage img;
  // The result is ignored, since a refusal is as good an answer as a picture.
  LoadCADPreview(img, qv::FromUtf8(path.c_str()).c_str(), 64, 48);
  std::remove(path.c_str());
  return 0;
}
