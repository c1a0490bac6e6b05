/*
 * Writes AVI files through AVIOutputFile and checks them in two ways: position by position with
 * the RIFF walkers of avi_probe.h, and by letting ffprobe and ffmpeg read them. The usual path is
 * to build a RawAvi, which prepares both streams, then Open, then Frame and Sound, then Finalize,
 * after which the file can be parsed. Several checks share fixed positions: the movi list starts
 * at 10240 and its first chunk at 10252. Some tests lower the file size limit of the whole process
 * and put it back before other programs are run on the file.
 */
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "platform/win/text.h"
#include "recorder/engine/avi_output.h"
#include "recorder/engine/screen_grab.h"
#include "recorder/tests/avi_probe.h"

namespace {

// Raw 24-bit frames and 8-bit mono sound: both decodable by ffmpeg as they are.
struct RawAvi {
  AVIOutputFile out;
  LONG width, height;
  DWORD frameBytes;

  // A small riffLimit makes the writer begin new RIFFs early, so a test can reach many of them
  // without gigabytes of data.
  RawAvi(LONG w, LONG h, DWORD fps, DWORD riffLimit = AVIOutputFile::kRiffLimit)
      : out(riffLimit), width(w), height(h) {
    // Rows are padded to a multiple of four bytes: 64 pixels take 192 bytes, but a single pixel
    // takes 4 and not 3.
    frameBytes = DibStride24(w) * static_cast<DWORD>(h);
    // The streams must be set up before Video() and Audio() are used below. After a Reset, Video()
    // is null again, so Frame may not be called then.
    EXPECT_TRUE(out.InitOutputStreams());
    AVISTREAMHEADER& v = out.Video()->header;
    v.fccType = MakeFourCC('v', 'i', 'd', 's');
    v.dwScale = 1;
    v.dwRate = fps;
    // Just a starting value: once Finalize has run, the header in the file holds the real number
    // of frames.
    v.dwLength = 1;
    v.dwSuggestedBufferSize = frameBytes;
    v.dwQuality = 0xFFFFFFFF;
    v.rcFrame = {0, 0, static_cast<SHORT>(w), static_cast<SHORT>(h)};
    const BITMAPINFOHEADER bih = MakeDib24Header(w, h);
    out.Video()->SetFormat(&bih, sizeof bih);
    // PCM, one channel, 8000 samples a second of one byte each, so sound bytes divided by 8000
    // give seconds. Silence in this unsigned format is 0x80, not 0.
    WAVEFORMATEX wf{1, 1, 8000, 8000, 1, 8, 0};
    AVISTREAMHEADER& a = out.Audio()->header;
    a.fccType = MakeFourCC('a', 'u', 'd', 's');
    a.fccHandler = 1;
    a.dwScale = 1;
    a.dwRate = 8000;
    a.dwLength = 1;
    a.dwSampleSize = 1;
    out.Audio()->SetFormat(&wf, sizeof wf);
  }
  bool Open(const std::string& path) { return out.Init(qv::FromUtf8(path).c_str(), width, height, true, true); }
  // data has to point to a whole frame of frameBytes bytes. Without key the chunk gets no flag in
  // idx1, and in a standard index the top bit of its size word is set.
  DWORD Frame(const void* data, bool key) { return out.Video()->Write(key ? AVIIF_KEYFRAME : 0, data, frameBytes, 1); }
  // Sound chunks are flagged as key frames throughout; the idx1 check in
  // HeaderLayoutAndSingleRiffIndex counts on it.
  DWORD Sound(const void* data, DWORD n) { return out.Audio()->Write(AVIIF_KEYFRAME, data, n, 1); }
};

// Gives each test a folder of its own, so fixed file names cannot clash. A test's RawAvi is a
// local of the test body and is gone before TearDown removes the folder.
class AviWriter : public ::testing::Test {
 protected:
  void SetUp() override { dir = MakeTempDir(); ASSERT_FALSE(dir.empty()); }
  void TearDown() override { RemoveTree(dir); }
  std::string dir;
};

// With -xerror ffmpeg stops with a failing status at an error instead of carrying on, so the exit
// status alone decides. The decoded output goes to the null muxer.
bool DecodesCleanly(const std::string& path) {
  std::string out;
  return RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-xerror", "-i", path, "-f", "null", "-"}, &out) == 0;
}

// One standard index chunk. An entry's position in the file is base plus its 32-bit offset, which
// is how chunks beyond 4 GiB stay reachable.
struct StdIndex {
  uint64_t base;
  std::vector<std::pair<uint32_t, uint32_t>> entries;  // offset, size word
};

// Follows a super index to its standard index chunks.
std::vector<StdIndex> ReadSuperIndex(const std::string& path, const RiffNode& indx) {
  std::vector<StdIndex> result;
  // The count of used entries follows the 8-byte chunk header and 4 bytes of entry size and index
  // type.
  const uint32_t inUse = Read32(path, indx.offset + 8 + 4);
  for (uint32_t i = 0; i < inUse; ++i) {
    // Entries begin after a 24-byte head and take 16 bytes each; the first 8 are the file position
    // of a standard index chunk. Entry 2 is thus at indx.offset + 8 + 24 + 32.
    const uint64_t at = indx.offset + 8 + 24 + 16 * i;
    const auto q = ReadAt(path, at, 8);
    uint64_t ixPos;
    std::memcpy(&ixPos, q.data(), 8);
    StdIndex ix;
    // ixPos is the chunk's header, so its fields lie 8 bytes further on than in the body: count at
    // 12, base at 20, entries of 8 bytes from 32.
    const uint32_t n = Read32(path, ixPos + 12);
    const auto b = ReadAt(path, ixPos + 20, 8);
    std::memcpy(&ix.base, b.data(), 8);
    const auto e = ReadAt(path, ixPos + 32, 8 * n);
    for (uint32_t k = 0; k < n; ++k) {
      uint32_t off, size;
      std::memcpy(&off, &e[8 * k], 4);
      std::memcpy(&size, &e[8 * k + 4], 4);
      ix.entries.push_back({off, size});
    }
    result.push_back(ix);
  }
  return result;
}

TEST_F(AviWriter, HeaderLayoutAndSingleRiffIndex) {
  const std::string path = dir + "/one.avi";
  RawAvi avi(4, 2, 10);
  ASSERT_TRUE(avi.Open(path));
  std::vector<uint8_t> frame(avi.frameBytes);
  std::vector<uint8_t> sound(801, 0x80);  // odd size: padded in the file, exact in the index
  // Ten frames, with sound after frames 0, 3, 6 and 9, make 14 chunks in the order 00dc, 01wb,
  // 00dc and so on. Frames 0 and 5 are the key frames.
  for (int i = 0; i < 10; ++i) {
    std::fill(frame.begin(), frame.end(), static_cast<uint8_t>(20 * i + 1));
    ASSERT_EQ(avi.Frame(frame.data(), i % 5 == 0), ERROR_SUCCESS);
    if (i % 3 == 0) {
      ASSERT_EQ(avi.Sound(sound.data(), 801), ERROR_SUCCESS);
    }
  }
  ASSERT_TRUE(avi.out.Finalize());
  EXPECT_FALSE(avi.out.IsOpen());

  const auto top = TopLevel(path);
  ASSERT_EQ(top.size(), 1u);
  EXPECT_EQ(top[0].type, Fcc("AVI "));
  // A RIFF size leaves out its own 8-byte header. Equality also shows that no space claimed in
  // advance is left at the end.
  EXPECT_EQ(top[0].size, FileSize(path) - 8);
  const auto parts = Children(path, top[0]);
  // hdrl, padding JUNK, movi, idx1.
  ASSERT_EQ(parts.size(), 4u);
  EXPECT_EQ(parts[0].offset + 8 + parts[0].size, 8838u);  // header list end with 40 + 18 byte formats
  EXPECT_EQ(parts[1].id, Fcc("JUNK"));
  // The padding fills the gap up to the movi list: 8838 + 8 + 1394 = 10240.
  EXPECT_EQ(parts[1].size, 1394u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(ReadAt(path, parts[1].offset + 8, 12).data()), 11),
            "AVI OpenDML");
  EXPECT_EQ(parts[2].offset, 10240u);
  EXPECT_EQ(parts[2].type, Fcc("movi"));
  const auto chunks = Children(path, parts[2]);
  ASSERT_EQ(chunks.size(), 14u);
  EXPECT_EQ(chunks[0].offset, 10252u);
  EXPECT_EQ(chunks[1].id, Fcc("01wb"));
  EXPECT_EQ(chunks[1].size, 801u);
  // The pad byte keeps the next chunk on an even position and is not counted in the size of 801.
  EXPECT_EQ(ReadAt(path, chunks[1].offset + 8 + 801, 1)[0], 0);

