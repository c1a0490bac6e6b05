#include "recorder/engine/sound_capture.h"

#include <pulse/error.h>
#include <pulse/pulseaudio.h>
#include <pulse/simple.h>

#include <chrono>
#include <vector>

#include "platform/win/text.h"

const char kSystemSoundSource[] = "@DEFAULT_MONITOR@";

namespace {
// Sound missing for longer than this is filled with silence.
constexpr double kMaxLag = 0.1;
constexpr auto kStartWait = std::chrono::seconds(2);
}  // namespace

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
    // A loaded machine's sound server may take seconds to answer; a list cut
    // short would record the default source in place of the chosen one.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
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
  pa_sample_spec sample;
  sample.format = PA_SAMPLE_S16LE;
  sample.rate = format.nSamplesPerSec;
  sample.channels = static_cast<uint8_t>(format.nChannels);
  // Small fragments, so that reads return often and stopping is quick.
  pa_buffer_attr attr;
  attr.maxlength = static_cast<uint32_t>(-1);
  attr.tlength = attr.prebuf = attr.minreq = static_cast<uint32_t>(-1);
  attr.fragsize = format.nAvgBytesPerSec / 50;
  int error = 0;
  m_pa = pa_simple_new(nullptr, kClientName, PA_STREAM_RECORD, source, "recording", &sample, nullptr, &attr, &error);
  if (!m_pa) return false;
  m_format = format;
  m_chunkBytes = chunkBytes - chunkBytes % format.nBlockAlign;
  m_keep = std::move(keep);
  m_write = std::move(write);
  m_stop = false;
  m_origin = 0;
  m_thread = std::thread(&CSoundCapture::Run, this);
  // Some servers deliver the first sound only after a while: the recording
  // begins once it flows, or after kStartWait with silence filled in.
  const auto deadline = std::chrono::steady_clock::now() + kStartWait;
  while (m_origin == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  SetOrigin();
  return true;
}

int64_t CSoundCapture::SetOrigin() {
  int64_t none = 0;
  m_origin.compare_exchange_strong(none, std::chrono::steady_clock::now().time_since_epoch().count());
  return m_origin;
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
  const size_t block = m_format.nBlockAlign;
  const size_t fragment = (m_format.nAvgBytesPerSec / 50) / block * block;
  const double rate = m_format.nSamplesPerSec;
  std::vector<BYTE> staging;
  staging.reserve(m_chunkBytes + fragment);
  std::vector<BYTE> data(fragment);
  int error = 0;
  if (pa_simple_read(m_pa, data.data(), data.size(), &error) < 0) {
    // Nothing will come: silence from the start.
  }
  // The track must last as long as the time kept: a source that delivers late
  // or not at all is filled with silence where its sound is missing.
  auto last = std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(SetOrigin()));
  double keptSeconds = 0;
  uint64_t samplesOut = 0;
  bool failed = false;
  while (!m_stop) {
    if (!failed && pa_simple_read(m_pa, data.data(), data.size(), &error) < 0) failed = true;
    if (failed) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto now = std::chrono::steady_clock::now();
    const bool keep = m_keep();  // sound read while paused is thrown away
    if (keep) keptSeconds += std::chrono::duration<double>(now - last).count();
    last = now;
    if (!keep) continue;
    const double latency = failed ? 0 : pa_simple_get_latency(m_pa, &error) / 1e6;
    const double expected = (keptSeconds - latency) * rate;
    const uint64_t have = samplesOut + (failed ? 0 : fragment / block);
    if (expected - static_cast<double>(have) > kMaxLag * rate) {
      const size_t missing = static_cast<size_t>(expected - static_cast<double>(have));
      staging.insert(staging.end(), missing * block, 0);
      samplesOut += missing;
    }
    if (!failed) {
      staging.insert(staging.end(), data.begin(), data.end());
      samplesOut += fragment / block;
    }
    if (staging.size() >= m_chunkBytes) {
      if (!m_write(staging.data(), staging.size())) return;
      staging.clear();
    }
  }
  if (!staging.empty()) m_write(staging.data(), staging.size());
}
