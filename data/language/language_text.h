// Shared by the language generator and its check: the translation sources ("English<TAB>translation" lines, "#" comments), the
// format specifiers a translation must keep, and the test language's texts.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/win/text.h"

namespace qvlang {

// The pairs of one source; false with a reason on a line without its tab,
// an empty side or a key given twice.
inline bool ParseSource(const std::string& s, std::vector<std::pair<std::string, std::string>>& pairs,
                        std::string& err) {
  size_t start = 0;
  int line = 0;
  std::vector<std::string> seen;
  while (start < s.size()) {
    size_t end = s.find('\n', start);
    if (end == std::string::npos) end = s.size();
    std::string row = s.substr(start, end - start);
    start = end + 1;
    ++line;
    if (!row.empty() && row.back() == '\r') row.pop_back();
    if (row.empty() || row[0] == '#') continue;
    size_t tab = row.find('\t');
    if (tab == std::string::npos || tab == 0 || tab + 1 == row.size()) {
      err = "line " + std::to_string(line) + ": not \"English<TAB>translation\"";
      return false;
    }
    pairs.emplace_back(row.substr(0, tab), row.substr(tab + 1));
    seen.push_back(row.substr(0, tab));
  }
  std::sort(seen.begin(), seen.end());
  auto dup = std::adjacent_find(seen.begin(), seen.end());
  if (dup != seen.end()) {
    err = "\"" + *dup + "\" given twice";
    return false;
  }
  return true;
}

// The printf specifiers in order ("%d", "%0.0f", "%%", "%s"), then the
// numbered ones ("%1") sorted, since a translation may reorder those.
inline std::vector<std::string> FormatSpecifiers(const std::string& t) {
  std::vector<std::string> printf, numbered;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] != '%' || i + 1 >= t.size()) continue;
    size_t j = i + 1;
    if (t[j] == '%') {
      printf.push_back("%%");
      i = j;
      continue;
    }
    if (std::isdigit(static_cast<unsigned char>(t[j])) && t[j] != '0') {
      size_t k = j;
      while (k < t.size() && std::isdigit(static_cast<unsigned char>(t[k]))) ++k;
      // "%1" of Qt, unless digits run into a conversion ("%2d" is a width).
      bool width = k < t.size() && (std::strchr("diouxXeEfFgGsScCpnl", t[k]) ||
                                    (t[k] == '.' && k + 1 < t.size() && std::isdigit(static_cast<unsigned char>(t[k + 1]))));
      if (!width) {
        numbered.push_back(t.substr(i, k - i));
        i = k - 1;
        continue;
      }
    }
    size_t k = j;
    while (k < t.size() && std::strchr("-+#0", t[k])) ++k;
    while (k < t.size() && (std::isdigit(static_cast<unsigned char>(t[k])) || t[k] == '*')) ++k;
    if (k < t.size() && t[k] == '.') {
      ++k;
      while (k < t.size() && std::isdigit(static_cast<unsigned char>(t[k]))) ++k;
    }
    while (k < t.size() && std::strchr("hlLqjzt", t[k])) ++k;
    if (k < t.size() && std::strchr("diouxXeEfFgGsScCpn", t[k])) {
      printf.push_back(t.substr(i, k - i + 1));
      i = k;
    }
  }
  std::sort(numbered.begin(), numbered.end());
  printf.insert(printf.end(), numbered.begin(), numbered.end());
  return printf;
}

