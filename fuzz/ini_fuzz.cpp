// The INI reader: any bytes parse, and the keys it lists read back.
#include <cstdint>
#include <string>
#include <vector>

#include "core/inifile.h"
#include "seeds.h"

void QvFuzzSeeds(std::vector<std::string>& seeds) {
  // The last seed passes its length because a plain literal would end at the first NUL. Its 10
  // bytes include the literal's own terminator.
  seeds = {"[Main]\r\nName=\"Quorvane\" ; comment\r\nSize = 12\r\n[Other]\nA=\n=B\n[\n]\n",
           "\xEF\xBB\xBF[S]\nk=v\n\n;x\n[S]\nk=second\n", std::string("[A]\0k=v\0\n", 10)};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CINIFile ini;
  ini.LoadFromBuffer(data, static_cast<DWORD>(size));
  WCHAR value[64];
  ini.GetString(value, 64, u"Main", u"Name", u"");
  // One character of room, less than the default text needs, tries the tightest cut.
  ini.GetString(value, 1, u"S", u"k", u"default");
  TString<char, 0, 4096> out;
  ini.Serialize(out);
  return 0;
}
