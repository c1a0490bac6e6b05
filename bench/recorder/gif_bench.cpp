// GIF output of a recording: 10 s of a changing 1280x720 region at 15 fps fed
// straight into the engine's GIF output (no X server), timing the frames as
// they are kept, the final encode, and the process's peak memory.
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/win/text.h"
#include "recorder/engine/gif_output.h"

namespace {

using Clock = std::chrono::steady_clock;

// Screen-like content: colour bands, a shifting gradient and moving boxes.
void PaintFrame(std::vector<BYTE>& bits, LONG w, LONG h, DWORD stride, int i) {
  for (LONG y = 0; y < h; ++y) {
    BYTE* p = bits.data() + static_cast<size_t>(y) * stride;
    // Integer division gives twelve bands numbered 0 to 11: with h = 720, row 59 is in band 0, row
    // 60 in band 1 and row 719 in band 11.
    const int band = static_cast<int>(y * 12 / h);
    // The mask keeps the sum within 24 bits, so colours wrap round as i grows.
    const DWORD c = (i * 0x030201u + band * 0x151515u) & 0xFFFFFF;
    for (LONG x = 0; x < w; ++x, p += 3) {
      if (x < w / 3) {
        p[0] = static_cast<BYTE>(c);
        p[1] = static_cast<BYTE>(c >> 8);
        p[2] = static_cast<BYTE>(c >> 16);
      } else {
        // The casts keep the low eight bits, so the gradient repeats every 256 steps; i * 3 shifts
        // it three pixels left per frame.
        p[0] = static_cast<BYTE>(x + i * 3);
        p[1] = static_cast<BYTE>(y + i);
        p[2] = static_cast<BYTE>((x + y) / 2);
      }
    }
  }
  for (int k = 0; k < 20; ++k) {
    // The remainder keeps each 120 x 80 box inside the frame, so the writes below need no
    // clipping. This requires w > 120 and h > 80. At 1280 wide, bx is at most 1159.
    const LONG bx = (i * 11 + k * 97) % (w - 120), by = (i * 7 + k * 53) % (h - 80);
    for (LONG y = by; y < by + 80; ++y)
      for (LONG x = bx; x < bx + 120; ++x) {
        BYTE* p = bits.data() + static_cast<size_t>(y) * stride + x * 3;
        p[0] = p[1] = p[2] = 255;
      }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string path = argc > 1 ? argv[1] : "/tmp/qv_gif_bench.gif";
  const LONG w = 1280, h = 720;
  const int fps = 15, seconds = 10;
  // Rows are rounded up to a multiple of four bytes; 1280 pixels take 3840, which needs no
  // padding.
  const DWORD stride = (static_cast<DWORD>(w) * 3 + 3) & ~3u;
  std::vector<BYTE> bits(static_cast<size_t>(stride) * h);
  std::unique_ptr<IGifOutput> gif = CreateGifOutput();
  if (!gif->Begin(qv::FromUtf8(path), w, h, fps)) {
    std::fprintf(stderr, "cannot create %s\n", path.c_str());
    return 1;
  }
  double addMs = 0;
  for (int i = 0; i < fps * seconds; ++i) {
    PaintFrame(bits, w, h, stride, i);
    // The clock starts after painting, so addMs holds only the time spent in AddFrame.
    const auto t0 = Clock::now();
    if (!gif->AddFrame(bits.data(), stride)) {
      std::fprintf(stderr, "frame %d refused\n", i);
      return 1;
    }
    addMs += std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  }
  const auto t0 = Clock::now();
  const bool ok = gif->Finish();
  const double finishMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  rusage ru{};
  // Read after Finish so that the peak includes the final encode; Linux gives ru_maxrss in KiB,
  // hence the division by 1024 below.
  getrusage(RUSAGE_SELF, &ru);
  struct stat st{};
  stat(path.c_str(), &st);
  std::printf("%dx%d, %d frames: AddFrame %.1f ms/frame, Finish %.0f ms, peak RSS %.0f MiB, file %.1f MiB%s\n", w, h,
              fps * seconds, addMs / (fps * seconds), finishMs, ru.ru_maxrss / 1024.0, st.st_size / 1048576.0,
              ok ? "" : ", FAILED");
  return ok ? 0 : 1;
}
