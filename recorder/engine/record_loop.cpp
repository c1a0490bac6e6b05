#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>

#include "recorder/engine/gif_output.h"
#include "recorder/engine/record_engine.h"
#include "recorder/engine/sound_capture.h"

namespace {

// Encodes frames on a thread of its own, so that grabbing (and converting) the
// next frame overlaps encoding this one. Two frame buffers take turns; they are
// grabbed as the encoder's own planes, which keeps the colour conversion off
// the encoding thread, the one that limits the frame rate.
class CFrameEncodeQueue {
 public:
  explicit CFrameEncodeQueue(std::function<void(const ScreenFrame&)> encode)
      : m_encode(std::move(encode)), m_thread([this] { Run(); }) {
    for (ScreenFrame& f : m_frames) f.layout = ScreenFrame::Layout::kI420;
  }
  ~CFrameEncodeQueue() {
    {
      std::lock_guard<std::mutex> lock(m_lock);
      m_quit = true;
    }
    m_wake.notify_all();
    m_thread.join();  // after every queued frame is encoded
  }
  // The buffer to grab into next, once the encoder is done with it.
  ScreenFrame& NextBuffer() {
    std::unique_lock<std::mutex> lock(m_lock);
    m_wake.wait(lock, [this] { return !m_busy[m_next]; });
    return m_frames[m_next];
  }
  // Hands the buffer from NextBuffer to the encoder.
  void Submit() {
    {
      std::lock_guard<std::mutex> lock(m_lock);
      m_busy[m_next] = true;
      m_queue.push_back(m_next);
      m_next ^= 1;
    }
    m_wake.notify_all();
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
      m_wake.wait(lock, [this] { return m_quit || !m_queue.empty(); });
      if (m_queue.empty()) return;
      const int i = m_queue.front();
      m_queue.pop_front();
      lock.unlock();
      m_encode(m_frames[i]);
      lock.lock();
      m_busy[i] = false;
      m_wake.notify_all();
    }
  }

  std::function<void(const ScreenFrame&)> m_encode;
  std::mutex m_lock;
  std::condition_variable m_wake;
  ScreenFrame m_frames[2];
  bool m_busy[2] = {false, false};
  std::deque<int> m_queue;
  int m_next = 0;
  bool m_quit = false;
  std::thread m_thread;
};

constexpr size_t kMicrophoneChunk = 7680;  // about 43.5 ms of the recording format
constexpr auto kPausePoll = std::chrono::milliseconds(50);
}  // namespace

CRecordEngine::CRecordEngine() = default;

CRecordEngine::~CRecordEngine() {
  Stop();
  WaitUntilEnded();
  TeardownAvi();
}

void CRecordEngine::SetSettings(const ST_RecordSettings& settings) {
  std::lock_guard<std::mutex> lock(m_stateLock);
  m_settings = settings;
}

ST_RecordSettings CRecordEngine::Settings() const {
  std::lock_guard<std::mutex> lock(m_stateLock);
  return m_settings;
}

void CRecordEngine::SetRegion(const RECT& region) {
  std::lock_guard<std::mutex> lock(m_stateLock);
  m_region = region;
}

RECT CRecordEngine::Region() const {
  std::lock_guard<std::mutex> lock(m_stateLock);
  return m_region;
}

void CRecordEngine::SetRegionFrame(IRegionFrame* frame) {
  std::lock_guard<std::mutex> lock(m_stateLock);
  m_regionFrame = frame;
}

void CRecordEngine::MoveRegion(const RECT& region) {
  {
    std::lock_guard<std::mutex> lock(m_stateLock);
    m_movedRegion = region;
  }
  m_regionMoved = 1;
}

std::u16string CRecordEngine::OutputFileName() const {
  std::lock_guard<std::mutex> lock(m_stateLock);
  return m_outputName;
}

