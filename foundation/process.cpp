/*
 * Turns UTF-16 command lines into argument lists and starts them with posix_spawn, either waiting
 * for the exit code or leaving the child to a background thread. Both public starters build a
 * UTF-8 argument list, pick a working folder and decide whether PATH is searched, then hand over
 * to one common spawn routine. A hidden start travels as an environment entry: the starting side
 * sets it for the child, and the child reads and removes it once.
 */
#include "foundation/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "foundation/pathfunc.h"
#include "platform/win/text.h"

extern char** environ;

bool IsStartedHidden() {
  // The static initializer runs once, so later calls return the remembered answer although the
  // variable is gone by then.
  static const bool hidden = [] {
    const char* v = std::getenv(kStartHiddenVariable);
    bool h = v && std::strcmp(v, "1") == 0;
    unsetenv(kStartHiddenVariable);
    return h;
  }();
  return hidden;
}

std::vector<std::u16string> SplitCommandLine(const WCHAR* commandLine, bool firstIsProgram) {
  std::vector<std::u16string> args;
  // A null command line is read as an empty text and gives an empty list.
  const WCHAR* p = commandLine ? commandLine : u"";
  auto blank = [](WCHAR c) { return c == u' ' || c == u'\t'; };
  if (firstIsProgram) {
    while (blank(*p)) ++p;
    if (*p) {
      std::u16string program;
      if (*p == u'"') {
        for (++p; *p && *p != u'"'; ++p) program += *p;
        if (*p) ++p;
      }
      for (; *p && !blank(*p); ++p) program += *p;
      args.push_back(program);
    }
  }
  for (;;) {
    while (blank(*p)) ++p;
    if (!*p) break;
    std::u16string arg;
    bool quoted = false;
    while (*p && (quoted || !blank(*p))) {
      // The whole run of backslashes is counted first, since its meaning depends on the character
      // after it. Three backslashes and a quote give one backslash and a literal quote; after two,
      // the quote is left for the next pass, which toggles the quoted part.
      if (*p == u'\\') {
        int n = 0;
        while (*p == u'\\') {
          ++n;
          ++p;
        }
        if (*p == u'"') {
          arg.append(n / 2, u'\\');
          if (n % 2) {
            arg += u'"';
            ++p;
          }
        } else {
          arg.append(n, u'\\');
        }
      } else if (*p == u'"') {
        // A doubled quote adds one quote and stays in the quoted part: "a""b c" is the single
        // argument a"b c.
        if (quoted && p[1] == u'"') {
          arg += u'"';
          p += 2;
        } else {
          quoted = !quoted;
          ++p;
        }
      } else {
        arg += *p++;
      }
    }
    // Pushed even when empty, so a bare "" is passed on as an empty argument. An unclosed quote
    // runs to the end of the text.
    args.push_back(arg);
  }
  return args;
}

