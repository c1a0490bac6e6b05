// Sound of a recording from the sound server: the default output's monitor
// ("system sound") or a capture source ("microphone").
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/wintypes.h"
#include "recorder/engine/avi_output.h"

struct CaptureDevice {
  std::string name;            // the server's source name
  std::u16string description;  // shown in the device list
};

// The capture sources in the server's order; empty without a server.
std::vector<CaptureDevice> EnumCaptureDevices();

// The format of every recording's sound: PCM, 44,100 Hz, 2 channels, 16 bits.
WAVEFORMATEX RecordSoundFormat();

// The source name meaning the monitor of the default output.
extern const char kSystemSoundSource[];

class CSoundCapture {
 public:
  // keep: whether a block read now is kept (false while paused). write: one
  // chunk; false stops capture.
  using KeepFn = std::function<bool()>;
  using WriteFn = std::function<bool(const BYTE* data, size_t size)>;

  ~CSoundCapture() { Stop(); }
  // Connects to the source (null: the default capture source) and starts the
  // thread; returns once sound flows (at most 2 s). Chunks of chunkBytes are written; where the source delivers late or
  // not at all, silence keeps the track as long as the recording. False
  // without a server.
  bool Start(const char* source, const WAVEFORMATEX& format, size_t chunkBytes, KeepFn keep, WriteFn write);
  // Ends the thread (within one read of 20 ms) after writing what was kept.
  void Stop();

 private:
  void Run();
  int64_t SetOrigin();

  struct pa_simple* m_pa = nullptr;
  WAVEFORMATEX m_format{};
  size_t m_chunkBytes = 0;
  KeepFn m_keep;
  WriteFn m_write;
  std::atomic<bool> m_stop{true};
  std::atomic<int64_t> m_origin{0};  // steady clock when the sound's time begins
  std::thread m_thread;
};
