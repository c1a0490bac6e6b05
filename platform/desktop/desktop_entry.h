// Desktop Entry files: application entries under $XDG_DATA_HOME/applications
// and autostart entries under $XDG_CONFIG_HOME/autostart.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace qv::desktop {

struct DesktopEntry {
  std::u16string type = u"Application";
  std::u16string name;
  std::u16string genericName;
  std::u16string comment;
  std::u16string icon;
  std::vector<std::u16string> exec;  // program and fixed arguments, quoted when written
  std::u16string execFieldCode;      // u"%F", u"%U", u"%f" or u"%u" after them; empty for none
  std::vector<std::u16string> mimeTypes;
  std::vector<std::u16string> categories;
  bool noDisplay = false;
  bool terminal = false;
  bool hidden = false;
  // Further keys written as they are (for example X-GNOME-Autostart-enabled).
  std::vector<std::pair<std::u16string, std::u16string>> extra;
};

// The Exec value (before the file's own string escaping): each argument in
// double quotes when it holds a reserved character, with ", `, $ and \ escaped,
// and % doubled. False for an empty list, an empty program or a bad field code.
bool FormatExecValue(const std::vector<std::u16string>& args, const std::u16string& fieldCode,
                     std::u16string* out);
// The reverse: an Exec value into arguments ("%%" gives "%"; field codes stay
// as separate arguments). False on an unterminated quote.
bool ParseExecValue(const std::u16string& value, std::vector<std::u16string>* args);

// The text of the file ([Desktop Entry] group). False when name or exec is
// missing for an application, or a list item holds ";".
bool FormatDesktopEntry(const DesktopEntry& entry, std::string* text);
// Reads the [Desktop Entry] group of a file (unlocalised keys only).
bool ParseDesktopEntry(const std::string& text, DesktopEntry* entry);
bool ReadDesktopEntryFile(const std::string& path, DesktopEntry* entry);

// "$XDG_DATA_HOME/applications/<SafeId(id)>.desktop"; empty when the id is unusable.
std::string ApplicationEntryPath(const std::u16string& id);
// The desktop-file id that mimeapps.list names: SafeId(id) + ".desktop".
std::u16string DesktopFileId(const std::u16string& id);
// Writes the entry, then runs update-desktop-database on the folder when it is installed.
bool WriteApplicationEntry(const std::u16string& id, const DesktopEntry& entry);
bool RemoveApplicationEntry(const std::u16string& id);
bool ApplicationEntryExists(const std::u16string& id);

// "$XDG_CONFIG_HOME/autostart/<SafeId(name)>.desktop".
std::string AutostartEntryPath(const std::u16string& name);
bool WriteAutostartEntry(const std::u16string& name, const DesktopEntry& entry);
bool RemoveAutostartEntry(const std::u16string& name);
// True when the file is there, reads as an entry and is neither Hidden nor
// switched off with X-GNOME-Autostart-enabled=false (such an entry does not start).
bool AutostartEntryExists(const std::u16string& name);
bool ReadAutostartEntry(const std::u16string& name, DesktopEntry* entry);

}  // namespace qv::desktop
