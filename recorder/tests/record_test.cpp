// Whole recordings under the test X server and sound server.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/win/text.h"
#include "recorder/engine/record_engine.h"
#include "recorder/engine/sound_capture.h"
#include "recorder/tests/avi_probe.h"

#include <sstream>

#include <X11/Xlib.h>

extern char** environ;

namespace {

using namespace std::chrono_literals;

// Keeps the screen changing while a recording runs.
class MovingSquares {
 public:
  MovingSquares() : m_thread([this] { Run(); }) {}
  ~MovingSquares() {
    m_stop = true;
    m_thread.join();
  }

 private:
  void Run() {
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) return;
    const Window root = DefaultRootWindow(dpy);
    GC gc = XCreateGC(dpy, root, 0, nullptr);
    for (int i = 0; !m_stop; ++i) {
      XSetForeground(dpy, gc, 0x202020);
      XFillRectangle(dpy, root, gc, 0, 0, 640, 480);
      XSetForeground(dpy, gc, 0xFF8000 ^ (i * 0x010203));
      XFillRectangle(dpy, root, gc, (i * 7) % 560, (i * 5) % 400, 80, 80);
      XSync(dpy, False);
      std::this_thread::sleep_for(20ms);
    }
    XFreeGC(dpy, gc);
    XCloseDisplay(dpy);
  }
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

// A tone (1 kHz unless told) played into a null sink for as long as the object lives.
class Tone {
 public:
  explicit Tone(double seconds, int hertz = 1000, const char* sink = "qv_null") {
    std::vector<std::string> args = {"sox", "-q", "-n", "-t", "pulseaudio", sink, "synth",
                                     std::to_string(seconds), "sine", std::to_string(hertz), "vol", "0.5"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&m_pid, "sox", nullptr, nullptr, argv.data(), environ) != 0) m_pid = 0;
  }
  // True once the sink plays (no one records it yet, so its sound is the tone's).
  static bool WaitPlaying(const char* sink) {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline) {
      std::string sinks;
      RunProgram({"pactl", "list", "short", "sinks"}, &sinks);
      std::istringstream lines(sinks);
      for (std::string line; std::getline(lines, line);)
        if (line.find(std::string("\t") + sink + "\t") != std::string::npos && line.find("RUNNING") != std::string::npos)
          return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }
  ~Tone() {
    if (m_pid > 0) {
      kill(m_pid, SIGTERM);
      waitpid(m_pid, nullptr, 0);
    }
  }

 private:
  pid_t m_pid = 0;
};

struct SoundStats {
  double seconds = 0;
  double rms = 0;
  double crossingsPerSecond = 0;  // a 1 kHz tone crosses zero 2000 times a second
};

// The whole track, or its last tailSeconds.
SoundStats AnalyseSound(const std::string& path, double tailSeconds = 0) {
  std::string pcm;
  std::vector<std::string> args = {"ffmpeg", "-nostdin", "-v", "error"};
  if (tailSeconds > 0) args.insert(args.end(), {"-sseof", "-" + std::to_string(tailSeconds)});
  args.insert(args.end(), {"-i", path, "-map", "0:a", "-ac", "1", "-f", "s16le", "-"});
  RunProgram(args, &pcm);
  SoundStats s;
  const size_t n = pcm.size() / 2;
  if (n == 0) return s;
  std::vector<int16_t> v(n);
  std::memcpy(v.data(), pcm.data(), n * 2);
  double sum = 0;
  int crossings = 0;
  for (size_t i = 0; i < n; ++i) {
    sum += double(v[i]) * v[i];
    if (i > 0 && (v[i - 1] < 0) != (v[i] < 0)) ++crossings;
  }
  s.seconds = n / 44100.0;
  s.rms = std::sqrt(sum / n);
  s.crossingsPerSecond = crossings / s.seconds;
  return s;
}

bool DecodesCleanly(const std::string& path) {
  std::string out;
  return RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-xerror", "-i", path, "-f", "null", "-"}, &out) == 0;
}


