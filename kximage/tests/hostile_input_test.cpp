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
#include "hostile_files.h"
#include "kximage/codecs/codec.h"
#include "kximage/kximage.h"

namespace {

using namespace kxh;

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
      {"RLE TGA 65535 x 65535", Tga(65535, 65535, true), CXIMAGE_FORMAT_TGA},
      {"RLE TGA 12000 x 12000", Tga(12000, 12000, true), CXIMAGE_FORMAT_TGA},
      {"TGA 12000 x 12000 without its rows", Tga(12000, 12000, false), CXIMAGE_FORMAT_TGA},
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
    const Bytes junk = JbigWithoutStripes(side);
    ASSERT_EQ(junk.size(), 28u);
    Outcome o = DecodeInChild(junk, CXIMAGE_FORMAT_UNKNOWN);
    EXPECT_FALSE(o.loaded) << side;
    EXPECT_LT(o.grownMB, 256) << side;
    EXPECT_LT(o.seconds, 10.0) << side;  // generous: a decoding probe took half a minute
  }
}

// Compressed pages whose strips could never hold the picture they declare,
// at the best their scheme can do: refused before the picture is made.
TEST(HostileInput, CompressedTiffStripsTooShortForThePicture) {
  const struct {
    uint32_t compression, bps;
  } cases[] = {{8, 16}, {5, 16}, {32773, 16}, {7, 8}, {8, 8}};
  for (const auto& c : cases) {
    const Bytes tif = TiffPacked(8192, 8000, c.compression, c.bps);
    ASSERT_LT(tif.size(), 300u);
    Outcome o = DecodeInChild(tif, CXIMAGE_FORMAT_TIF);
    EXPECT_FALSE(o.loaded) << c.compression;
    EXPECT_LT(o.grownMB, 32) << c.compression << " " << c.bps;
    EXPECT_LT(o.seconds, 0.25) << c.compression << " " << c.bps;
  }
  // Pictures of that kind that do hold their data still load.
  for (DWORD comp : {5u, 8u, 32773u}) {
    CKXImage a = kxt::Pattern(300, 200, 24);
    const std::string path = kxt::TempDir() + "/packed" + std::to_string(comp) + ".tif";
    ASSERT_TRUE(a.SaveFile(kxt::W(path).c_str(), CXIMAGE_FORMAT_PNG));
    const std::string tif = path + ".tif";
    const char* names[] = {"LZW", "Zip", "RLE"};
    ASSERT_EQ(kxt::Run({kxt::Convert(), path, "-compress", names[comp == 5 ? 0 : comp == 8 ? 1 : 2], tif}), 0);
    CKXImage b;
    EXPECT_TRUE(b.LoadFile(kxt::W(tif).c_str())) << comp;
    EXPECT_EQ(kxt::MaxDiff(a, b), 0) << comp;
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

namespace {

// A small file may not declare more picture than its compression could
// ever hold: 400 megapixels from a few hundred bytes of PCX.
TEST(HostileInput, ASmallFileTakesNoGigabytes) {
  Bytes pcx{10, 5, 1, 8, 0, 0, 0, 0};
  kxh::Le16(pcx, 19999);  // right
  kxh::Le16(pcx, 19999);  // bottom
  pcx.resize(128, 0);
  pcx[65] = 3;  // planes of 20000 bytes a line
  pcx[66] = BYTE(20000 & 0xFF);
  pcx[67] = BYTE(20000 >> 8);
  pcx.insert(pcx.end(), 300, 0xC1);
  Outcome o = DecodeInChild(pcx, CXIMAGE_FORMAT_PCX);
  EXPECT_FALSE(o.loaded);
  EXPECT_LT(o.grownMB, 256);
  // Whatever the codec: while a small file decodes, no picture of
  // gigabytes is made; outside a decode the library's limits alone count.
  {
    kx::DecodeRoom room(pcx.size());
    CxImage huge, small;
    EXPECT_FALSE(huge.Create(20000, 20000, 24, 0));
    EXPECT_TRUE(small.Create(2000, 2000, 24, 0));
  }
  CxImage outside;
  EXPECT_TRUE(outside.Create(12000, 12000, 8, 0));
  // The same picture size from a file large enough for it still loads.
  CKXImage big;
  ASSERT_TRUE(big.Create(3000, 2000, 24, CXIMAGE_FORMAT_PNG));
  std::vector<BYTE> png;
  ASSERT_TRUE(big.Encode(png, CXIMAGE_FORMAT_PNG));
  CxImage back;
  EXPECT_TRUE(back.Decode(png.data(), png.size(), CXIMAGE_FORMAT_PNG));
}

}  // namespace
