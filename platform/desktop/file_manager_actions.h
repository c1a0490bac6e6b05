// "Open with" entries in the file managers' context menus: a Dolphin service
// menu, a Nemo action, a Nautilus script, a Thunar "Send To" entry and a Caja
// action (caja-actions), each per user under $XDG_DATA_HOME.
#pragma once

#include <string>
#include <vector>

namespace qv::desktop {

enum class FileManager { Dolphin, Nemo, Nautilus, Thunar, Caja };

struct FileManagerAction {
  std::u16string id;                       // file name of the action (reduced by SafeId)
  std::u16string name;                     // the menu text; also the Nautilus script's name
  std::u16string comment;
  std::u16string icon;
  std::vector<std::u16string> exec;        // program and fixed arguments; the chosen files follow
  std::vector<std::u16string> mimeTypes;   // types the entry is offered for
  std::vector<std::u16string> extensions;  // Nemo also matches these, without dot
};

// Where the action of that file manager lives; for Nautilus the script named
// after the menu text. Empty when the id or name is unusable.
std::string FileManagerActionPath(FileManager fm, const FileManagerAction& action);
// Dolphin: kio/servicemenus/<id>.desktop, executable, as newer KIO requires.
// Nemo: nemo/actions/<id>.nemo_action. Thunar: Thunar/sendto/<id>.desktop.
// Caja: file-manager/actions/<id>.desktop. Nautilus: nautilus/scripts/<name>, an
// executable sh script that splits NAUTILUS_SCRIPT_SELECTED_FILE_PATHS at line
// breaks without eval or globbing; an earlier script of the same id goes first,
// and a foreign script of that name is never replaced.
bool WriteFileManagerAction(FileManager fm, const FileManagerAction& action);
bool RemoveFileManagerAction(FileManager fm, const std::u16string& id);
bool FileManagerActionExists(FileManager fm, const std::u16string& id);

// All of them at once; the write stops at the first failure.
bool WriteFileManagerActions(const FileManagerAction& action);
bool RemoveFileManagerActions(const std::u16string& id);
bool AnyFileManagerActionExists(const std::u16string& id);

}  // namespace qv::desktop