bool CRecordEngine::Record() {
  if (m_recording) return false;
  // Both recordings would use the one engine: the previous must have ended.
  WaitUntilEnded();
  ST_RecordSettings settings = Settings();
  const RECT region = Region();
  const double rate = FrameRateFromText(settings.FrameRate);
  if (rate < 1 || region.right < region.left || region.bottom < region.top) {
    m_lastError = ERROR_INVALID_PARAMETER;
    return false;
  }
  if (settings.SaveFolder.empty()) settings.SaveFolder = GetDefaultSaveFolder();
  {
    std::lock_guard<std::mutex> lock(m_stateLock);
    m_outputName.clear();
  }
  // The recording thread reads only this copy: a sheet saved meanwhile is for the next one.
  m_recordSettings = settings;
  m_gif = settings.GIF != 0;
  m_recordRate = rate;
  m_lastError = ERROR_SUCCESS;
  m_framesWritten = 0;
  m_framesLost = 0;
  m_regionMoved = 0;
  m_paused = 0;
  m_recording = 1;
  m_threadRunning = 1;
  m_thread = std::thread([this] {
    RecordThreadProc();
    m_recording = 0;
    m_threadRunning = 0;
    if (m_endNotify) m_endNotify();
  });
  return true;
}

void CRecordEngine::Stop() {
  m_recording = 0;
  m_paused = 0;
}

void CRecordEngine::WaitUntilEnded() {
  if (m_thread.joinable()) m_thread.join();
}

void CRecordEngine::StopWithError(DWORD error) {
  DWORD none = ERROR_SUCCESS;
  m_lastError.compare_exchange_strong(none, error);
  m_recording = 0;
}

int CRecordEngine::RecordThreadProc() {
  std::u16string path;
  if (!MakeRecordFileName(m_recordSettings.SaveFolder, m_gif ? u"gif" : u"avi", &path)) {
    StopWithError(ERROR_PATH_NOT_FOUND);
    return 0;
  }
  {
    std::lock_guard<std::mutex> lock(m_stateLock);
    m_outputName = path;
  }
  const RECT r = Region();
  return RecordLoop(r.top, r.left, r.right - r.left + 1, r.bottom - r.top + 1, static_cast<int>(m_recordRate), path);
}

bool CRecordEngine::KeepSound() const { return !m_paused; }

bool CRecordEngine::WriteSound(const BYTE* data, size_t size) {
  DWORD r;
  {
    std::lock_guard<std::mutex> lock(m_writerLock);
    if (!m_writer.IsOpen()) return false;
    r = m_writer.Audio()->Write(AVIIF_KEYFRAME, data, static_cast<DWORD>(size), 1);
  }
  if (r != ERROR_SUCCESS) StopWithError(r);
  return r == ERROR_SUCCESS;
}

