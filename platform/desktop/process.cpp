/*
 * Spawns a child with posix_spawnp, drains its stdout through a pipe when the caller wants it,
 * then reaps it. One deadline on the monotonic clock covers both reading and waiting, and once it
 * passes the child is killed with SIGKILL and still reaped, so no zombie stays behind.
 */
#include "platform/desktop/process.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace qv::desktop {
namespace {

long long NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace

int RunProgram(const std::vector<std::string>& argv, std::string* output, int timeoutMs) {
  if (argv.empty() || argv[0].empty()) return kRunFailed;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  int pipeFd[2] = {-1, -1};
  // With O_CLOEXEC neither pipe end leaks into other programs started meanwhile; the dup2 onto
  // descriptor 1 clears the flag for this child.
  if (output && pipe2(pipeFd, O_CLOEXEC) != 0) return kRunFailed;

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  if (output)
    posix_spawn_file_actions_adddup2(&fa, pipeFd[1], 1);
  else
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  // The helper gets none of our other descriptors (sockets, locks, files).
  posix_spawn_file_actions_addclosefrom_np(&fa, 3);

  pid_t pid = -1;
  int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  // The parent must drop its write end, or read would never see end of file after the child exits.
  if (output) close(pipeFd[1]);
  if (rc != 0) {
    if (output) close(pipeFd[0]);
    return rc == ENOENT ? kRunNotFound : kRunFailed;
  }

  long long deadline = NowMs() + timeoutMs;
  bool timedOut = false;
  if (output) {
    output->clear();
    char buf[4096];
    for (;;) {
      long long left = deadline - NowMs();
      if (left <= 0) {
        timedOut = true;
        break;
      }
      pollfd p{pipeFd[0], POLLIN, 0};
      int pr = poll(&p, 1, static_cast<int>(left));
      if (pr < 0 && errno == EINTR) continue;
      if (pr <= 0) {
        timedOut = pr == 0;
        break;
      }
      ssize_t n = read(pipeFd[0], buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      // Zero is end of file: stdout is closed, yet the child may still be running, so the loop
      // below waits for it.
      if (n <= 0) break;
      output->append(buf, static_cast<size_t>(n));
    }
    close(pipeFd[0]);
  }

  int status = 0;
  if (timedOut) kill(pid, SIGKILL);
  for (;;) {
    // Blocks only after SIGKILL; until then it polls every 2 ms so that the deadline stays in
    // force.
    pid_t w = waitpid(pid, &status, timedOut ? 0 : WNOHANG);
    if (w == pid) break;
    if (w < 0) {
      if (errno == EINTR) continue;
      return kRunFailed;
    }
    if (NowMs() >= deadline) {
      timedOut = true;
      kill(pid, SIGKILL);
      continue;
    }
    usleep(2000);
  }
  if (timedOut || !WIFEXITED(status)) return kRunFailed;
  return WEXITSTATUS(status);
}

}  // namespace qv::desktop