  ASSERT_EQ(parts[3].id, Fcc("idx1"));
  ASSERT_EQ(parts[3].size, 16u * chunks.size());
  const auto idx = ReadAt(path, parts[3].offset + 8, parts[3].size);
  int frameNo = 0;
  for (size_t i = 0; i < chunks.size(); ++i) {
    uint32_t rec[4];
    std::memcpy(rec, &idx[16 * i], 16);
    EXPECT_EQ(rec[0], chunks[i].id);
    // Offsets in idx1 count from the "movi" type word, 8 bytes into the list, and lead to chunk
    // headers. The first chunk therefore has offset 4: 10240 + 8 + 4 = 10252.
    EXPECT_EQ(parts[2].offset + 8 + rec[2], chunks[i].offset);
    EXPECT_EQ(rec[3], chunks[i].size);
    const bool video = chunks[i].id == Fcc("00dc");
    EXPECT_EQ(rec[1], (!video || frameNo % 5 == 0) ? AVIIF_KEYFRAME : 0u) << i;
    if (video) ++frameNo;
  }

  RiffNode node;
  const RiffNode hdrl = parts[0];
  ASSERT_TRUE(FindNode(path, hdrl, Fcc("avih"), &node));
  const uint32_t totalFrames = Read32(path, node.offset + 8 + 16);
  EXPECT_EQ(totalFrames, 10u);
  ASSERT_TRUE(FindNode(path, hdrl, Fcc("dmlh"), &node));
  EXPECT_EQ(Read32(path, node.offset + 8), totalFrames);
  int junk = 0;
  for (const auto& strl : Children(path, hdrl)) {
    if (strl.type != Fcc("strl")) continue;
    // Each stream list keeps room for a super index: 4120 = 24 + 256 * 16, the head and entry
    // sizes that ReadSuperIndex uses.
    for (const auto& c : Children(path, strl)) junk += c.id == Fcc("JUNK") && c.size == 4120;
  }
  EXPECT_EQ(junk, 2);  // no super index in a one-RIFF file

