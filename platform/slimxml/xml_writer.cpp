#include <algorithm>
#include <new>

#include "platform/slimxml/xml_io.h"
#include "platform/win/text.h"

namespace slim {

namespace {

// Past this depth lines are not indented further: indentation would grow with
// the square of the depth, and a hostile document can nest a million deep.
const size_t kMaxIndent = 64;

// What a character is written as, or null when it is written as it is.
const char16_t* EscapeOf(WCHAR c, bool attribute) {
  switch (c) {
    case '&': return u"&amp;";
    case '<': return u"&lt;";
    case '>': return u"&gt;";
    // A literal CR reads back as LF. In attributes a literal tab or LF reads
    // back as a space; in text a line break is written CR LF like every other
    // line end of the file, and reads back as LF.
    case '\r': return u"&#13;";
    case '"': return attribute ? u"&quot;" : nullptr;
    case '\n': return attribute ? u"&#10;" : u"\r\n";
    case '\t': return attribute ? u"&#9;" : nullptr;
    default: return nullptr;
  }
}

void AppendEscaped(const std::u16string& s, bool attribute, std::u16string& out) {
  size_t plain = 0;  // start of the run not yet copied
  for (size_t i = 0; i < s.size(); ++i) {
    if (const char16_t* ref = EscapeOf(s[i], attribute)) {
      out.append(s, plain, i - plain);
      out += ref;
      plain = i + 1;
    }
  }
  out.append(s, plain, std::u16string::npos);
}

bool IsBlankText(const std::u16string& s) {
  for (WCHAR c : s) {
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
  }
  return true;
}

// Text of an element that also has children; blank text is written as
// references, since the reader takes blank runs between elements for layout.
void AppendMixedText(const std::u16string& s, std::u16string& out) {
  if (!IsBlankText(s)) {
    AppendEscaped(s, false, out);
    return;
  }
  for (WCHAR c : s) {
    out += u"&#";
    out += qv::FromUtf8(std::to_string(static_cast<int>(c)));
    out += u';';
  }
}

}  // namespace

bool XmlWriter::Write(const XmlDocument& doc, Encode encode, std::vector<BYTE>& out) {
  const XmlNode* root = doc.getRootElement();
  if (!root) return false;
  try {
    std::u16string s;
    s += encode == UTF_16 ? u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n"
                          : u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
    // Depth first without recursion. An element with both text and children
    // is written on one line, as added white space would change its text.
    const XmlNode* n = root;
    const XmlNode* inlineTop = nullptr;
    size_t depth = 0;
    for (;;) {
      if (!inlineTop) s.append(std::min(depth, kMaxIndent), u'\t');
      s += u'<';
      s += n->name_;
      for (const auto& a : n->attributes_) {
        s += u' ';
        s += a->getName();
        s += u"=\"";
        AppendEscaped(a->value(), true, s);
        s += u'"';
      }
      if (n->first_) {
        s += u'>';
        if (!n->value_.empty()) {
          AppendMixedText(n->value_, s);
          if (!inlineTop) inlineTop = n;
        }
        if (!inlineTop) s += u"\r\n";
        n = n->first_;
        ++depth;
        continue;
      }
      if (n->value_.empty()) {
        s += u"/>";
      } else {
        s += u'>';
        AppendEscaped(n->value_, false, s);
        s += u"</";
        s += n->name_;
        s += u'>';
      }
      // Close finished elements until one has a next sibling.
      for (;;) {
        if (!inlineTop) s += u"\r\n";
        if (n == root) break;
        if (n->next_) {
          n = n->next_;
          break;
        }
        n = n->parent_;
        --depth;
        if (!inlineTop) s.append(std::min(depth, kMaxIndent), u'\t');
        s += u"</";
        s += n->name_;
        s += u'>';
        if (n == inlineTop) inlineTop = nullptr;
      }
      if (n == root) break;
    }

    out.clear();
    if (encode == UTF_16) {
      out.resize(2 + s.size() * 2);
      out[0] = 0xFF;
      out[1] = 0xFE;
      BYTE* p = out.data() + 2;
      for (WCHAR c : s) {
        *p++ = static_cast<BYTE>(c & 0xFF);
        *p++ = static_cast<BYTE>(c >> 8);
      }
    } else {
      std::string u8 = qv::ToUtf8(s);
      out.reserve(3 + u8.size());
      if (encode == UTF_8) out.insert(out.end(), {0xEF, 0xBB, 0xBF});
      out.insert(out.end(), u8.begin(), u8.end());
    }
    return true;
  } catch (const std::bad_alloc&) {
    out.clear();
    return false;
  }
}

}  // namespace slim