class Recording : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    dir = MakeTempDir();
    settings.SaveFolder = qv::FromUtf8(dir);
    settings.FrameRate = u"10.0 fps";
    engine.SetRegion({0, 0, 319, 239});
  }
  void TearDown() override {
    engine.Stop();
    engine.WaitUntilEnded();
    RemoveTree(dir);
  }
  // Waits for the first frame: the recording begins once its sound flows.
  void Begin() {
    engine.SetSettings(settings);
    EXPECT_TRUE(engine.Record());
    for (int i = 0; i < 300 && engine.IsRecording() && engine.FramesWritten() == 0; ++i)
      std::this_thread::sleep_for(10ms);
  }
  std::string RecordFor(std::chrono::milliseconds length) {
    Begin();
    std::this_thread::sleep_for(length);
    engine.Stop();
    engine.WaitUntilEnded();
    EXPECT_EQ(engine.LastError(), static_cast<DWORD>(ERROR_SUCCESS));
    return qv::ToUtf8(engine.OutputFileName());
  }
  // The checks every AVI recording must pass.
  void ExpectAvi(const std::string& path) {
    EXPECT_EQ(ProbeStream(path, "v:0", "codec_name"), "mpeg4");
    EXPECT_EQ(ProbeStream(path, "v:0", "codec_tag_string"), "XVID");
    EXPECT_EQ(ProbeStream(path, "v:0", "width"), "320");
    EXPECT_EQ(ProbeStream(path, "v:0", "height"), "240");
    EXPECT_EQ(ProbeStream(path, "v:0", "nb_read_packets", true), std::to_string(engine.FramesWritten()));
    EXPECT_EQ(ProbeStream(path, "a:0", "codec_name"), "pcm_s16le");
    EXPECT_EQ(ProbeStream(path, "a:0", "sample_rate"), "44100");
    EXPECT_EQ(ProbeStream(path, "a:0", "channels"), "2");
    EXPECT_TRUE(DecodesCleanly(path));
  }
  void ExpectTone(const std::string& path) {
    const SoundStats s = AnalyseSound(path);
    EXPECT_GT(s.rms, 1000) << path;
    EXPECT_NEAR(s.crossingsPerSecond, 2000, 300) << path;
    // The video rate follows the sound: both tracks last as long.
    const double frames = engine.FramesWritten();
    const std::string rate = ProbeStream(path, "v:0", "r_frame_rate");
    const size_t slash = rate.find('/');
    ASSERT_NE(slash, std::string::npos) << rate;
    const double fps = std::atof(rate.c_str()) / std::atof(rate.c_str() + slash + 1);
    EXPECT_NEAR(frames / fps, s.seconds, 0.05);
  }

  std::string dir;
  ST_RecordSettings settings;
  CRecordEngine engine;
};

TEST_F(Recording, SystemSoundWithPauseGivesXvidAviWithTheTone) {
  MovingSquares squares;
  Tone tone(6);
  std::this_thread::sleep_for(300ms);  // the tone is flowing before the recording starts
  Begin();
  // The recorded time is measured, not assumed: on a loaded machine the
  // sleeps overshoot.
  using Clock = std::chrono::steady_clock;
  auto t0 = Clock::now();
  std::this_thread::sleep_for(1500ms);
  engine.Pause();
  double recorded = std::chrono::duration<double>(Clock::now() - t0).count();
  std::this_thread::sleep_for(2000ms);
  engine.Continue();
  t0 = Clock::now();
  std::this_thread::sleep_for(1000ms);
  engine.Stop();
  recorded += std::chrono::duration<double>(Clock::now() - t0).count();
  engine.WaitUntilEnded();
  ASSERT_EQ(engine.LastError(), static_cast<DWORD>(ERROR_SUCCESS));
  const std::string path = qv::ToUtf8(engine.OutputFileName());
  ExpectAvi(path);
  // About 2.5 s at 10 fps were recorded; nothing during the pause.
  EXPECT_GE(engine.FramesWritten(), 18u);
  EXPECT_LE(engine.FramesWritten(), static_cast<unsigned>(recorded * 10 * 1.2 + 3));
  ExpectTone(path);
  const double seconds = AnalyseSound(path).seconds;
  // A loaded machine wakes late around pause and stop; a recording that kept
  // the 2 s pause would still be far outside this.
  EXPECT_NEAR(seconds, recorded, 0.6);
}

