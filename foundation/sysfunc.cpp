/*
 * Gathers system queries and services: processor count, elapsed ticks, pseudo-random numbers, the
 * temporary folder, drives seen as mount points, sleep inhibition over D-Bus, version answers and
 * decimal rounding. The random generator takes part of its input from the shared tick counter, so
 * a draw also restarts the interval that the next GetTickDelta caller gets. The drive queries read
 * the mount table anew on each call. A request to stay awake belongs to the thread that made it
 * and has to be ended from that thread.
 */
#include "foundation/sysfunc.h"

#include <sched.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/win/text.h"

int GetProcessorCount() {
  const char* v = std::getenv("NUMBER_OF_PROCESSORS");
  if (v) {
    char text[256];
    std::snprintf(text, sizeof(text), "%s", v);
    char* end = nullptr;
    long n = std::strtol(text, &end, 10);
    // Leading digits are enough, so "8 cores" gives 8, while "abc", "0" and numbers from 1 << 20
    // up fall through to the system's own count.
    if (end != text && n > 0 && n < 1 << 20) return static_cast<int>(n);
  }
  cpu_set_t set;
  // Counts the processors this thread may run on, which can be fewer than are online.
  if (sched_getaffinity(0, sizeof(set), &set) == 0) return CPU_COUNT(&set);
  long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<int>(n) : 1;
}

// ---- Ticks

static std::atomic<uint32_t> gLastTick{0};

// Milliseconds of a clock that setting the time does not move, cut to 32 bits; they wrap after
// about 49.7 days.
static uint32_t SystemTickCount() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u + ts.tv_nsec / 1000000);
}

void GetTickDelta(uint64_t* counter) {
  uint32_t now = SystemTickCount();
  // The exchange hands each stretch of time to one caller only, even with several threads. The
  // first call measures from 0 and so adds the whole clock reading.
  uint32_t last = gLastTick.exchange(now);
  // Adds to the counter, so the caller must set it beforehand. Unsigned subtraction survives the
  // wrap: from 0xFFFFFFF0 to 0x10 gives 32.
  if (counter) *counter += static_cast<uint32_t>(now - last);
}

// ---- The pseudo-random generator

namespace {

constexpr int kTableBytes = 540;
constexpr int kTableWords = kTableBytes / 4;
// The last position from which four bytes can be read: 536 to 539.
constexpr uint32_t kLastCursor = kTableBytes - 4;

// Fixed table data, made once at compile time from a splitmix64 sequence.
constexpr std::array<uint8_t, kTableBytes> MakeTable() {
  std::array<uint8_t, kTableBytes> t{};
  uint64_t x = 0x5155524F56414E45ull;
  for (int i = 0; i < kTableBytes; i += 8) {
    x += 0x9E3779B97F4A7C15ull;
    uint64_t z = x;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // The table is no multiple of 8: 67 full steps fill 536 bytes, and the second bound stops the
    // last step after 4.
    for (int b = 0; b < 8 && i + b < kTableBytes; ++b) t[i + b] = static_cast<uint8_t>(z >> (8 * b));
  }
  return t;
}
constexpr std::array<uint8_t, kTableBytes> kTable = MakeTable();

// Built byte by byte, so pos need not be a multiple of 4 and the word is the same on machines of
// either byte order.
uint32_t TableWordAt(uint32_t pos) {
  return kTable[pos] | (kTable[pos + 1] << 8) | (kTable[pos + 2] << 16) |
         (static_cast<uint32_t>(kTable[pos + 3]) << 24);
}

uint32_t gRandomCursor = 0;
uint32_t gRandomState = 0;

}  // namespace

uint32_t RandomInRange(uint32_t low, uint32_t high) {
  uint64_t delta = 0;
  GetTickDelta(&delta);
  uint32_t t = static_cast<uint32_t>(delta);
  // Moves by one byte, not by one word, and goes back to 0 after the last readable position.
  gRandomCursor = gRandomCursor < kLastCursor ? gRandomCursor + 1 : 0;
  uint32_t x = TableWordAt(gRandomCursor) + t;
  uint32_t s = gRandomState;
  uint32_t k = s + 1;
  uint32_t v = t;
  for (int round = 0; round < 8; ++round) {
    for (uint32_t j = 0; j < 4; ++j) {
      // The old state selects where in the table the 32 mixing steps begin; the remainder keeps
      // the index within its 135 words.
      x ^= TableWordAt(4 * ((k - 1 + j) % kTableWords));
      v = ((s - x) + v) ^ s;
    }
    k += 4;
  }
  // Stored before the range is looked at, so an empty range advances the generator too.
  gRandomState = v;
  if (high <= low) return low;
  // Both bounds are included: 5 to 10 gives n = 6 and results 5 to 10. For the full 32-bit range n
  // wraps to 0, and v is used without the division.
  uint32_t n = high - low + 1;
  return n == 0 ? low + v : low + v % n;
}