  EXPECT_EQ(ProbeStream(path, "v:0", "codec_name"), "rawvideo");
  EXPECT_EQ(ProbeStream(path, "v:0", "nb_read_packets", true), "10");
  EXPECT_EQ(ProbeStream(path, "a:0", "codec_name"), "pcm_u8");
  EXPECT_TRUE(DecodesCleanly(path));
}

TEST_F(AviWriter, VideoRateFollowsSoundLength) {
  // 164000 bytes at 8000 a second last 20.5 s, and 300 / 20.5 = 14.634, stored as 1463 / 100. At
  // the nominal 15 the picture would end after 20 s, half a second before the sound.
  struct Case { int frames; DWORD soundBytes; DWORD rate, scale; } cases[] = {
      {300, 164000, 1463, 100},  // 20.5 s of sound: 14.63 frames per second
      {30, 0, 15, 1},            // no sound at all keeps the nominal rate
  };
  for (const auto& c : cases) {
    // Both cases use the same name, so the second Open also has to replace a finished file.
    const std::string path = dir + "/rate.avi";
    RawAvi avi(2, 2, 15);
    ASSERT_TRUE(avi.Open(path));
    std::vector<uint8_t> frame(avi.frameBytes, 7), sound(8200, 0x80);
    for (int i = 0; i < c.frames; ++i) ASSERT_EQ(avi.Frame(frame.data(), true), ERROR_SUCCESS);
    for (DWORD n = 0; n < c.soundBytes; n += 8200) ASSERT_EQ(avi.Sound(sound.data(), 8200), ERROR_SUCCESS);
    ASSERT_TRUE(avi.out.Finalize());
    RiffNode strh;
    // The search is depth-first and the video stream comes first, so this is the video header. In
    // its body the scale is at 20, the rate at 24 and the length at 32.
    ASSERT_TRUE(FindNode(path, TopLevel(path)[0], Fcc("strh"), &strh));
    EXPECT_EQ(Read32(path, strh.offset + 8 + 20), c.scale) << c.frames;
    EXPECT_EQ(Read32(path, strh.offset + 8 + 24), c.rate) << c.frames;
    EXPECT_EQ(Read32(path, strh.offset + 8 + 32), static_cast<uint32_t>(c.frames));
    EXPECT_TRUE(DecodesCleanly(path));
  }
}

