/*
 * Looks up and edits which program opens a MIME type. The functions that change something share
 * one path: check the type and ids, load the user's list, edit it in memory with Get, Erase and
 * Put, then save the whole text once through ReplaceFile. QueryDefaultApplication reads just that
 * file, while EffectiveDefaultApplication walks the config and data folders and passes over ids
 * whose desktop file is not installed.
 */
#include "platform/desktop/mime_apps.h"

#include <algorithm>

#include "platform/desktop/file_util.h"
#include "platform/desktop/key_file.h"
#include "platform/desktop/mime_types.h"
#include "platform/desktop/xdg_paths.h"
#include "platform/win/text.h"

namespace qv::desktop {

const char kDefaultApplications[] = "Default Applications";
const char kAddedAssociations[] = "Added Associations";
const char kRemovedAssociations[] = "Removed Associations";

namespace {

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return std::string();
  size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

// A line starting with "[" ends the group before it, even when its closing bracket is missing.
bool IsHeader(const std::string& line) {
  std::string t = Trim(line);
  return !t.empty() && t[0] == '[';
}

// The key of a "key=value" line, empty for comments, blanks and headers.
std::string LineKey(const std::string& line, std::string* value) {
  // "text/plain = a.desktop;" gives the key "text/plain" and the value "a.desktop;". *value is
  // left alone when the line holds no key. An empty result also stands for "no key", so callers
  // must compare with a type that is not empty.
  std::string t = Trim(line);
  if (t.empty() || t[0] == '#' || t[0] == '[') return std::string();
  size_t eq = t.find('=');
  if (eq == std::string::npos) return std::string();
  if (value) *value = Trim(t.substr(eq + 1));
  return Trim(t.substr(0, eq));
}

// Ids are joined without escaping: "a" and "b" become "a;b;". ValidId has already refused a
// caller's id that holds ";" or a line break.
std::string JoinIds(const std::vector<std::string>& ids) {
  std::string s;
  for (const auto& id : ids) s += id + ";";
  return s;
}

void Erase(std::vector<std::string>* ids, const std::string& id) {
  ids->erase(std::remove(ids->begin(), ids->end(), id), ids->end());
}

bool ValidId(const std::string& id) {
  return !id.empty() && id.find_first_of(";=\n\r[]") == std::string::npos && !HasControlChars(id);
}

bool LoadList(MimeAppsList* list) {
  std::string path = MimeAppsListPath();
  if (path.empty()) return false;
  // A missing file leaves this empty and counts as an empty list. A file that exists but cannot be
  // read must fail instead, or the next save would replace its content with the new entry alone.
  std::string text;
  if (!ReadWholeFile(path, &text) && IsRegularFile(path)) return false;  // there but unreadable
  list->Parse(text);
  return true;
}

bool SaveList(const MimeAppsList& list) { return ReplaceFile(MimeAppsListPath(), list.Text()); }

bool IsInstalled(const std::string& id) {
  std::vector<std::string> dirs;
  if (!DataHome().empty()) dirs.push_back(DataHome());
  for (const auto& d : DataDirs()) dirs.push_back(d);
  for (const auto& d : dirs) {
    std::string base = d + "/applications/";
    if (IsRegularFile(base + id)) return true;
    // "vendor-app.desktop" may live as vendor/app.desktop.
    for (size_t i = id.find('-'); i != std::string::npos; i = id.find('-', i + 1)) {
      // One dash is replaced at a time: "a-b-c.desktop" is tried as "a/b-c.desktop" and then as
      // "a-b/c.desktop".
      std::string sub = id;
      sub[i] = '/';
      if (IsRegularFile(base + sub)) return true;
    }
  }
  return false;
}


}  // namespace

void MimeAppsList::Parse(const std::string& text) {
  // Remembered so that Text gives back an unedited file byte for byte. Empty text counts as ended,
  // so a newly created list closes with a line break.
  finalNewline_ = text.empty() || text.back() == '\n';
  lines_ = SplitLines(text);
}

std::string MimeAppsList::Text() const {
  std::string out;
  for (size_t i = 0; i < lines_.size(); ++i) {
    out += lines_[i];
    if (i + 1 < lines_.size() || finalNewline_) out += '\n';
  }
  return out;
}

bool MimeAppsList::FindGroup(const std::string& group, Range* range) const {
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (Trim(lines_[i]) != "[" + group + "]") continue;
    // The group runs to the next header or the end of the file: for "[A]", "x=1", "", "[B]" the
    // range of A has header 0 and end 3, trailing blank line included.
    size_t end = i + 1;
    while (end < lines_.size() && !IsHeader(lines_[end])) ++end;
    range->header = i;
    range->end = end;
    return true;
  }
  return false;
}