// ---- Folders

void GetTempFolder(TStringW& out) {
  const char* dir = std::getenv("TMPDIR");
  // A relative TMPDIR is ignored. The result ends in a slash in every case, so a file name can be
  // appended directly.
  std::string path = dir && dir[0] == '/' ? dir : "/tmp";
  if (path.back() != '/') path += '/';
  std::u16string w = qv::FromUtf8(path);
  if (w.size() >= MAX_PATH) w = u"/tmp/";
  out = w.c_str();
}

// ---- Drives as mount points

namespace {

struct MountEntry {
  std::string device, point, type;
};

// /proc/self/mounts escapes blanks and the like as \ooo.
std::string UnescapeMountField(const std::string& s) {
  std::string r;
  for (size_t i = 0; i < s.size(); ++i) {
    // "\040" gives 4 x 8 = 32, a blank. A backslash without three octal digits after it is kept as
    // it stands.
    if (s[i] == '\\' && i + 3 < s.size()) {
      int v = 0;
      bool ok = true;
      for (int k = 1; k <= 3; ++k) {
        char c = s[i + k];
        if (c < '0' || c > '7') ok = false;
        v = v * 8 + (c - '0');
      }
      if (ok) {
        r += static_cast<char>(v);
        i += 3;
        continue;
      }
    }
    r += s[i];
  }
  return r;
}

std::vector<MountEntry> ReadMounts() {
  std::vector<MountEntry> list;
  std::ifstream f("/proc/self/mounts");
  std::string dev, point, type, rest;
  // Splitting at blanks works because blanks within a field are still escaped here; unescaping has
  // to come after it.
  while (f >> dev >> point >> type && std::getline(f, rest)) {
    list.push_back({UnescapeMountField(dev), UnescapeMountField(point), type});
  }
  return list;
}

bool IsRamFs(const std::string& type) { return type == "tmpfs" || type == "ramfs"; }

// A local disk: a disk file system whose block device the kernel does not
// flag as removable (network, optical and pseudo file systems are not).
bool IsLocalDisk(const MountEntry& m) {
  static const char* const kDiskTypes[] = {"ext2", "ext3", "ext4", "xfs", "btrfs", "f2fs", "jfs",
                                           "reiserfs", "vfat", "exfat", "ntfs", "ntfs3", "fuseblk",
                                           "overlay", "zfs", "bcachefs", nullptr};
  bool known = false;
  for (int i = 0; kDiskTypes[i]; ++i) known = known || m.type == kDiskTypes[i];
  if (!known) return false;
  // The mount's own device number leads to the disk's removable flag (a
  // partition's is its parent's); devices without one (btrfs, overlay) count
  // as fixed.
  struct stat st;
  if (stat(m.point.c_str(), &st) != 0) return false;
  char link[64];
  std::snprintf(link, sizeof(link), "/sys/dev/block/%u:%u", major(st.st_dev), minor(st.st_dev));
  // The link is followed before "..", so the second path reaches the disk that holds the
  // partition.
  for (const char* rel : {"/removable", "/../removable"}) {
    std::ifstream r(std::string(link) + rel);
    int flag = 0;
    if (r >> flag) return flag == 0;
  }
  return true;
}

// The longest mount point containing the path wins: with "/" and "/home", "/home/u" belongs to
// "/home", but "/homes" to "/". The result points into mounts, which must outlive it.
const MountEntry* MountOf(const std::vector<MountEntry>& mounts, const std::string& path) {
  const MountEntry* best = nullptr;
  for (const MountEntry& m : mounts) {
    const std::string& p = m.point;
    bool inside = p == "/" || path == p || (path.compare(0, p.size(), p) == 0 && path[p.size()] == '/');
    if (inside && (!best || p.size() >= best->point.size())) best = &m;  // later mounts hide earlier
  }
  return best;
}

}  // namespace

TStringW GetDriveWithMostFreeSpace() {
  // Stays the answer when no writable local disk qualifies.
  std::string chosen = "/";
  unsigned long long most = 0;
  for (const MountEntry& m : ReadMounts()) {
    if (!IsLocalDisk(m) || access(m.point.c_str(), W_OK) != 0) continue;
    struct statvfs vs;
    if (statvfs(m.point.c_str(), &vs) != 0) continue;
    // f_bfree counts units of f_frsize, so the product is in bytes; it is widened first to avoid
    // overflow.
    unsigned long long freeBytes = static_cast<unsigned long long>(vs.f_bfree) * vs.f_frsize;
    if (freeBytes > most) {
      most = freeBytes;
      chosen = m.point;
    }
  }
  return TStringW(qv::FromUtf8(chosen).c_str());
}

