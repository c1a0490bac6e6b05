#include "foundation/cmdline.h"

#include <locale.h>
#include <stdlib.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "foundation/pathfunc.h"
#include "platform/win/text.h"

namespace {

bool IsNameEnd(WCHAR c) { return c == 0 || c == u' ' || c == u'=' || c == u':' || c == u'+' || c == u'-'; }
bool IsRunChar(WCHAR c) { return c == u'=' || c == u':' || c == u'+' || c == u'-'; }
bool IsDigit(WCHAR c) { return c >= u'0' && c <= u'9'; }

// Whether the text at p (a "-" or "/") starts a switch: not before a digit,
// and a "/" whose name runs into another "/" is an absolute path.
bool StartsSwitch(const WCHAR* p) {
  if ((p[0] != u'-' && p[0] != u'/') || IsDigit(p[1])) return false;
  if (p[0] == u'/') {
    for (const WCHAR* q = p + 1; !IsNameEnd(*q); ++q)
      if (*q == u'/') return false;
  }
  return true;
}

// A token at p: quoted up to the next quote, else up to the next blank.
// Returns where scanning goes on (null when the text ended).
const WCHAR* ReadToken(const WCHAR* p, std::u16string& out) {
  WCHAR end = u' ';
  if (*p == u'"') {
    end = u'"';
    ++p;
  }
  const WCHAR* stop = p;
  while (*stop && *stop != end) ++stop;
  out.assign(p, stop - p);
  return *stop ? stop + 1 : nullptr;
}

// Decimal digits with an optional minus sign, within the target's range.
bool ParseDecimal(const WCHAR* s, bool allowSign, int64_t lo, int64_t hi, int64_t& out) {
  bool negative = allowSign && *s == u'-';
  if (negative) ++s;
  if (!IsDigit(*s)) return false;
  int64_t v = 0;
  for (; *s; ++s) {
    if (!IsDigit(*s)) return false;
    v = v * 10 + (*s - u'0');
    if (v > hi + (negative ? 1 : 0)) return false;
  }
  out = negative ? -v : v;
  return out >= lo && out <= hi;
}

// The whole text as a finite number; false for anything else.
bool ParseFloat(const WCHAR* s, float& out) {
  // The C locale, whatever the program's locale says about decimal points.
  static locale_t c = newlocale(LC_NUMERIC_MASK, "C", nullptr);
  std::string u = qv::ToUtf8(s);
  if (u.empty()) return false;
  char* end = nullptr;
  double v = c ? strtod_l(u.c_str(), &end, c) : strtod(u.c_str(), &end);
  if (!end || *end || !std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max()) return false;
  out = static_cast<float>(v);
  return true;
}

// One argument as a switch: "-" or "/", a name, then nothing, a value after
// a run of "=:+-" that begins with "=" or ":", or a value starting at a "+"
// or "-". With onlyTable the name must be one of the table's, else the
// argument is positional; without it an unknown name is a switch (which then
// fails the parse) unless the text reads as a number or an absolute path.
bool SplitSwitch(const WCHAR* a, const TMap<TStringNoCaseW, ST_CmdLineSwitch>& table, bool onlyTable,
                 TStringNoCaseW& name, TStringNoCaseW& value) {
  if (a[0] != u'-' && a[0] != u'/') return false;
  const WCHAR* end = a + 1;
  while (!IsNameEnd(*end)) ++end;
  if (end == a + 1 || *end == u' ') return false;
  name = TStringNoCaseW(std::u16string(a + 1, end - a - 1).c_str());
  if (table.Find(name) == table.End() && (onlyTable || !StartsSwitch(a))) return false;
  if (*end == u'=' || *end == u':') {
    while (IsRunChar(*end)) ++end;
  }
  value = TStringNoCaseW(end);
  return true;
}

}  // namespace

CCmdLineParser::CCmdLineParser(int32_t ownerValue) : m_nOwnerValue(ownerValue) {}

