/*
 * Writes a video stream and an optional audio stream into an AVI file of one or more RIFFs. Init
 * builds the header in m_hdr and writes it with placeholder sizes. The streams' Write methods then
 * hand their data to WriteChunk, which appends at m_pos, opens another RIFF when the current one
 * is full and collects index entries in memory. Finalize writes the remaining indexes and goes
 * back to fill in the header and the sizes. The order is InitOutputStreams, stream headers and
 * formats, Init, writes, Finalize; Reset must come before another file, as Init does not clear the
 * RIFF and index counters.
 */
#include "recorder/engine/avi_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <new>

#include "platform/win/text.h"

namespace {

constexpr FOURCC kRiff = MakeFourCC('R', 'I', 'F', 'F');
constexpr FOURCC kList = MakeFourCC('L', 'I', 'S', 'T');
constexpr FOURCC kJunk = MakeFourCC('J', 'U', 'N', 'K');
constexpr FOURCC kMovi = MakeFourCC('m', 'o', 'v', 'i');
constexpr uint64_t k4G = 0x100000000ull;
constexpr uint64_t kGrowStep = 0x800000;     // 8 MiB
constexpr size_t kSuperIndexBytes = 32 + 4096;
constexpr size_t kIndexBatch = 64;
constexpr long kMsdosSuperMagic = 0x4d44;
const char kIdentText[] = "AVI OpenDML QuorvaneRecord release";

// memcpy permits the unaligned positions used in the index records. Bytes go out in host order, so
// the host must be little-endian, as RIFF is.
void Put32(BYTE* p, DWORD v) { std::memcpy(p, &v, 4); }
void Put64(BYTE* p, uint64_t v) { std::memcpy(p, &v, 8); }
void Put16(BYTE* p, WORD v) { std::memcpy(p, &v, 2); }

// Comparing the buffer with itself shifted by one byte shows that all bytes equal the first, which
// is zero: {0, 0, 5} fails because {0, 0} differs from {0, 5}. An empty buffer gives false before
// p[0] is read.
bool IsAllZero(const void* data, size_t n) {
  const BYTE* p = static_cast<const BYTE*>(data);
  return n > 0 && p[0] == 0 && std::memcmp(p, p + 1, n - 1) == 0;
}

}  // namespace

// The size must not change between Init, which lays out the strf chunk with it, and Finalize,
// which copies the audio format over that chunk again.
void AVIOutputStream::SetFormat(const void* data, size_t size) {
  const BYTE* p = static_cast<const BYTE*>(data);
  format.assign(p, p + size);
}

DWORD AVIVideoOutputStream::Write(DWORD flags, const void* data, DWORD size, DWORD frames) {
  const DWORD r = m_owner->WriteChunk(chunkId, flags, data, size);
  // Counted only after the chunk is in. CloseRiff runs inside WriteChunk and so sees the total
  // without the frame that opens the next RIFF.
  if (r == ERROR_SUCCESS) frameCount += frames;
  return r;
}

bool AVIVideoOutputStream::Finalize() {
  header.dwLength = frameCount ? frameCount : 1;
  return true;
}

DWORD AVIAudioOutputStream::Write(DWORD flags, const void* data, DWORD size, DWORD) {
  const DWORD r = m_owner->WriteChunk(MakeFourCC('0', '1', 'w', 'b'), flags, data, size);
  if (r == ERROR_SUCCESS) byteCount += size;
  return r;
}

bool AVIAudioOutputStream::Finalize() {
  if (format.size() < sizeof(WAVEFORMATEX)) return false;
  WAVEFORMATEX wf;
  std::memcpy(&wf, format.data(), sizeof wf);
  if (wf.nBlockAlign == 0) return false;
  // Samples are whole blocks: 1764000 bytes with nBlockAlign 4 give 441000. A dwRate of 176400
  // over a dwScale of 4 is 44100 a second, hence 10 seconds.
  const uint64_t samples = byteCount / wf.nBlockAlign;
  header.dwLength = samples ? static_cast<DWORD>(std::min<uint64_t>(samples, 0xFFFFFFFFu)) : 1;
  header.dwRate = wf.nAvgBytesPerSec;
  header.dwScale = wf.nBlockAlign;
  return true;
}

AVIOutputFile::AVIOutputFile(DWORD riffLimit)
    : m_hdr(kHeaderBufferSize, 0), m_riffLimitSetting(riffLimit), m_firstRiffLimit(riffLimit) {}

