// The browser's notice sound: a short rising two-note chime (A5 then E6),
// each note a soft bell of a few partials under a quick attack and a smooth
// fall, written as 16-bit mono PCM WAV. The same every build.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr double kSeconds = 0.6;
constexpr double kPi = 3.14159265358979323846;

void Bell(std::vector<double>& out, double start, double freq, double gain) {
  const long first = static_cast<long>(start * kRate);
  for (long i = 0; first + i < static_cast<long>(out.size()); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double env = std::min(1.0, t / 0.006) * std::exp(-7.0 * t);
    const double v = std::sin(2 * kPi * freq * t) + 0.30 * std::sin(2 * kPi * 2.0 * freq * t) * std::exp(-6.0 * t) +
                     0.08 * std::sin(2 * kPi * 3.0 * freq * t) * std::exp(-12.0 * t);
    out[first + i] += gain * env * v;
  }
}

void Put16(FILE* f, uint16_t v) {
  const unsigned char b[2] = {static_cast<unsigned char>(v & 0xFF), static_cast<unsigned char>(v >> 8)};
  std::fwrite(b, 1, 2, f);
}
void Put32(FILE* f, uint32_t v) {
  Put16(f, static_cast<uint16_t>(v & 0xFFFF));
  Put16(f, static_cast<uint16_t>(v >> 16));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_notify_sound OUT.wav\n");
    return 2;
  }
  std::vector<double> s(static_cast<size_t>(kSeconds * kRate), 0.0);
  Bell(s, 0.0, 880.0, 0.5);
  Bell(s, 0.12, 1318.51, 0.45);
  // The last 50 ms fade to silence, so the end never clicks.
  const size_t fade = kRate / 20;
  double peak = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (i + fade > s.size()) s[i] *= static_cast<double>(s.size() - i) / fade;
    peak = std::max(peak, std::fabs(s[i]));
  }
  const double norm = peak > 0 ? 0.7 / peak : 1.0;

  FILE* f = std::fopen(argv[1], "wb");
  if (!f) {
    std::perror(argv[1]);
    return 1;
  }
  const uint32_t bytes = static_cast<uint32_t>(s.size() * 2);
  std::fwrite("RIFF", 1, 4, f);
  Put32(f, 36 + bytes);
  std::fwrite("WAVEfmt ", 1, 8, f);
  Put32(f, 16);
  Put16(f, 1);  // PCM
  Put16(f, 1);  // mono
  Put32(f, kRate);
  Put32(f, kRate * 2);
  Put16(f, 2);
  Put16(f, 16);
  std::fwrite("data", 1, 4, f);
  Put32(f, bytes);
  for (double v : s) Put16(f, static_cast<uint16_t>(static_cast<int16_t>(std::lround(v * norm * 32767.0))));
  const bool ok = std::fflush(f) == 0 && !std::ferror(f);
  return std::fclose(f) == 0 && ok ? 0 : 1;
}