CCmdLineParser::~CCmdLineParser() {
  m_strError.Empty();
  m_mapSwitches.RemoveAll();
  m_mapParsed.RemoveAll();
  m_strCmdLine.Empty();
}

void CCmdLineParser::AddSwitches(const ST_CmdLineSwitch* table) {
  for (; table && table->name; ++table) AddSwitch(*table);
}

void CCmdLineParser::AddSwitch(const ST_CmdLineSwitch& row) {
  m_mapSwitches.Insert(TStringNoCaseW(row.name ? row.name : u""), row);
}

bool CCmdLineParser::Parse(const WCHAR* commandLine) {
  m_strError.Empty();
  m_mapParsed.RemoveAll();
  TList<TStringNoCaseW> positional;
  m_strCmdLine = commandLine ? commandLine : u"";
  const WCHAR* p = m_strCmdLine.c_str();
  std::u16string token;
  while (p) {
    while (*p == u' ') ++p;
    if (!*p) break;
    if (!StartsSwitch(p)) {
      p = ReadToken(p, token);
      positional.AddTail(TStringNoCaseW(token.c_str()));
      continue;
    }
    ++p;
    if (IsNameEnd(*p) && *p) {  // no name: the rest of the text is the name
      m_mapParsed.Insert(TStringNoCaseW(p), TStringNoCaseW(u""));
      break;
    }
    const WCHAR* nameEnd = p;
    while (!IsNameEnd(*nameEnd)) ++nameEnd;
    TStringNoCaseW name(std::u16string(p, nameEnd - p).c_str());
    p = nameEnd;
    if (*p == 0 || *p == u' ') {
      m_mapParsed.Insert(name, TStringNoCaseW(u""));
      if (*p) ++p;
      continue;
    }
    if (*p == u'=' || *p == u':') {
      while (IsRunChar(*p)) ++p;
    }
    if (*p == 0 || *p == u' ') {  // nothing after the separators: an empty value
      m_mapParsed.Insert(name, TStringNoCaseW(u""));
      if (*p) ++p;
      continue;
    }
    p = ReadToken(p, token);
    m_mapParsed.Insert(name, TStringNoCaseW(token.c_str()));
  }

  return Finish(positional);
}

bool CCmdLineParser::Finish(const TList<TStringNoCaseW>& positional) {
  if (!ApplySwitches()) return false;
  std::vector<const WCHAR*> args;
  for (const TStringNoCaseW& a : positional) args.push_back(a.c_str());
  const int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  return OnParams(args.data(), count);
}

bool CCmdLineParser::StoreValue(const TStringNoCaseW& name, const TStringNoCaseW& value,
                                const ST_CmdLineSwitch& row) {
  const WCHAR* v = value.c_str();
  switch (row.type) {
    case CMDLINE_STRING:
      *static_cast<TStringW*>(row.target) = v;
      return true;
    case CMDLINE_BUFFER: {
      // Bounded by the owner's buffer; a value that does not fit is refused.
      int room = row.targetChars > 0 ? row.targetChars : kMaxPathChars;
      if (value.GetLength() >= room) break;
      StrCopyW(static_cast<WCHAR*>(row.target), v);
      return true;
    }
    case CMDLINE_BOOL:
      *static_cast<bool*>(row.target) = StrCmpNoCaseW(v, u"-") != 0;
      return true;
    case CMDLINE_FALSE:
      *static_cast<bool*>(row.target) = false;
      return true;
    case CMDLINE_INT: {
      auto* t = static_cast<int32_t*>(row.target);
      *t = 0;
      int64_t n;
      if (!ParseDecimal(v, true, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), n))
        break;
      *t = static_cast<int32_t>(n);
      return true;
    }
    case CMDLINE_UINT: {
      auto* t = static_cast<uint32_t*>(row.target);
      *t = 0;
      int64_t n;
      if (!ParseDecimal(v, false, 0, std::numeric_limits<uint32_t>::max(), n)) break;
      *t = static_cast<uint32_t>(n);
      return true;
    }
    case CMDLINE_FLOAT: {
      auto* t = static_cast<float*>(row.target);
      *t = 0;
      if (!ParseFloat(v, *t)) break;
      return true;
    }
    case CMDLINE_FUNCTION: {
      auto fn = reinterpret_cast<CmdLineSwitchFunc>(row.target);
      return fn && fn(name.c_str(), v, row.type);
    }
    default:
      m_strError.Format(u"Invalid value type %d", row.type);
      return false;
  }
  m_strError.Format(u"Invalid value of switch \"%s\"", name.c_str());
  return false;
}