bool IsFixedDrive(const WCHAR* path) {
  if (!path || path[0] != u'/') return false;
  std::vector<MountEntry> mounts = ReadMounts();
  const MountEntry* m = MountOf(mounts, qv::ToUtf8(path));
  // File systems held in memory count as fixed here, although IsLocalDisk does not know them.
  return m && (IsRamFs(m->type) || IsLocalDisk(*m));
}

// ---- Keeping the system awake

namespace {

// One call to a desktop service; an invalid reply when nobody answers.
QDBusMessage CallService(const QDBusConnection& bus, const char* service, const char* path, const char* iface,
                         const char* method, const QList<QVariant>& args) {
  QDBusMessage call = QDBusMessage::createMethodCall(service, path, iface, method);
  call.setArguments(args);
  // Blocks the calling thread for up to 5000 milliseconds.
  return bus.call(call, QDBus::Block, 5000);
}

// The calling thread's request; released when replaced or when the thread ends.
struct AwakeRequest {
  QDBusUnixFileDescriptor sleepLock;  // the login manager's inhibitor, held open
  uint screenCookie = 0;
  ~AwakeRequest() { Release(); }
  void Release() {
    // The login manager keeps its lock as long as the descriptor is open, so dropping the
    // descriptor ends the request. The screen saver needs an explicit call with its cookie, where
    // 0 stands for no request.
    sleepLock = QDBusUnixFileDescriptor();
    if (screenCookie) {
      CallService(QDBusConnection::sessionBus(), "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                  "org.freedesktop.ScreenSaver", "UnInhibit", {QVariant::fromValue(screenCookie)});
      screenCookie = 0;
    }
  }
};
thread_local AwakeRequest tAwake;

}  // namespace

void KeepSystemAwake(bool displayToo) {
  if (!QCoreApplication::instance()) return;  // Qt's buses need the application object
  // Released first, so repeated calls do not pile up, and a call without displayToo also ends an
  // earlier screen request.
  tAwake.Release();
  QDBusConnection system = QDBusConnection::systemBus();
  // Without a bus or a proper reply the request is simply not held, and the caller is not told.
  if (system.isConnected()) {
    QDBusMessage r = CallService(system, "org.freedesktop.login1", "/org/freedesktop/login1",
                                 "org.freedesktop.login1.Manager", "Inhibit",
                                 {QString("sleep:idle"), QString("Quorvane"), QString("Work in progress"),
                                  QString("block")});
    if (r.type() == QDBusMessage::ReplyMessage && !r.arguments().isEmpty())
      tAwake.sleepLock = qvariant_cast<QDBusUnixFileDescriptor>(r.arguments().first());
  }
  QDBusConnection session = QDBusConnection::sessionBus();
  if (displayToo && session.isConnected()) {
    QDBusMessage r = CallService(session, "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                                 "org.freedesktop.ScreenSaver", "Inhibit",
                                 {QString("Quorvane"), QString("Work in progress")});
    if (r.type() == QDBusMessage::ReplyMessage && !r.arguments().isEmpty())
      tAwake.screenCookie = r.arguments().first().toUInt();
  }
}

void EndKeepSystemAwake() { tAwake.Release(); }

// ---- Version checks

bool IsWindowsVersionAtLeast(int major, int minor, int servicePackMajor) {
  const int kMajor = 6, kMinor = 2, kServicePack = 0;
  if (kMajor != major) return kMajor > major;
  if (kMinor != minor) return kMinor > minor;
  return kServicePack >= servicePackMajor;
}
bool IsVistaOrLater() { return IsWindowsVersionAtLeast(6, 0, 0); }
bool IsWin10OrLater() { return IsWindowsVersionAtLeast(10, 0, 0); }

// ---- Rounding

double RoundDecimal(double value, int16_t digits) {
  double p = std::pow(10.0, digits);
  double e = value >= 0 ? 1e-7 : -1e-7;
  // Half a unit of the last digit is added before rounding down, and e makes up for halves that
  // binary fractions miss slightly. With 2 digits, 2.345 becomes 235 / 100 = 2.35. For negative
  // values e pushes an exact half downwards, so -2.345 gives -2.35.
  return std::floor((value + 5.0 / std::pow(10.0, digits + 1)) * p + e) / p;
}
