// The command-line parser: the bytes split at line breaks are the argument
// list a program receives; the whole text is also parsed as one line. Every
// positional argument is one whole argument as given.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/cmdline.h"
#include "platform/win/text.h"
#include "seeds.h"

namespace {

// Binds one field to each kind of switch and gathers the positional arguments in params. The table
// holds pointers to these fields, and "flag" and "off" share one of them.
class FuzzCmd : public CCmdLineParser {
 public:
  FuzzCmd() {
    const ST_CmdLineSwitch table[] = {
        {u"name", CMDLINE_STRING, &name, 0}, {u"buf", CMDLINE_BUFFER, buf, 8}, {u"flag", CMDLINE_BOOL, &flag, 0},
        {u"off", CMDLINE_FALSE, &flag, 0},   {u"n", CMDLINE_INT, &n, 0},       {u"u", CMDLINE_UINT, &u, 0},
        {u"f", CMDLINE_FLOAT, &f, 0},        {nullptr, 0, nullptr, 0},
    };
    AddSwitches(table);
  }
  // Copies the arguments, since the harness compares them after ParseArgs has returned.
  bool OnParams(const WCHAR* const* args, int count) override {
    for (int i = 0; i < count; ++i) params.emplace_back(args[i]);
    return true;
  }
  TStringW name;
  WCHAR buf[8] = u"";
  bool flag = false;
  int32_t n = 0;
  uint32_t u = 0;
  float f = 0;
  std::vector<std::u16string> params;
};

}  // namespace

// Line breaks separate the arguments. The value 1234567 with its ending zero is as long as buf,
// and -2147483649 is one below the 32-bit minimum.
void QvFuzzSeeds(std::vector<std::string>& seeds) {
  seeds = {"GrayScale\nin.png\nvictim\"x.png", "-lead.png\n-inf\n/nonexistent\n/n:5\n-f=1.5",
           "/name=a b\n\"quoted\"\n-buf:1234567\n/flag-\n/u+7", "-\n/\n--\n/:\n-n=\n/n:-2147483649"};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> args;
  // Empty pieces are kept, so empty input still gives one empty argument.
  for (size_t start = 0;;) {
    const size_t nl = text.find('\n', start);
    args.push_back(text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  // Points into the strings of args, which must not change from here on.
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  std::vector<std::u16string> given;
  // Converted from the same c_str() as argv, so a zero byte cuts both sides alike.
  for (const std::string& a : args) given.push_back(qv::FromUtf8(a.c_str()));
  for (bool onlyTable : {false, true}) {
    // A fresh parser for each setting keeps params from carrying over.
    FuzzCmd cmd;
    cmd.m_bOnlyTableSwitches = onlyTable;
    if (!cmd.ParseArgs(argv.data(), static_cast<int>(argv.size()))) continue;
    for (const std::u16string& p : cmd.params) {
      bool found = false;
      // Only membership is tested, because switches are missing from params.
      for (const std::u16string& g : given) found = found || g == p;
      if (!found) std::abort();  // an argument was split or joined
    }
  }
  FuzzCmd line;
  line.Parse(qv::FromUtf8(text.c_str()).c_str());
  return 0;
}