AVIOutputFile::~AVIOutputFile() { CloseWithoutFinalize(); }

// The sizes in the file stay placeholders. If Init had succeeded, m_initDone remains set, so
// WriteChunk answers ERROR_INVALID_HANDLE and Init refuses to run until Reset.
void AVIOutputFile::CloseWithoutFinalize() {
  if (m_fd >= 0) {
    // Cut the preallocated tail so that only written data remains.
    if (ftruncate(m_fd, static_cast<off_t>(m_furthest)) != 0) {
      // Nothing more can be done for a file being abandoned.
    }
    close(m_fd);
    m_fd = -1;
  }
  m_legacy.reset();
  m_audioIndex.reset();
  m_videoIndex.reset();
}

// Destroys the streams too, so pointers to them become invalid and InitOutputStreams has to run
// again. m_createAlways and m_openDml return to true; other values must be set after this call.
void AVIOutputFile::Reset() {
  CloseWithoutFinalize();
  m_audio.reset();
  m_video.reset();
  m_pos = m_riffBytes = 0;
  std::fill(std::begin(m_moviOffset), std::end(m_moviOffset), 0);
  std::fill(std::begin(m_moviSize), std::end(m_moviSize), 0);
  std::fill(std::begin(m_riffOffset), std::end(m_riffOffset), 0);
  std::fill(std::begin(m_riffSize), std::end(m_riffSize), 0);
  m_riffCount = 0;
  m_riffOpen = false;
  m_avihOff = m_videoStrhOff = m_audioStrhOff = m_audioStrfOff = 0;
  m_videoIndexOff = m_audioIndexOff = m_dmlhOff = 0;
  m_hdr.assign(kHeaderBufferSize, 0);
  m_hdrUsed = 0;
  m_mainHeader = MainAVIHeader{};
  m_firstRiffLimit = m_riffLimitSetting;
  m_createAlways = m_openDml = true;
  m_initDone = false;
  m_preallocEnd = m_furthest = 0;
  for (int s = 0; s < 2; ++s) {
    m_maxDistance[s] = 0;
    m_prevChunk[s] = 0;
    m_chunkCount[s] = 0;
    m_plan[s] = IndexPlan{};
    m_super[s].clear();
  }
  m_fat = false;
  m_indexReserve = 0;
  m_growFailed = false;
}

// Makes both streams, or neither when memory runs out; Init drops the audio stream if it is called
// without audio.
bool AVIOutputFile::InitOutputStreams() {
  try {
    m_audio.reset(new AVIAudioOutputStream(this));
    m_video.reset(new AVIVideoOutputStream(this));
  } catch (const std::bad_alloc&) {
    m_audio.reset();
    m_video.reset();
    return false;
  }
  return true;
}

// The low 16 bits hold the first two characters, the second one in the higher byte: "00" is 0x3030
// and gives 0, "01" is 0x3130 and gives 1.
int AVIOutputFile::StreamOf(FOURCC id) {
  return (id & 0xFFFF) > (MakeFourCC('0', '0', 0, 0) & 0xFFFF) ? 1 : 0;
}

// Null data appends n zero bytes. The result is an offset into m_hdr, which Finalize uses to patch
// the header. There is no bounds check here: callers must leave room, which is why Init limits the
// format sizes.
size_t AVIOutputFile::HdrPut(const void* data, size_t n) {
  const size_t at = m_hdrUsed;
  if (data) std::memcpy(m_hdr.data() + at, data, n);
  else std::memset(m_hdr.data() + at, 0, n);
  m_hdrUsed += n;
  return at;
}

// Returns the offset of the chunk head, so the payload starts 8 bytes later. An odd payload gets a
// pad byte that the size field does not count.
size_t AVIOutputFile::HdrChunk(FOURCC id, const void* data, size_t n) {
  const DWORD head[2] = {id, static_cast<DWORD>(n)};
  const size_t at = HdrPut(head, 8);
  HdrPut(data, n);
  if (n & 1) HdrPut(nullptr, 1);
  return at;
}

size_t AVIOutputFile::HdrBeginList(FOURCC type) {
  const DWORD head[3] = {kList, 0, type};
  return HdrPut(head, 12);
}

