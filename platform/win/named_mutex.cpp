#include "platform/win/named_mutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/win/runtime_dir.h"
#include "platform/win/text.h"

namespace qv {

// Longest encoded name kept readable in the lock file's name.
static constexpr size_t kMaxMutexFileName = 200;

NamedMutex::~NamedMutex() { Close(); }

void NamedMutex::Close() {
  // Closing the descriptor drops the lock; the file stays, since removing it
  // would let a newcomer lock a fresh file while another still holds the old.
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  owner_ = false;
}

LSTATUS NamedMutex::Create(LPCWSTR name) {
  Close();
  std::u16string n(name ? name : u"");
  // "Local\" is the session namespace, the same as no prefix.
  static const std::u16string kLocal = u"Local\\";
  if (n.compare(0, kLocal.size(), kLocal) == 0) n.erase(0, kLocal.size());
  if (n.empty()) return ERROR_INVALID_NAME;
  if (n.size() > MAX_PATH) return ERROR_FILENAME_EXCED_RANGE;

  std::string dir;
  if (!RuntimeDir(nullptr, &dir)) return ERROR_PATH_NOT_FOUND;
  const std::string path = dir + "/mutex." + EncodeObjectName(n, kMaxMutexFileName);
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_GEN_FAILURE;
  fd_ = fd;
  int rc;
  do {
    rc = flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc == 0) {
    owner_ = true;
    return ERROR_SUCCESS;
  }
  // Like CreateMutex on an existing mutex, the object stays open without owning it.
  if (errno == EWOULDBLOCK) return ERROR_ALREADY_EXISTS;
  Close();
  return ERROR_GEN_FAILURE;
}

}  // namespace qv
