// File helpers of the freedesktop layer (UTF-8 paths).
#pragma once

#include <sys/types.h>

#include <map>
#include <string>

namespace qv::desktop {

// Creates the folder and its missing parents.
bool MakeDirs(const std::string& dir);
// Whole file into *out; false when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string* out);
// Writes a temporary file in the target's folder and renames it over the
// target (a symbolic link is followed, so the linked file is replaced).
// mode < 0 keeps the mode of an existing target, 0644 for a new one.
bool ReplaceFile(const std::string& path, const std::string& data, int mode = -1);
// Removes a file; true when it is gone afterwards (also when it never existed).
bool RemoveFile(const std::string& path);
bool IsRegularFile(const std::string& path);
// Everything up to the last "/" (no trailing slash), "." when there is none.
std::string DirName(const std::string& path);

// While one lives, ReplaceFile and RemoveFile of this process note each
// file's state before its first change, so a change of several files can be
// undone when a later step fails; the first file that could not be written
// or removed is named. One at a time, on the thread that makes the changes.
class FileChangeJournal {
 public:
  FileChangeJournal();
  ~FileChangeJournal();  // stops noting; the changes stay
  FileChangeJournal(const FileChangeJournal&) = delete;
  FileChangeJournal& operator=(const FileChangeJournal&) = delete;

  // Every noted file as it was (content and mode, or absent); false when
  // one of them could not be put back.
  bool Rollback();
  bool Changed(const std::string& path) const { return before_.count(path) != 0; }
  const std::string& FailedPath() const { return failedPath_; }
  bool FailedToRemove() const { return failedRemove_; }

  // Used by ReplaceFile and RemoveFile.
  void Note(const std::string& path);
  void Failed(const std::string& path, bool remove);

 private:
  struct Before {
    bool existed = false;
    std::string data;
    int mode = 0644;
  };
  std::map<std::string, Before> before_;
  std::string failedPath_;
  bool failedRemove_ = false;
};

}  // namespace qv::desktop