TEST_F(AviWriter, BeyondFourGiBUsesOpenDmlIndexes) {
  const std::string path = dir + "/big.avi";
  RawAvi avi(1024, 1024, 30);  // 3 MiB frames; zero frames stay holes in the sparse file
  ASSERT_TRUE(avi.Open(path));
  // 1450 frames of 3 MiB are 4350 MiB, past the 4096 MiB that a 32-bit position can reach.
  const int kFrames = 1450;
  std::vector<uint8_t> zero(avi.frameBytes, 0), marked(avi.frameBytes, 0), sound(8000, 0x80);
  for (int i = 0; i < kFrames; ++i) {
    // The first and last frames carry their number in four bytes and 0xAB in the fifth. Everything
    // between is zero, so an index that leads to the wrong place is noticed.
    const bool mark = i == 0 || i == kFrames - 1;
    if (mark) {
      std::memcpy(marked.data(), &i, sizeof i);
      marked[4] = 0xAB;
    }
    ASSERT_EQ(avi.Frame(mark ? marked.data() : zero.data(), i % 100 == 0), ERROR_SUCCESS) << i;
    if (i % 30 == 0) {
      ASSERT_EQ(avi.Sound(sound.data(), 8000), ERROR_SUCCESS);
    }
  }
  ASSERT_GT(avi.out.RiffCount(), 0);
  ASSERT_TRUE(avi.out.Finalize());
  ASSERT_GT(FileSize(path), 0x100000000ull);

  const auto top = TopLevel(path);
  ASSERT_EQ(top.size(), 3u);
  EXPECT_EQ(top[1].type, Fcc("AVIX"));
  EXPECT_EQ(top[2].type, Fcc("AVIX"));
  EXPECT_EQ(top.back().offset + 8 + top.back().size, FileSize(path));

  // The legacy index covers the first RIFF only; avih counts its frames, dmlh all.
  const auto first = Children(path, top[0]);
  // The first RIFF ends with its movi list followed by idx1, so both are taken from the back.
  RiffNode idx1 = first.back(), movi0 = first[first.size() - 2];
  ASSERT_EQ(idx1.id, Fcc("idx1"));
  const auto firstChunks = Children(path, movi0);
  EXPECT_EQ(idx1.size, 16u * firstChunks.size());
  int firstFrames = 0;
  for (const auto& c : firstChunks) firstFrames += c.id == Fcc("00dc");
  RiffNode node;
  ASSERT_TRUE(FindNode(path, top[0], Fcc("avih"), &node));
  EXPECT_EQ(Read32(path, node.offset + 8 + 16), static_cast<uint32_t>(firstFrames));
  ASSERT_TRUE(FindNode(path, top[0], Fcc("dmlh"), &node));
  EXPECT_EQ(Read32(path, node.offset + 8), static_cast<uint32_t>(kFrames));

  // Super indexes in place of the reservations, standard indexes at the end.
  std::vector<RiffNode> indx;
  for (const auto& strl : Children(path, Children(path, top[0])[0])) {
    if (strl.type != Fcc("strl")) continue;
    for (const auto& c : Children(path, strl))
      if (c.id == Fcc("indx")) indx.push_back(c);
  }
  ASSERT_EQ(indx.size(), 2u);
  const auto video = ReadSuperIndex(path, indx[0]);
  ASSERT_EQ(video.size(), 2u);  // 1450 entries spread over more than 4 GiB need two chunks
  size_t entries = 0;
  for (const auto& ix : video) entries += ix.entries.size();
  EXPECT_EQ(entries, static_cast<size_t>(kFrames));
  EXPECT_EQ(video[0].entries[0].second, avi.frameBytes);                      // key frame
  EXPECT_EQ(video[0].entries[1].second, avi.frameBytes | 0x80000000u);        // not a key frame
  const auto& last = video.back().entries.back();
  // Offsets in a standard index lead to the chunk's data, not to its header as in idx1, so the
  // mark is read without skipping 8 bytes.
  const auto data = ReadAt(path, video.back().base + last.first, 5);
  int mark = 0;
  std::memcpy(&mark, data.data(), 4);
  EXPECT_EQ(mark, kFrames - 1);
  EXPECT_EQ(data[4], 0xAB);
  size_t audioEntries = 0;
  for (const auto& ix : ReadSuperIndex(path, indx[1])) audioEntries += ix.entries.size();
  // Sound went in with frames 0, 30, up to 1440, which is 49 chunks; the division rounds up: 1479
  // / 30 = 49.
  EXPECT_EQ(audioEntries, static_cast<size_t>((kFrames + 29) / 30));

  EXPECT_EQ(ProbeStream(path, "v:0", "nb_read_packets", true), std::to_string(kFrames));
  EXPECT_EQ(ProbeStream(path, "a:0", "nb_read_packets", true), std::to_string((kFrames + 29) / 30));
}

