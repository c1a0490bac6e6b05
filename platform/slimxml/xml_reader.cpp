/*
 * Turns XML bytes into the node tree. pugixml splits the markup, and Build then copies its result
 * while applying stricter rules to names, text, references and repeated attributes. Parse and
 * ParseInPlace pick an encoding, run pugixml and pass the outcome to Finish, which clears the
 * document after a parse error, a refused construct or exhausted memory. Build can therefore give
 * up half way and leave a partial tree.
 */
#include <cstring>
#include <new>
#include <pugixml.hpp>
#include <unordered_set>

#include "platform/slimxml/xml_io.h"
#include "platform/slimxml/xml_value.h"
#include "platform/win/text.h"

namespace slim {

using namespace detail;

namespace {

// Entities are expanded here, not by pugixml, so that an unknown or broken
// reference fails the load instead of passing through as text.
const unsigned kParseOptions = pugi::parse_cdata | pugi::parse_wconv_attribute | pugi::parse_eol |
                               pugi::parse_ws_pcdata | pugi::parse_fragment;

bool IsWs(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool IsWsOnly(const char* s) {
  for (; *s; ++s) {
    if (!IsWs(*s)) return false;
  }
  return true;
}

void AppendCodePoint(std::u16string& out, char32_t c) {
  if (c >= 0x10000) {
    // Splits into a surrogate pair: 0x1F600 less 0x10000 is 0xF600, giving 0xD83D and 0xDE00.
    c -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (c >> 10));
    out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
  } else {
    out += static_cast<char16_t>(c);
  }
}

// Value of "&...;" whose name runs from s to end; 0 when it is not one.
char32_t EntityValue(const char* s, const char* end) {
  size_t n = static_cast<size_t>(end - s);
  if (n == 2 && !std::memcmp(s, "lt", 2)) return '<';
  if (n == 2 && !std::memcmp(s, "gt", 2)) return '>';
  if (n == 3 && !std::memcmp(s, "amp", 3)) return '&';
  if (n == 4 && !std::memcmp(s, "quot", 4)) return '"';
  if (n == 4 && !std::memcmp(s, "apos", 4)) return '\'';
  if (n < 2 || s[0] != '#') return 0;
  bool hex = s[1] == 'x';
  const char* p = s + (hex ? 2 : 1);
  if (p == end) return 0;
  char32_t v = 0;
  for (; p < end; ++p) {
    int d = HexDigit(static_cast<unsigned char>(*p));
    if (d < 0 || (!hex && d > 9)) return 0;
    v = v * (hex ? 16 : 10) + d;
    // Testing after each digit keeps v far from overflow, however many digits follow. #x41 gives
    // 65; #0 gives 0 and so counts as broken.
    if (v > 0x10FFFF) return 0;
  }
  return v;
}

// UTF-8 to UTF-16, with a fast path for the usual all-ASCII run.
void AppendUtf8(const char* s, size_t n, std::u16string& out) {
  size_t i = 0;
  while (i < n && static_cast<unsigned char>(s[i]) < 0x80) ++i;
  if (i < n) {
    out += qv::FromUtf8(s, n);
    return;
  }
  size_t at = out.size();
  out.resize(at + n);
  for (i = 0; i < n; ++i) out[at + i] = static_cast<unsigned char>(s[i]);
}

// Appends raw character data (UTF-8 with references) decoded to UTF-16.
bool AppendDecoded(const char* s, bool attribute, std::u16string& out) {
  // seg marks the start of plain text not yet copied. In a&lt;b the run a is flushed, then the
  // decoded character is added, and seg moves past the semicolon to b.
  const char* seg = s;
  const char* p = s;
  for (; *p; ++p) {
    // XML forbids a bare less-than sign in attribute values, but pugixml lets it through.
    if (*p == '<' && attribute) return false;
    if (*p != '&') continue;
    // The search for the semicolon gives up after 40 characters, so a stray ampersand in a long
    // text costs little.
    const char* semi = p + 1;
    while (*semi && *semi != ';' && semi - p < 40) ++semi;
    if (*semi != ';') return false;
    char32_t c = EntityValue(p + 1, semi);
    if (c == 0) return false;
    AppendUtf8(seg, static_cast<size_t>(p - seg), out);
    AppendCodePoint(out, c);
    p = semi;
    seg = semi + 1;
  }
  AppendUtf8(seg, static_cast<size_t>(p - seg), out);
  return true;
}

bool HasElementChild(const pugi::xml_node& n) {
  for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_element) return true;
  }
  return false;
}

bool ReadName(const char* s, std::u16string& out) {
  out.clear();
  AppendUtf8(s, std::strlen(s), out);
  return IsXmlName(out);
}

}  // namespace

bool XmlReader::Attributes(const pugi::xml_node& pn, XmlNode& n) {
  std::unordered_set<std::u16string> seen;  // filled only once an element has many
  size_t count = 0;
  for (pugi::xml_attribute pa = pn.first_attribute(); pa; pa = pa.next_attribute()) ++count;
  n.attributes_.reserve(count);
  for (pugi::xml_attribute pa = pn.first_attribute(); pa; pa = pa.next_attribute()) {
    std::u16string name, value;
    if (!ReadName(pa.name(), name) || !AppendDecoded(pa.value(), true, value) || !IsXmlText(value)) {
      return false;
    }
    // Below 16 stored attributes a linear search is enough. At the 17th the set is filled from the
    // 16 stored names, and from then on a failed insertion reveals a duplicate. A duplicate fails
    // the load, where setAttribute would replace the value.
    if (n.attributes_.size() < 16) {
      if (n.findAttribute(name.c_str())) return false;
    } else {
      if (seen.empty()) {
        for (const auto& a : n.attributes_) seen.insert(a->name_);
      }
      if (!seen.insert(name).second) return false;
    }
    n.attributes_.emplace_back(new XmlAttribute(std::move(name), std::move(value)));
  }
  return true;
}

