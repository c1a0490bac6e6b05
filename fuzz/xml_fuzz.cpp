// The XML reader: any bytes give a refusal or a document that writes out
// and reads back with the same root.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/slimxml/slimxml.h"
#include "seeds.h"

void QvFuzzSeeds(std::vector<std::string>& seeds) {
  seeds = {"<?xml version=\"1.0\"?><Root a=\"1\" b='x&amp;y'><Item n=\"2\">text<![CDATA[c]]></Item><!-- c --></Root>",
           "\xEF\xBB\xBF<Page w=\"10\"><Slot x=\"-1e308\" y=\"nan\"/></Page>",
           std::string("\xFF\xFE<\0R\0/\0>\0", 10), "<a><b><c/></b></a>"};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  slim::XmlDocument doc;
  if (!doc.loadFromMemory(data, size)) return 0;
  std::vector<BYTE> out;
  if (!doc.saveToMemory(out)) return 0;
  slim::XmlDocument again;
  if (!again.loadFromMemory(out.data(), out.size())) std::abort();
  const slim::XmlNode* a = doc.getFirstChild();
  const slim::XmlNode* b = again.getFirstChild();
  if (!a || !b || std::u16string(a->getName()) != b->getName()) std::abort();
  return 0;
}