TEST_F(Recording, MicrophoneSourceRecordsTheChosenDevice) {
  const std::vector<CaptureDevice> devices = EnumCaptureDevices();
  size_t monitor = 0;
  for (size_t i = 0; i < devices.size(); ++i)
    if (devices[i].name == "qv_null.monitor") monitor = i + 1;
  ASSERT_GT(monitor, 0u) << "the null sink's monitor is listed";
  settings.UseMicrophone = 1;
  settings.Device = static_cast<DWORD>(monitor);
  MovingSquares squares;
  Tone tone(5);
  std::this_thread::sleep_for(300ms);
  const std::string path = RecordFor(2000ms);
  ExpectAvi(path);
  ExpectTone(path);
}

double ProbedRate(const std::string& path) {
  const std::string rate = ProbeStream(path, "v:0", "r_frame_rate");
  const size_t slash = rate.find('/');
  return slash == std::string::npos ? 0 : std::atof(rate.c_str()) / std::atof(rate.c_str() + slash + 1);
}

// A second null sink for the time of a test: its monitor is a capture source
// of its own, which a tone played into the sink tells apart from qv_null's.
class ExtraSink {
 public:
  explicit ExtraSink(const std::string& name) {
    std::string id;
    RunProgram({"pactl", "load-module", "module-null-sink", "sink_name=" + name}, &id);
    m_module = std::atoi(id.c_str());
  }
  ~ExtraSink() {
    std::string out;
    if (m_module > 0) RunProgram({"pactl", "unload-module", std::to_string(m_module)}, &out);
  }
  bool Loaded() const { return m_module > 0; }

 private:
  int m_module = 0;
};

TEST_F(Recording, SettingsSavedWhileRecordingAreForTheNextRecording) {
  ExtraSink mic("qv_mic");
  ASSERT_TRUE(mic.Loaded());
  const std::vector<CaptureDevice> devices = EnumCaptureDevices();
  size_t micDevice = 0;
  for (size_t i = 0; i < devices.size(); ++i)
    if (devices[i].name == "qv_mic.monitor") micDevice = i + 1;
  ASSERT_GT(micDevice, 0u) << "the second sink's monitor is listed";
  const std::string nextDir = MakeTempDir();
  MovingSquares squares;
  // Both play until the test ends, however long the checks between the recordings take.
  Tone system(3600);          // 1 kHz into qv_null: the system sound
  Tone microphone(3600, 440, "qv_mic");
  ASSERT_TRUE(Tone::WaitPlaying("qv_null"));
  ASSERT_TRUE(Tone::WaitPlaying("qv_mic"));
  Begin();  // system sound, AVI, 10 fps
  using Clock = std::chrono::steady_clock;
  const auto t0 = Clock::now();
  std::this_thread::sleep_for(1000ms);
  // The sheet is saved: microphone, another rate and folder.
  ST_RecordSettings saved = settings;
  saved.UseMicrophone = 1;
  saved.Device = static_cast<DWORD>(micDevice);
  saved.FrameRate = u"5.0 fps";
  saved.SaveFolder = qv::FromUtf8(nextDir);
  engine.SetSettings(saved);
  std::this_thread::sleep_for(2000ms);
  engine.Stop();
  const double recorded = std::chrono::duration<double>(Clock::now() - t0).count();
  engine.WaitUntilEnded();
  ASSERT_EQ(engine.LastError(), static_cast<DWORD>(ERROR_SUCCESS));
  const std::string first = qv::ToUtf8(engine.OutputFileName());
  EXPECT_EQ(first.rfind(dir + "/", 0), 0u) << first;
  ExpectAvi(first);
  // The system sound went on to the end: the track lasts the whole recording
  // (the video rate follows the sound, so a track cut at the save would show
  // as a rate far above 10) and its last second is still the 1 kHz tone.
  EXPECT_NEAR(AnalyseSound(first).seconds, recorded, 0.6);
  EXPECT_NEAR(ProbedRate(first), 10, 2.5);
  ExpectTone(first);
  const SoundStats firstEnd = AnalyseSound(first, 1.0);
  EXPECT_GT(firstEnd.rms, 1000);
  EXPECT_NEAR(firstEnd.crossingsPerSecond, 2000, 300);

  // The next recording takes what was saved.
  settings = saved;
  const std::string second = RecordFor(1500ms);
  EXPECT_EQ(second.rfind(nextDir + "/", 0), 0u) << second;
  EXPECT_NEAR(ProbedRate(second), 5, 1.5);
  const SoundStats secondSound = AnalyseSound(second);
  EXPECT_GT(secondSound.rms, 1000);
  EXPECT_NEAR(secondSound.crossingsPerSecond, 880, 150);
  RemoveTree(nextDir);
}