std::vector<std::string> MimeAppsList::Get(const std::string& group, const std::string& type) const {
  Range r;
  if (!FindGroup(group, &r)) return {};
  for (size_t i = r.header + 1; i < r.end; ++i) {
    std::string value;
    // The first line of that key decides, which is also the one Put keeps.
    if (LineKey(lines_[i], &value) == type) return SplitKeyList(value);
  }
  return {};
}

void MimeAppsList::Put(const std::string& group, const std::string& type,
                       const std::vector<std::string>& ids) {
  std::string line = type + "=" + JoinIds(ids);
  Range r;
  if (!FindGroup(group, &r)) {
    // Nothing to remove, so no empty group is created.
    if (ids.empty()) return;
    if (!finalNewline_ && !lines_.empty()) finalNewline_ = true;
    // Sets the new group off with a blank line unless the file already ends with one.
    if (!lines_.empty() && !Trim(lines_.back()).empty()) lines_.push_back(std::string());
    lines_.push_back("[" + group + "]");
    lines_.push_back(line);
    return;
  }
  bool done = false;
  // i advances only past lines that stay. An erase moves the next line into position i, and r.end
  // shrinks with it so that the loop does not run into the following group.
  for (size_t i = r.header + 1; i < r.end;) {
    if (LineKey(lines_[i], nullptr) != type) {
      ++i;
      continue;
    }
    if (!done && !ids.empty()) {
      lines_[i] = line;
      done = true;
      ++i;
    } else {
      lines_.erase(lines_.begin() + static_cast<long>(i));
      --r.end;
      // Also set when the key was only removed, so that nothing is inserted below.
      done = true;
    }
  }
  if (done || ids.empty()) return;
  // Steps back over the blank lines that close the group, so they keep separating it from the next
  // header. With "[A]", "x=1", "", "[B]" at goes from 3 to 2 and the new line lands right after
  // "x=1".
  size_t at = r.end;
  while (at > r.header + 1 && Trim(lines_[at - 1]).empty()) --at;
  if (at == lines_.size() && !finalNewline_) finalNewline_ = true;
  lines_.insert(lines_.begin() + static_cast<long>(at), line);
}

std::string MimeAppsListPath() {
  std::string home = ConfigHome();
  return home.empty() ? std::string() : home + "/mimeapps.list";
}

std::u16string QueryDefaultApplication(const std::u16string& type) {
  if (!IsValidMimeType(type)) return std::u16string();
  MimeAppsList list;
  if (!LoadList(&list)) return std::u16string();
  std::vector<std::string> ids = list.Get(kDefaultApplications, ToUtf8(type));
  // The first id is returned whether or not its program is installed.
  return ids.empty() ? std::u16string() : FromUtf8(ids.front());
}

