// Page templates (slots, boxes, outlines) from XML text.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "kxuilib/page/page_template.h"
#include "platform/win/text.h"
#include "seeds.h"

void QvFuzzSeeds(std::vector<std::string>& seeds) {
  // The first seed pairs each slot with a box and an outline shape. The second holds numbers at or
  // past the edge of their types, and an empty slot.
  seeds = {"<Slots Move='on'><Slot a='0' fill='FF00FF00'><box x='10' y='20' width='100' height='50'/>"
           "<rect x='0' y='0' width='100' height='50'/></Slot><Slot a='90'><box x='200' y='20' width='60' "
           "height='60'/><ellipse x='0' y='0' width='60' height='60'/></Slot></Slots>",
           "<Slots Transparent='on'><Slot a='nan' border='-5'><box x='-2147483648' y='0' width='1e308' "
           "height='0'/><roundedrect x='1' y='1' width='inf' height='2' r='-1'/></Slot><Slot/></Slots>"};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The string copy supplies the terminator that the raw input lacks; input after its first NUL is
  // dropped.
  const std::u16string xml = qv::FromUtf8(std::string(reinterpret_cast<const char*>(data), size).c_str());
  ST_PageTemplate tpl;
  // A paired template must have as many boxes and outlines as slots: two slots with one box abort.
  if (LoadPageTemplateFromString(tpl, xml.c_str()) && tpl.bPaired &&
      (tpl.slots.size() != tpl.boxes.size() || tpl.slots.size() != tpl.outlines.size()))
    std::abort();
  return 0;
}
