// Default applications of MIME types in $XDG_CONFIG_HOME/mimeapps.list.
#pragma once

#include <string>
#include <vector>

namespace qv::desktop {

// One mimeapps.list held as its lines, so that editing one key keeps every
// other line, comment and group exactly as it was.
class MimeAppsList {
 public:
  void Parse(const std::string& text);
  std::string Text() const;

  // The desktop-file ids listed for a type in a group, in order.
  std::vector<std::string> Get(const std::string& group, const std::string& type) const;
  // Replaces the key (first occurrence; later duplicates in the group go),
  // or adds it at the end of the group, or adds the group at the end.
  // An empty list removes the key.
  void Put(const std::string& group, const std::string& type, const std::vector<std::string>& ids);

 private:
  struct Range {
    size_t header;  // index of the "[group]" line
    size_t end;     // one past its last line
  };
  bool FindGroup(const std::string& group, Range* range) const;
  std::vector<std::string> lines_;
  bool finalNewline_ = true;
};

extern const char kDefaultApplications[];  // "Default Applications"
extern const char kAddedAssociations[];    // "Added Associations"
extern const char kRemovedAssociations[];  // "Removed Associations"

// "$XDG_CONFIG_HOME/mimeapps.list".
std::string MimeAppsListPath();

// The user's own default of the type in that file (its first id), which is
// what SetDefaultApplication changes; empty when the file names none.
std::u16string QueryDefaultApplication(const std::u16string& type);
// The default as a desktop resolves it: the desktop-specific and plain
// mimeapps.list of the config and data folders in order of importance, the
// first listed id whose desktop file is installed.
std::u16string EffectiveDefaultApplication(const std::u16string& type);

// Puts the id first in [Default Applications] and [Added Associations] and
// drops it from [Removed Associations]; the rest of the file stays.
bool SetDefaultApplication(const std::u16string& type, const std::u16string& desktopId);
// Takes the id out of the type's default and added lists (a key left empty
// goes); other ids and a default naming another program stay.
bool RemoveDefaultApplication(const std::u16string& type, const std::u16string& desktopId);
// Undoes SetDefaultApplication: removes desktopId and, when previousId is not
// empty, makes it the default again.
bool RestoreDefaultApplication(const std::u16string& type, const std::u16string& desktopId,
                               const std::u16string& previousId);

}  // namespace qv::desktop