// What is wrong with one language file (its bytes) against the key list:
// not UTF-16LE with a mark, lines not ended by CR LF, a key without a
// translation, an empty or ";"-marked one, or one whose specifiers differ.
inline std::vector<std::string> CheckLanguageFile(const std::string& bytes, const std::vector<std::string>& keys) {
  std::vector<std::string> problems;
  if (bytes.size() < 2 || static_cast<unsigned char>(bytes[0]) != 0xFF || static_cast<unsigned char>(bytes[1]) != 0xFE ||
      bytes.size() % 2 != 0) {
    problems.push_back("not UTF-16LE with a byte-order mark");
    return problems;
  }
  std::u16string text;
  for (size_t i = 2; i + 1 < bytes.size(); i += 2)
    text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    bool crlf = text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n';
    if (!crlf && (text[i] == u'\r' || text[i] == u'\n')) {
      problems.push_back("line " + std::to_string(lines.size() + 1) + " not ended by CR LF");
      return problems;
    }
    if (!crlf) continue;
    lines.push_back(qv::ToUtf8(text.substr(start, i - start)));
    start = i + 2;
    ++i;
  }
  if (start != text.size()) problems.push_back("the last line is not ended by CR LF");
  if (lines.size() % 2 != 0) problems.push_back("an English line without its translation line");
  std::vector<std::pair<std::string, std::string>> pairs;
  for (size_t i = 0; i + 1 < lines.size(); i += 2) pairs.emplace_back(lines[i], lines[i + 1]);
  std::sort(pairs.begin(), pairs.end());
  for (const std::string& key : keys) {
    auto it = std::lower_bound(pairs.begin(), pairs.end(), std::make_pair(key, std::string()));
    if (it == pairs.end() || it->first != key) {
      problems.push_back("no translation: " + key);
    } else if (it->second.empty() || it->second[0] == ';') {
      problems.push_back("left untranslated: " + key);
    } else if (FormatSpecifiers(it->second) != FormatSpecifiers(key)) {
      problems.push_back("format specifiers differ: " + key + " -> " + it->second);
    }
  }
  return problems;
}

// The test language: letters accented, specifiers and "&" marks kept, and
// the text padded to 140 % of its length before a trailing "..." or ":".
inline std::string PseudoText(const std::string& key) {
  static const char* const kAccent[26] = {"á", "ƀ", "ç", "ð", "é", "ƒ", "ĝ", "ĥ", "í", "ĵ", "ķ", "ĺ", "ɱ",
                                          "ñ", "ö", "þ", "ǫ", "ŕ", "š", "ţ", "ü", "ṽ", "ŵ", "ẋ", "ý", "ž"};
  static const char* const kUpper[26] = {"Á", "Ɓ", "Ç", "Ð", "É", "Ƒ", "Ĝ", "Ĥ", "Í", "Ĵ", "Ķ", "Ĺ", "Ṁ",
                                         "Ñ", "Ö", "Þ", "Ǫ", "Ŕ", "Š", "Ţ", "Ü", "Ṽ", "Ŵ", "Ẋ", "Ý", "Ž"};
  std::string tail;
  std::string body = key;
  for (const char* end : {"...", ":", "\u2026"}) {
    size_t n = std::char_traits<char>::length(end);
    if (body.size() > n && body.compare(body.size() - n, n, end) == 0) {
      tail = end;
      body.erase(body.size() - n);
      break;
    }
  }
  std::vector<std::string> formats = FormatSpecifiers(body);
  std::string out;
  for (size_t i = 0; i < body.size();) {
    if (body[i] == '%') {  // copy the specifier as it stands
      size_t j = i + 1;
      while (j < body.size() && std::strchr("-+#0123456789.*hlLqjzt", body[j]) && body[j]) ++j;
      if (j < body.size()) ++j;
      out += body.substr(i, j - i);
      i = j;
      continue;
    }
    unsigned char c = static_cast<unsigned char>(body[i]);
    if (c >= 'a' && c <= 'z') out += kAccent[c - 'a'];
    else if (c >= 'A' && c <= 'Z') out += kUpper[c - 'A'];
    else out += body[i];
    ++i;
  }
  if (FormatSpecifiers(out) != formats) {  // an odd specifier: keep the text's letters plain
    out = body;
  }
  size_t pad = (key.size() * 2 + 4) / 5;
  out += " ";
  for (size_t i = 0; i < pad; ++i) out += "\u00B7";
  return "\u27E6" + out + "\u27E7" + tail;
}

}  // namespace qvlang