TEST_F(AviWriter, FullDiskRefusesChunksAndStillFinalises) {
  const std::string path = dir + "/full.avi";
  RawAvi avi(64, 64, 10);
  // The process may not grow files past 1 MiB: the file system is "full" there.
  signal(SIGXFSZ, SIG_IGN);
  // The limit holds for the whole process, so the old one is kept to be put back. With SIGXFSZ
  // ignored, a write past the limit fails with an error instead of ending the process.
  rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit limit = saved;
  limit.rlim_cur = 1 << 20;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  ASSERT_TRUE(avi.Open(path));
  std::vector<uint8_t> frame(avi.frameBytes, 0x55);
  int written = 0;
  DWORD r = ERROR_SUCCESS;
  // A chunk takes 8 + 12288 bytes, so at most 84 fit between 10252 and 1 MiB. 200 tries are
  // certain to meet the limit.
  for (int i = 0; i < 200 && r == ERROR_SUCCESS; ++i) {
    r = avi.Frame(frame.data(), true);
    written += r == ERROR_SUCCESS;
  }
  // Finalize runs while the limit is still on: the indexes have to find room although the disk is
  // "full".
  const bool finalised = avi.out.Finalize();
  setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_EQ(r, ERROR_HANDLE_DISK_FULL);
  EXPECT_GT(written, 10);
  EXPECT_LT(written, 200);
  ASSERT_TRUE(finalised);
  EXPECT_EQ(ProbeStream(path, "v:0", "nb_read_packets", true), std::to_string(written));
  EXPECT_TRUE(DecodesCleanly(path));
}

