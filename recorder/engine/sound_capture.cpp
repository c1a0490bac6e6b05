#include "recorder/engine/sound_capture.h"

#include <pulse/error.h>
#include <pulse/pulseaudio.h>
#include <pulse/simple.h>

#include <chrono>
#include <vector>

#include "platform/win/text.h"

const char kSystemSoundSource[] = "@DEFAULT_MONITOR@";

namespace {
constexpr const char* kClientName = "Quorvane Record";

struct SourceList {
  std::vector<CaptureDevice> devices;
  bool done = false;
};

void OnSource(pa_context*, const pa_source_info* info, int eol, void* user) {
  auto* list = static_cast<SourceList*>(user);
  if (eol) {
    list->done = true;
    return;
  }
  if (info && info->name)
    list->devices.push_back({info->name, qv::FromUtf8(info->description ? info->description : info->name)});
}
}  // namespace

WAVEFORMATEX RecordSoundFormat() { return WAVEFORMATEX{1, 2, 44100, 176400, 4, 16, 0}; }

std::vector<CaptureDevice> EnumCaptureDevices() {
  SourceList list;
  pa_mainloop* loop = pa_mainloop_new();
  if (!loop) return {};
  pa_context* ctx = pa_context_new(pa_mainloop_get_api(loop), kClientName);
  if (ctx && pa_context_connect(ctx, nullptr, PA_CONTEXT_NOFLAGS, nullptr) >= 0) {
    pa_operation* op = nullptr;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!list.done && std::chrono::steady_clock::now() < deadline) {
      const pa_context_state_t state = pa_context_get_state(ctx);
      if (!PA_CONTEXT_IS_GOOD(state)) break;
      if (state == PA_CONTEXT_READY && !op) op = pa_context_get_source_info_list(ctx, OnSource, &list);
      if (pa_mainloop_prepare(loop, 100000) < 0 || pa_mainloop_poll(loop) < 0 || pa_mainloop_dispatch(loop) < 0) break;
    }
    if (op) pa_operation_unref(op);
    pa_context_disconnect(ctx);
  }
  if (ctx) pa_context_unref(ctx);
  pa_mainloop_free(loop);
  return list.done ? list.devices : std::vector<CaptureDevice>{};
}

bool CSoundCapture::Start(const char* source, const WAVEFORMATEX& format, size_t chunkBytes, KeepFn keep,
                          WriteFn write) {
  Stop();
  if (format.wFormatTag != 1 || format.wBitsPerSample != 16 || format.nBlockAlign == 0 || chunkBytes == 0) return false;
  pa_sample_spec spec;
  spec.format = PA_SAMPLE_S16LE;
  spec.rate = format.nSamplesPerSec;
  spec.channels = static_cast<uint8_t>(format.nChannels);
  // Small fragments, so that reads return often and stopping is quick.
  pa_buffer_attr attr;
  attr.maxlength = static_cast<uint32_t>(-1);
  attr.tlength = attr.prebuf = attr.minreq = static_cast<uint32_t>(-1);
  attr.fragsize = format.nAvgBytesPerSec / 50;
  int error = 0;
  m_pa = pa_simple_new(nullptr, kClientName, PA_STREAM_RECORD, source, "recording", &spec, nullptr, &attr, &error);
  if (!m_pa) return false;
  m_format = format;
  m_chunkBytes = chunkBytes - chunkBytes % format.nBlockAlign;
  m_keep = std::move(keep);
  m_write = std::move(write);
  m_stop = false;
  m_thread = std::thread(&CSoundCapture::Run, this);
  return true;
}

void CSoundCapture::Stop() {
  m_stop = true;
  if (m_thread.joinable()) m_thread.join();
  if (m_pa) {
    pa_simple_free(m_pa);
    m_pa = nullptr;
  }
}

void CSoundCapture::Run() {
  const size_t fragment = (m_format.nAvgBytesPerSec / 50) / m_format.nBlockAlign * m_format.nBlockAlign;
  std::vector<BYTE> staging;
  staging.reserve(m_chunkBytes + fragment);
  std::vector<BYTE> block(fragment);
  bool failed = false;
  auto silenceFrom = std::chrono::steady_clock::now();
  while (!m_stop) {
    if (!failed) {
      int error = 0;
      if (pa_simple_read(m_pa, block.data(), block.size(), &error) < 0) {
        failed = true;
        silenceFrom = std::chrono::steady_clock::now();
        continue;
      }
      // Sound read while paused is thrown away.
      if (m_keep()) staging.insert(staging.end(), block.begin(), block.end());
    } else {
      // The server stopped delivering: half a second of silence per half second.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      const auto now = std::chrono::steady_clock::now();
      if (now - silenceFrom < std::chrono::milliseconds(500)) continue;
      silenceFrom += std::chrono::milliseconds(500);
      if (m_keep()) staging.insert(staging.end(), m_format.nAvgBytesPerSec / 2 / m_format.nBlockAlign * m_format.nBlockAlign, 0);
    }
    if (staging.size() >= m_chunkBytes) {
      if (!m_write(staging.data(), staging.size())) return;
      staging.clear();
    }
  }
  if (!staging.empty()) m_write(staging.data(), staging.size());
}
