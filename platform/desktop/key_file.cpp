/*
 * Takes key-file text apart into lines, groups and values, and escapes values in both directions.
 * ReadKeyGroup returns values raw, so the caller picks UnescapeKeyValue for a single string or
 * SplitKeyList for a list; unescaping before the split would make an escaped ";" look like a
 * separator. The code works on bytes, which suits UTF-8 because the characters it looks for are
 * ASCII and cannot occur inside a multibyte sequence.
 */
#include "platform/desktop/key_file.h"

namespace qv::desktop {

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(pos, end - pos));
    // After a final break pos equals the text size and the loop ends: "a\n" gives one line, while
    // "a\n\nb" gives "a", "" and "b".
    pos = end + 1;
  }
  return lines;
}

std::string EscapeKeyValue(const std::string& value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    char c = value[i];
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case ' ':
        // Blanks right after "=" are dropped on reading, so a plain leading blank would be lost.
        out += i == 0 ? "\\s" : " ";
        break;
      default: out.push_back(c);
    }
  }
  return out;
}

std::string UnescapeKeyValue(const std::string& raw) {
  std::string out;
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '\\' || i + 1 == raw.size()) {
      out.push_back(raw[i]);
      continue;
    }
    char n = raw[++i];
    switch (n) {
      case 's': out.push_back(' '); break;
      case 'n': out.push_back('\n'); break;
      case 't': out.push_back('\t'); break;
      case 'r': out.push_back('\r'); break;
      case '\\': out.push_back('\\'); break;
      case ';': out.push_back(';'); break;
      // An unknown escape keeps its backslash, so the text passes through unchanged.
      default:
        out.push_back('\\');
        out.push_back(n);
    }
  }
  return out;
}

std::vector<std::string> SplitKeyList(const std::string& raw) {
  std::vector<std::string> out;
  std::string item;
  for (size_t i = 0; i < raw.size(); ++i) {
    // The pair is kept as it is, so an escaped ";" does not split and is unescaped with its item:
    // "a\;b;c;" gives "a;b" and "c".
    if (raw[i] == '\\' && i + 1 < raw.size()) {
      item.push_back(raw[i]);
      item.push_back(raw[++i]);
    } else if (raw[i] == ';') {
      if (!item.empty()) out.push_back(UnescapeKeyValue(item));
      item.clear();
    } else {
      item.push_back(raw[i]);
    }
  }
  if (!item.empty()) out.push_back(UnescapeKeyValue(item));
  return out;
}

bool JoinKeyList(const std::vector<std::string>& items, std::string* out) {
  std::string s;
  for (const std::string& item : items) {
    // EscapeKeyValue leaves ";" alone, so such an item would come back as two.
    if (item.empty() || item.find(';') != std::string::npos) return false;
    s += EscapeKeyValue(item);
    s += ';';
  }
  *out = s;
  return true;
}

static std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return std::string();
  size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

bool ReadKeyGroup(const std::string& text, const std::string& group, KeyValues* out) {
  out->clear();
  bool found = false, inGroup = false;
  for (std::string line : SplitLines(text)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string t = Trim(line);
    if (t.empty() || t[0] == '#') continue;
    if (t[0] == '[') {
      // A repeated header of the same name adds its pairs to the same list.
      inGroup = t == "[" + group + "]";
      found = found || inGroup;
      continue;
    }
    if (!inGroup) continue;
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = Trim(line.substr(0, eq));
    std::string value = line.substr(eq + 1);
    size_t b = value.find_first_not_of(" \t");
    value = b == std::string::npos ? std::string() : value.substr(b);
    out->emplace_back(key, value);
  }
  return found;
}

bool IsKeyName(const std::string& key) {
  if (key.empty()) return false;
  for (char c : key) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'))
      return false;
  }
  return true;
}

bool HasControlChars(const std::string& s) {
  // As plain char, which may be signed, UTF-8 bytes from 0x80 up could be negative and pass for
  // control characters.
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

}  // namespace qv::desktop
