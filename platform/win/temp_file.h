// Replacing writes: a file written beside its target and put in its place
// only once complete, so a failed or killed write never leaves a half-written
// target, nor a half-written temporary file for good.
#pragma once

#include <cstdio>
#include <string>

namespace qv {
namespace fs {

// Where the file system allows, the file has no name until Commit
// (O_TMPFILE), so a killed writer leaves nothing behind. Elsewhere it is
// "<target>.kxtmp<pid>-<n>", and the first replacing write of a process in a
// folder removes such files there whose process is gone. Removed unless
// committed.
class TempFile {
 public:
  TempFile() = default;
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile();
  // A link as target replaces the file it points to. keepMode: an existing
  // target keeps its permissions.
  bool Create(const std::string& target, bool keepMode = false);
  // A stdio stream over the file ("wb", "w+b" ...), for writers that want
  // one; closing it (checked by the caller) leaves the file to Commit.
  FILE* OpenStream(const char* mode = "wb");
  // Closes (checked) and puts the file in the target's place.
  bool Commit();
  int fd = -1;

 private:
  bool Place();
  std::string m_target, m_temp;
  bool m_unnamed = false;
};

// For writers that can only be given a path: a new name in the same pattern
// beside target (the folder swept first); the caller renames or removes it.
std::string NamedTempFor(const std::string& target);

// Removes the temporary files a replacing write left in folder when its
// process is gone (killed, crashed), once per folder and process; only
// files of this user. TempFile::Create calls it.
void SweepStaleTemps(const std::string& folder);
// Whether name is such a temporary file's, and of which process.
bool IsReplacingTempName(const std::string& name, long* pid);

}  // namespace fs
}  // namespace qv
