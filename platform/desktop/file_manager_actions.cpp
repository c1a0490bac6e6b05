/*
 * Installs an action in the menus of several file managers by writing a file in each one's own
 * format below the user's data folder. A text builder per format either fills the whole text or
 * returns false, and only then is the target file replaced. Outside Nautilus the path follows from
 * the id, so removal and lookup compute it again. Nautilus scripts are named after the menu text
 * and are found by a marker line that carries the id. The functions at the end apply one step to
 * the whole list in kAll.
 */
#include "platform/desktop/file_manager_actions.h"

#include <dirent.h>

#include "platform/desktop/desktop_entry.h"
#include "platform/desktop/file_util.h"
#include "platform/desktop/key_file.h"
#include "platform/desktop/mime_types.h"
#include "platform/desktop/xdg_paths.h"
#include "platform/win/text.h"

namespace qv::desktop {
namespace {

// Written by NautilusText() and looked for by IsOurScript(). With a changed text, scripts already
// installed would no longer be recognised.
const char kScriptMarker[] = "# X-Action-Id: ";

std::string Folder(FileManager fm) {
  std::string home = DataHome();
  // With an empty home the paths below would start at the root, as in "/kio/servicemenus".
  if (home.empty()) return std::string();
  switch (fm) {
    case FileManager::Dolphin: return home + "/kio/servicemenus";
    case FileManager::Nemo: return home + "/nemo/actions";
    case FileManager::Nautilus: return home + "/nautilus/scripts";
    case FileManager::Thunar: return home + "/Thunar/sendto";
    case FileManager::Caja: return home + "/file-manager/actions";
  }
  return std::string();
}

// Not meant for Nautilus, whose file name does not come from the id; callers handle it before they
// get here.
std::string IdPath(FileManager fm, const std::u16string& id) {
  std::string dir = Folder(fm), safe = SafeId(id);
  if (dir.empty() || safe.empty()) return std::string();
  return dir + "/" + safe + (fm == FileManager::Nemo ? ".nemo_action" : ".desktop");
}

// Writes the key even for an empty value, so callers test optional fields first.
std::string Line(const char* key, const std::u16string& value) {
  return std::string(key) + "=" + EscapeKeyValue(ToUtf8(value)) + "\n";
}

// One invalid type refuses the whole list, so nothing is installed for only part of the types.
bool MimeList(const std::vector<std::u16string>& types, std::string* out) {
  std::vector<std::string> items;
  for (const auto& t : types) {
    if (!IsValidMimeType(t)) return false;
    items.push_back(ToUtf8(t));
  }
  return JoinKeyList(items, out);
}

// "Actions=open;" must name the "[Desktop Action open]" group, so both change together. Exec is
// quoted by FormatExecValue() and then escaped by Line(), and %F passes all selected files to one
// command.
bool DolphinText(const FileManagerAction& a, std::string* text) {
  std::u16string exec;
  std::string mimes;
  if (a.mimeTypes.empty() || !MimeList(a.mimeTypes, &mimes) ||
      !FormatExecValue(a.exec, u"%F", &exec))
    return false;
  *text = "[Desktop Entry]\nType=Service\nX-KDE-ServiceTypes=KonqPopupMenu/Plugin\nMimeType=" + mimes +
          "\nActions=open;\n\n[Desktop Action open]\n" + Line("Name", a.name) +
          (a.icon.empty() ? "" : Line("Icon", a.icon)) + Line("Exec", exec);
  return true;
}

bool NemoText(const FileManagerAction& a, std::string* text) {
  // Nemo substitutes every "%" token itself and has no "%%"; our own
  // quoting otherwise matches the GLib parser it uses.
  for (const auto& arg : a.exec)
    if (arg.find(u'%') != std::u16string::npos) return false;
  std::u16string exec;
  if (!FormatExecValue(a.exec, u"%F", &exec)) return false;
  std::string t = "[Nemo Action]\n" + Line("Name", a.name);
  if (!a.comment.empty()) t += Line("Comment", a.comment);
  t += Line("Exec", exec);
  if (!a.icon.empty()) t += Line("Icon-Name", a.icon);
  // The entry shows for any selection that is not empty. Quote=double has Nemo put the paths in
  // double quotes, so one with spaces stays a single argument.
  t += "Selection=notnone\nQuote=double\n";
  // Either list is enough here, while the other desktop-style formats insist on MIME types.
  if (a.mimeTypes.empty() && a.extensions.empty()) return false;
  if (!a.mimeTypes.empty()) {
    std::string mimes;
    if (!MimeList(a.mimeTypes, &mimes)) return false;
    t += "Mimetypes=" + mimes + "\n";
  }
  if (!a.extensions.empty()) {
    std::vector<std::string> exts;
    for (const auto& e : a.extensions) exts.push_back(ToUtf8(e));
    std::string joined;
    if (!JoinKeyList(exts, &joined)) return false;
    t += "Extensions=" + joined + "\n";
  }
  *text = t;
  return true;
}

// Thunar's Send To menu lists the application entries of Thunar/sendto.
bool ThunarText(const FileManagerAction& a, std::string* text) {
  std::u16string exec;
  std::string mimes;
  // MIME types are required; the comment and extensions of the action are not used in this format.
  if (a.mimeTypes.empty() || !MimeList(a.mimeTypes, &mimes) || !FormatExecValue(a.exec, u"%F", &exec)) return false;
  *text = "[Desktop Entry]\nType=Application\nVersion=1.0\n" + Line("Name", a.name) +
          (a.icon.empty() ? "" : Line("Icon", a.icon)) + Line("Exec", exec) + "MimeType=" + mimes + "\n";
  return true;
}

// caja-actions reads the file-manager actions format: the action and one profile.
bool CajaText(const FileManagerAction& a, std::string* text) {
  std::u16string exec;
  std::string mimes;
  if (a.mimeTypes.empty() || !MimeList(a.mimeTypes, &mimes) || !FormatExecValue(a.exec, u"%F", &exec)) return false;
  std::string t = "[Desktop Entry]\nType=Action\n" + Line("Name", a.name);
  if (!a.comment.empty()) t += Line("Tooltip", a.comment);
  if (!a.icon.empty()) t += Line("Icon", a.icon);
  // The profile named in Profiles must match the group "[X-Action-Profile open]". The types and
  // the command belong to the profile, not to the action.
  t += "Profiles=open;\n\n[X-Action-Profile open]\n" + Line("Name", a.name) + "MimeTypes=" + mimes + "\n" +
       Line("Exec", exec);
  *text = t;
  return true;
}

// Inside single quotes the shell treats only the quote itself as special. It is written by
// closing, adding an escaped quote and reopening: it's becomes 'it'\''s'. Working byte by byte is
// fine, as no part of a longer UTF-8 sequence equals a quote.
std::string ShellQuote(const std::u16string& s) {
  std::string out = "'";
  for (char c : ToUtf8(s)) {
    if (c == '\'') out += "'\\''";
    else out.push_back(c);
  }
  return out + "'";
}

// The marker goes directly below the "#!" line, the one place IsOurScript() accepts.
// FormatExecValue() is not used for a shell script, so the checks for an empty program and a zero
// character are made here.
bool NautilusText(const FileManagerAction& a, std::string* text) {
  if (a.exec.empty() || a.exec[0].empty()) return false;
  // The program replaces the shell, so no shell process stays behind while it runs.
  std::string cmd = "exec";
  for (const auto& arg : a.exec) {
    if (arg.find(u'\0') != std::u16string::npos) return false;
    cmd += " " + ShellQuote(arg);
  }
  // The paths come one per line; split there only, and never expand them.
  *text = "#!/bin/sh\n" + std::string(kScriptMarker) + SafeId(a.id) +
          "\nset -f\nIFS='\n'\n" + cmd + " $NAUTILUS_SCRIPT_SELECTED_FILE_PATHS\n";
  return true;
}

bool IsOurScript(const std::string& path, const std::string& safeId) {
  std::string text;
  if (!IsRegularFile(path) || !ReadWholeFile(path, &text)) return false;
  // The line breaks on both sides make the id match as a whole: "view" does not find a script of
  // "view2".
  std::string marker = std::string("\n") + kScriptMarker + safeId + "\n";
  size_t at = text.find(marker);
  // After "#!/bin/sh" the first line break is at index 9, so the marker must be found at 9. The
  // same text further down does not count.
  return at != std::string::npos && at == text.find('\n');  // right after the first line
}

// Every script in the Nautilus folder that carries this id (its name follows
// the menu text, which may have changed with the language).
std::vector<std::string> OurScripts(const std::u16string& id) {
  // Paths are collected first and removed by the callers later, so the folder does not change
  // while it is being read.
  std::vector<std::string> out;
  std::string dir = Folder(FileManager::Nautilus), safe = SafeId(id);
  if (dir.empty() || safe.empty()) return out;
  DIR* d = opendir(dir.c_str());
  // A folder that cannot be opened, such as one not yet created, counts as holding no scripts.
  if (!d) return out;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    if (IsOurScript(dir + "/" + name, safe)) out.push_back(dir + "/" + name);
  }
  closedir(d);
  return out;
}

}  // namespace