// Expects an empty document. Walks pugixml's tree depth first, with pn and cur as the matching
// open elements and mixed as the stack beside them. Comments, declarations and DOCTYPE are absent
// from that tree because kParseOptions does not ask for them.
bool XmlReader::Build(XmlDocument& doc, const pugi::xml_document& pd) {
  // Exactly one root element; only white space around it.
  pugi::xml_node proot;
  for (pugi::xml_node c = pd.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_element) {
      if (proot) return false;
      proot = c;
    } else if (c.type() != pugi::node_pcdata || !IsWsOnly(c.value())) {
      return false;
    }
  }
  if (!proot) return false;

  std::u16string name;
  if (!ReadName(proot.name(), name)) return false;
  XmlNode* root = doc.newChild(std::move(name), nullptr);
  if (!Attributes(proot, *root)) return false;

  std::vector<bool> mixed{HasElementChild(proot)};  // per open element
  XmlNode* cur = root;
  pugi::xml_node pn = proot;
  pugi::xml_node c = proot.first_child();
  for (;;) {
    while (c) {
      pugi::xml_node_type t = c.type();
      if (t == pugi::node_element) {
        if (!ReadName(c.name(), name)) return false;
        XmlNode* n = cur->newChild(std::move(name), nullptr);
        if (!Attributes(c, *n)) return false;
        if (c.first_child()) {
          mixed.push_back(HasElementChild(c));
          cur = n;
          pn = c;
          c = c.first_child();
          continue;
        }
      } else if (t == pugi::node_cdata) {
        // CDATA is taken literally: references are not expanded and blank runs are kept.
        AppendUtf8(c.value(), std::strlen(c.value()), cur->value_);
      } else if (t == pugi::node_pcdata) {
        // White space between child elements is layout, not text.
        if (!(mixed.back() && IsWsOnly(c.value())) && !AppendDecoded(c.value(), false, cur->value_)) {
          return false;
        }
      }
      c = c.next_sibling();
    }
    // The text is complete only here, since runs before, between and after child elements join
    // into one value: x, a child and then y give xy.
    if (!IsXmlText(cur->value_)) return false;
    if (cur == root) return true;
    mixed.pop_back();
    // Continues with the sibling after the element just closed; pn must be read before it moves to
    // its parent.
    c = pn.next_sibling();
    pn = pn.parent();
    cur = cur->parent_;
  }
}

namespace {

pugi::xml_encoding GuessEncoding(const unsigned char* d, size_t n) {
  if (n < 2) return pugi::encoding_auto;
  // BOMs and UTF-32 shapes are left to pugixml's own detection.
  if ((d[0] == 0xEF && d[1] == 0xBB) || (d[0] == 0xFF && d[1] == 0xFE) || (d[0] == 0xFE && d[1] == 0xFF)) {
    return pugi::encoding_auto;
  }
  // UTF-32 has to be ruled out first: its little-endian less-than sign is 3C 00 00 00, which the
  // test below would take for UTF-16.
  if (n >= 4 && ((d[0] == 0 && d[1] == 0) || (d[2] == 0 && d[3] == 0))) return pugi::encoding_auto;
  // UTF-16 without BOM: every other byte of ASCII text is zero, even when the
  // text opens with white space rather than '<'.
  if (d[0] != 0 && d[1] == 0) return pugi::encoding_utf16_le;
  if (d[0] == 0 && d[1] != 0) return pugi::encoding_utf16_be;
  return pugi::encoding_auto;
}

// The tree is copied here while pd and any buffer parsed in place still exist; nothing in doc
// refers to them afterwards.
bool Finish(XmlDocument& doc, const pugi::xml_document& pd, const pugi::xml_parse_result& r) {
  doc.clear();
  bool ok = false;
  try {
    ok = r && XmlReader::Build(doc, pd);
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  if (!ok) doc.clear();
  return ok;
}

}  // namespace

bool XmlReader::Parse(XmlDocument& doc, const void* data, size_t size, bool utf16) {
  pugi::xml_document pd;
  pugi::xml_encoding enc =
      utf16 ? pugi::encoding_utf16 : GuessEncoding(static_cast<const unsigned char*>(data), size);
  pugi::xml_parse_result r = pd.load_buffer(data, size, kParseOptions, enc);
  return Finish(doc, pd, r);
}

bool XmlReader::ParseInPlace(XmlDocument& doc, void* data, size_t size) {
  pugi::xml_document pd;
  pugi::xml_encoding enc = GuessEncoding(static_cast<const unsigned char*>(data), size);
  // pugixml overwrites data and its tree points into it, so the caller must keep the buffer alive
  // until this method returns.
  pugi::xml_parse_result r = pd.load_buffer_inplace(data, size, kParseOptions, enc);
  return Finish(doc, pd, r);
}

}  // namespace slim
