// Finds the texts a source passes to the language service: string literals
// given to a translation call, and wide literals elsewhere (menu, toolbar and
// dialog tables, names) that read as words, leaving out settings, XML names,
// paths and patterns.
#pragma once

#include <cctype>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/win/text.h"

namespace qvlang {


struct Literal {
  std::string text;   // escapes decoded, UTF-8
  std::string call;   // identifier of the innermost open call, or ""
  bool inBraces;      // innermost open bracket is "{"
  bool wide;          // u"..." (narrow ones count only in translation calls)
};

inline bool IsIdent(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; }

inline bool IsStringWrapper(const std::string& call) {
  static const char* const kWrappers[] = {"QStringLiteral", "QLatin1String", "QString", "TStringW", "TStringNoCaseW",
                                          "u16string", "fromUtf8", "fromLatin1", "QLatin1Literal"};
  for (const char* k : kWrappers)
    if (call == k) return true;
  return false;
}

// Decodes the body of a literal starting after its quote; returns the index past the closing quote.
inline size_t ReadLiteral(const std::string& s, size_t i, std::string& out) {
  while (i < s.size() && s[i] != '"') {
    char c = s[i++];
    if (c != '\\' || i >= s.size()) {
      out += c;
      continue;
    }
    char e = s[i++];
    switch (e) {
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case '0': out += '\0'; break;
      case 'u':
      case 'x': {
        size_t n = e == 'u' ? 4 : 2;
        uint32_t v = static_cast<uint32_t>(std::stoul(s.substr(i, n), nullptr, 16));
        i += n;
        out += qv::ToUtf8(std::u16string(1, static_cast<char16_t>(v)));
        break;
      }
      default: out += e;
    }
  }
  return i + 1;
}

// Lists the string literals of one source with where they stand: adjacent
// literals joined, comments, character literals and raw strings skipped.
inline std::vector<Literal> ScanSource(const std::string& s) {
  std::vector<Literal> found;
  struct Open {
    char bracket;
    std::string call;
  };
  std::vector<Open> stack;
  std::string lastIdent;
  bool lastWasLiteral = false;
  for (size_t i = 0; i < s.size();) {
    char c = s[i];
    if (c == '/' && i + 1 < s.size() && s[i + 1] == '/') {
      while (i < s.size() && s[i] != '\n') ++i;
      continue;
    }
    if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      size_t e = s.find("*/", i + 2);
      i = e == std::string::npos ? s.size() : e + 2;
      continue;
    }
    if (c == '#' && (i == 0 || s[i - 1] == '\n')) {  // preprocessor lines (includes)
      while (i < s.size() && s[i] != '\n') i += (s[i] == '\\' && i + 1 < s.size()) ? 2 : 1;
      continue;
    }
    if (c == '\'') {
      ++i;
      while (i < s.size() && s[i] != '\'') i += s[i] == '\\' ? 2 : 1;
      ++i;
      continue;
    }
    if (c == '"' || ((c == 'u' || c == 'L') && i + 1 < s.size() && s[i + 1] == '"' && (i == 0 || !IsIdent(s[i - 1]))) ||
        (c == 'R' && i + 1 < s.size() && s[i + 1] == '"' && (i == 0 || !IsIdent(s[i - 1])))) {
      if (c == 'R') {  // raw strings hold scripts and markup, never texts
        size_t open = s.find('(', i);
        std::string delim = ")" + s.substr(i + 2, open - i - 2) + "\"";
        size_t e = s.find(delim, open);
        i = e == std::string::npos ? s.size() : e + delim.size();
        continue;
      }
      bool wide = c != '"';
      std::string text;
      i = ReadLiteral(s, i + (wide ? 2 : 1), text);
      if (lastWasLiteral && !found.empty()) {
        found.back().text += text;
      } else {
        Literal lit;
        lit.text = text;
        lit.wide = wide;
        // A literal wrapped into a string type belongs to the call around the wrapper.
        size_t top = stack.size();
        while (top > 0 && stack[top - 1].bracket == '(' && IsStringWrapper(stack[top - 1].call)) --top;
        lit.inBraces = top > 0 && stack[top - 1].bracket == '{';
        lit.call = top > 0 && stack[top - 1].bracket == '(' ? stack[top - 1].call : std::string();
        found.push_back(lit);
      }
      lastWasLiteral = true;
      continue;
    }
    if (IsIdent(c)) {
      size_t b = i;
      while (i < s.size() && IsIdent(s[i])) ++i;
      lastIdent = s.substr(b, i - b);
      lastWasLiteral = false;
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      ++i;
      continue;
    }
    if (c == '(' || c == '{' || c == '[') {
      stack.push_back({c, c == '(' ? lastIdent : std::string()});
    } else if ((c == ')' || c == '}' || c == ']') && !stack.empty()) {
      stack.pop_back();
    }
    // "a::b(" keeps b; any other token ends the identifier.
    if (c != ':') lastIdent.clear();
    lastWasLiteral = false;
    ++i;
  }
  return found;
}