// Nautilus shows the file name as the menu text, so the name is used there instead of the id. The
// id must still be usable, as the marker needs it to find the script again.
std::string FileManagerActionPath(FileManager fm, const FileManagerAction& action) {
  if (fm != FileManager::Nautilus) return IdPath(fm, action.id);
  std::string dir = Folder(fm), name = SafeFileName(action.name);
  if (dir.empty() || name.empty() || SafeId(action.id).empty()) return std::string();
  return dir + "/" + name;
}

bool WriteFileManagerAction(FileManager fm, const FileManagerAction& action) {
  std::string path = FileManagerActionPath(fm, action);
  if (path.empty() || action.name.empty()) return false;
  std::string text;
  switch (fm) {
    case FileManager::Dolphin:
      // KDE asks for the executable bit on service menus in the user's own folder.
      return DolphinText(action, &text) && ReplaceFile(path, text, 0755);
    case FileManager::Nemo:
      return NemoText(action, &text) && ReplaceFile(path, text, 0644);
    case FileManager::Thunar:
      return ThunarText(action, &text) && ReplaceFile(path, text, 0644);
    case FileManager::Caja:
      return CajaText(action, &text) && ReplaceFile(path, text, 0644);
    case FileManager::Nautilus: {
      if (!NautilusText(action, &text)) return false;
      // A script of the same name without our marker is left alone and the write fails. This comes
      // before the removal below, so a refusal keeps the older scripts.
      if (IsRegularFile(path) && !IsOurScript(path, SafeId(action.id))) return false;
      // Removes scripts left under an earlier menu text. The one at path is spared because
      // ReplaceFile() replaces it.
      for (const auto& old : OurScripts(action.id))
        if (old != path) RemoveFile(old);
      return ReplaceFile(path, text, 0755);
    }
  }
  return false;
}