// The size counts from the list type onward: a list holding nothing but its type takes 12 bytes
// and states 4.
void AVIOutputFile::HdrEndList(size_t at) { Put32(m_hdr.data() + at + 4, static_cast<DWORD>(m_hdrUsed - at - 8)); }

bool AVIOutputFile::Init(const WCHAR* path, LONG width, LONG height, bool audio, bool interleaved) {
  if (m_fd >= 0 || m_initDone || !path || !*path) return false;
  if (!audio) m_audio.reset();
  else if (!m_audio) return false;
  if (!m_video) return false;
  // A header that cannot fit the buffer is refused rather than cut.
  const size_t formats = m_video->format.size() + (m_audio ? m_audio->format.size() : 0);
  if (formats > kHeaderBufferSize / 2 || width <= 0 || height <= 0) return false;

  try {
    m_legacy.reset(new AVIIndexList);
    if (m_openDml) {
      m_videoIndex.reset(new AVIIndexList);
      m_audioIndex.reset(new AVIIndexList);
    }
  } catch (const std::bad_alloc&) {
    m_legacy.reset();
    m_videoIndex.reset();
    m_audioIndex.reset();
    return false;
  }

  const AVISTREAMHEADER& vh = m_video->header;
  m_mainHeader = MainAVIHeader{};
  // Rounded to the nearest microsecond: rate 60 and scale 1 give (1000000 + 30) / 60 = 16667. A
  // zero rate gives 0 and avoids the division.
  m_mainHeader.dwMicroSecPerFrame =
      vh.dwRate ? static_cast<DWORD>((static_cast<uint64_t>(vh.dwScale) * 1000000u + vh.dwRate / 2) / vh.dwRate) : 0;
  m_mainHeader.dwFlags = interleaved ? 0x110 : 0x10;
  m_mainHeader.dwTotalFrames = vh.dwLength;
  m_mainHeader.dwStreams = m_audio ? 2 : 1;
  m_mainHeader.dwWidth = static_cast<DWORD>(width);
  m_mainHeader.dwHeight = static_cast<DWORD>(height);

  const std::string file = qv::ToUtf8(path);
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (m_createAlways ? O_TRUNC : 0);
  m_fd = open(file.c_str(), flags, 0644);
  if (m_fd < 0) {
    m_legacy.reset();
    m_videoIndex.reset();
    m_audioIndex.reset();
    return false;
  }
  // A recording that cannot start leaves no empty file behind; only a plain
  // file this call opened is removed, never a device or what a link points to.
  struct stat opened;
  const bool removable = fstat(m_fd, &opened) == 0 && S_ISREG(opened.st_mode);
  auto fail = [&] {
    CloseWithoutFinalize();
    struct stat now;
    // lstat looks at a link itself, whose inode differs from that of the opened file, so the link
    // stays. removable is tested first because opened is not filled in when fstat fails.
    if (removable && lstat(file.c_str(), &now) == 0 && now.st_dev == opened.st_dev && now.st_ino == opened.st_ino)
      unlink(file.c_str());
    return false;
  };
  posix_fadvise(m_fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  struct statfs fs;
  m_fat = fstatfs(m_fd, &fs) == 0 && fs.f_type == kMsdosSuperMagic;

  m_hdrUsed = 0;
  const DWORD riff[3] = {kRiff, 0, MakeFourCC('A', 'V', 'I', ' ')};
  HdrPut(riff, 12);
  const size_t hdrl = HdrBeginList(MakeFourCC('h', 'd', 'r', 'l'));
  m_avihOff = HdrChunk(MakeFourCC('a', 'v', 'i', 'h'), &m_mainHeader, sizeof m_mainHeader);
  auto streamList = [&](AVIOutputStream& s, size_t& strhOff, size_t* strfOff, size_t& indexOff) {
    const size_t strl = HdrBeginList(MakeFourCC('s', 't', 'r', 'l'));
    strhOff = HdrChunk(MakeFourCC('s', 't', 'r', 'h'), &s.header, sizeof s.header);
    const size_t f = HdrChunk(MakeFourCC('s', 't', 'r', 'f'), s.format.data(), s.format.size());
    if (strfOff) *strfOff = f;
    // Holds the place of the super index, which Finalize writes over it at exactly the same length
    // so that nothing behind it moves. If none is needed, it remains a JUNK chunk that readers
    // skip.
    if (m_openDml) indexOff = HdrChunk(kJunk, nullptr, kSuperIndexBytes - 8);
    HdrEndList(strl);
    s.header.dwSuggestedBufferSize = 0;  // collects the largest chunk from here on
  };
  streamList(*m_video, m_videoStrhOff, nullptr, m_videoIndexOff);
  if (m_audio) streamList(*m_audio, m_audioStrhOff, &m_audioStrfOff, m_audioIndexOff);
  if (m_openDml) {
    const size_t odml = HdrBeginList(MakeFourCC('o', 'd', 'm', 'l'));
    m_dmlhOff = HdrChunk(MakeFourCC('d', 'm', 'l', 'h'), nullptr, 248);
    HdrEndList(odml);
  }
  HdrEndList(hdrl);

  // Pad so that the movi data begins on a 2048-byte boundary.
  const size_t pad = (2048 - (m_hdrUsed + 8) % 2048) % 2048;
  // The 8 in the formula is the JUNK chunk's own head: with 4800 bytes used, pad is 1336, and 4800
  // + 8 + 1336 = 6144 = 3 × 2048.
  if (pad > 0) {
    const size_t at = HdrChunk(kJunk, nullptr, pad);
    if (pad > 80) std::memcpy(m_hdr.data() + at + 8, kIdentText, sizeof kIdentText);
  }
  m_pos = 0;
  if (!WriteBytes(m_hdr.data(), m_hdrUsed)) return fail();
  m_riffOffset[0] = 0;
  m_moviOffset[0] = m_pos;
  // m_moviOffset is the position of the LIST head, so the size is at +4, the movi type at +8 and
  // the first chunk at +12. The list size here is a placeholder until Finalize.
  const DWORD movi[3] = {kList, 0x7FFFFFFF, kMovi};
  if (!WriteBytes(movi, sizeof movi)) return fail();
  m_riffOpen = true;
  struct stat st;
  if (fstat(m_fd, &st) == 0) m_preallocEnd = std::max<uint64_t>(m_preallocEnd, st.st_size);
  m_initDone = true;
  return true;
}

// Lengthens the file and never shortens it. Only bytes beyond m_furthest are held against the free
// space; if fstatvfs fails, that check is skipped and ftruncate decides.
bool AVIOutputFile::ExtendTo(uint64_t target) {
  if (target <= m_preallocEnd) return true;
  // ftruncate does not reserve blocks; claim only what the free space covers.
  struct statvfs vfs;
  if (fstatvfs(m_fd, &vfs) == 0) {
    const uint64_t free = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
    if (target > m_furthest && target - m_furthest > free) return false;
  }
  if (ftruncate(m_fd, static_cast<off_t>(target)) != 0) return false;
  m_preallocEnd = target;
  return true;
}

bool AVIOutputFile::WriteAt(uint64_t offset, const void* data, size_t n) {
  const BYTE* p = static_cast<const BYTE*>(data);
  while (n > 0) {
    const ssize_t w = pwrite(m_fd, p, n, static_cast<off_t>(offset));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;  // a write that makes no progress is an error, not a retry loop
    p += w;
    n -= static_cast<size_t>(w);
    offset += static_cast<uint64_t>(w);
  }
  return true;
}

// Appends at m_pos and advances it only on success. mayLeaveHole is passed for chunk data, which
// may be large and all zero; skipping that write is possible because ftruncate filled the new
// range with zeros.
bool AVIOutputFile::WriteBytes(const void* data, size_t n, bool mayLeaveHole) {
  if (!m_growFailed && m_pos + m_indexReserve + n + kGrowStep > m_preallocEnd) {
    // Rounds to an 8 MiB step that leaves at least 8 MiB spare: a need of 5000 bytes gives 16 MiB.
    // Later writes then seldom have to grow the file.
    const uint64_t target = (m_pos + m_indexReserve + n + 0xFFFFFF) & ~(kGrowStep - 1);
    // One refusal ends preallocation until Reset; pwrite then lengthens the file as it goes.
    if (!ExtendTo(target)) m_growFailed = true;
  }
  // Zero data past everything written inside the grown file already reads as zero.
  const bool hole = mayLeaveHole && m_pos >= m_furthest && m_pos + n <= m_preallocEnd && IsAllZero(data, n);
  if (!hole && !WriteAt(m_pos, data, n)) return false;
  m_pos += n;
  // Keeps its value when a failed chunk sets m_pos back, so zeros written over that range again
  // really go to disk and do not leave the old bytes.
  m_furthest = std::max(m_furthest, m_pos);
  return true;
}

bool AVIOutputFile::BeginRiff() {
  if (m_riffCount >= kMaxRiffs) return false;
  const uint64_t at = m_pos;
  const DWORD head[6] = {kRiff, kRiffLimit, MakeFourCC('A', 'V', 'I', 'X'), kList, kRiffLimit, kMovi};
  if (!WriteBytes(head, sizeof head)) return false;
  m_riffOffset[m_riffCount] = at;
  // Of the 24 bytes just written the last 12 are the LIST head, which is what m_moviOffset refers
  // to, as in the first RIFF.
  m_moviOffset[m_riffCount] = m_pos - 12;
  m_riffOpen = true;
  return true;
}

// Turns the collected entries into idx1 records of 16 bytes, written 64 at a time. The list is
// released whatever the outcome, so later chunks are no longer added to it.
bool AVIOutputFile::WriteLegacyIndex() {
  const size_t n = m_legacy->Count();
  const uint64_t start = m_pos;
  const DWORD head[2] = {MakeFourCC('i', 'd', 'x', '1'), static_cast<DWORD>(16 * n)};
  bool ok = WriteBytes(head, 8);
  BYTE batch[kIndexBatch * 16];
  for (size_t i = 0; ok && i < n;) {
    const size_t k = std::min(kIndexBatch, n - i);
    for (size_t j = 0; j < k; ++j, ++i) {
      const AVIIndexEntry& e = m_legacy->At(i);
      BYTE* r = batch + 16 * j;
      Put32(r, e.id);
      Put32(r + 4, (e.sizeWord & kIndexNotKeyFrame) ? 0 : AVIIF_KEYFRAME);
      Put32(r + 8, static_cast<DWORD>(e.offset));
      Put32(r + 12, e.sizeWord & ~kIndexNotKeyFrame);
    }
    ok = WriteBytes(batch, 16 * k);
  }
  if (!ok) m_pos = start;  // a partial idx1 lies outside the RIFF
  m_legacy.reset();
  return ok;
}

// m_riffCount is the index of the open RIFF until it is raised here, and the number of closed ones
// afterwards. The movi size is taken before idx1 is written, because idx1 follows the movi list;
// the RIFF size is taken after, because it includes idx1.
void AVIOutputFile::CloseRiff() {
  const int k = m_riffCount;
  m_moviSize[k] = m_pos - m_moviOffset[k] - 8;
  if (k == 0) {
    m_mainHeader.dwTotalFrames = m_video->frameCount;
    if (m_legacy) WriteLegacyIndex();
  }
  m_riffSize[k] = m_pos - m_riffOffset[k] - 8;
  ++m_riffCount;
  m_riffBytes = 0;
  m_riffOpen = false;
}

// Applies the same limits as the grouping in WriteStandardIndexes, so WriteChunk can count index
// chunks ahead. An entry's offset field has 32 bits and holds the distance from the group's base
// plus m_moviOffset[0] + 16, which must stay below 4 GiB.
bool AVIOutputFile::StartsIndexChunk(const IndexPlan& plan, uint64_t offset) const {
  return plan.chunks == 0 || plan.inGroup == kIndexGroup || m_moviOffset[0] + 16 + (offset - plan.base) >= k4G;
}

// Works out limits, index needs and disk space first, on local copies, so a refused chunk leaves
// the counters and the current RIFF as they were. Only then does it write, add the index entries
// and store the new counters.
DWORD AVIOutputFile::WriteChunk(FOURCC id, DWORD flags, const void* data, DWORD size) {
  if (m_fd < 0 || !m_initDone) return ERROR_INVALID_HANDLE;
  if (!m_riffOpen) return ERROR_WRITE_FAULT;
  if (!data && size) return ERROR_INVALID_PARAMETER;
  // Charges the pad byte and 16 bytes on top of the data, so 1001 bytes cost 1018. With the 24
  // bytes of a RIFF head added, a chunk over the limit could not fit even a fresh RIFF and is
  // refused.
  const uint64_t cost = static_cast<uint64_t>(size) + (size & 1) + 16;
  if (cost + 24 > m_firstRiffLimit) return ERROR_INVALID_PARAMETER;
  const bool newRiff = m_riffBytes + cost > m_firstRiffLimit;
  // The last RIFF slot is kept for the standard indexes written at the end.
  if (newRiff && (!m_openDml || m_riffCount + 1 >= kMaxRiffs - 1)) return ERROR_FILE_TOO_LARGE;

  const int s = StreamOf(id);
  const uint64_t pos = m_pos + (newRiff ? 24 : 0);
  const uint64_t indexOffset = pos - m_moviOffset[0] - 8;
  // A copy, stored back only after the chunk and its entries are in; otherwise a failed write
  // would use up a place in the group.
  IndexPlan plan = m_plan[s];
  if (m_openDml && StartsIndexChunk(plan, indexOffset)) {
    if (plan.chunks == kSuperIndexSlots) return ERROR_FILE_TOO_LARGE;
    ++plan.chunks;
    plan.inGroup = 0;
    plan.base = indexOffset;
  }
  ++plan.inGroup;

  const DWORD distance = static_cast<DWORD>(pos - m_prevChunk[s]);
  const DWORD maxDistance[2] = {s == 0 ? std::max(m_maxDistance[0], distance) : m_maxDistance[0],
                                s == 1 ? std::max(m_maxDistance[1], distance) : m_maxDistance[1]};
  const DWORD count[2] = {m_chunkCount[0] + (s == 0), m_chunkCount[1] + (s == 1)};
  uint64_t n = 0;
  for (int t = 0; t < 2; ++t) {
    if (maxDistance[t] == 0) continue;
    // The widest gap between chunks tells how many surely fit one index chunk. With gaps up to 1
    // MiB, 4096 fit in 4 GiB, so 10000 chunks need 3 index chunks, or more if kIndexGroup is below
    // 4096.
    const uint64_t per = std::min<uint64_t>(k4G / maxDistance[t], kIndexGroup);
    n += (count[t] + per - 1) / per;
  }
  // Room for the indexes still to come: 100 chunks in one index group need 32 + 1600 + 8 = 1640
  // bytes.
  const uint64_t reserve = (m_openDml ? 32 * n : 0) + 16 * (static_cast<uint64_t>(count[0]) + count[1]) + 8;
  const uint64_t m = (pos + reserve + size + 6166) & ~uint64_t(2047);
  // FAT cannot hold a file of 4 GiB, so the chunk is refused while the indexes still fit.
  if (m_fat && m >= k4G) return ERROR_FILE_TOO_LARGE;
  // Claimed before the first byte is written, so a full disk is reported here and not halfway
  // through a chunk.
  if (!ExtendTo(m)) return ERROR_HANDLE_DISK_FULL;
  m_indexReserve = static_cast<DWORD>(std::min<uint64_t>(reserve, 0xFFFFFFFFu));

  if (newRiff) {
    CloseRiff();
    // After a failure no RIFF is open, so later chunks get ERROR_WRITE_FAULT, while Finalize can
    // still complete the RIFFs already closed.
    if (!BeginRiff()) return ERROR_WRITE_FAULT;
  }
  const uint64_t start = m_pos;
  const DWORD head[2] = {id, size};
  static const BYTE zero = 0;
  if (!WriteBytes(head, 8) || (size && !WriteBytes(data, size, true)) || ((size & 1) && !WriteBytes(&zero, 1))) {
    m_pos = start;  // the next chunk overwrites what got through
    return ERROR_WRITE_FAULT;
  }
  // Index entries only for data that reached the file.
  const DWORD sizeWord = size | ((flags & AVIIF_KEYFRAME) ? 0 : kIndexNotKeyFrame);
  AVIIndexList* streamIndex = s == 0 ? m_videoIndex.get() : m_audioIndex.get();
  if (m_openDml && !streamIndex->Add(indexOffset, id, sizeWord)) {
    m_pos = start;
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  if (m_legacy && !m_legacy->Add(indexOffset, id, sizeWord)) {
    // Keeps the two lists in step: without this the stream index would list a chunk that the next
    // one overwrites.
    if (m_openDml) streamIndex->PopBack();
    m_pos = start;
    return ERROR_NOT_ENOUGH_MEMORY;
  }

  m_plan[s] = plan;
  m_maxDistance[s] = maxDistance[s];
  m_chunkCount[s] = count[s];
  m_prevChunk[s] = pos;
  m_riffBytes += cost;
  AVIOutputStream* stream = s == 1 && m_audio ? static_cast<AVIOutputStream*>(m_audio.get()) : m_video.get();
  stream->header.dwSuggestedBufferSize = std::max(stream->header.dwSuggestedBufferSize, size);
  return ERROR_SUCCESS;
}

// Splits the stream's entries into index chunks inside the open movi list and records each one in
// m_super for the super index. An error ends the loop, but the index chunks already recorded stay
// valid.
void AVIOutputFile::WriteStandardIndexes(int stream) {
  AVIIndexList* list = stream == 0 ? m_videoIndex.get() : m_audioIndex.get();
  if (!list || list->Count() == 0) return;
  const size_t count = list->Count();
  const DWORD sampleSize = stream == 1 && m_audio && m_audio->header.dwSampleSize ? m_audio->header.dwSampleSize : 1;
  BYTE batch[kIndexBatch * 8];
  for (size_t i = 0; i < count && m_super[stream].size() < static_cast<size_t>(kSuperIndexSlots);) {
    const uint64_t base = list->At(i).offset;
    const size_t k = std::min(kIndexGroup, count - i);
    // A group takes at least one entry and grows until it reaches kIndexGroup, the list ends or an
    // offset would no longer fit 32 bits.
    size_t n = 1;
    while (n < k && m_moviOffset[0] + 16 + (list->At(i + n).offset - base) < k4G) ++n;
    const uint64_t bytes = 32 + 8 * static_cast<uint64_t>(n);
    // Past the last RIFF slot the index still goes into the current RIFF: a
    // RIFF a little over its limit reads fine, a file without index does not.
    if (m_riffBytes + bytes > m_firstRiffLimit && m_riffCount + 1 < kMaxRiffs) {
      CloseRiff();
      if (!BeginRiff()) break;
    }
    uint64_t duration = 0;
    for (size_t j = 0; j < n; ++j) duration += list->At(i + j).sizeWord & ~kIndexNotKeyFrame;
    // Video counts its chunks, audio its samples: three chunks of 4410 bytes with a sample size of
    // 4 give 13230 / 4 = 3307.
    duration = stream == 0 ? n : duration / sampleSize;

    const uint64_t start = m_pos;
    const DWORD id = list->At(i).id;
    BYTE head[32] = {};
    // Moves the stream digits of the chunk id behind "ix": "01wb" becomes "ix01".
    Put32(head, MakeFourCC('i', 'x', 0, 0) | ((id & 0xFFFF) << 16));
    Put32(head + 4, static_cast<DWORD>(bytes - 8));
    Put16(head + 8, 2);
    head[10] = 0;
    head[11] = 1;
    Put32(head + 12, static_cast<DWORD>(n));
    Put32(head + 16, id);
    Put64(head + 20, base);
    bool ok = WriteBytes(head, sizeof head);
    for (size_t j = 0; ok && j < n;) {
      const size_t b = std::min(kIndexBatch, n - j);
      for (size_t q = 0; q < b; ++q, ++j) {
        const AVIIndexEntry& e = list->At(i + j);
        // Base plus this field is the file position of the chunk's data. With m_moviOffset[0] at
        // 6144, the first chunk has offset 4 and base 4; the field is 6160 and the sum 6164, right
        // after the head at 6156.
        Put32(batch + 8 * q, static_cast<DWORD>(m_moviOffset[0] + 16 + (e.offset - base)));
        Put32(batch + 8 * q + 4, e.sizeWord);
      }
      ok = WriteBytes(batch, 8 * b);
    }
    if (!ok) {
      m_pos = start;
      break;
    }
    m_riffBytes += bytes;
    m_super[stream].push_back({start, static_cast<DWORD>(bytes), static_cast<DWORD>(duration)});
    i += n;
  }
  list->Clear();
}

// Returns true when there is nothing to finish. If a stream's Finalize fails, the file stays open
// until CloseWithoutFinalize, Reset or the destructor closes it.
bool AVIOutputFile::Finalize() {
  if (!m_initDone) return true;
  if (m_fd < 0) return false;
  if (!m_video->Finalize() || (m_audio && !m_audio->Finalize())) return false;

  // State the frames captured per second of recorded sound; a track without
  // sound keeps the nominal rate.
  if (m_audio && m_audio->byteCount > 0 && m_audio->format.size() >= sizeof(WAVEFORMATEX)) {
    WAVEFORMATEX wf;
    std::memcpy(&wf, m_audio->format.data(), sizeof wf);
    const double seconds = wf.nSamplesPerSec ? static_cast<double>(m_audio->header.dwLength) / wf.nSamplesPerSec : 0;
    if (seconds > 0) {
      // 295 frames over 10 seconds of sound give 2950, which with scale 100 means 29.5 frames a
      // second. The range check keeps a zero rate out of the header.
      const double rate = std::round(m_video->header.dwLength * 100.0 / seconds);
      if (rate >= 1 && rate <= 0xFFFFFFFFu) {
        m_video->header.dwRate = static_cast<DWORD>(rate);
        m_video->header.dwScale = 100;
      }
    }
  }

  // Before CloseRiff, m_riffCount above 0 means at least a second RIFF. A single RIFF makes do
  // with idx1. The index chunks belong to the movi list, so they must be written before CloseRiff
  // measures it.
  if (m_openDml && m_riffCount > 0 && m_riffOpen) {
    WriteStandardIndexes(0);
    if (m_audio) WriteStandardIndexes(1);
  }
  if (m_riffOpen) CloseRiff();
  bool ok = ftruncate(m_fd, static_cast<off_t>(m_pos)) == 0;

  m_mainHeader.dwSuggestedBufferSize = m_video->header.dwSuggestedBufferSize;
  // The saved offsets point at chunk heads, so the payload is replaced from +8 on.
  std::memcpy(m_hdr.data() + m_avihOff + 8, &m_mainHeader, sizeof m_mainHeader);
  std::memcpy(m_hdr.data() + m_videoStrhOff + 8, &m_video->header, sizeof m_video->header);
  if (m_audio) {
    std::memcpy(m_hdr.data() + m_audioStrhOff + 8, &m_audio->header, sizeof m_audio->header);
    std::memcpy(m_hdr.data() + m_audioStrfOff + 8, m_audio->format.data(), m_audio->format.size());
  }
  if (m_openDml) {
    Put32(m_hdr.data() + m_dmlhOff + 8, m_video->header.dwLength);
    // CloseRiff has raised m_riffCount by now, so this again means more than one RIFF.
    if (m_riffCount > 1) {
      const size_t at[2] = {m_videoIndexOff, m_audioIndexOff};
      const FOURCC ids[2] = {m_video->chunkId, MakeFourCC('0', '1', 'w', 'b')};
      for (int s = 0; s < (m_audio ? 2 : 1); ++s) {
        if (m_super[s].empty()) continue;
        BYTE* p = m_hdr.data() + at[s];
        std::memset(p, 0, kSuperIndexBytes);
        Put32(p, MakeFourCC('i', 'n', 'd', 'x'));
        Put32(p + 4, kSuperIndexBytes - 8);
        Put16(p + 8, 4);
        Put32(p + 12, static_cast<DWORD>(m_super[s].size()));
        Put32(p + 16, ids[s]);
        // Entries of 16 bytes follow the 32-byte head; the reserved 4096 bytes hold 256, which
        // kSuperIndexSlots must not exceed.
        for (size_t i = 0; i < m_super[s].size(); ++i) {
          BYTE* e = p + 32 + 16 * i;
          Put64(e, m_super[s][i].offset);
          Put32(e + 8, m_super[s][i].size);
          Put32(e + 12, m_super[s][i].duration);
        }
      }
    }
  }
  // Has to come before the loop below, since m_hdr still holds 0 as the size of the first RIFF and
  // would overwrite the right value. WriteAt stands left of && so that each patch is tried even
  // after an earlier failure.
  ok = WriteAt(0, m_hdr.data(), m_hdrUsed) && ok;
  for (int k = 0; k < m_riffCount; ++k) {
    const DWORD riffSize = static_cast<DWORD>(m_riffSize[k]);
    const DWORD moviSize = static_cast<DWORD>(m_moviSize[k]);
    ok = WriteAt(m_riffOffset[k] + 4, &riffSize, 4) && ok;
    ok = WriteAt(m_moviOffset[k] + 4, &moviSize, 4) && ok;
  }
  // A delayed write error may show up only at close, so its result counts too.
  ok = close(m_fd) == 0 && ok;
  m_fd = -1;
  m_initDone = false;
  m_legacy.reset();
  m_videoIndex.reset();
  m_audioIndex.reset();
  return ok;
}
