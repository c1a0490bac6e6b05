// Screen recording of a changing 1920x1080 screen with system sound: the
// recorder engine against ffmpeg (x11grab + pulse, libxvid at the same
// quantiser). Prints frames written and dropped, CPU time, file size and the
// difference between the sound and picture lengths.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/text.h"
#include "recorder/engine/record_engine.h"
#include "recorder/region_windows.h"

#include <X11/Xlib.h>

// Runs the same screen and sound recording through the recorder engine and then ffmpeg, at 15 and
// 30 fps, and prints one row per run. A forked process keeps the screen changing and sox plays a
// tone throughout, so both tools get moving picture and sound. The engine runs inside this process
// and ffmpeg as a child, so CPU time comes from getrusage for one and wait4 for the other. Two
// more engine runs on a smaller region show what the region frame's marks cost. The runs go one
// after another because they share the screen, the tone and the scratch files in the work folder.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double CpuSeconds(const rusage& r) {
  return r.ru_utime.tv_sec + r.ru_stime.tv_sec + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

// Returns 0, not -1, when the program cannot start, so callers test for a pid above 0. With out,
// the child's standard output goes to that file, emptied first; without it the child writes to
// ours.
pid_t Spawn(const std::vector<std::string>& args, const char* out = nullptr) {
  std::vector<char*> argv;
  // The pointers borrow the strings in args, which outlive the spawn call; posix_spawnp wants them
  // non-const and ended by a null.
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (out) posix_spawn_file_actions_addopen(&fa, 1, out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) pid = 0;
  posix_spawn_file_actions_destroy(&fa);
  return pid;
}

std::string Capture(const std::vector<std::string>& args, const std::string& file) {
  const pid_t pid = Spawn(args, file.c_str());
  // The child must have ended before the file is read, or its output could be cut short.
  if (pid > 0) waitpid(pid, nullptr, 0);
  std::ifstream in(file);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Keeps the whole screen changing, in a process of its own so that its CPU is not counted.
pid_t StartScreenChanger() {
  // The parent returns at once with the pid; the child never leaves this function, so it cannot
  // run on into the benchmark's own code.
  const pid_t pid = fork();
  if (pid != 0) return pid;
  // The child opens its own connection, as one inherited through fork would be shared with the
  // parent.
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) _exit(1);
  const Window root = DefaultRootWindow(dpy);
  GC gc = XCreateGC(dpy, root, 0, nullptr);
  for (unsigned i = 0;; ++i) {
    for (int band = 0; band < 12; ++band) {
      // Each round moves a band's colour on by 3, 2 and 1 in red, green and blue, and neighbouring
      // bands differ by 21 in each. Twelve bands of 90 lines fill the 1080.
      XSetForeground(dpy, gc, (i * 0x030201u + band * 0x151515u) & 0xFFFFFF);
      XFillRectangle(dpy, root, gc, 0, band * 90, 1920, 90);
    }
    XSetForeground(dpy, gc, 0xFFFFFF);
    // The remainders keep the 120x80 boxes on the screen: the furthest right starts at 1799 and
    // ends at pixel 1918.
    for (int k = 0; k < 20; ++k) XFillRectangle(dpy, root, gc, (i * 11 + k * 97) % 1800, (i * 7 + k * 53) % 1000, 120, 80);
    XWarpPointer(dpy, None, root, 0, 0, 0, 0, (i * 13) % 1920, (i * 9) % 1080);
    // Waits until the server has drawn this round; otherwise requests could pile up faster than
    // they are shown.
    XSync(dpy, False);
    usleep(33000);
  }
}

struct Result {
  long frames = 0;
  long dropped = 0;
  double cpu = 0;
  double sizeMiB = 0;
  // Sound length minus picture length: positive when the sound runs longer.
  double avDiffMs = 0;
};

// End of the stream's last packet, in seconds.
double ProbeDuration(const std::string& path, const char* stream, const std::string& tmp) {
  const std::string out = Capture({"ffprobe", "-v", "error", "-select_streams", stream, "-show_entries",
                                   "packet=pts_time,duration_time", "-of", "csv=p=0", path},
                                  tmp);
  // Skips the newlines at the end to find the last packet's line; output with no packets gives a
  // duration of 0.
  const size_t end = out.find_last_not_of("\n");
  if (end == std::string::npos) return 0;
  const size_t start = out.rfind('\n', end);
  const std::string last = out.substr(start == std::string::npos ? 0 : start + 1, end + 1);
  const size_t comma = last.find(',');
  // atof stops at the comma, so "29.96,0.04" gives 29.96 + 0.04 = 30 seconds. The duration is
  // added because the time alone is where the packet starts.
  return std::atof(last.c_str()) + (comma == std::string::npos ? 0 : std::atof(last.c_str() + comma + 1));
}

double SizeMiB(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_size / 1048576.0 : 0;
}