bool CCmdLineParser::ApplySwitches() {
  for (TMapIter it : m_mapParsed) {
    const TStringNoCaseW& name = m_mapParsed.Key(it);
    TMapIter row = m_mapSwitches.Find(name);
    if (row == m_mapSwitches.End()) {
      m_strError.Format(u"Invalid switch \"%s\"", name.c_str());
      return false;
    }
    if (!StoreValue(name, m_mapParsed.Value(it), m_mapSwitches.Value(row))) return false;
  }
  return true;
}

bool CCmdLineParser::OnParams(const WCHAR* const* args, int count) { return true; }

const WCHAR* CCmdLineParser::TranslateText(const WCHAR* text) { return text; }

const WCHAR* CCmdLineParser::GetErrorText() {
  const WCHAR* t = TranslateText(m_strError.c_str());
  return t ? t : u"";
}

bool CCmdLineParser::ParseArgs(const WCHAR* const* args, int count) {
  // Each argument is one token as it stands: nothing is joined and split
  // again, so quotes and blanks inside an argument are plain characters.
  m_strError.Empty();
  m_mapParsed.RemoveAll();
  TList<TStringNoCaseW> positional;
  for (int i = 0; args && i < count; ++i) {
    const WCHAR* a = args[i] ? args[i] : u"";
    if (!*a) {
      if (m_bKeepEmptyArgs) positional.AddTail(TStringNoCaseW());
      continue;
    }
    TStringNoCaseW name, value;
    if (SplitSwitch(a, m_mapSwitches, m_bOnlyTableSwitches, name, value)) {
      m_mapParsed.Insert(name, value);
    } else {
      positional.AddTail(TStringNoCaseW(a));
    }
  }
  m_strCmdLine = JoinForShow(args, count).c_str();
  return Finish(positional);
}

// The arguments as one line for messages and logs, never parsed again.
std::u16string CCmdLineParser::JoinForShow(const WCHAR* const* args, int count) {
  std::u16string line;
  for (int i = 0; args && i < count; ++i) {
    const WCHAR* a = args[i] ? args[i] : u"";
    if (i) line += u' ';
    if (!*a) continue;  // an empty argument adds nothing but its blank
    if (StartsSwitch(a)) {
      // A value with blanks is quoted so that it stays one value.
      const WCHAR* v = a + 1;
      while (!IsNameEnd(*v)) ++v;
      if (*v == u'=' || *v == u':') {
        while (IsRunChar(*v)) ++v;
      }
      std::u16string value(v);
      if (value.find(u' ') != std::u16string::npos && value[0] != u'"') {
        line.append(a, v - a);
        line += u'"' + value + u'"';
      } else {
        line += a;
      }
    } else {
      line += u'"';
      line += a;
      line += u'"';
    }
  }
  return line;
}

bool CCmdLineParser::ParseArgs(const char* const* args, int count) {
  std::vector<std::u16string> wide;
  for (int i = 0; args && i < count; ++i) wide.push_back(qv::FromUtf8(args[i] ? args[i] : ""));
  std::vector<const WCHAR*> ptrs;
  for (const auto& w : wide) ptrs.push_back(w.c_str());
  return ParseArgs(ptrs.data(), static_cast<int>(ptrs.size()));
}
