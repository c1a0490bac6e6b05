/*
 * Reads INI text into a list of sections with keys and writes it back. Open and LoadFromBuffer go
 * through the base class first, then Parse turns m_lines into m_sections; the getters search that
 * list, and Save stores the text that Serialize builds. Where a name repeats, the first entry is
 * the one found. Comments and lines without '=' are not kept, so a saved file holds just sections
 * and keys.
 */
#include "core/inifile.h"

#include <string>
#include <unordered_map>

#include "foundation/convert.h"
#include "platform/win/text.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Trim(const char* b, const char* e, bool quotes) {
  while (b < e && (IsBlank(*b) || (quotes && *b == '"'))) ++b;
  while (e > b && (IsBlank(e[-1]) || (quotes && e[-1] == '"'))) --e;
  return std::string(b, e);
}

template <class S>
S Wide(const std::string& s) {
  std::u16string w = qv::FromUtf8(s);
  return S(w.c_str());
}

// The name as section lookups compare it: A-Z folded.
std::u16string FoldedName(const WCHAR* name) {
  std::u16string folded = name ? name : u"";
  for (char16_t& c : folded)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return folded;
}

}  // namespace

bool CINIFile::Open(const WCHAR* path, FILEHANDLE handle) {
  if (!CTXTFile::Open(path, handle)) return false;
  Parse();
  return true;
}

bool CINIFile::LoadFromBuffer(const void* data, DWORD bytes) {
  CTXTFile::LoadFromBuffer(data, bytes);
  Parse();
  return true;
}

ST_IniSection* CINIFile::FindSection(const WCHAR* name) {
  for (ST_IniSection& s : m_sections)
    if (StrCmpNoCaseW(s.name.c_str(), name ? name : u"") == 0) return &s;
  return nullptr;
}

// Adds to the sections already present instead of clearing them. Keys before any header go to a
// section with an empty name.
void CINIFile::Parse() {
  m_strCurSection.Empty();
  // Each section is looked up once per header line, through its folded name,
  // so a file of many sections parses in time linear in its size.
  std::unordered_map<std::u16string, ST_IniSection*> index;
  for (ST_IniSection& s : m_sections) index.emplace(FoldedName(s.name.c_str()), &s);  // the first wins
  ST_IniSection* current = nullptr;
  for (const char* line : m_lines) {
    const char* p = line ? line : "";
    while (IsBlank(*p)) ++p;
    if (!*p || *p == ';') continue;
    const char* end = p + std::char_traits<char>::length(p);
    if (*p == '[') {
      const char* close = std::char_traits<char>::find(p + 1, end - p - 1, ']');
      m_strCurSection = Wide<TStringNoCaseW>(Trim(p + 1, close ? close : end, false));
      // The section is looked up or created by its first key, so a header without keys leaves no
      // trace and a repeated one adds to the existing section.
      current = nullptr;
      continue;
    }
    const char* mark = p;
    while (*mark && *mark != '=' && *mark != ';') ++mark;
    if (*mark != '=') continue;
    std::string key = Trim(p, mark, false);
    const char* v = mark;
    while (*v == '=') ++v;
    const char* vend = v;
    while (*vend && *vend != ';') ++vend;
    ST_IniKey k;
    k.name = Wide<TStringNoCaseW>(key);
    k.value = Wide<TStringW>(Trim(v, vend, true));
    // The line Path = "C:\a" gives the name Path, the value C:\a without its quotes, and quoted
    // set, so that Serialize puts the quotes back.
    for (const char* q = v; *q; ++q)
      if (*q == ':' || *q == ';' || *q == '\\' || *q == '"') k.quoted = true;
    if (!current) {
      std::u16string folded = FoldedName(m_strCurSection.c_str());
      auto found = index.find(folded);
      if (found != index.end()) {
        current = found->second;
      } else {
        ST_IniSection fresh;
        fresh.name = m_strCurSection;
        TListIter it = m_sections.AddTail(fresh);
        // If adding fails, this key is dropped and current stays null, so the next key tries
        // again.
        if (it == m_sections.End()) continue;
        current = &TList<ST_IniSection>::GetAt(it);
        index.emplace(folded, current);
      }
    }
    current->keys.AddTail(k);
  }
}

void CINIFile::Clear() {
  m_sections.RemoveAll();
  m_strCurSection.Empty();
}

bool CINIFile::Serialize(TString<char, 0, 4096>& out) {
  auto write = [&out](const ST_IniSection& s) {
    if (!s.name.IsEmpty()) {
      out.Append("[");
      out.Append(qv::ToUtf8(s.name.c_str()).c_str());
      out.Append("]\r\n");
    }
    for (const ST_IniKey& k : s.keys) {
      out.Append(qv::ToUtf8(k.name.c_str()).c_str());
      out.Append(k.quoted ? "=\"" : "=");
      out.Append(qv::ToUtf8(k.value.c_str()).c_str());
      out.Append(k.quoted ? "\"\r\n" : "\r\n");
    }
  };
  // The unnamed section has no header line; written after another one, its keys would be read back
  // as part of that section.
  if (const ST_IniSection* unnamed = FindSection(u"")) write(*unnamed);
  for (const ST_IniSection& s : m_sections)
    if (!s.name.IsEmpty()) write(s);
  return true;
}

bool CINIFile::Save(const WCHAR* path) {
  TString<char, 0, 4096> text;
  Serialize(text);
  const WCHAR* target = path ? path : m_szPath;
  return SaveBytes(target, text.c_str(), static_cast<size_t>(text.GetLength()));
}

const ST_IniKey* CINIFile::FindKey(const WCHAR* section, const WCHAR* key) {
  ST_IniSection* s = FindSection(section);
  if (!s) return nullptr;
  for (const ST_IniKey& k : s->keys)
    if (StrCmpNoCaseW(k.name.c_str(), key ? key : u"") == 0) return &k;
  return nullptr;
}

bool CINIFile::GetString(WCHAR* out, int outSize, const WCHAR* section, const WCHAR* key,
                         const WCHAR* defaultText) {
  if (!out || outSize <= 0) return false;
  out[0] = 0;
  const ST_IniKey* k = FindKey(section, key);
  // A missing key and an empty value both take the default, but the result is true only if the key
  // exists. One place is kept for the terminator: with outSize 4, abc is copied, while abcd gives
  // false and an empty out.
  const WCHAR* text = k && !k->value.IsEmpty() ? k->value.c_str() : defaultText;
  if (text && StrLenW(text) < outSize) {
    StrCopyW(out, text);
  } else if (text) {
    return false;  // refused, never cut
  }
  return k != nullptr;
}

int32_t CINIFile::GetInt(const WCHAR* section, const WCHAR* key, int32_t defaultValue) {
  const ST_IniKey* k = FindKey(section, key);
  if (!k) return defaultValue;
  const WCHAR* p = k->value.c_str();
  bool negative = *p == '-';
  if (negative) ++p;
  if (!*p) return defaultValue;
  int64_t v = 0;
  for (; *p; ++p) {
    if (*p < '0' || *p > '9') return defaultValue;
    v = v * 10 + (*p - '0');
    // Stopping here keeps v from overflowing on long digit strings. The bound is one above
    // INT32_MAX so that -2147483648 gets through; without the sign it is refused below.
    if (v > 2147483648LL) return defaultValue;
  }
  if (negative) v = -v;
  if (v > INT32_MAX || v < INT32_MIN) return defaultValue;
  return static_cast<int32_t>(v);
}