TEST_F(Recording, EarlyStopsGiveValidFilesAndRecordingsFollowEachOther) {
  const std::string first = RecordFor(150ms);
  // The next recording starts only once the previous thread has ended.
  const std::string second = RecordFor(300ms);
  ASSERT_NE(first, second);
  for (const auto& path : {first, second}) {
    EXPECT_EQ(ProbeStream(path, "v:0", "codec_name"), "mpeg4") << path;
    EXPECT_TRUE(DecodesCleanly(path)) << path;
  }
  EXPECT_GE(engine.FramesWritten(), 1u);
}

TEST_F(Recording, GifRecordingHasEveryFrameWithItsDelay) {
  settings.GIF = 1;
  engine.SetRegion({10, 10, 169, 129});
  MovingSquares squares;
  const std::string path = RecordFor(1200ms);
  ASSERT_EQ(path.substr(path.size() - 4), ".gif");
  std::string info;
  ASSERT_EQ(RunProgram({"gifsicle", "--info", path}, &info), 0);
  EXPECT_NE(info.find(std::to_string(engine.FramesWritten()) + " images"), std::string::npos) << info;
  EXPECT_NE(info.find("logical screen 160x120"), std::string::npos) << info;
  EXPECT_NE(info.find("QuorvaneTools"), std::string::npos) << info;
  size_t delays = 0;
  for (size_t at = info.find("delay 0.10s"); at != std::string::npos; at = info.find("delay 0.10s", at + 1)) ++delays;
  EXPECT_EQ(delays, engine.FramesWritten());
  EXPECT_GE(engine.FramesWritten(), 8u);
}

// Mean brightness (0 to 1) of one frame of a GIF, by ImageMagick.
double GifFrameMean(const std::string& path, int frame) {
  std::string out;
  RunProgram({"convert", path + "[" + std::to_string(frame) + "]", "-format", "%[fx:mean]", "info:"}, &out);
  return std::atof(out.c_str());
}

TEST_F(Recording, MovedRegionIsGrabbedFromTheNextFrameAndStaysOnScreen) {
  Display* dpy = XOpenDisplay(nullptr);
  ASSERT_NE(dpy, nullptr);
  const Window root = DefaultRootWindow(dpy);
  GC gc = XCreateGC(dpy, root, 0, nullptr);
  XSetForeground(dpy, gc, 0x000000);
  XFillRectangle(dpy, root, gc, 0, 0, 1920, 1080);
  XSetForeground(dpy, gc, 0xFFFFFF);
  XFillRectangle(dpy, root, gc, 1600, 0, 320, 200);
  XWarpPointer(dpy, None, root, 0, 0, 0, 0, 1000, 1000);
  XSync(dpy, False);
  settings.GIF = 1;
  settings.Watermark.clear();
  engine.SetRegion({0, 0, 159, 119});
  Begin();
  std::this_thread::sleep_for(400ms);
  engine.MoveRegion({1900, 0, 2059, 119});  // past the right edge: kept on the screen
  std::this_thread::sleep_for(400ms);
  engine.Stop();
  engine.WaitUntilEnded();
  XFreeGC(dpy, gc);
  XCloseDisplay(dpy);
  const std::string path = qv::ToUtf8(engine.OutputFileName());
  const int frames = static_cast<int>(engine.FramesWritten());
  ASSERT_GE(frames, 5);
  EXPECT_LT(GifFrameMean(path, 0), 0.05);
  EXPECT_GT(GifFrameMean(path, frames - 1), 0.95);
  EXPECT_EQ(engine.FramesLost(), 0u);
}

TEST_F(Recording, GifStoppedAtOnceHasOneFrame) {
  settings.GIF = 1;
  engine.SetSettings(settings);
  ASSERT_TRUE(engine.Record());
  engine.Stop();
  engine.WaitUntilEnded();
  std::string info;
  ASSERT_EQ(RunProgram({"gifsicle", "--info", qv::ToUtf8(engine.OutputFileName())}, &info), 0);
  EXPECT_NE(info.find("1 image"), std::string::npos) << info;
  EXPECT_EQ(engine.FramesWritten(), 1u);
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
