// OpenDML AVI writer: one video and one audio stream, interleaved as chunks
// arrive, split into further RIFFs past 2 GiB, with idx1, ix## and indx indexes.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/win/wintypes.h"
#include "recorder/engine/avi_index.h"

typedef DWORD FOURCC;
constexpr FOURCC MakeFourCC(char a, char b, char c, char d) {
  return static_cast<DWORD>(static_cast<BYTE>(a)) | (static_cast<DWORD>(static_cast<BYTE>(b)) << 8) |
         (static_cast<DWORD>(static_cast<BYTE>(c)) << 16) | (static_cast<DWORD>(static_cast<BYTE>(d)) << 24);
}

#ifndef ERROR_HANDLE_DISK_FULL
#define ERROR_HANDLE_DISK_FULL 39L
#endif
#ifndef ERROR_FILE_TOO_LARGE
#define ERROR_FILE_TOO_LARGE 223L
#endif

constexpr DWORD AVIIF_KEYFRAME = 0x10;

struct AVIRect16 {
  SHORT left, top, right, bottom;
};

struct AVISTREAMHEADER {
  FOURCC fccType;
  FOURCC fccHandler;
  DWORD dwFlags;
  WORD wPriority;
  WORD wLanguage;
  DWORD dwInitialFrames;
  DWORD dwScale;
  DWORD dwRate;
  DWORD dwStart;
  DWORD dwLength;
  DWORD dwSuggestedBufferSize;
  DWORD dwQuality;
  DWORD dwSampleSize;
  AVIRect16 rcFrame;
};

struct MainAVIHeader {
  DWORD dwMicroSecPerFrame;
  DWORD dwMaxBytesPerSec;
  DWORD dwPaddingGranularity;
  DWORD dwFlags;
  DWORD dwTotalFrames;
  DWORD dwInitialFrames;
  DWORD dwStreams;
  DWORD dwSuggestedBufferSize;
  DWORD dwWidth;
  DWORD dwHeight;
  DWORD dwReserved[4];
};

#pragma pack(push, 2)
struct WAVEFORMATEX {
  WORD wFormatTag;
  WORD nChannels;
  DWORD nSamplesPerSec;
  DWORD nAvgBytesPerSec;
  WORD nBlockAlign;
  WORD wBitsPerSample;
  WORD cbSize;
};
#pragma pack(pop)

static_assert(sizeof(AVISTREAMHEADER) == 56 && sizeof(MainAVIHeader) == 56, "AVI headers");
static_assert(sizeof(WAVEFORMATEX) == 18, "WAVEFORMATEX");

class AVIOutputFile;

// A stream: its header and format block as written into the file.
class AVIOutputStream {
 public:
  explicit AVIOutputStream(AVIOutputFile* owner) : m_owner(owner) {}
  virtual ~AVIOutputStream() = default;
  // Writes one chunk; ERROR_SUCCESS, or why nothing was written.
  virtual DWORD Write(DWORD flags, const void* data, DWORD size, DWORD frames) = 0;
  // Completes the header from what was written.
  virtual bool Finalize() { return true; }

  void SetFormat(const void* data, size_t size);

  std::vector<BYTE> format;
  AVISTREAMHEADER header{};

 protected:
  AVIOutputFile* m_owner;
};

class AVIVideoOutputStream : public AVIOutputStream {
 public:
  using AVIOutputStream::AVIOutputStream;
  DWORD Write(DWORD flags, const void* data, DWORD size, DWORD frames) override;
  bool Finalize() override;

  DWORD frameCount = 0;
  FOURCC chunkId = MakeFourCC('0', '0', 'd', 'c');
};

class AVIAudioOutputStream : public AVIOutputStream {
 public:
  using AVIOutputStream::AVIOutputStream;
  DWORD Write(DWORD flags, const void* data, DWORD size, DWORD frames) override;
  bool Finalize() override;

  uint64_t byteCount = 0;
};

class AVIOutput {
 public:
  virtual ~AVIOutput() = default;
  virtual bool InitOutputStreams() = 0;
  virtual bool Init(const WCHAR* path, LONG width, LONG height, bool audio, bool interleaved) = 0;
  virtual bool Finalize() = 0;
  virtual bool IsPreview() const { return false; }
  virtual DWORD WriteChunk(FOURCC id, DWORD flags, const void* data, DWORD size) = 0;

