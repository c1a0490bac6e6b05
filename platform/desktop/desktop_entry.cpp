/*
 * Converts DesktopEntry values to the text of a desktop file and back, and keeps such files in the
 * applications and autostart folders. Text is built completely in memory before ReplaceFile() is
 * called, so an entry that cannot be written leaves the existing file alone. Exec passes two
 * layers: FormatExecValue() quotes the arguments, then AddString() applies the key file's
 * escaping, and parsing undoes them in the opposite order. Changes to application entries also
 * refresh the desktop database. An empty path stands for an unusable id or base folder, and
 * callers treat it as failure.
 */
#include "platform/desktop/desktop_entry.h"

#include "platform/desktop/file_util.h"
#include "platform/desktop/key_file.h"
#include "platform/desktop/process.h"
#include "platform/desktop/xdg_paths.h"
#include "platform/win/text.h"

namespace qv::desktop {
namespace {

bool IsFieldCode(const std::u16string& code) {
  return code == u"%f" || code == u"%F" || code == u"%u" || code == u"%U";
}

bool NeedsQuotes(const std::u16string& arg) {
  // Written bare, an empty argument would vanish between two spaces; as "" ParseExecValue() gets
  // it back.
  if (arg.empty()) return true;
  for (char16_t c : arg) {
    switch (c) {
      // "%" is absent because quoting does not protect it; FormatExecValue() doubles it instead.
      case u' ': case u'\t': case u'\n': case u'"': case u'\'': case u'\\': case u'>':
      case u'<': case u'~': case u'|': case u'&': case u';': case u'$': case u'*':
      case u'?': case u'#': case u'(': case u')': case u'`':
        return true;
      default:
        break;
    }
  }
  return false;
}

// Anything else, "True" included, counts as false.
bool ParseBool(const std::string& v) { return v == "true" || v == "1"; }

std::vector<std::string> ToUtf8List(const std::vector<std::u16string>& items) {
  std::vector<std::string> out;
  for (const auto& i : items) out.push_back(ToUtf8(i));
  return out;
}

std::vector<std::u16string> FromUtf8List(const std::vector<std::string>& items) {
  std::vector<std::u16string> out;
  for (const auto& i : items) out.push_back(FromUtf8(i));
  return out;
}

// An empty value writes no line, so optional keys need no test at the call.
void AddString(std::string* text, const char* key, const std::u16string& value) {
  if (value.empty()) return;
  *text += key;
  *text += '=';
  *text += EscapeKeyValue(ToUtf8(value));
  *text += '\n';
}

bool AddList(std::string* text, const char* key, const std::vector<std::u16string>& items) {
  // An empty list is a success without a line. False comes only from an item that JoinKeyList()
  // refuses, and then text is unchanged.
  if (items.empty()) return true;
  std::string joined;
  if (!JoinKeyList(ToUtf8List(items), &joined)) return false;
  *text += key;
  *text += '=';
  *text += joined;
  *text += '\n';
  return true;
}

std::string EntryPathIn(const std::string& base, const char* sub, const std::u16string& id) {
  std::string safe = SafeId(id);
  // Without this check the result could be a path at the root or a file named just ".desktop".
  if (base.empty() || safe.empty()) return std::string();
  return base + "/" + sub + "/" + safe + ".desktop";
}

bool WriteEntryFile(const std::string& path, const DesktopEntry& entry) {
  std::string text;
  if (path.empty() || !FormatDesktopEntry(entry, &text)) return false;
  return ReplaceFile(path, text, 0644);
}

}  // namespace

bool FormatExecValue(const std::vector<std::u16string>& args, const std::u16string& fieldCode,
                     std::u16string* out) {
  if (args.empty() || args[0].empty()) return false;
  if (!fieldCode.empty() && !IsFieldCode(fieldCode)) return false;
  std::u16string s;
  for (const std::u16string& arg : args) {
    // Serves as a test for the first argument: args[0] is not empty, so s holds something after
    // the first round.
    if (!s.empty()) s += u' ';
    bool quote = NeedsQuotes(arg);
    if (quote) s += u'"';
    for (char16_t c : arg) {
      if (c == 0) return false;
      // These four characters all make NeedsQuotes() true, so none is left unescaped. For example,
      // a"b becomes "a\"b".
      if (quote && (c == u'"' || c == u'`' || c == u'$' || c == u'\\')) s += u'\\';
      // A single "%" would start a field code, so 100% is written as 100%%.
      if (c == u'%') s += u'%';
      s += c;
    }
    if (quote) s += u'"';
  }
  // Added outside the quotes and without doubling, so that it still works as a field code.
  if (!fieldCode.empty()) {
    s += u' ';
    s += fieldCode;
  }
  *out = s;
  return true;
}

// args is cleared first, and after a false return it holds the arguments read up to the error.
bool ParseExecValue(const std::u16string& value, std::vector<std::u16string>* args) {
  args->clear();
  size_t i = 0, n = value.size();
  while (i < n) {
    while (i < n && (value[i] == u' ' || value[i] == u'\t' || value[i] == u'\n')) ++i;
    if (i >= n) break;
    std::u16string arg;
    bool any = false;
    // Quoted and bare pieces that touch form one argument: a"b c"d gives ab cd.
    while (i < n && value[i] != u' ' && value[i] != u'\t' && value[i] != u'\n') {
      any = true;
      char16_t c = value[i];
      if (c == u'"') {
        ++i;
        bool closed = false;
        while (i < n) {
          char16_t q = value[i];
          if (q == u'"') {
            closed = true;
            ++i;
            break;
          }
          // Only the four characters that FormatExecValue() escapes lose their backslash. Before
          // any other character, and outside quotes, a backslash is kept.
          if (q == u'\\' && i + 1 < n &&
              (value[i + 1] == u'"' || value[i + 1] == u'`' || value[i + 1] == u'$' ||
               value[i + 1] == u'\\')) {
            arg += value[i + 1];
            i += 2;
            continue;
          }
          // Steps over the first of two percent signs; the second is skipped by the ++i below, and
          // q adds one "%". A single "%" stays, so %F comes through unchanged.
          if (q == u'%' && i + 1 < n && value[i + 1] == u'%') ++i;
          arg += q;
          ++i;
        }
        if (!closed) return false;
        continue;
      }
      if (c == u'%' && i + 1 < n && value[i + 1] == u'%') ++i;
      arg += c;
      ++i;
    }
    if (any) args->push_back(arg);
  }
  return true;
}

bool FormatDesktopEntry(const DesktopEntry& entry, std::string* text) {
  if (entry.type.empty() || entry.name.empty()) return false;
  std::string t = "[Desktop Entry]\n";
  AddString(&t, "Type", entry.type);
  AddString(&t, "Name", entry.name);
  AddString(&t, "GenericName", entry.genericName);
  AddString(&t, "Comment", entry.comment);
  AddString(&t, "Icon", entry.icon);
  // A missing command is accepted for other types, but an application must have one.
  if (!entry.exec.empty()) {
    std::u16string exec;
    if (!FormatExecValue(entry.exec, entry.execFieldCode, &exec)) return false;
    AddString(&t, "Exec", exec);
  } else if (entry.type == u"Application") {
    return false;
  }
  t += entry.terminal ? "Terminal=true\n" : "Terminal=false\n";
  if (entry.noDisplay) t += "NoDisplay=true\n";
  if (entry.hidden) t += "Hidden=true\n";
  if (!AddList(&t, "MimeType", entry.mimeTypes) || !AddList(&t, "Categories", entry.categories))
    return false;
  for (const auto& kv : entry.extra) {
    std::string key = ToUtf8(kv.first);
    // The key is written without escaping, so a name that IsKeyName() refuses fails the whole
    // entry. An empty value still gets its line here, unlike in AddString().
    if (!IsKeyName(key)) return false;
    t += key + "=" + EscapeKeyValue(ToUtf8(kv.second)) + "\n";
  }
  *text = t;
  return true;
}

bool ParseDesktopEntry(const std::string& text, DesktopEntry* entry) {
  KeyValues kv;
  if (!ReadKeyGroup(text, "Desktop Entry", &kv)) return false;
  // Filled apart from *entry, which stays untouched when parsing fails.
  DesktopEntry e;
  // The default is "Application"; left in place, it would hide that a file has no Type.
  e.type.clear();
  for (const auto& p : kv) {
    const std::string& k = p.first;
    if (k.find('[') != std::string::npos) continue;  // localised variants
    // v serves the string keys and Exec. Lists and booleans are read from the raw p.second.
    std::u16string v = FromUtf8(UnescapeKeyValue(p.second));
    if (k == "Type") e.type = v;
    else if (k == "Name") e.name = v;
    else if (k == "GenericName") e.genericName = v;
    else if (k == "Comment") e.comment = v;
    else if (k == "Icon") e.icon = v;
    else if (k == "Terminal") e.terminal = ParseBool(p.second);
    else if (k == "NoDisplay") e.noDisplay = ParseBool(p.second);
    else if (k == "Hidden") e.hidden = ParseBool(p.second);
    else if (k == "MimeType") e.mimeTypes = FromUtf8List(SplitKeyList(p.second));
    else if (k == "Categories") e.categories = FromUtf8List(SplitKeyList(p.second));
    else if (k == "Exec") {
      if (!ParseExecValue(v, &e.exec)) return false;
      // Only a code in last place is split off: "prog %F" gives exec {prog} and execFieldCode %F.
      // A code further forward stays in exec.
      if (!e.exec.empty() && IsFieldCode(e.exec.back())) {
        e.execFieldCode = e.exec.back();
        e.exec.pop_back();
      }
    } else {
      // Keys without a field of their own are kept, so writing the entry again does not lose them.
      e.extra.emplace_back(FromUtf8(k), v);
    }
  }
  *entry = e;
  return true;
}

bool ReadDesktopEntryFile(const std::string& path, DesktopEntry* entry) {
  std::string text;
  return ReadWholeFile(path, &text) && ParseDesktopEntry(text, entry);
}

std::string ApplicationEntryPath(const std::u16string& id) {
  return EntryPathIn(DataHome(), "applications", id);
}

std::u16string DesktopFileId(const std::u16string& id) {
  std::string safe = SafeId(id);
  return safe.empty() ? std::u16string() : FromUtf8(safe + ".desktop");
}

static void UpdateDesktopDatabase() {
  // The cache only speeds up lookups; a missing tool is no failure.
  RunProgram({"update-desktop-database", "-q", DataHome() + "/applications"});
}

bool WriteApplicationEntry(const std::u16string& id, const DesktopEntry& entry) {
  if (!WriteEntryFile(ApplicationEntryPath(id), entry)) return false;
  // Runs after the file is in place, since the tool reads the folder. The result of the function
  // depends on the write alone.
  UpdateDesktopDatabase();
  return true;
}

bool RemoveApplicationEntry(const std::u16string& id) {
  std::string path = ApplicationEntryPath(id);
  if (path.empty() || !RemoveFile(path)) return false;
  // Runs once the file is gone, so the cache no longer lists it.
  UpdateDesktopDatabase();
  return true;
}

// Looks only for the file and does not read it, unlike AutostartEntryExists().
bool ApplicationEntryExists(const std::u16string& id) {
  std::string path = ApplicationEntryPath(id);
  return !path.empty() && IsRegularFile(path);
}

std::string AutostartEntryPath(const std::u16string& name) {
  return EntryPathIn(ConfigHome(), "autostart", name);
}

// The desktop database is built from the applications folder, so nothing is refreshed for
// autostart.
bool WriteAutostartEntry(const std::u16string& name, const DesktopEntry& entry) {
  return WriteEntryFile(AutostartEntryPath(name), entry);
}

bool RemoveAutostartEntry(const std::u16string& name) {
  std::string path = AutostartEntryPath(name);
  return !path.empty() && RemoveFile(path);
}

bool ReadAutostartEntry(const std::u16string& name, DesktopEntry* entry) {
  std::string path = AutostartEntryPath(name);
  return !path.empty() && ReadDesktopEntryFile(path, entry);
}

bool AutostartEntryExists(const std::u16string& name) {
  DesktopEntry e;
  if (!ReadAutostartEntry(name, &e) || e.hidden) return false;
  // ParseDesktopEntry() has no field for this key and leaves it in extra. Only the exact text
  // "false" switches the entry off.
  for (const auto& kv : e.extra)
    if (kv.first == u"X-GNOME-Autostart-enabled" && kv.second == u"false") return false;
  return true;
}

}  // namespace qv::desktop