namespace {

// Programs not waited for are reaped in the background, so none is left a zombie.
void ReapLater(pid_t pid) {
  std::thread([pid] {
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

// False means no process was started. Once one runs the result is true, even if its exit code
// can't be read.
bool Spawn(const std::vector<std::string>& argv, bool searchPath, const std::string& folder, bool hidden,
           bool wait, int* exitCode) {
  if (argv.empty() || argv[0].empty()) return false;
  if (!folder.empty()) {
    struct stat st;
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  }
  std::vector<char*> args;
  // The pointers borrow the strings of argv, which must stay unchanged until the spawn call
  // returns.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> env;
  const size_t nameLen = std::strlen(kStartHiddenVariable);
  for (char** e = environ; e && *e; ++e) {
    // Any inherited entry is dropped, so a visible start does not pass the request on and a hidden
    // one holds it once. The test for '=' spares longer names with the same beginning.
    if (std::strncmp(*e, kStartHiddenVariable, nameLen) == 0 && (*e)[nameLen] == '=') continue;
    env.push_back(*e);
  }
  // Declared outside the condition because env keeps a pointer to its text until the spawn.
  std::string hiddenEntry = std::string(kStartHiddenVariable) + "=1";
  if (hidden) env.push_back(const_cast<char*>(hiddenEntry.c_str()));
  env.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // A blocked signal mask and an ignored SIGPIPE would both survive into the new program, so the
  // child gets an empty mask and the default SIGPIPE action.
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  int r = searchPath ? posix_spawnp(&pid, args[0], &actions, &attr, args.data(), env.data())
                     : posix_spawn(&pid, args[0], &actions, &attr, args.data(), env.data());
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (r != 0) return false;
  if (!wait) {
    ReapLater(pid);
    return true;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return true;  // started; the code is unknown
  }
  // An exit with 3 stores 3; an end by signal 9 stores 128 + 9 = 137.
  if (exitCode) *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return true;
}

std::string FolderOf(const WCHAR* path) {
  WCHAR folder[kMaxPathChars];
  // The length is checked before the fixed buffer is used. An empty result makes Spawn keep the
  // caller's folder.
  if (StrLenW(path) >= kMaxPathChars || GetFileFolder(path, folder) <= 0) return std::string();
  return qv::ToUtf8(folder);
}

// The child changes its folder before the program is loaded: a relative
// program path is made absolute first.
std::string Absolute(const std::string& path) {
  // A name without a slash stays bare, because the callers take the missing slash as the sign to
  // search PATH.
  if (path.empty() || path[0] == '/' || path.find('/') == std::string::npos) return path;
  char cwd[4096];
  return getcwd(cwd, sizeof(cwd)) ? std::string(cwd) + "/" + path : path;
}

void AppendArguments(std::vector<std::string>& argv, const std::vector<std::u16string>& words) {
  for (const std::u16string& w : words) argv.push_back(qv::ToUtf8(w));
}

}  // namespace

bool RunProgram(const WCHAR* file, const WCHAR* parameters, bool wait, bool hidden, const WCHAR* folder,
                int* exitCode) {
  if (StrLenW(file) == 0 || StrLenW(parameters) > kCommandLineMaxChars) return false;
  std::string path = Absolute(qv::ToUtf8(file));
  std::string dir = StrLenW(folder) ? qv::ToUtf8(folder) : FolderOf(file);
  std::vector<std::string> argv;
  bool searchPath = path.find('/') == std::string::npos;
  struct stat st;
  // Folders can carry the execute permission too, so only a regular file counts as a program here.
  if (searchPath || (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0)) {
    argv.push_back(path);
    AppendArguments(argv, SplitCommandLine(parameters, false));
  } else if (stat(path.c_str(), &st) == 0) {
    // With wait, the exit code is that of xdg-open, not of the application it opens.
    argv = {"xdg-open", path};
    searchPath = true;
  } else {
    return false;
  }
  return Spawn(argv, searchPath, dir, hidden, wait, exitCode);
}

bool RunCommandLine(const WCHAR* application, const WCHAR* commandLine, bool wait, bool hidden,
                    const WCHAR* folder, int* exitCode) {
  int length = StrLenW(commandLine);
  bool hasApp = StrLenW(application) > 0;
  // With an application a blank goes in front, as the new process sees it.
  if (hasApp && length > 0 && commandLine[0] != u' ') ++length;
  if (length > kCommandLineMaxChars || (!hasApp && StrLenW(commandLine) == 0)) return false;
  std::vector<std::string> argv;
  bool searchPath = false;
  std::string dir = StrLenW(folder) ? qv::ToUtf8(folder) : std::string();
  if (hasApp) {
    argv.push_back(Absolute(qv::ToUtf8(application)));
    AppendArguments(argv, SplitCommandLine(commandLine, false));
    if (dir.empty()) dir = FolderOf(application);
  } else {
    AppendArguments(argv, SplitCommandLine(commandLine, true));
    // A command line of blanks only leaves argv empty, which Spawn refuses.
    if (!argv.empty()) argv[0] = Absolute(argv[0]);
    searchPath = !argv.empty() && argv[0].find('/') == std::string::npos;
  }
  return Spawn(argv, searchPath, dir, hidden, wait, exitCode);
}
