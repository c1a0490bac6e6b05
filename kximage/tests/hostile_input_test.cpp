// Tiny files that declare huge pictures, files no codec knows, broken
// files: each is refused quickly, without taking the memory it asks for,
// and nothing is printed on the console.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fixtures.h"
#include "kximage/kximage.h"

namespace {

typedef std::vector<BYTE> Bytes;

void Be16(Bytes& o, uint32_t v) {
  o.push_back(BYTE(v >> 8));
  o.push_back(BYTE(v));
}
void Be32(Bytes& o, uint32_t v) {
  Be16(o, v >> 16);
  Be16(o, v & 0xFFFF);
}
void Le16(Bytes& o, uint32_t v) {
  o.push_back(BYTE(v));
  o.push_back(BYTE(v >> 8));
}
void Le32(Bytes& o, uint32_t v) {
  Le16(o, v & 0xFFFF);
  Le16(o, v >> 16);
}
void Text(Bytes& o, const char* s) { o.insert(o.end(), s, s + std::strlen(s)); }

uint32_t Crc32(const BYTE* p, size_t n) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
  }
  return ~c;
}

// A PNG-style chunk (MNG uses the same framing).
void Chunk(Bytes& o, const char* type, const Bytes& body) {
  Be32(o, uint32_t(body.size()));
  Bytes t(type, type + 4);
  t.insert(t.end(), body.begin(), body.end());
  o.insert(o.end(), t.begin(), t.end());
  Be32(o, Crc32(t.data(), t.size()));
}

Bytes Gif(uint32_t w, uint32_t h) {
  Bytes g;
  Text(g, "GIF89a");
  Le16(g, w);
  Le16(g, h);
  g.insert(g.end(), {0x80, 0, 0, 0, 0, 0, 255, 255, 255});  // two colours
  g.insert(g.end(), {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0});    // one 1 x 1 frame
  g.insert(g.end(), {0x02, 0x02, 0x44, 0x01, 0x00, 0x3B});
  return g;
}

Bytes Tiff(uint32_t w, uint32_t h) {
  Bytes t{'I', 'I', 42, 0};
  Le32(t, 8);
  const uint32_t tags[][3] = {{256, 4, w}, {257, 4, h}, {258, 3, 16}, {259, 3, 1},
                              {262, 3, 2}, {273, 4, 200}, {277, 3, 3}, {279, 4, 16}};
  Le16(t, 8);
  for (const auto& e : tags) {
    Le16(t, e[0]);
    Le16(t, e[1]);
    Le32(t, 1);
    Le32(t, e[2]);
  }
  Le32(t, 0);
  return t;
}

Bytes Psd(uint32_t w, uint32_t h) {
  Bytes p;
  Text(p, "8BPS");
  Be16(p, 1);
  p.insert(p.end(), 6, 0);
  Be16(p, 3);  // channels
  Be32(p, h);
  Be32(p, w);
  Be16(p, 8);
  Be16(p, 3);  // RGB
  for (int i = 0; i < 3; ++i) Be32(p, 0);
  Be16(p, 0);  // raw planes: none follow
  p.insert(p.end(), 64, 0x55);
  return p;
}

Bytes Bmp(int32_t w, int32_t h, uint16_t bpp, uint32_t comp, size_t dataBytes) {
  Bytes b{'B', 'M'};
  const uint32_t pal = bpp <= 8 ? (1u << bpp) * 4 : 0;
  Le32(b, uint32_t(54 + pal + dataBytes));
  Le32(b, 0);
  Le32(b, 54 + pal);
  Le32(b, 40);
  Le32(b, uint32_t(w));
  Le32(b, uint32_t(h));
  Le16(b, 1);
  Le16(b, bpp);
  Le32(b, comp);
  for (int i = 0; i < 5; ++i) Le32(b, 0);
  b.insert(b.end(), pal, 0x40);
  for (size_t i = 0; i + 1 < dataBytes; i += 2) b.insert(b.end(), {0, 0});  // end-of-line codes
  if (dataBytes % 2) b.push_back(0);
  return b;
}

Bytes Mng(uint32_t canvas, uint32_t frame) {
  Bytes m{0x8A, 'M', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  Bytes mhdr;
  for (uint32_t v : {canvas, canvas, 1u, 0u, 0u, 0u, 0u}) Be32(mhdr, v);
  Chunk(m, "MHDR", mhdr);
  Bytes ihdr;
  Be32(ihdr, frame);
  Be32(ihdr, frame);
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
  Chunk(m, "IHDR", ihdr);
  Chunk(m, "IDAT", Bytes{0x78, 0x9C, 0x63, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01});
  Chunk(m, "IEND", {});
  Chunk(m, "MEND", {});
  return m;
}

struct Outcome {
  bool loaded = false;
  long grownMB = -1;  // peak resident growth while decoding
  double seconds = 0;
};

// Decodes in a child process, so the peak memory is the decode's own.
Outcome DecodeInChild(const Bytes& data, DWORD type) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    struct rusage before, after;
    getrusage(RUSAGE_SELF, &before);
    auto t0 = std::chrono::steady_clock::now();
    CxImage img;
    bool ok = img.Decode(data.data(), data.size(), type);
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    getrusage(RUSAGE_SELF, &after);
    char line[64];
    int n = std::snprintf(line, sizeof line, "%d %ld %f", ok ? 1 : 0, (after.ru_maxrss - before.ru_maxrss) / 1024, s);
    (void)!write(fds[1], line, size_t(n));
    _exit(0);
  }
  close(fds[1]);
  char buf[64] = {0};
  ssize_t n = read(fds[0], buf, sizeof buf - 1);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  Outcome o;
  int loaded = 0;
  EXPECT_TRUE(WIFEXITED(status)) << "the decode ended by signal " << WTERMSIG(status);
  if (n > 0 && std::sscanf(buf, "%d %ld %lf", &loaded, &o.grownMB, &o.seconds) == 3) o.loaded = loaded != 0;
  return o;
}

