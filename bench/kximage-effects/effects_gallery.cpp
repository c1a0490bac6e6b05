// Writes every effect's result on a sample picture as PNG files for a
// person to look at. Usage: effects_gallery [output folder] [picture]
// (default folder ./effects-gallery; default picture: the astronaut
// portrait of python3-skimage when installed, else a generated one).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "bench/kximage-effects/effect_table.h"

namespace {
std::u16string U16(const std::string& s) { return std::u16string(s.begin(), s.end()); }  // paths are ASCII here
}  // namespace

int main(int argc, char** argv) {
  std::string out = argc > 1 ? argv[1] : "effects-gallery";
  std::string pic = argc > 2 ? argv[2] : "/usr/lib/python3/dist-packages/skimage/data/astronaut.png";
  mkdir(out.c_str(), 0755);
  CKXImage sample;
  if (access(pic.c_str(), R_OK) != 0 || !sample.Load(U16(pic).c_str())) sample = SamplePicture(640, 480);
  if (sample.GetBpp() < 24) sample.IncreaseBpp(24);
  sample.Save(U16(out + "/00_original.png").c_str(), CXIMAGE_FORMAT_PNG);
  int n = 0, failed = 0;
  for (const EffectRow& row : EffectTable()) {
    CKXImage img(sample);
    bool ok = row.run(img);
    char name[256];
    std::snprintf(name, sizeof(name), "%s/%02d_%s.png", out.c_str(), ++n, row.name.c_str());
    if (!img.Save(U16(name).c_str(), CXIMAGE_FORMAT_PNG)) ++failed;
    std::printf("%-24s %s\n", row.name.c_str(), ok ? "done" : "left unchanged (returned false)");
  }
  std::printf("%d pictures in %s\n", n + 1, out.c_str());
  return failed ? 1 : 0;
}