int CRecordEngine::RecordLoop(LONG top, LONG left, LONG width, LONG height, int frameRate,
                              const std::u16string& path) {
  CScreenGrabber grabber;
  ScreenFrame frame;
  if (!grabber.Open()) {
    StopWithError(ERROR_CANTOPEN);
    return 0;
  }
  if (!grabber.GrabScreenFrame(left, top, width, height, true, nullptr, nullptr, &frame)) {
    StopWithError(ERROR_INVALID_PARAMETER);  // the region does not lie on the screen
    return 0;
  }

  std::unique_ptr<IGifOutput> gif;
  CSoundCapture sound;
  if (m_gif) {
    gif = CreateGifOutput();
    if (!gif->Begin(path, width, height, frameRate)) {
      StopWithError(ERROR_CANTWRITE);
      return 0;
    }
  } else {
    m_writer.Reset();
    const ST_RecordSettings& settings = m_recordSettings;
    const bool microphone = settings.UseMicrophone != 0;
    SetAudioFormat(RecordSoundFormat());
    SetFrameFormat(frame.header);
    DWORD r = InitXvidEncoder(width, height, frameRate);
    if (r == ERROR_SUCCESS) r = OpenRecordAvi(path);
    if (r != ERROR_SUCCESS) {
      TeardownAvi();
      StopWithError(r);
      return 0;
    }
    std::string source = kSystemSoundSource;
    if (microphone) {
      source.clear();  // the default capture source
      if (settings.Device > 0) {
        const std::vector<CaptureDevice> devices = EnumCaptureDevices();
        if (settings.Device <= devices.size()) source = devices[settings.Device - 1].name;
      }
    }
    // Without a sound server the file keeps an audio stream without data.
    sound.Start(source.empty() ? nullptr : source.c_str(), m_audioFormat,
                microphone ? kMicrophoneChunk : m_audioFormat.nAvgBytesPerSec / 2,
                [this] { return KeepSound(); },
                [this](const BYTE* data, size_t size) { return WriteSound(data, size); });
  }

  IRegionFrame* regionFrame;
  {
    std::lock_guard<std::mutex> lock(m_stateLock);
    regionFrame = m_regionFrame;
  }
  if (regionFrame) {
    regionFrame->PlaceFrame(left, top, width, height);
    regionFrame->ShowFrame();
  }

  // Frames are due at fixed times; a frame late by less than a period is made
  // up by the next one, a longer delay is not carried over.
  const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(1.0 / frameRate));
  auto due = std::chrono::steady_clock::now();
  LONG grabLeft = left, grabTop = top;
  std::unique_ptr<CFrameEncodeQueue> encodeQueue;
  if (!gif) {
    encodeQueue.reset(new CFrameEncodeQueue([this](const ScreenFrame& f) {
      if (m_lastError != ERROR_SUCCESS) return;  // a write failed: the file ends before this frame
      const DWORD r = EncodeAndWriteFrame(f);
      if (r == ERROR_SUCCESS) ++m_framesWritten;
      else if (r == ERROR_GEN_FAILURE) ++m_framesLost;  // the encoder refused this frame
      else StopWithError(r);
    }));
  }
  while (m_recording) {
    if (m_paused) {
      while (m_paused && m_recording) std::this_thread::sleep_for(kPausePoll);
      due = std::chrono::steady_clock::now();  // timing restarts with the next frame
    }
    if (!m_recording) break;
    if (m_regionMoved.exchange(0)) {
      std::lock_guard<std::mutex> lock(m_stateLock);
      // The size stays; the region is kept on the screen.
      grabLeft = std::max<LONG>(0, std::min<LONG>(m_movedRegion.left, grabber.ScreenWidth() - width));
      grabTop = std::max<LONG>(0, std::min<LONG>(m_movedRegion.top, grabber.ScreenHeight() - height));
    }
    WatermarkStyle watermark;
    {
      std::lock_guard<std::mutex> lock(m_stateLock);
      watermark.text = m_settings.Watermark;
      watermark.pos = m_settings.Pos;
      watermark.size = m_settings.WatermarkSize;
    }
    ScreenFrame& target = encodeQueue ? encodeQueue->NextBuffer() : frame;
    if (!grabber.GrabScreenFrame(grabLeft, grabTop, width, height, false, &watermark, regionFrame, &target)) {
      ++m_framesLost;
    } else if (gif) {
      if (!gif->AddFrame(frame.Bits(), frame.stride)) {
        StopWithError(ERROR_NOT_ENOUGH_MEMORY);  // the GIF keeps the frames captured so far
        break;
      }
      ++m_framesWritten;
    } else {
      encodeQueue->Submit();
    }
    due += period;
    const auto now = std::chrono::steady_clock::now();
    if (now > due + period) {
      // The frames due meanwhile are not made up: in a GIF the last one stays on for them.
      if (gif) gif->HoldLastFrame(static_cast<int>((now - due) / period));
      due = now;
    }
    if (m_recording && due > now) std::this_thread::sleep_until(due);
  }

  if (gif) {
    // Stopped before the first period: the set-up's grab is the one frame.
    if (gif->FrameCount() == 0 && gif->AddFrame(frame.Bits(), frame.stride)) ++m_framesWritten;
    if (!gif->Finish()) StopWithError(ERROR_CANTWRITE);
  } else {
    sound.Stop();
    encodeQueue.reset();  // the frames grabbed before Stop are written
    if (!TeardownAvi()) StopWithError(ERROR_WRITE_FAULT);
  }
  m_recording = 0;
  return 0;
}
