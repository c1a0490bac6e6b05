// The picture library's JPEG path as a whole process, so that it is timed
// on the same terms as djpeg, cjpeg and vips copy.
//
//   kx_jpeg_tool decode in.jpg out.ppm
//   kx_jpeg_tool encode in.ppm out.jpg quality
//   kx_jpeg_tool copy in.jpg out.jpg quality
//   kx_jpeg_tool decode-loop in.jpg runs    (in process: best decode, ms)
//   kx_jpeg_tool gaussblur in.jpg out.jpg sigma quality   (beside vips gaussblur)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kximage/kximage.h"
#include "platform/win/text.h"

namespace {
std::u16string W(const char* s) { return qv::FromUtf8(s); }

bool ReadFile(const char* path, std::vector<BYTE>& data) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  std::fseek(f, 0, SEEK_END);
  long n = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  data.resize(n > 0 ? static_cast<size_t>(n) : 0);
  bool ok = n > 0 && std::fread(data.data(), 1, data.size(), f) == data.size();
  std::fclose(f);
  return ok;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: kx_jpeg_tool decode|encode|copy|decode-loop in out|runs [quality]\n");
    return 2;
  }
  const std::string op = argv[1];
  CKXImage img;
  if (op == "decode-loop") {
    std::vector<BYTE> data;
    if (!ReadFile(argv[2], data)) return 1;
    double best = 1e30;
    for (int i = 0, n = std::atoi(argv[3]); i < n; ++i) {
      auto t = std::chrono::steady_clock::now();
      CKXImage d;
      if (!d.Decode(data.data(), data.size(), CXIMAGE_FORMAT_JPG)) return 1;
      best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count());
    }
    std::printf("%.2f\n", best);
    return 0;
  }
  if (!img.LoadFile(W(argv[2]).c_str())) return 1;
  if (op == "decode") return img.SaveFile(W(argv[3]).c_str(), CXIMAGE_FORMAT_PNM) ? 0 : 1;
  if (op == "gaussblur") {
    if (argc < 6 || !img.GaussianBlur(static_cast<float>(std::atof(argv[4])))) return 1;
    img.SetJpegQuality(static_cast<BYTE>(std::atoi(argv[5])));
    return img.SaveFile(W(argv[3]).c_str(), CXIMAGE_FORMAT_JPG) ? 0 : 1;
  }
  if (argc > 4) img.SetJpegQuality(static_cast<BYTE>(std::atoi(argv[4])));
  if (op == "encode" || op == "copy") return img.SaveFile(W(argv[3]).c_str(), CXIMAGE_FORMAT_JPG) ? 0 : 1;
  return 2;
}
