// Reading and writing of the document tree (private to the model).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/slimxml/slimxml.h"

namespace pugi {
class xml_document;
class xml_node;
}  // namespace pugi

namespace slim {

struct XmlReader {
  // Parses bytes (encoding found from BOM or zero bytes, else UTF-8, or
  // UTF-16 in host order when utf16 is set) into the empty document doc.
  // A writable buffer is parsed in place. False leaves doc empty.
  static bool Parse(XmlDocument& doc, const void* data, size_t size, bool utf16);
  static bool ParseInPlace(XmlDocument& doc, void* data, size_t size);

  // Our tree from pugixml's, without recursion (deep nesting is legal).
  static bool Build(XmlDocument& doc, const pugi::xml_document& pd);
  static bool Attributes(const pugi::xml_node& pn, XmlNode& n);
};

struct XmlWriter {
  // The whole document as bytes in the chosen form; false without a root.
  static bool Write(const XmlDocument& doc, Encode encode, std::vector<BYTE>& out);
};

}  // namespace slim
