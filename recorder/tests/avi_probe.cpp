/*
 * Helpers for examining AVI files in two ways: walking the RIFF chunk tree directly and asking
 * ffprobe. A RiffNode records only where a chunk lies, so each lookup opens the file again by
 * path. Failures come back as empty results, 0, false or -1, not as exceptions.
 */
#include "recorder/tests/avi_probe.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

extern char** environ;

// The first character goes in the lowest byte, as a little-endian read of the file gives it:
// "RIFF" is 0x46464952.
uint32_t Fcc(const char* s) {
  return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
         uint32_t(uint8_t(s[3])) << 24;
}

std::string FccText(uint32_t id) { return std::string(reinterpret_cast<const char*>(&id), 4); }

// Returns fewer than n bytes at the end of the file, and none when opening or reading fails.
std::vector<uint8_t> ReadAt(const std::string& path, uint64_t offset, size_t n) {
  std::vector<uint8_t> buf(n);
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return {};
  const ssize_t r = pread(fd, buf.data(), n, static_cast<off_t>(offset));
  close(fd);
  buf.resize(r > 0 ? static_cast<size_t>(r) : 0);
  return buf;
}

// Copies in host byte order, so matching RIFF's numbers takes a little-endian machine. A short
// read gives 0.
uint32_t Read32(const std::string& path, uint64_t offset) {
  const auto b = ReadAt(path, offset, 4);
  uint32_t v = 0;
  if (b.size() == 4) std::memcpy(&v, b.data(), 4);
  return v;
}

uint64_t FileSize(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

static std::vector<RiffNode> Walk(const std::string& path, uint64_t from, uint64_t to) {
  std::vector<RiffNode> nodes;
  for (uint64_t pos = from; pos + 8 <= to;) {
    RiffNode n;
    n.offset = pos;
    n.id = Read32(path, pos);
    n.size = Read32(path, pos + 4);
    // Only these two carry a type word after the size; in other chunks those bytes are data.
    if (n.id == Fcc("LIST") || n.id == Fcc("RIFF")) n.type = Read32(path, pos + 8);
    nodes.push_back(n);
    // Chunks are padded to even length: one at 100 with size 5 is followed by one at 114. Even a
    // size of 0 advances 8 bytes, so the loop ends.
    pos += 8 + uint64_t(n.size) + (n.size & 1);
  }
  return nodes;
}

std::vector<RiffNode> TopLevel(const std::string& path) { return Walk(path, 0, FileSize(path)); }

// Skips id, size and type, 12 bytes. The stored size counts the type but not the first 8 bytes.
std::vector<RiffNode> Children(const std::string& path, const RiffNode& list) {
  return Walk(path, list.offset + 12, list.offset + 8 + list.size);
}

// Searches depth first and matches a list by its type, other chunks by id. Without a match, out is
// unchanged.
bool FindNode(const std::string& path, const RiffNode& root, uint32_t id, RiffNode* out) {
  for (const RiffNode& c : Children(path, root)) {
    const bool isList = c.id == Fcc("LIST");
    if ((isList && c.type == id) || (!isList && c.id == id)) {
      *out = c;
      return true;
    }
    // A movi list can be found but is not entered, which avoids walking its many chunks.
    if (isList && c.type != Fcc("movi") && FindNode(path, c, id, out)) return true;
  }
  return false;
}

// Needs at least the program's name in args. Only standard output is captured.
int RunProgram(const std::vector<std::string>& args, std::string* out) {
  int pipefd[2];
  if (pipe(pipefd) != 0) return -1;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, pipefd[1], 1);
  posix_spawn_file_actions_addclose(&fa, pipefd[0]);
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  const int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  // The parent's write end must be closed, or read would never see end of file.
  close(pipefd[1]);
  if (rc != 0) {
    close(pipefd[0]);
    return -1;
  }
  std::string text;
  char buf[4096];
  // Reads to the end before waiting; a child blocked on a full pipe would never exit.
  for (ssize_t r; (r = read(pipefd[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(r));
  close(pipefd[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (out) *out = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Probe(const std::string& path, const std::string& entries, const std::vector<std::string>& extra) {
  // nw=1 drops the section wrappers, leaving key=value lines.
  std::vector<std::string> args = {"ffprobe", "-v", "error", "-show_entries", entries, "-of", "default=nw=1"};
  args.insert(args.end(), extra.begin(), extra.end());
  args.push_back(path);
  std::string out;
  RunProgram(args, &out);
  return out;
}

std::string ProbeStream(const std::string& path, const std::string& stream, const std::string& key,
                        bool countPackets) {
  std::vector<std::string> extra = {"-select_streams", stream};
  if (countPackets) extra.push_back("-count_packets");
  const std::string out = Probe(path, "stream=" + key, extra);
  const std::string prefix = key + "=";
  const size_t at = out.find(prefix);
  if (at == std::string::npos) return "";
  const size_t end = out.find('\n', at);
  // Takes the first match up to its line end: "width=640" gives "640".
  return out.substr(at + prefix.size(), end == std::string::npos ? std::string::npos : end - at - prefix.size());
}

std::string MakeTempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/qvrec.XXXXXX";
  // mkdtemp replaces the X characters in place, so it needs a writable, terminated buffer.
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  return mkdtemp(buf.data()) ? std::string(buf.data()) : std::string();
}

void RemoveTree(const std::string& dir) {
  // With an error code, filesystem failures do not throw; here they are ignored.
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}
