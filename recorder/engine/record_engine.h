// The recording engine: one recording at a time of a screen region to an
// MPEG-4 AVI with sound, or to an animated GIF. The recorder's windows only
// set its settings and region and call Record, Pause, Continue and Stop.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/wintypes.h"
#include "recorder/engine/avi_output.h"
#include "recorder/engine/record_settings.h"
#include "recorder/engine/screen_grab.h"

class CRecordEngine {
 public:
  // The xvidcore interface version passed in every record.
  static constexpr int kXvidVersion = 0x10302;
  static constexpr size_t kMinOutputBuffer = 5000000;

  CRecordEngine();
  // Ends a running recording and waits until its file is complete.
  ~CRecordEngine();
  CRecordEngine(const CRecordEngine&) = delete;
  CRecordEngine& operator=(const CRecordEngine&) = delete;

  // Settings for the next recording; a running one keeps its format, frame
  // rate, folder and sound source and only follows watermark changes.
  void SetSettings(const ST_RecordSettings& settings);
  ST_RecordSettings Settings() const;
  // Region to record: inclusive pixel coordinates of the screen.
  void SetRegion(const RECT& region);
  RECT Region() const;
  // Frame marks around the region; may be null. Not owned.
  void SetRegionFrame(IRegionFrame* frame);

  // The Record command: waits until a previous recording thread has ended, takes
  // the save folder, frame rate and format from the settings and starts the
  // recording thread. False (ERROR_INVALID_PARAMETER) for a frame rate below 1
  // or an empty region.
  bool Record();
  void Pause() { m_paused = 1; }
  void Continue() { m_paused = 0; }
  // The Stop command: the recording thread completes the file on its own.
  void Stop();
  // Waits until the recording thread has ended.
  void WaitUntilEnded();
  bool IsRecording() const { return m_recording != 0; }
  bool IsPaused() const { return m_paused != 0; }
  // A recording thread runs (after Stop it may still be completing the file).
  bool IsThreadRunning() const { return m_threadRunning != 0; }
  // Called on the recording thread once a recording has ended, by Stop or by
  // itself, with its file complete; the receiver hands it to its own thread.
  // Set it while no recording runs.
  void SetEndNotify(std::function<void()> notify) { m_endNotify = std::move(notify); }
  // The region frame was dragged: grab at the new position from the next frame.
  void MoveRegion(const RECT& region);

  // Path of the running or last recording.
  std::u16string OutputFileName() const;
  // ERROR_SUCCESS, or why the last recording stopped or never started.
  DWORD LastError() const { return m_lastError; }
  // Frames written into the last recording, and frames lost (grab or encoder failed).
  DWORD FramesWritten() const { return m_framesWritten; }
  DWORD FramesLost() const { return m_framesLost; }

  // Encoder binding, used by the capture loop: the frame format (a 24-bit DIB
  // header) and the sound format are set before the file is opened.
  void SetFrameFormat(const BITMAPINFOHEADER& format) { m_frameFormat = format; }
  void SetAudioFormat(const WAVEFORMATEX& format) { m_audioFormat = format; }
  DWORD InitXvidEncoder(int width, int height, double frameRate);
  DWORD OpenRecordAvi(const std::u16string& path);
  // A 24-bit bottom-up DIB of the frame format.
  DWORD EncodeAndWriteFrame(const BYTE* bits);
  // A grabbed frame of the frame format's size, in either layout.
  DWORD EncodeAndWriteFrame(const ScreenFrame& frame);
  // Finalises an open AVI file and frees the encoder; false when the file could not be completed.
  bool TeardownAvi();
  AVIOutputFile& Writer() { return m_writer; }

 private:
  int RecordThreadProc();
  int RecordLoop(LONG top, LONG left, LONG width, LONG height, int frameRate, const std::u16string& path);
  void StopWithError(DWORD error);
  // Encodes one picture of the encoder's colour space csp (planes and strides
  // as xvidcore takes them) and writes it as one video chunk.
  DWORD EncodeAndWrite(int csp, BYTE* const planes[3], const int strides[3]);
  bool KeepSound() const;
  bool WriteSound(const BYTE* data, size_t size);

  // Recording state, shared with the windows' thread.
  std::atomic<int> m_recording{0};
  std::atomic<int> m_paused{0};
  std::atomic<int> m_regionMoved{0};
  std::atomic<int> m_threadRunning{0};
  std::function<void()> m_endNotify;
  std::atomic<DWORD> m_lastError{ERROR_SUCCESS};
  std::atomic<DWORD> m_framesWritten{0};
  std::atomic<DWORD> m_framesLost{0};
  ST_RecordSettings m_recordSettings;  // as the running recording started: read on its thread only
  bool m_gif = false;
  double m_recordRate = 0;
  std::u16string m_outputName;
  RECT m_region{};
  RECT m_movedRegion{};
  IRegionFrame* m_regionFrame = nullptr;
  mutable std::mutex m_stateLock;     // settings, region, names
  ST_RecordSettings m_settings;
  std::thread m_thread;

  // Encoder and AVI file.
  double m_frameRate = 0;
  BITMAPINFOHEADER m_frameFormat{};
  WAVEFORMATEX m_audioFormat{1, 1, 8000, 16000, 2, 16, 0};
  AVIOutputFile m_writer;
  std::mutex m_writerLock;            // every write into the AVI writer and its finalisation
  void* m_encoder = nullptr;
  std::vector<BYTE> m_outputBuffer;
};
