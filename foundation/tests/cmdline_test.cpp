#include <string>
#include <vector>

#include "foundation/cmdline.h"
#include "testutil.h"

namespace {
// A parser owner as the programs write them: a table over its own members.
class TestCmd : public CCmdLineParser {
 public:
  TestCmd() : CCmdLineParser(7) {
    const ST_CmdLineSwitch table[] = {
        {u"name", CMDLINE_STRING, &name, 0},   {u"buf", CMDLINE_BUFFER, buf, 8},
        {u"flag", CMDLINE_BOOL, &flag, 0},     {u"off", CMDLINE_FALSE, &off, 0},
        {u"n", CMDLINE_INT, &n, 0},            {u"u", CMDLINE_UINT, &u, 0},
        {u"f", CMDLINE_FLOAT, &f, 0},          {u"fn", CMDLINE_FUNCTION, reinterpret_cast<void*>(&Fn), 0},
        {u"x", CMDLINE_STRING, &x, 0},         {u"bad", 9, &x, 0},
        {u"Name", CMDLINE_INT, &n, 0},  // registered twice: the first row stays
        {nullptr, 0, nullptr, 0},
    };
    AddSwitches(table);
  }
  bool OnParams(const WCHAR* const* args, int count) override {
    called = true;
    for (int i = 0; i < count; ++i) params.push_back(U8(args[i]));
    EXPECT_EQ(args[count], nullptr);
    return paramsResult;
  }
  static bool Fn(const WCHAR* name, const WCHAR* value, int32_t type) {
    lastFn = U8(name) + "=" + U8(value);
    return U8(value) != "no";
  }
  static std::string lastFn;
  TStringW name, x;
  WCHAR buf[8] = u"";
  bool flag = false, off = true;
  int32_t n = -1;
  uint32_t u = 1;
  float f = 0;
  bool called = false, paramsResult = true;
  std::vector<std::string> params;
};
std::string TestCmd::lastFn;
typedef std::vector<std::string> Args;
}  // namespace

TEST(CmdLine, TokensAndValues) {
  struct Case { const char16_t* line; const char* x; Args params; } cases[] = {
      {u"-x \"a b\" c", "", {"a b", "c"}},       // a bare switch, then positional words
      {u"a\"b c", nullptr, {"a\"b", "c"}},       // a quote inside a token means nothing
      {u"-x=640", "640", {}},
      {u"-x=-5", "5", {}},                        // the whole run of =:+- is skipped
      {u"/x:\"a b.jpg\" rest", "a b.jpg", {"rest"}},
      {u"-x+", "+", {}},
      {u"-x-", "-", {}},
      {u"-x=\"open", "open", {}},                 // no closing quote: the rest
      {u"-X=1 -x=2", "1", {}},                    // case folded, first one wins
      {u"-90 /5 x", nullptr, {"-90", "/5", "x"}}, // "-" or "/" before a digit
      {u"  \"\"  -x=\"\" tail", "", {"", "tail"}}, // empty quotes: empty texts
      {u"/home/u/a b.jpg -x=1", "1", {"/home/u/a", "b.jpg"}},  // an absolute path
      {nullptr, nullptr, {}},
  };
  for (const auto& c : cases) {
    TestCmd cmd;
    cmd.x = u"unset";
    ASSERT_TRUE(cmd.Parse(c.line)) << U8(c.line) << ": " << U8(cmd.GetErrorText());
    EXPECT_EQ(U8(cmd.x.c_str()), c.x ? c.x : "unset") << U8(c.line);
    EXPECT_EQ(cmd.params, c.params) << U8(c.line);
  }
}

TEST(CmdLine, TypedTargets) {
  TestCmd cmd;
  ASSERT_TRUE(cmd.Parse(u"-NAME=pic -buf=abcdefg -flag -off -n-42 -u:4000000000 -f=1.5 -fn=yes p"));
  EXPECT_WEQ(u"pic", cmd.name.c_str());
  EXPECT_WEQ(u"abcdefg", cmd.buf);
  EXPECT_TRUE(cmd.flag);
  EXPECT_FALSE(cmd.off);
  EXPECT_EQ(cmd.n, -42);
  EXPECT_EQ(cmd.u, 4000000000u);
  EXPECT_FLOAT_EQ(cmd.f, 1.5f);
  EXPECT_EQ(TestCmd::lastFn, "fn=yes");
  EXPECT_EQ(cmd.params, Args{"p"});
  EXPECT_EQ(cmd.m_nOwnerValue, 7);

  struct Bool { const char16_t* line; bool value; } bools[] = {
      {u"-flag", true}, {u"-flag+", true}, {u"-flag=yes", true}, {u"-flag-", false},
      {u"-flag=-", true},  // the run is skipped: an empty value
  };
  for (const auto& c : bools) {
    TestCmd b;
    b.flag = !c.value;
    ASSERT_TRUE(b.Parse(c.line));
    EXPECT_EQ(b.flag, c.value) << U8(c.line);
  }
}