TEST(HostileInput, HugeDeclaredSizesAreRefusedBeforeAllocation) {
  struct Case {
    const char* what;
    Bytes data;
    DWORD type;
  } cases[] = {
      {"GIF screen 65535 x 65535", Gif(65535, 65535), CXIMAGE_FORMAT_GIF},
      {"TIFF 65535 x 65535", Tiff(65535, 65535), CXIMAGE_FORMAT_TIF},
      {"TIFF 20000 x 20000 without its strips", Tiff(20000, 20000), CXIMAGE_FORMAT_TIF},
      {"PSD 30000 x 30000", Psd(30000, 30000), CXIMAGE_FORMAT_PSD},
      {"PSD 12000 x 12000 without its planes", Psd(12000, 12000), CXIMAGE_FORMAT_PSD},
      {"RLE BMP 20000 x 20000", Bmp(20000, 20000, 4, 2, 1024), CXIMAGE_FORMAT_BMP},
      {"BMP 20000 x 20000 without its rows", Bmp(20000, 20000, 24, 0, 256), CXIMAGE_FORMAT_BMP},
      {"MNG frame 65535 x 65535", Mng(64, 65535), CXIMAGE_FORMAT_MNG},
      {"MNG canvas 65535 x 65535", Mng(65535, 16), CXIMAGE_FORMAT_MNG},
  };
  for (const Case& c : cases) {
    ASSERT_LT(c.data.size(), 1200u) << c.what;
    Outcome o = DecodeInChild(c.data, c.type);
    EXPECT_FALSE(o.loaded) << c.what;
    EXPECT_GE(o.grownMB, 0) << c.what;
    EXPECT_LT(o.grownMB, 256) << c.what;
    // Also when the type is left to the probes.
    o = DecodeInChild(c.data, CXIMAGE_FORMAT_UNKNOWN);
    EXPECT_FALSE(o.loaded) << c.what;
    EXPECT_LT(o.grownMB, 256) << c.what;
  }
}

TEST(HostileInput, UnknownBytesAreRefusedAtOnce) {
  // Plausible as a JBIG header (the format has no signature) but with no
  // stripe in it: only a reader that decodes anyway spends time on it.
  for (uint32_t side : {65535u, 20000u}) {
    Bytes junk{0, 0, 1, 0};
    Be32(junk, side);
    Be32(junk, side);
    Be32(junk, 65535);
    junk.insert(junk.end(), {0x20, 0, 0, 0x08, 0x39, 0xC1, 0x5B, 0xFF, 0xAD, 0x5C, 0x2D, 0xFB});
    ASSERT_EQ(junk.size(), 28u);
    Outcome o = DecodeInChild(junk, CXIMAGE_FORMAT_UNKNOWN);
    EXPECT_FALSE(o.loaded) << side;
    EXPECT_LT(o.grownMB, 256) << side;
    EXPECT_LT(o.seconds, 10.0) << side;  // generous: a decoding probe took half a minute
  }
}

// Every cut of a palette PNG with transparency fails cleanly (a leak or a
// jump over live objects shows in the sanitizer builds).
TEST(HostileInput, TruncatedPalettePngWithTransparency) {
  CKXImage img = kxt::Pattern(40, 30, 8);
  img.SetTransIndex(3);
  std::vector<BYTE> png;
  ASSERT_TRUE(img.Encode(png, CXIMAGE_FORMAT_PNG));
  CxImage whole;
  ASSERT_TRUE(whole.Decode(png.data(), png.size(), CXIMAGE_FORMAT_PNG));
  EXPECT_EQ(whole.GetTransIndex(), 3);
  for (size_t cut = 8; cut + 12 < png.size(); cut += 7) {
    CxImage part;
    EXPECT_FALSE(part.Decode(png.data(), cut, CXIMAGE_FORMAT_PNG)) << cut;
  }
}

// A broken metafile: libwmf's own complaints never reach the console.
TEST(HostileInput, BrokenMetafileIsQuiet) {
  Bytes w;
  Le16(w, 1);
  Le16(w, 9);
  Le16(w, 0x0300);
  Le32(w, 400);  // more than there is
  Le16(w, 1);
  Le32(w, 300);
  Le16(w, 0);
  Le32(w, 300);  // a record that runs past the end
  Le16(w, 0x0521);
  w.insert(w.end(), 10, 0x41);
  std::fflush(stderr);
  std::fflush(stdout);
  const std::string path = kxt::TempDir() + "/console.txt";
  int saved[2] = {dup(1), dup(2)};
  FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_TRUE(f);
  dup2(fileno(f), 1);
  dup2(fileno(f), 2);
  CxImage img;
  const bool ok = img.Decode(w.data(), w.size(), CXIMAGE_FORMAT_WMF);
  std::fflush(stderr);
  std::fflush(stdout);
  dup2(saved[0], 1);
  dup2(saved[1], 2);
  close(saved[0]);
  close(saved[1]);
  std::fclose(f);
  EXPECT_FALSE(ok);
  std::vector<unsigned char> said = kxt::ReadAll(path);
  EXPECT_EQ(std::string(said.begin(), said.end()), "");
}

}  // namespace
