// The other process in the registry, mutex and window class tests.
//   write <prefix> <count>      writes <prefix><i> = DWORD i into HKCU\Software\QvShared
//   write-forever <prefix>      the same with 64 KiB values, until killed
//   rewrite <prefix> <names>    32 KiB values <prefix><i % names> = i, again and again, until killed
//   mutex <name>                takes a named mutex, prints the result, waits to be killed
//   delete-tree <path>          RegDeleteTreeW of HKCU\<path>, prints the result
//   listen <class> <count>      prints "ready", then "<msg> <w> <l>" per message, ends after count
#include <unistd.h>

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win/named_mutex.h"
#include "platform/win/registry.h"
#include "platform/win/text.h"
#include "platform/win/window_class.h"

static HKEY SharedKey() {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\QvShared", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                      nullptr) != ERROR_SUCCESS) {
    return nullptr;
  }
  return key;
}

static int Write(const char* prefix, long count, size_t size, long names = 0) {
  HKEY key = SharedKey();
  if (!key) return 2;
  std::vector<BYTE> data(size);
  for (long i = 0; count < 0 || i < count; ++i) {
    const std::u16string name = qv::FromUtf8(prefix + std::to_string(names > 0 ? i % names : i));
    const DWORD v = static_cast<DWORD>(i);
    for (size_t k = 0; k < data.size(); k += 4) memcpy(&data[k], &v, 4);
    LSTATUS r = RegSetValueExW(key, name.c_str(), 0, REG_BINARY, data.data(), static_cast<DWORD>(data.size()));
    if (r != ERROR_SUCCESS) {
      printf("error %d\n", static_cast<int>(r));
      return 1;
    }
    printf("%ld\n", i);
    fflush(stdout);
  }
  RegCloseKey(key);
  return 0;
}

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string cmd = argv[1];
  const std::u16string name = qv::FromUtf8(argv[2]);
  if (cmd == "write" && argc == 4) return Write(argv[2], atol(argv[3]), 4);
  if (cmd == "write-forever") return Write(argv[2], -1, 65536);
  if (cmd == "rewrite" && argc == 4) return Write(argv[2], -1, 32768, atol(argv[3]));
  if (cmd == "delete-tree") {
    printf("%d\n", static_cast<int>(RegDeleteTreeW(HKEY_CURRENT_USER, name.c_str())));
    return 0;
  }
  if (cmd == "mutex") {
    qv::NamedMutex m;
    printf("%d\n", static_cast<int>(m.Create(name.c_str())));
    fflush(stdout);
    for (;;) pause();
  }
  if (cmd == "listen" && argc == 4) {
    std::atomic<long> left{atol(argv[3])};
    qv::WindowClassListener l;
    if (!l.Listen(name.c_str(), [&](UINT msg, WPARAM w, LPARAM lp) {
          printf("%u %" PRIu64 " %" PRId64 "\n", msg, static_cast<uint64_t>(w), static_cast<int64_t>(lp));
          fflush(stdout);
          --left;
        })) {
      printf("failed\n");
      return 1;
    }
    printf("ready\n");
    fflush(stdout);
    while (left > 0) usleep(10000);
    l.Stop();
    return 0;
  }
  return 2;
}
