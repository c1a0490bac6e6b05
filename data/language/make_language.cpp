// The Language folder's generator.
//   qv_make_language keys OUT ROOT DIR...   every text the sources pass to the
//                                            language service, sorted, UTF-8
//   qv_make_language file SRC OUT            a translation source (UTF-8,
//                                            "English<TAB>translation" lines)
//                                            as the UTF-16LE pairs file
//   qv_make_language pseudo KEYS OUT         the test language: every text
//                                            40 % longer, with accents
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "data/language/key_scan.h"
#include "data/language/language_text.h"

namespace {

using qv::FromUtf8;

// Binary mode keeps line ends and byte-order marks as they are, which the comparison in
// WriteIfDifferent relies on. An empty file still succeeds with an empty string; out is untouched
// when the file can't be opened.
bool ReadAll(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  out = s.str();
  return true;
}

// Writes only when the bytes differ, so what depends on the file rebuilds only on a change.
bool WriteIfDifferent(const std::string& path, const std::string& bytes) {
  std::string old;
  // A file that can't be read counts as different, so a missing output is created even when bytes
  // is empty.
  if (ReadAll(path, old) && old == bytes) return true;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  return static_cast<bool>(out);
}

bool IsSourceFile(const std::string& name) {
  auto ends = [&](const char* e) {
    size_t n = std::strlen(e);
    // The strict comparison means a name consisting of the suffix alone doesn't count as a source.
    return name.size() > n && name.compare(name.size() - n, n, e) == 0;
  };
  return ends(".cpp") || ends(".h");
}

int Keys(const std::string& out, const std::string& listFile) {
  std::string list;
  if (!ReadAll(listFile, list)) {
    std::cerr << "cannot read the source list " << listFile << "\n";
    return 1;
  }
  // The set drops texts found in several sources and sorts by bytes, so the order of the source
  // list doesn't affect the output.
  std::set<std::string> keys;
  std::istringstream files(list);
  std::string path;
  while (std::getline(files, path)) {
    if (path.empty() || path.find("/tests/") != std::string::npos || !IsSourceFile(path)) continue;
    std::string s;
    if (!ReadAll(path, s)) {
      std::cerr << "cannot read " << path << "\n";
      // Stopping here, before anything is written, leaves the previous key file in place rather
      // than one lacking this source's texts.
      return 1;
    }
    qvlang::CollectKeys(s, keys);
  }
  std::string bytes;
  // One key per line is enough because LooksLikeText turns down texts containing a newline; Pseudo
  // reads the keys back the same way.
  for (const std::string& k : keys) bytes += k + "\n";
  if (!WriteIfDifferent(out, bytes)) {
    std::cerr << "cannot write " << out << "\n";
    return 1;
  }
  return 0;
}

// ---- translation files

std::string Utf16File(const std::vector<std::pair<std::string, std::string>>& pairs) {
  // The mark goes through the byte loop below like any other character and comes out as FF FE, the
  // start CheckLanguageFile demands.
  std::u16string text = u"\uFEFF";
  for (const auto& p : pairs) text += FromUtf8(p.first) + u"\r\n" + FromUtf8(p.second) + u"\r\n";
  std::string bytes;
  for (char16_t c : text) {
    // Low byte first, by arithmetic rather than by copying memory, so the result is little-endian
    // on any host: "A" gives 41 00.
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes;
}

int File(const std::string& src, const std::string& out) {
  std::string s;
  if (!ReadAll(src, s)) {
    std::cerr << "cannot read " << src << "\n";
    return 1;
  }
  std::vector<std::pair<std::string, std::string>> pairs;
  std::string err;
  // Pairs keep the order of the source. A malformed line or a repeated key ends the run before the
  // output is touched.
  if (!qvlang::ParseSource(s, pairs, err)) {
    std::cerr << src << ": " << err << "\n";
    return 1;
  }
  return WriteIfDifferent(out, Utf16File(pairs)) ? 0 : 1;
}

int Pseudo(const std::string& keysFile, const std::string& out) {
  std::string s;
  if (!ReadAll(keysFile, s)) {
    std::cerr << "cannot read " << keysFile << "\n";
    return 1;
  }
  std::vector<std::pair<std::string, std::string>> pairs;
  std::istringstream in(s);
  std::string key;
  // The key itself stays the English line and only its partner is altered: "Undo" is paired with
  // "⟦Üñðö ··⟧", where two dots come from (4 * 2 + 4) / 5.
  while (std::getline(in, key))
    if (!key.empty()) pairs.emplace_back(key, qvlang::PseudoText(key));
  return WriteIfDifferent(out, Utf16File(pairs)) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  // Here the output comes before the input, the reverse of the other two modes, and the input is a
  // file naming one source path per line. A wrong argument count falls through to the usage text
  // and exit code 2.
  if (mode == "keys" && argc == 4) return Keys(argv[2], argv[3]);
  if (mode == "file" && argc == 4) return File(argv[2], argv[3]);
  if (mode == "pseudo" && argc == 4) return Pseudo(argv[2], argv[3]);
  std::cerr << "usage: qv_make_language keys OUT SOURCE-LIST | file SRC OUT | pseudo KEYS OUT\n";
  return 2;
}
