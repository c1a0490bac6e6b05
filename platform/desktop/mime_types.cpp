/*
 * Finds the MIME type of a file extension in the shared MIME databases, and installs or removes
 * the user's own package of types. Lookups read the text files globs2, types and aliases, with the
 * user's data folder ahead of the system ones. WriteMimePackage writes only the XML source, which
 * these lookups do not read; update-mime-database has to turn it into those files, so writing or
 * removing a package ends with a run of that program.
 */
#include "platform/desktop/mime_types.h"

#include <cstdlib>

#include "platform/desktop/file_util.h"
#include "platform/desktop/key_file.h"
#include "platform/desktop/process.h"
#include "platform/desktop/xdg_paths.h"
#include "platform/win/text.h"

namespace qv::desktop {
namespace {

// ASCII only, without blanks, quotes, ";" or "=", so a valid type can stand as a key in
// mimeapps.list without escaping.
bool IsNameChar(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
         c == u'!' || c == u'#' || c == u'$' || c == u'&' || c == u'-' || c == u'^' || c == u'_' ||
         c == u'.' || c == u'+';
}

// Changes ASCII letters only; the bytes of other UTF-8 characters stay as they are.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// An extension as the caller may write it, without the leading "*." or ".".
std::string CleanExtension(const std::u16string& ext) {
  // "*.txt", ".txt" and "txt" all give "txt", and ".tar.gz" gives "tar.gz". The result becomes
  // part of a glob pattern, so glob characters and slashes are refused; an empty string means
  // unusable.
  std::string e = ToUtf8(ext);
  if (e.rfind("*.", 0) == 0) e.erase(0, 2);
  else if (!e.empty() && e[0] == '.') e.erase(0, 1);
  if (e.empty()) return std::string();
  for (char c : e)
    if (c == '/' || c == '*' || c == '?' || c == '[' || c == ']' || c == '\\' ||
        static_cast<unsigned char>(c) < 0x20)
      return std::string();
  return e;
}

std::string XmlEscape(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

struct GlobHit {
  // Below 0, so that an entry of weight 0 still counts as a match.
  int weight = -1;
  std::string type;
};

// Looks through one globs2 file; "__NOGLOBS__" lines hide a type's globs in
// the less important folders that follow.
void ScanGlobs(const std::string& text, const std::string& ext, GlobHit* best,
               std::vector<std::string>* hidden) {
  // Collected apart and added to *hidden at the end, so a type's globs in this same file still
  // count wherever its "__NOGLOBS__" line stands.
  std::vector<std::string> hideHere;
  std::string lowerExt = Lower(ext);
  for (const std::string& line : SplitLines(text)) {
    if (line.empty() || line[0] == '#') continue;
    // Fields are weight, type, glob and optional flags: "50:image/png:*.png" gives 50, "image/png"
    // and "*.png" with no flags.
    size_t c1 = line.find(':');
    size_t c2 = c1 == std::string::npos ? c1 : line.find(':', c1 + 1);
    if (c2 == std::string::npos) continue;
    int weight = std::atoi(line.substr(0, c1).c_str());
    std::string type = line.substr(c1 + 1, c2 - c1 - 1);
    std::string rest = line.substr(c2 + 1);
    std::string glob = rest, flags;
    size_t c3 = rest.find(':');
    if (c3 != std::string::npos) {
      glob = rest.substr(0, c3);
      flags = rest.substr(c3 + 1);
    }
    if (glob == "__NOGLOBS__") {
      hideHere.push_back(type);
      continue;
    }
    bool hiddenType = false;
    for (const auto& h : *hidden) hiddenType = hiddenType || h == type;
    if (hiddenType) continue;
    // Only plain "*.ext" globs are considered. The whole rest is compared, so "*.tar.gz" matches
    // the extension "tar.gz" but not "gz".
    if (glob.size() < 3 || glob.compare(0, 2, "*.") != 0) continue;
    std::string gext = glob.substr(2);
    if (gext.find_first_of("*?[") != std::string::npos) continue;
    // With the flag "cs" the case must agree: "*.C" then matches "C" but not "c".
    bool caseSensitive = flags.find("cs") != std::string::npos;
    bool match = caseSensitive ? gext == ext : Lower(gext) == lowerExt;
    // Strictly greater, so the first of several equal weights in a file stays.
    if (match && weight > best->weight) {
      best->weight = weight;
      best->type = type;
    }
  }
  for (auto& h : hideHere) hidden->push_back(h);
}

// Only ever clears *ok, so callers must set it to true beforehand.
void UpdateMimeDatabaseOrNote(bool* ok) {
  int rc = RunProgram({"update-mime-database", DataHome() + "/mime"}, nullptr, 120000);
  if (rc != 0) *ok = false;
}

}  // namespace

bool IsValidMimeType(const std::u16string& type) {
  size_t slash = type.find(u'/');
  if (slash == std::u16string::npos || slash == 0 || slash + 1 == type.size()) return false;
  if (type.size() > 255) return false;
  // A second "/" is not a name character, so "a/b/c" fails here, as does a type with parameters.
  for (size_t i = 0; i < type.size(); ++i)
    if (i != slash && !IsNameChar(type[i])) return false;
  return true;
}

std::u16string MimeTypeForExtension(const std::u16string& ext) {
  std::string e = CleanExtension(ext);
  if (e.empty()) return std::u16string();
  std::vector<std::string> dirs;
  std::string home = DataHome();
  if (!home.empty()) dirs.push_back(home);
  for (const auto& d : DataDirs()) dirs.push_back(d);

  GlobHit best;
  std::vector<std::string> hidden;
  for (const auto& d : dirs) {
    std::string text;
    if (!ReadWholeFile(d + "/mime/globs2", &text)) continue;
    // Each folder gets its own best hit, so a heavier entry in a later folder still wins: 50 in
    // the user's folder loses to 80 in a system one.
    GlobHit here;
    ScanGlobs(text, e, &here, &hidden);
    // An earlier (more important) folder wins a tie.
    if (here.weight > best.weight) best = here;
  }
  return FromUtf8(best.type);
}

bool MimeTypeKnown(const std::u16string& type) {
  if (!IsValidMimeType(type)) return false;
  std::string t = Lower(ToUtf8(type));
  std::vector<std::string> dirs;
  if (!DataHome().empty()) dirs.push_back(DataHome());
  for (const auto& d : DataDirs()) dirs.push_back(d);
  for (const auto& d : dirs) {
    std::string text;
    if (ReadWholeFile(d + "/mime/types", &text))
      for (const auto& line : SplitLines(text))
        if (Lower(line) == t) return true;
    // An alias line holds the alias, a blank and the real type; only the alias is compared.
    if (ReadWholeFile(d + "/mime/aliases", &text))
      for (const auto& line : SplitLines(text))
        if (Lower(line.substr(0, line.find(' '))) == t) return true;
  }
  return false;
}

std::string MimePackagePath(const std::u16string& name) {
  // The empty path is the error sign that the package functions below test for.
  std::string safe = SafeId(name), home = DataHome();
  if (safe.empty() || home.empty()) return std::string();
  return home + "/mime/packages/" + safe + ".xml";
}

bool WriteMimePackage(const std::u16string& name, const std::vector<MimeTypeInfo>& types) {
  std::string path = MimePackagePath(name);
  if (path.empty() || types.empty()) return false;
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
  // The text is completed before anything is written, so one unusable type, icon or extension
  // leaves an existing package as it was.
  for (const MimeTypeInfo& t : types) {
    if (!IsValidMimeType(t.type) || t.extensions.empty()) return false;
    xml += "  <mime-type type=\"" + XmlEscape(ToUtf8(t.type)) + "\">\n";
    if (!t.comment.empty()) xml += "    <comment>" + XmlEscape(ToUtf8(t.comment)) + "</comment>\n";
    if (!t.icon.empty()) {
      std::string icon = SafeId(t.icon);
      if (icon.empty()) return false;
      xml += "    <icon name=\"" + XmlEscape(icon) + "\"/>\n";
    }
    for (const auto& ext : t.extensions) {
      std::string e = CleanExtension(ext);
      if (e.empty()) return false;
      xml += "    <glob pattern=\"*." + XmlEscape(e) + "\"/>\n";
    }
    xml += "  </mime-type>\n";
  }
  xml += "</mime-info>\n";
  if (!ReplaceFile(path, xml, 0644)) return false;
  // The package is in place from here on; a false result now means that the database run failed.
  bool ok = true;
  UpdateMimeDatabaseOrNote(&ok);
  return ok;
}

bool RemoveMimePackage(const std::u16string& name) {
  std::string path = MimePackagePath(name);
  if (path.empty()) return false;
  // Has to be asked before the removal. Without a file there is nothing to take out of the
  // database, and the run is skipped.
  bool existed = IsRegularFile(path);
  if (!RemoveFile(path)) return false;
  bool ok = true;
  if (existed) UpdateMimeDatabaseOrNote(&ok);
  return ok;
}

// Changes made through ReplaceFile or RemoveFile alone, such as a journal's Rollback, do not
// rebuild the database; this does.
bool RefreshMimeDatabase() {
  bool ok = true;
  UpdateMimeDatabaseOrNote(&ok);
  return ok;
}

bool MimePackageExists(const std::u16string& name) {
  std::string path = MimePackagePath(name);
  return !path.empty() && IsRegularFile(path);
}

}  // namespace qv::desktop