bool RemoveFileManagerAction(FileManager fm, const std::u16string& id) {
  if (fm != FileManager::Nautilus) {
    std::string path = IdPath(fm, id);
    return !path.empty() && RemoveFile(path);
  }
  // Without this, an unusable id would find no scripts and be reported as success.
  if (SafeId(id).empty()) return false;
  bool ok = true;
  // RemoveFile() stands before "&& ok" so that the rest are still tried after a failure. Finding
  // no script leaves ok true.
  for (const auto& path : OurScripts(id)) ok = RemoveFile(path) && ok;
  return ok;
}

bool FileManagerActionExists(FileManager fm, const std::u16string& id) {
  if (fm != FileManager::Nautilus) {
    std::string path = IdPath(fm, id);
    return !path.empty() && IsRegularFile(path);
  }
  // Reads the files of the scripts folder on each call, since the name alone does not tell.
  return !OurScripts(id).empty();
}

// A new file manager has to be added here as well as in Folder() and WriteFileManagerAction().
static const FileManager kAll[] = {FileManager::Dolphin, FileManager::Nemo, FileManager::Nautilus, FileManager::Thunar,
                                   FileManager::Caja};

// Stops at the first refusal and leaves the files already written, so after false some menus may
// have the action. RemoveFileManagerActions() clears them.
bool WriteFileManagerActions(const FileManagerAction& action) {
  for (FileManager fm : kAll)
    if (!WriteFileManagerAction(fm, action)) return false;
  return true;
}

bool RemoveFileManagerActions(const std::u16string& id) {
  bool ok = true;
  // The call comes first so that one failure does not keep the others from being removed.
  for (FileManager fm : kAll) ok = RemoveFileManagerAction(fm, id) && ok;
  return ok;
}

// One file is enough, so true does not mean that the action is in every menu.
bool AnyFileManagerActionExists(const std::u16string& id) {
  for (FileManager fm : kAll)
    if (FileManagerActionExists(fm, id)) return true;
  return false;
}

}  // namespace qv::desktop