// Calls whose text argument is shown translated.
inline bool IsTranslationCall(const std::string& call) {
  static const char* const kCalls[] = {"Tr", "UiTr", "ShowsTr", "TranslateString", "Translate", "TranslateText",
                                       "QVTr", "TrText", "Label", "label", "KeyLabel"};
  for (const char* k : kCalls)
    if (call == k) return true;
  return call.size() > 2 && call.compare(call.size() - 2, 2, "Tr") == 0 && call[call.size() - 3] != '_';
}

// Calls whose literal is a setting, an XML name, a path, a pattern or a
// command: data, never shown.
inline bool IsDataCall(const std::string& call) {
  static const char* const kCalls[] = {
      "GetInt", "SetInt", "GetString", "SetString", "GetBool", "SetBool", "GetDouble", "SetDouble", "GetBinary",
      "SetBinary", "GetDWORD", "SetDWORD", "GetLinkSetting", "SetRegistryBase", "SetRegistryKey", "SetWorkspaceBase",
      "RegGetStringByPath", "RegSetStringByPath", "RegGetDWORDByPath", "RegSetDWORDByPath", "WriteProfileInt",
      "GetProfileInt", "WriteProfileString", "GetProfileString", "setAttribute", "readAttributeAsInt",
      "readAttributeAsString", "readAttributeAsDouble", "readAttributeAsBool", "findAttribute", "findChild",
      "findNextSibling", "addChild", "addAttribute", "attribute", "child", "GetQVDataFolder", "BatchDataFile",
      "GetKXUILibRes", "MatchWildcard", "RunAndWait", "narrow", "Replace", "find_first_of", "find", "rfind",
      "Find", "ReverseFind", "StartsWith", "EndsWith", "Append", "setObjectName", "SetFaceName", "GetTextSize",
      "fromUtf16", "FileFindFirst", "OpenFile", "Open", "CreateFile", "DeleteFile", "PathAppend", "Combine",
      "AppendPath", "SetSubKey", "CmpLanguage", "SelectLanguage", "Token", "Env", "getenv", "Option",
      "CompareNoCase", "Compare", "Equals", "startsWith", "endsWith", "contains", "property", "setProperty",
  };
  for (const char* k : kCalls)
    if (call == k) return true;
  return false;
}

// Texts a user reads have a word with a small letter and no path, file
// or identifier shape.
inline bool LooksLikeText(const std::string& t, bool translationCall) {
  if (t.empty() || t.find('\n') != std::string::npos || t.find('\t') != std::string::npos) return false;
  bool letter = false, lower = false, space = false;
  for (size_t i = 0; i < t.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(t[i]);
    if (std::isalpha(c)) letter = true;
    if (std::islower(c)) lower = true;
    if (c == ' ') space = true;
  }
  if (!letter) return false;
  if (t.front() == '&' && t.back() == ';' && t.find(' ') == std::string::npos) return false;  // "&amp;"
  if (translationCall) return true;
  if (t.front() == ' ' || t.back() == ' ') return false;
  if (t.find("://") != std::string::npos || t.compare(0, 1, "/") == 0 || t.find('\\') != std::string::npos) return false;
  if (!lower) return false;
  if (space) return true;
  // One word: a word of a window ("Undo", "&Open..."), not a name of code or data.
  size_t first = t[0] == '&' ? 1 : 0;
  if (first >= t.size() || !std::isupper(static_cast<unsigned char>(t[first]))) return false;
  for (size_t i = first + 1; i < t.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(t[i]);
    if (std::isupper(c) || std::isdigit(c) || c == '_' || c == '/' || c == '%' || c == '=' || c == '*' || c == '<')
      return false;
    if (c == '.') {
      if (t.compare(i, std::string::npos, "...") != 0) return false;
      break;
    }
  }
  return true;
}

// Adds the texts of one source to the keys.
inline void CollectKeys(const std::string& source, std::set<std::string>& keys) {
  for (const Literal& lit : ScanSource(source)) {
    bool tr = IsTranslationCall(lit.call);
    if (!tr && (!lit.wide || IsDataCall(lit.call))) continue;
    if (LooksLikeText(lit.text, tr)) keys.insert(lit.text);
  }
}

}  // namespace qvlang