  AVIVideoOutputStream* Video() const { return m_video.get(); }
  AVIAudioOutputStream* Audio() const { return m_audio.get(); }

 protected:
  std::unique_ptr<AVIAudioOutputStream> m_audio;
  std::unique_ptr<AVIVideoOutputStream> m_video;
};

class AVIOutputFile : public AVIOutput {
 public:
  static constexpr DWORD kRiffLimit = 0x7F000000;
  static constexpr int kMaxRiffs = 64;
  static constexpr int kSuperIndexSlots = 256;
  static constexpr size_t kIndexGroup = 3072;
  static constexpr size_t kHeaderBufferSize = 65536;

  // riffLimit: the most bytes of chunks one RIFF takes before the next begins.
  explicit AVIOutputFile(DWORD riffLimit = kRiffLimit);
  ~AVIOutputFile() override;

  bool InitOutputStreams() override;
  // Creates the file (replacing one) and writes the header; false without a file.
  bool Init(const WCHAR* path, LONG width, LONG height, bool audio, bool interleaved) override;
  // Completes indexes and headers and closes the file; true at once when never opened.
  bool Finalize() override;
  // ERROR_SUCCESS when the chunk and its index entry are in the file. Otherwise
  // nothing of the chunk counts: ERROR_FILE_TOO_LARGE when a bound is reached
  // (RIFF count, super-index slots, FAT size), ERROR_HANDLE_DISK_FULL,
  // ERROR_WRITE_FAULT, ERROR_NOT_ENOUGH_MEMORY. The file stays finalisable.
  DWORD WriteChunk(FOURCC id, DWORD flags, const void* data, DWORD size) override;

  // Back to the state of construction; an open file is cut to its data and closed.
  void Reset();
  bool IsOpen() const { return m_fd >= 0; }
  int RiffCount() const { return m_riffCount; }

 private:
  struct SuperIndexEntry {
    uint64_t offset;
    DWORD size;
    DWORD duration;
  };
  // Plans the standard index chunks of one stream while chunks arrive, so that
  // a chunk that would need a 257th one is refused instead of lost at the end.
  struct IndexPlan {
    int chunks = 0;
    size_t inGroup = 0;
    uint64_t base = 0;
  };

  void CloseWithoutFinalize();
  bool WriteBytes(const void* data, size_t n, bool mayLeaveHole = false);
  bool WriteAt(uint64_t offset, const void* data, size_t n);
  bool ExtendTo(uint64_t target);
  bool BeginRiff();
  void CloseRiff();
  bool WriteLegacyIndex();
  void WriteStandardIndexes(int stream);
  bool StartsIndexChunk(const IndexPlan& plan, uint64_t offset) const;
  static int StreamOf(FOURCC id);

  size_t HdrPut(const void* data, size_t n);
  size_t HdrChunk(FOURCC id, const void* data, size_t n);
  size_t HdrBeginList(FOURCC type);
  void HdrEndList(size_t at);

  int m_fd = -1;
  uint64_t m_pos = 0;
  uint64_t m_riffBytes = 0;
  uint64_t m_moviOffset[kMaxRiffs] = {};
  uint64_t m_moviSize[kMaxRiffs] = {};
  uint64_t m_riffOffset[kMaxRiffs] = {};
  uint64_t m_riffSize[kMaxRiffs] = {};
  int m_riffCount = 0;
  bool m_riffOpen = false;
  size_t m_avihOff = 0, m_videoStrhOff = 0, m_audioStrhOff = 0, m_audioStrfOff = 0;
  size_t m_videoIndexOff = 0, m_audioIndexOff = 0, m_dmlhOff = 0;
  std::unique_ptr<AVIIndexList> m_legacy, m_audioIndex, m_videoIndex;
  std::vector<BYTE> m_hdr;
  size_t m_hdrUsed = 0;
  MainAVIHeader m_mainHeader{};
  DWORD m_riffLimitSetting;
  DWORD m_firstRiffLimit;
  bool m_createAlways = true;
  bool m_openDml = true;
  bool m_initDone = false;
  uint64_t m_preallocEnd = 0;
  uint64_t m_furthest = 0;
  DWORD m_maxDistance[2] = {};
  uint64_t m_prevChunk[2] = {};
  DWORD m_chunkCount[2] = {};
  bool m_fat = false;
  DWORD m_indexReserve = 0;
  bool m_growFailed = false;
  IndexPlan m_plan[2];
  std::vector<SuperIndexEntry> m_super[2];
};
