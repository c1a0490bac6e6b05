/*
 * Compresses frames with Xvid and writes them as the video stream of an AVI. InitXvidEncoder must
 * run before OpenRecordAvi, which needs m_frameRate, and both must succeed before a frame is
 * accepted; TeardownAvi ends the file and the encoder. The EncodeAndWriteFrame overloads describe
 * the picture's layout, and EncodeAndWrite does the work through the shared m_outputBuffer.
 * m_writerLock is held while the file is opened, written and finalised, but not while encoding.
 */
#include <xvid.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "recorder/engine/frame_convert.h"
#include "recorder/engine/record_engine.h"

DWORD CRecordEngine::InitXvidEncoder(int width, int height, double frameRate) {
  if (frameRate <= 0 || width <= 0 || height <= 0) return ERROR_INVALID_PARAMETER;
  // A second encoder would overwrite the handle of the first, so TeardownAvi has to run in
  // between.
  if (m_encoder) return ERROR_BUSY;
  m_frameRate = frameRate;
  try {
    // Room for the worst frame of the region, and never less than 5,000,000 bytes.
    m_outputBuffer.assign(std::max(kMinOutputBuffer, static_cast<size_t>(width) * height * 3 + 65536), 0);
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  xvid_gbl_init_t init{};
  // Xvid checks the version in the structs passed to it and refuses one it does not know.
  init.version = kXvidVersion;
  xvid_global(nullptr, XVID_GBL_INIT, &init, nullptr);

  xvid_plugin_single_t single{};
  single.version = kXvidVersion;
  single.bitrate = 10000000;
  single.reaction_delay_factor = 16;
  single.averaging_period = 100;
  single.buffer = 1;
  xvid_enc_plugin_t plugins[1] = {{xvid_plugin_single, &single}};

  xvid_enc_create_t create{};
  create.version = kXvidVersion;
  create.profile = XVID_PROFILE_S_L0;
  create.width = width;
  create.height = height;
  create.num_plugins = 1;
  create.plugins = plugins;
  // The stream's own time base is kept finer than any recording rate: players
  // take a coarser one as the real rate (and then drop frames as duplicates)
  // whenever the AVI rate, corrected against the sound, is not a round number.
  create.fincr = 1;
  create.fbase = 1000;
  if (xvid_encore(nullptr, XVID_ENC_CREATE, &create, nullptr) != 0 || !create.handle) {
    m_outputBuffer.clear();
    return ERROR_GEN_FAILURE;
  }
  m_encoder = create.handle;
  return ERROR_SUCCESS;
}

DWORD CRecordEngine::OpenRecordAvi(const std::u16string& path) {
  if (m_frameRate <= 0) return ERROR_INVALID_PARAMETER;
  if (!m_writer.InitOutputStreams()) return ERROR_NOT_ENOUGH_MEMORY;
  const LONG width = m_frameFormat.biWidth, height = m_frameFormat.biHeight;

  AVISTREAMHEADER& v = m_writer.Video()->header;
  v = AVISTREAMHEADER{};
  v.fccType = MakeFourCC('v', 'i', 'd', 's');
  v.fccHandler = m_frameFormat.biCompression;
  v.dwScale = 1;
  v.dwRate = static_cast<DWORD>(m_frameRate);
  v.dwLength = 1;
  v.dwSuggestedBufferSize = static_cast<DWORD>(width * height * 3);
  v.dwQuality = 0xFFFFFFFF;
  v.rcFrame = {0, 0, static_cast<SHORT>(width), static_cast<SHORT>(height)};
  m_writer.Video()->chunkId = MakeFourCC('0', '0', 'd', 'c');
  // A copy, so that m_frameFormat keeps describing the raw frames while the file names the codec.
  BITMAPINFOHEADER format = m_frameFormat;
  format.biCompression = MakeFourCC('X', 'V', 'I', 'D');
  m_writer.Video()->SetFormat(&format, sizeof format);

  AVISTREAMHEADER& a = m_writer.Audio()->header;
  a = AVISTREAMHEADER{};
  a.fccType = MakeFourCC('a', 'u', 'd', 's');
  a.fccHandler = m_audioFormat.wFormatTag;
  // Rate over scale is sample frames per second: 16-bit stereo at 44100 Hz gives 176400 / 4.
  a.dwScale = m_audioFormat.nBlockAlign;
  a.dwRate = m_audioFormat.nAvgBytesPerSec;
  a.dwLength = 1;
  // Non-zero marks samples of fixed size, so one audio chunk may hold many; the video header
  // leaves 0, as frames vary in size.
  a.dwSampleSize = m_audioFormat.nBlockAlign;
  m_writer.Audio()->SetFormat(&m_audioFormat, sizeof m_audioFormat);

  std::lock_guard<std::mutex> lock(m_writerLock);
  return m_writer.Init(path.c_str(), width, height, true, true) ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

// bits must hold bottom-up 24-bit rows of m_frameFormat's size, since a bare pointer carries no
// length to check.
DWORD CRecordEngine::EncodeAndWriteFrame(const BYTE* bits) {
  if (!bits) return ERROR_INVALID_HANDLE;
  BYTE* const planes[3] = {const_cast<BYTE*>(bits), nullptr, nullptr};
  const int strides[3] = {static_cast<int>(DibStride24(m_frameFormat.biWidth)), 0, 0};
  return EncodeAndWrite(XVID_CSP_BGR | XVID_CSP_VFLIP, planes, strides);  // bottom-up rows read as they are
}

DWORD CRecordEngine::EncodeAndWriteFrame(const ScreenFrame& frame) {
  if (frame.layout == ScreenFrame::Layout::kDib24) return EncodeAndWriteFrame(frame.Bits());
  const LONG w = m_frameFormat.biWidth, h = m_frameFormat.biHeight;
  // The planes are located from m_frameFormat, so with a frame of another size Xvid would read the
  // wrong bytes or past the end.
  if (frame.header.biWidth != w || frame.header.biHeight != h || frame.data.size() < I420Bytes(w, h))
    return ERROR_INVALID_PARAMETER;
  // Planes converted on the grabbing thread: the encoder only copies them.
  BYTE* y = const_cast<BYTE*>(frame.Bits());
  // At 640 x 480, U starts at 307200 and V at 384000, and the data ends at 460800.
  BYTE* u = y + static_cast<size_t>(w) * h;
  BYTE* const planes[3] = {y, u, u + static_cast<size_t>(I420ChromaWidth(w)) * I420ChromaHeight(h)};
  const int cw = static_cast<int>(I420ChromaWidth(w));
  const int strides[3] = {static_cast<int>(w), cw, cw};
  return EncodeAndWrite(XVID_CSP_PLANAR, planes, strides);  // I420 at the pointers and strides given
}

DWORD CRecordEngine::EncodeAndWrite(int csp, BYTE* const planes[3], const int strides[3]) {
  if (!m_writer.IsOpen() || !m_encoder) return ERROR_INVALID_HANDLE;
  xvid_enc_frame_t frame{};
  frame.version = kXvidVersion;
  frame.input.csp = csp;
  for (int i = 0; i < 3; ++i) {
    frame.input.plane[i] = planes[i];
    frame.input.stride[i] = strides[i];
  }
  frame.type = XVID_TYPE_AUTO;
  // A positive quantiser is fixed for the frame; Xvid leaves the choice to rate control only at 0
  // or below.
  frame.quant = 6;
  frame.bitstream = m_outputBuffer.data();
  frame.length = static_cast<int>(m_outputBuffer.size());
  xvid_enc_stats_t stats{};
  stats.version = kXvidVersion;
  const int n = xvid_encore(m_encoder, XVID_ENC_ENCODE, &frame, &stats);
  if (n < 0) return ERROR_GEN_FAILURE;
  // Key frames are marked so that players can seek.
  const DWORD flags = (frame.out_flags & XVID_KEYFRAME) ? AVIIF_KEYFRAME : 0;
  std::lock_guard<std::mutex> lock(m_writerLock);
  return m_writer.Video()->Write(flags, m_outputBuffer.data(), static_cast<DWORD>(n), 1);
}

// With nothing open this returns true. The encoder is destroyed and the buffer freed even when
// Finalize fails; the result speaks for the file alone.
bool CRecordEngine::TeardownAvi() {
  bool ok = true;
  {
    std::lock_guard<std::mutex> lock(m_writerLock);
    if (m_writer.IsOpen()) ok = m_writer.Finalize();
  }
  if (m_encoder) {
    xvid_encore(m_encoder, XVID_ENC_DESTROY, nullptr, nullptr);
    m_encoder = nullptr;
  }
  // Swapping with an empty vector releases the memory, whereas clear would keep the capacity.
  std::vector<BYTE>().swap(m_outputBuffer);
  return ok;
}