// With marks, the recorder's region frame is attached and the windows' loop
// runs while recording, as in the program.
Result RunEngine(const std::string& work, int fps, int seconds, const RECT& region, bool marks) {
  CRecordEngine engine;
  std::unique_ptr<CFlashingWnd> frame;
  if (marks) {
    // Declared after the engine, so it is destroyed first, while the engine it points to still
    // exists.
    frame = std::make_unique<CFlashingWnd>(&engine, PrimaryScreenPixels());
    engine.SetRegionFrame(frame.get());
  }
  ST_RecordSettings s;
  s.SaveFolder = qv::FromUtf8(work);
  // The setting is text: 15 becomes "15.0 fps".
  s.FrameRate = qv::FromUtf8(std::to_string(fps) + ".0 fps");
  engine.SetSettings(s);
  engine.SetRegion(region);
  rusage before, after;
  getrusage(RUSAGE_SELF, &before);
  engine.Record();
  while (engine.IsRecording() && engine.FramesWritten() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // The clock starts once the first frame is written, so the engine's start-up does not count as
  // dropped frames. The wait above also ends if recording stops early.
  const auto t0 = Clock::now();
  QEventLoop loop;
  QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
  loop.exec();
  engine.Stop();
  // Taken before the wait for the end, so that finishing the file does not add to the frames
  // expected.
  const double elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
  engine.WaitUntilEnded();
  QCoreApplication::processEvents();
  getrusage(RUSAGE_SELF, &after);
  Result r;
  const std::string path = qv::ToUtf8(engine.OutputFileName());
  r.frames = engine.FramesWritten();
  // Frames expected from the clock, less those written: 30 s at 15 fps expects 450, so 447 written
  // means 3 dropped. A frame too many counts as none dropped.
  r.dropped = std::max(0L, std::lround(elapsed * fps) - r.frames);
  // Covers all threads of this process, start-up and file finishing included; ffprobe runs only
  // after the second reading.
  r.cpu = CpuSeconds(after) - CpuSeconds(before);
  r.sizeMiB = SizeMiB(path);
  r.avDiffMs = 1000 * (ProbeDuration(path, "a:0", work + "/p.txt") - ProbeDuration(path, "v:0", work + "/p.txt"));
  if (engine.LastError() != ERROR_SUCCESS) std::fprintf(stderr, "engine error %u\n", engine.LastError());
  return r;
}

Result RunFfmpeg(const std::string& work, int fps, int seconds) {
  const std::string path = work + "/ffmpeg-" + std::to_string(fps) + ".avi";
  const std::string progress = work + "/progress.txt";
  const char* display = std::getenv("DISPLAY");
  const pid_t pid = Spawn({"ffmpeg", "-y", "-nostdin", "-v", "error", "-progress", progress, "-f", "x11grab",
                           "-video_size", "1920x1080", "-framerate", std::to_string(fps), "-draw_mouse", "1", "-i",
                           display ? display : ":0", "-f", "pulse", "-i", "qv_null.monitor", "-t",
                           std::to_string(seconds), "-c:v", "libxvid", "-qscale:v", "6", "-c:a", "pcm_s16le", path});
  Result r;
  int status = 0;
  rusage usage{};
  // wait4 gives the usage of this one child, from its start to its exit, and leaves it zero if
  // ffmpeg did not start.
  if (pid > 0) wait4(pid, &status, 0, &usage);
  r.cpu = CpuSeconds(usage);
  std::ifstream in(progress);
  for (std::string line; std::getline(in, line);) {
    // ffmpeg writes its progress as repeated blocks of key=value lines, so the last value read is
    // the final one. Unlike the engine's, the dropped count is ffmpeg's own.
    if (line.rfind("frame=", 0) == 0) r.frames = std::atol(line.c_str() + 6);
    if (line.rfind("drop_frames=", 0) == 0) r.dropped = std::atol(line.c_str() + 12);
  }
  r.sizeMiB = SizeMiB(path);
  r.avDiffMs = 1000 * (ProbeDuration(path, "a:0", work + "/p.txt") - ProbeDuration(path, "v:0", work + "/p.txt"));
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: recorder_bench <work folder> [seconds]\n");
    return 2;
  }
  const std::string work = argv[1];
  // Text that is not a number reads as 0 and is raised to 1 second.
  const int seconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 30;
  const pid_t changer = StartScreenChanger();
  const pid_t tone = Spawn({"sox", "-q", "-n", "-t", "pulseaudio", "qv_null", "synth", std::to_string(seconds * 5 + 30),
                            "sine", "440", "vol", "0.3"});
  // Gives the screen changer and the tone time to start before the first recording.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  cpu_set_t cpus;
  // Counts the cores this process may run on, which can be fewer than the machine has.
  const int cores = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 0;
  std::printf("1920x1080, %d s, system sound, %d cores\n", seconds, cores);
  std::printf("%-8s %4s %8s %8s %9s %10s %10s\n", "tool", "fps", "frames", "dropped", "CPU s", "size MiB", "A-V ms");
  for (int fps : {15, 30}) {
    const Result e = RunEngine(work, fps, seconds, {0, 0, 1919, 1079}, false);
    std::printf("%-8s %4d %8ld %8ld %9.2f %10.1f %10.0f\n", "engine", fps, e.frames, e.dropped, e.cpu, e.sizeMiB,
                e.avDiffMs);
    const Result f = RunFfmpeg(work, fps, seconds);
    std::printf("%-8s %4d %8ld %8ld %9.2f %10.1f %10.0f\n", "ffmpeg", fps, f.frames, f.dropped, f.cpu, f.sizeMiB,
                f.avDiffMs);
    std::fflush(stdout);
  }
  // The region frame's marks flashing at the frame rate, against the same
  // region without them (inset, so that the marks are on the screen).
  const RECT inset{16, 16, 1903, 1063};
  for (bool marks : {false, true}) {
    const Result e = RunEngine(work, 15, seconds, inset, marks);
    std::printf("%-8s %4d %8ld %8ld %9.2f %10.1f %10.0f\n", marks ? "+marks" : "inset", 15, e.frames, e.dropped,
                e.cpu, e.sizeMiB, e.avDiffMs);
    std::fflush(stdout);
  }
  kill(changer, SIGTERM);
  // The pid is 0 when sox could not start, and kill with 0 would signal this process's whole
  // group.
  if (tone > 0) kill(tone, SIGTERM);
  waitpid(changer, nullptr, 0);
  if (tone > 0) waitpid(tone, nullptr, 0);
  return 0;
}