TEST_F(AviWriter, WriteFaultLeavesNoIndexEntry) {
  const std::string path = dir + "/fault.avi";
  RawAvi avi(64, 64, 10);
  ASSERT_TRUE(avi.Open(path));  // space already claimed ahead of the data
  std::vector<uint8_t> frame(avi.frameBytes, 0x33);
  for (int i = 0; i < 5; ++i) ASSERT_EQ(avi.Frame(frame.data(), true), ERROR_SUCCESS);
  signal(SIGXFSZ, SIG_IGN);
  rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit limit = saved;
  // Five chunks of 12296 bytes end at 71732, and the limit is 71832. The sixth gets 100 bytes in
  // and then fails, which must be told as a write fault and not as a full disk.
  limit.rlim_cur = 10252 + 5 * (8 + avi.frameBytes) + 100;  // the next frame gets only partly in
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  const DWORD failed = avi.Frame(frame.data(), true);
  setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_EQ(failed, static_cast<DWORD>(ERROR_WRITE_FAULT));
  // Writing goes on where the failed chunk began; its index entry was never made.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(avi.Frame(frame.data(), true), ERROR_SUCCESS);
  ASSERT_TRUE(avi.out.Finalize());
  EXPECT_EQ(ProbeStream(path, "v:0", "nb_read_packets", true), "8");
  const auto parts = Children(path, TopLevel(path)[0]);
  EXPECT_EQ(parts.back().id, Fcc("idx1"));
  // Five frames before the fault and three after it make 8 records of 16 bytes. A record for the
  // failed chunk would show here.
  EXPECT_EQ(parts.back().size, 16u * 8);
  EXPECT_TRUE(DecodesCleanly(path));
}

TEST_F(AviWriter, RiffCountIsBoundedAndTheFileStaysComplete) {
  const std::string path = dir + "/riffs.avi";
  RawAvi avi(16, 16, 30, 64 * 1024);  // small RIFFs, so that the bound is reached quickly
  ASSERT_TRUE(avi.Open(path));
  std::vector<uint8_t> frame(avi.frameBytes, 0x44);
  int written = 0;
  DWORD r = ERROR_SUCCESS;
  // A frame chunk is 776 bytes, so 64 RIFFs of 64 KiB hold about 5400 of them. The 100000 only
  // stops the loop if the bound never comes.
  while (r == ERROR_SUCCESS && written < 100000) {
    r = avi.Frame(frame.data(), written % 30 == 0);
    written += r == ERROR_SUCCESS;
  }
  EXPECT_EQ(r, static_cast<DWORD>(ERROR_FILE_TOO_LARGE));
  ASSERT_TRUE(avi.out.Finalize());
  const auto top = TopLevel(path);
  EXPECT_GE(top.size(), 63u);
  EXPECT_LE(top.size(), 64u);
  // The last RIFF reaches exactly to the end of the file, so the refused frame leaves nothing
  // behind it.
  EXPECT_EQ(top.back().offset + 8 + top.back().size, FileSize(path));
  EXPECT_EQ(ProbeStream(path, "v:0", "nb_read_packets", true), std::to_string(written));
  EXPECT_TRUE(DecodesCleanly(path));
}

TEST_F(AviWriter, SuperIndexSlotsAreBounded) {
  const std::string path = dir + "/slots.avi";
  RawAvi avi(1, 1, 30);
  ASSERT_TRUE(avi.Open(path));
  // One pixel is three colour bytes and one byte of row padding.
  const uint8_t pixel[4] = {1, 2, 3, 0};
  // Each slot of the super index leads to one standard index of at most kIndexGroup entries, so
  // their product is the most chunks a stream can have.
  const int kMost = AVIOutputFile::kSuperIndexSlots * static_cast<int>(AVIOutputFile::kIndexGroup);
  for (int i = 0; i < kMost; ++i) ASSERT_EQ(avi.Frame(pixel, i % 30 == 0), ERROR_SUCCESS) << i;
  EXPECT_EQ(avi.Frame(pixel, false), static_cast<DWORD>(ERROR_FILE_TOO_LARGE));
  EXPECT_EQ(avi.Sound(pixel, 4), ERROR_SUCCESS);  // the other stream has its own slots
  ASSERT_TRUE(avi.out.Finalize());
  EXPECT_EQ(ProbeStream(path, "v:0", "nb_read_packets", true), std::to_string(kMost));
}