std::u16string EffectiveDefaultApplication(const std::u16string& type) {
  if (!IsValidMimeType(type)) return std::u16string();
  std::vector<std::string> dirs;
  if (!ConfigHome().empty()) dirs.push_back(ConfigHome());
  for (const auto& d : ConfigDirs()) dirs.push_back(d);
  if (!DataHome().empty()) dirs.push_back(DataHome() + "/applications");
  for (const auto& d : DataDirs()) dirs.push_back(d + "/applications");
  // In each folder the files with a desktop prefix come before the plain one, which the empty
  // prefix at the end stands for; a desktop named "kde" gives "kde-mimeapps.list". The folder
  // outranks the prefix, as it is the outer loop. Names with "/" are skipped because they would
  // lead into another folder.
  std::vector<std::string> prefixes;
  for (const auto& d : CurrentDesktops())
    if (d.find('/') == std::string::npos) prefixes.push_back(d + "-");
  prefixes.push_back(std::string());
  std::string t = ToUtf8(type);
  for (const auto& dir : dirs) {
    for (const auto& prefix : prefixes) {
      std::string text;
      if (!ReadWholeFile(dir + "/" + prefix + "mimeapps.list", &text)) continue;
      MimeAppsList list;
      list.Parse(text);
      // When none of the listed ids is installed, the search goes on with the next file.
      for (const auto& id : list.Get(kDefaultApplications, t))
        if (IsInstalled(id)) return FromUtf8(id);
    }
  }
  return std::u16string();
}

bool SetDefaultApplication(const std::u16string& type, const std::u16string& desktopId) {
  std::string t = ToUtf8(type), id = ToUtf8(desktopId);
  if (!IsValidMimeType(type) || !ValidId(id)) return false;
  MimeAppsList list;
  if (!LoadList(&list)) return false;
  for (const char* group : {kDefaultApplications, kAddedAssociations}) {
    std::vector<std::string> ids = list.Get(group, t);
    // Erasing first keeps the id from appearing twice: "b;a;" with the id "a" becomes "a;b;".
    Erase(&ids, id);
    ids.insert(ids.begin(), id);
    list.Put(group, t, ids);
  }
  std::vector<std::string> removed = list.Get(kRemovedAssociations, t);
  // The key is rewritten only when it holds the id; Put drops it when no other id is left.
  if (std::find(removed.begin(), removed.end(), id) != removed.end()) {
    Erase(&removed, id);
    list.Put(kRemovedAssociations, t, removed);
  }
  return SaveList(list);
}

// Returns whether a list changed, so that callers can skip the save. A missing key gives an empty
// list, whose size stays the same, and so is not written.
static bool TakeOut(MimeAppsList* list, const std::string& t, const std::string& id) {
  bool changed = false;
  for (const char* group : {kDefaultApplications, kAddedAssociations}) {
    std::vector<std::string> ids = list->Get(group, t);
    size_t before = ids.size();
    Erase(&ids, id);
    if (ids.size() == before) continue;
    list->Put(group, t, ids);
    changed = true;
  }
  return changed;
}

bool RemoveDefaultApplication(const std::u16string& type, const std::u16string& desktopId) {
  std::string t = ToUtf8(type), id = ToUtf8(desktopId);
  if (!IsValidMimeType(type) || !ValidId(id)) return false;
  MimeAppsList list;
  if (!LoadList(&list)) return false;
  if (!TakeOut(&list, t, id)) return true;  // nothing of ours: leave the file untouched
  return SaveList(list);
}

bool RestoreDefaultApplication(const std::u16string& type, const std::u16string& desktopId,
                               const std::u16string& previousId) {
  std::string t = ToUtf8(type), id = ToUtf8(desktopId), prev = ToUtf8(previousId);
  if (!IsValidMimeType(type) || !ValidId(id) || (!prev.empty() && !ValidId(prev))) return false;
  MimeAppsList list;
  if (!LoadList(&list)) return false;
  bool changed = TakeOut(&list, t, id);
  if (!prev.empty()) {
    // Only the default goes back; the association lists stay as they are now.
    std::vector<std::string> ids = list.Get(kDefaultApplications, t);
    // Often the earlier default is back in front already: setting "a" over "b;" gave "a;b;", and
    // taking out "a" leaves "b;". Otherwise it is moved or added to the front.
    if (ids.empty() || ids.front() != prev) {
      Erase(&ids, prev);
      ids.insert(ids.begin(), prev);
      list.Put(kDefaultApplications, t, ids);
      changed = true;
    }
  }
  // With nothing changed this is a success without touching the file.
  return !changed || SaveList(list);
}

}  // namespace qv::desktop