TEST(CmdLine, Failures) {
  struct Case { const char16_t* line; const char* error; } cases[] = {
      {u"-n=12a", "Invalid value of switch \"n\""},
      {u"-n=", "Invalid value of switch \"n\""},
      {u"-n=99999999999", "Invalid value of switch \"n\""},
      {u"-u-1", "Invalid value of switch \"u\""},
      {u"-buf=toolong!", "Invalid value of switch \"buf\""},  // bounded by the owner's buffer
      {u"-nosuch a", "Invalid switch \"nosuch\""},
      {u"-bad=1", "Invalid value type 9"},
      {u"-fn=no", ""},  // the function's refusal keeps the error text
      {u"-- x", "Invalid switch \"- x\""},
  };
  for (const auto& c : cases) {
    TestCmd cmd;
    EXPECT_FALSE(cmd.Parse(c.line)) << U8(c.line);
    EXPECT_FALSE(cmd.called) << U8(c.line);
    EXPECT_EQ(U8(cmd.GetErrorText()), c.error) << U8(c.line);
  }
  TestCmd partial;
  EXPECT_FALSE(partial.Parse(u"-n=5 -zz=1"));  // name order: n is stored before zz fails
  EXPECT_EQ(partial.n, 5);
  TestCmd refused;
  refused.paramsResult = false;
  EXPECT_FALSE(refused.Parse(u"x"));
  EXPECT_TRUE(refused.called);
  EXPECT_TRUE(refused.Parse(u"-n=1") == false);  // errors reset per parse; OnParams decides
  EXPECT_EQ(U8(refused.GetErrorText()), "");
}

TEST(CmdLine, ParseArgsJoinsAndQuotes) {
  TestCmd cmd;
  const WCHAR* args[] = {u"-x", u"a b", u"/flag", u""};
  ASSERT_TRUE(cmd.ParseArgs(args, 4));
  EXPECT_WEQ(u"-x \"a b\" /flag ", cmd.m_strCmdLine.c_str());
  EXPECT_EQ(cmd.params, Args{"a b"});
  EXPECT_TRUE(cmd.flag);

  TestCmd linux;
  const char* argv[] = {"/home/u/my pic.jpg", "-name=/tmp/out dir/x.png", "-n=3"};
  ASSERT_TRUE(linux.ParseArgs(argv, 3)) << U8(linux.GetErrorText());
  EXPECT_EQ(linux.params, Args{"/home/u/my pic.jpg"});
  EXPECT_WEQ(u"/tmp/out dir/x.png", linux.name.c_str());
  EXPECT_EQ(linux.n, 3);
  TestCmd none;
  EXPECT_TRUE(none.ParseArgs(static_cast<const WCHAR* const*>(nullptr), 0));
  EXPECT_TRUE(none.params.empty());
}

// Each argument stays one token: quotes and blanks inside it are plain.
// With only the table's switches, other "-" and "/" arguments are positional.
TEST(CmdLine, ParseArgsKeepsEachArgumentWhole) {
  struct Case {
    bool onlyTable;
    std::vector<const char*> argv;
    bool ok;
    Args params;
  } cases[] = {
      {false, {"in.png", "victim\"x.png", "a\"q b"}, true, {"in.png", "victim\"x.png", "a\"q b"}},
      {false, {"-n=5", "/nosuchswitch"}, false, {}},
      {false, {"-5", "/abs/path.png"}, true, {"-5", "/abs/path.png"}},
      {true, {"-lead.png", "-inf", "/nonexistent", "-n=7"}, true, {"-lead.png", "-inf", "/nonexistent"}},
      {true, {"-n=x"}, false, {}},
  };
  for (const Case& c : cases) {
    TestCmd cmd;
    cmd.m_bOnlyTableSwitches = c.onlyTable;
    EXPECT_EQ(cmd.ParseArgs(c.argv.data(), int(c.argv.size())), c.ok) << c.argv[0];
    EXPECT_EQ(cmd.params, c.params) << c.argv[0];
  }
  TestCmd cmd;
  cmd.m_bOnlyTableSwitches = true;
  for (const char* bad : {"-f=nan", "-f=inf", "-f=1e39", "-f=2x"}) {
    const char* argv[] = {bad};
    EXPECT_FALSE(cmd.ParseArgs(argv, 1)) << bad;  // a float must be a finite number
  }
}