// With no room for the header, Init fails and takes back the file it made:
// the process limit stands for a full disk everywhere, a full tmpfs where
// the test may mount one.
TEST_F(AviWriter, RecordingThatCannotStartLeavesNoFile) {
  signal(SIGXFSZ, SIG_IGN);
  struct Case {
    const char* name;
    // The header runs to 10252 bytes, so a limit of 5000 cuts it in the middle.
    rlim_t limit;  // RLIM_INFINITY: a real full file system
  } cases[] = {{"no byte may be written", 0}, {"the header gets partly in", 5000}, {"full tmpfs", RLIM_INFINITY}};
  for (const Case& c : cases) {
    std::string folder = dir;
    std::string disk = dir + "/disk";
    if (c.limit == RLIM_INFINITY) {
      ASSERT_EQ(mkdir(disk.c_str(), 0700), 0);
      if (mount("qvtest", disk.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") != 0) {
        rmdir(disk.c_str());
        std::printf("skipped the tmpfs case: no permission to mount\n");
        continue;
      }
      std::string filler = disk + "/filler";
      FILE* f = std::fopen(filler.c_str(), "wb");
      std::vector<char> block(4096, 'f');
      // Flushing after each block brings the error of the full file system to light at once;
      // otherwise it could stay hidden in the stdio buffer.
      while (f && std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::fflush(f) == 0) {
      }
      if (f) std::fclose(f);
      folder = disk;
    }
    const std::string path = folder + "/rec.avi";
    RawAvi avi(64, 64, 10);
    rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limit = saved;
    limit.rlim_cur = c.limit;
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);  // no ASSERT while the tmpfs is mounted
    const bool opened = avi.Open(path);
    setrlimit(RLIMIT_FSIZE, &saved);
    struct stat st;
    // Looked up before the unmount, which takes the whole tmpfs and anything left on it away. The
    // checks wait until the mount is gone, so a failure cannot leave it behind.
    const bool left = stat(path.c_str(), &st) == 0;
    if (folder == disk) {
      umount(disk.c_str());
      rmdir(disk.c_str());
    }
    EXPECT_FALSE(opened) << c.name;
    EXPECT_FALSE(left) << c.name;
    EXPECT_FALSE(avi.out.IsOpen()) << c.name;
  }
  // A link in the way is left as it is, and so is the file it points to.
  const std::string target = dir + "/kept.avi";
  std::ofstream(target) << "old";
  ASSERT_EQ(symlink(target.c_str(), (dir + "/link.avi").c_str()), 0);
  RawAvi avi(64, 64, 10);
  rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit none = saved;
  none.rlim_cur = 0;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &none), 0);
  const bool opened = avi.Open(dir + "/link.avi");
  setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_FALSE(opened);
  struct stat st;
  EXPECT_EQ(lstat((dir + "/link.avi").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  // lstat above looks at the link itself, while stat follows it and so shows that the target still
  // exists.
  EXPECT_EQ(stat(target.c_str(), &st), 0);
}

TEST_F(AviWriter, RefusesBadInputAndResetsCleanly) {
  RawAvi avi(8, 8, 10);
  EXPECT_FALSE(avi.out.Init(u"", 8, 8, true, true));
  EXPECT_FALSE(avi.Open(dir + "/missing/folder/x.avi"));
  // The streams exist but no file is open, so the chunk is refused. The failed attempts must not
  // spoil the object: the same one opens a file below.
  EXPECT_EQ(avi.Frame(std::vector<uint8_t>(avi.frameBytes).data(), true), ERROR_INVALID_HANDLE);
  EXPECT_TRUE(avi.out.Finalize());  // never opened

  const std::string path = dir + "/reset.avi";
  ASSERT_TRUE(avi.Open(path));
  std::vector<uint8_t> frame(avi.frameBytes, 1);
  ASSERT_EQ(avi.Frame(frame.data(), true), ERROR_SUCCESS);
  avi.out.Reset();  // abandoned: cut to the data written, no preallocated tail
  EXPECT_FALSE(avi.out.IsOpen());
  EXPECT_EQ(avi.out.Video(), nullptr);
  // An 8 x 8 frame has 8 rows of 24 bytes, so the file ends at 10252 + 8 + 192 = 10452, with no
  // index written.
  EXPECT_EQ(FileSize(path), 10252u + 8 + avi.frameBytes);
}

}  // namespace
