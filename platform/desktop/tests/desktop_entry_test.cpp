/*
 * Checks that desktop entries survive the trip from struct to file and back, and that outside
 * tools accept them. Exec values are formatted, parsed and split by a real shell; whole entries
 * are written below the fixture's private XDG folders, judged by desktop-file-validate and read
 * again. The tests also pin down how ids become file names and when an autostart entry counts as
 * existing. The file tests rely on the fixture having redirected HOME and the XDG variables first.
 */
#include "platform/desktop/desktop_entry.h"

#include "platform/desktop/tests/desktop_fixture.h"
#include "platform/desktop/xdg_paths.h"
#include "platform/win/text.h"

using namespace qv::desktop;
using qv::ToUtf8;

namespace {

DesktopEntry ShowsEntry(const std::string& program) {
  DesktopEntry e;
  e.name = u"Quorvane Shows";
  e.comment = u"Quorvane integrates picture browsing, editing, layout, frames, and cosmetic effects into one set.";
  e.icon = u"quorvane-shows";
  e.exec = {qv::FromUtf8(program)};
  e.execFieldCode = u"%F";
  e.mimeTypes = {u"image/jpeg", u"image/png", u"image/x-qvd"};
  e.categories = {u"Graphics", u"Viewer"};
  return e;
}

// A missing validator counts as a failure too, since Run then gives a negative code instead of 0.
// The report holds only the tool's stdout.
bool Validates(const std::string& path, std::string* report) {
  return DesktopTest::Run({"desktop-file-validate", path}, report) == 0;
}

}  // namespace

TEST(ExecValue, QuotesReservedCharactersAndRoundTrips) {
  struct Case {
    std::vector<std::u16string> args;
    std::u16string field;
    std::u16string expected;
  } cases[] = {
      {{u"/usr/bin/prog"}, u"", u"/usr/bin/prog"},
      {{u"/opt/Q Q/QuorvaneToolsX64", u"/start"}, u"", u"\"/opt/Q Q/QuorvaneToolsX64\" /start"},
      {{u"/a$b/`c`/d\"e\\f"}, u"%F", u"\"/a\\$b/\\`c\\`/d\\\"e\\\\f\" %F"},
      {{u"/p", u"100%", u"it's", u""}, u"%U", u"/p 100%% \"it's\" \"\" %U"},
      {{u"/p", u"~user", u"*.jpg", u"a;b|c&d"}, u"", u"/p \"~user\" \"*.jpg\" \"a;b|c&d\""},
  };
  for (const Case& c : cases) {
    std::u16string value;
    ASSERT_TRUE(FormatExecValue(c.args, c.field, &value)) << ToUtf8(c.expected);
    EXPECT_EQ(ToUtf8(value), ToUtf8(c.expected));
    std::vector<std::u16string> back;
    ASSERT_TRUE(ParseExecValue(value, &back));
    std::vector<std::u16string> want = c.args;
    // The field code comes back as an ordinary last word, so {"/p", "100%", "it's", ""} with %U
    // must parse to five words, the fourth of them empty and "100%%" reduced to "100%" again.
    if (!c.field.empty()) want.push_back(c.field);
    EXPECT_EQ(back, want) << ToUtf8(value);
  }
}

// None of the arguments holds a percent sign: Exec doubles it, and the shell would leave it
// doubled.
TEST(ExecValue, ShellSplitsItAsTheArgumentsWereGiven) {
  // Desktop-entry quoting is the shell's double quoting; let sh split it.
  std::vector<std::u16string> args = {u"/opt/My Pics/prog", u"a\"b", u"$HOME", u"`id`", u"x\\y",
                                      u"*", u"~", u"(1)"};
  std::u16string value;
  ASSERT_TRUE(FormatExecValue(args, u"", &value));
  std::string out;
  // The brackets show where each word starts and ends, so a split at the blank in "My Pics" or an
  // expanded $HOME changes the output.
  ASSERT_EQ(DesktopTest::Run({"sh", "-c", "set -- " + ToUtf8(value) + "; for a; do printf '[%s]\\n' \"$a\"; done"},
                             &out),
            0);
  std::string want;
  for (const auto& a : args) want += "[" + ToUtf8(a) + "]\n";
  EXPECT_EQ(out, want);
}

TEST(ExecValue, RefusesBadInput) {
  std::u16string v;
  EXPECT_FALSE(FormatExecValue({}, u"", &v));
  EXPECT_FALSE(FormatExecValue({u""}, u"", &v));
  EXPECT_FALSE(FormatExecValue({u"/p"}, u"%x", &v));
  EXPECT_FALSE(FormatExecValue({u"/p"}, u"%F %F", &v));
  std::vector<std::u16string> args;
  EXPECT_FALSE(ParseExecValue(u"\"/p q", &args));
}

TEST(SafeNames, ReduceOutsideText) {
  EXPECT_EQ(SafeId(u"QuorvaneShows"), "QuorvaneShows");
  // Leading dots go, then the slash and the blank each become "_". An id that is all dots or 300
  // characters long gives an empty string rather than a shortened one.
  EXPECT_EQ(SafeId(u"../evil name"), "_evil_name");
  EXPECT_EQ(SafeId(u"...."), "");
  EXPECT_EQ(SafeId(u"a/b\nc"), "a_b_c");
  EXPECT_EQ(SafeId(std::u16string(300, u'a')), "");
  EXPECT_EQ(SafeFileName(u"  Open with Quorvane Shows  "), "Open with Quorvane Shows");
  // Only the leading dots are dropped: "../../x" loses the first "..", and the two slashes turn
  // into "_" around the second.
  EXPECT_EQ(SafeFileName(u"../../x"), "_.._x");
  EXPECT_EQ(SafeFileName(u"用 Quorvane 打开"), "用 Quorvane 打开");
  EXPECT_EQ(SafeFileName(u"a\tb"), "a_b");
  EXPECT_EQ(SafeFileName(u" . "), "");
}

TEST_F(DesktopTest, ApplicationEntryIsValidCachedAndRemoved) {
  DesktopEntry e = ShowsEntry(root_ + "/My \"Pics\" $1/QuorvaneShowsX64");
  // Unless escaped, the leading blank would be lost and the line break would end the value in the
  // key file, so getting the same comment back shows that escaping works both ways.
  e.comment = u" leading blank\nand a second line";
  ASSERT_TRUE(WriteApplicationEntry(u"QuorvaneShowsX64", e));
  std::string path = data_ + "/applications/QuorvaneShowsX64.desktop";
  EXPECT_EQ(ApplicationEntryPath(u"QuorvaneShowsX64"), path);
  EXPECT_TRUE(ApplicationEntryExists(u"QuorvaneShowsX64"));
  std::string report;
  EXPECT_TRUE(Validates(path, &report)) << report;

  DesktopEntry back;
  ASSERT_TRUE(ReadDesktopEntryFile(path, &back));
  EXPECT_EQ(back.exec, e.exec);
  EXPECT_EQ(back.execFieldCode, u"%F");
  EXPECT_EQ(back.comment, e.comment);
  EXPECT_EQ(back.mimeTypes, e.mimeTypes);
  EXPECT_EQ(back.categories, e.categories);

  // update-desktop-database ran on the folder.
  std::string cache = Read(data_ + "/applications/mimeinfo.cache");
  EXPECT_NE(cache.find("image/x-qvd=QuorvaneShowsX64.desktop;"), std::string::npos) << cache;

  ASSERT_TRUE(RemoveApplicationEntry(u"QuorvaneShowsX64"));
  EXPECT_FALSE(Exists(path));
  EXPECT_FALSE(ApplicationEntryExists(u"QuorvaneShowsX64"));
  // Removal has to rebuild the cache as well, or it would go on naming a deleted entry.
  EXPECT_EQ(Read(data_ + "/applications/mimeinfo.cache").find("QuorvaneShowsX64"), std::string::npos);
  EXPECT_TRUE(RemoveApplicationEntry(u"QuorvaneShowsX64"));  // already gone
}

TEST_F(DesktopTest, EntryIdsStayInsideTheFolder) {
  ASSERT_TRUE(WriteApplicationEntry(u"../../evil", ShowsEntry("/bin/true")));
  EXPECT_TRUE(Exists(data_ + "/applications/_.._evil.desktop"));
  EXPECT_FALSE(WriteApplicationEntry(u"..", ShowsEntry("/bin/true")));
  DesktopEntry noName = ShowsEntry("/bin/true");
  noName.name.clear();
  EXPECT_FALSE(WriteApplicationEntry(u"x", noName));
  DesktopEntry badList = ShowsEntry("/bin/true");
  // The semicolon separates list values in the file, so this one type would read back as two.
  badList.mimeTypes.push_back(u"image/a;image/b");
  EXPECT_FALSE(WriteApplicationEntry(u"x", badList));
  EXPECT_FALSE(Exists(data_ + "/applications/x.desktop"));
}

TEST_F(DesktopTest, EntriesFollowTheVariablesAtCallTime) {
  std::string other = root_ + "/elsewhere";
  SetEnv("XDG_DATA_HOME", other);
  ASSERT_TRUE(WriteApplicationEntry(u"a", ShowsEntry("/bin/true")));
  EXPECT_TRUE(Exists(other + "/applications/a.desktop"));
  // Without the variables the defaults below HOME apply, and a relative path is treated like an
  // unset variable.
  UnsetEnv("XDG_DATA_HOME");
  UnsetEnv("XDG_CONFIG_HOME");
  EXPECT_EQ(DataHome(), home_ + "/.local/share");
  EXPECT_EQ(ConfigHome(), home_ + "/.config");
  SetEnv("XDG_CONFIG_HOME", "relative/ignored");
  EXPECT_EQ(ConfigHome(), home_ + "/.config");
}

TEST_F(DesktopTest, AutostartEntryWriteReadRemove) {
  DesktopEntry e;
  e.name = u"Quorvane Tools";
  e.exec = {qv::FromUtf8(root_ + "/Suite Folder/QuorvaneToolsX64"), u"/start"};
  e.extra = {{u"X-GNOME-Autostart-enabled", u"true"}};
  EXPECT_FALSE(AutostartEntryExists(u"QuorvaneToolsX64"));
  ASSERT_TRUE(WriteAutostartEntry(u"QuorvaneToolsX64", e));
  std::string path = config_ + "/autostart/QuorvaneToolsX64.desktop";
  EXPECT_EQ(AutostartEntryPath(u"QuorvaneToolsX64"), path);
  std::string report;
  EXPECT_TRUE(Validates(path, &report)) << report;
  EXPECT_TRUE(AutostartEntryExists(u"QuorvaneToolsX64"));

  DesktopEntry back;
  ASSERT_TRUE(ReadAutostartEntry(u"QuorvaneToolsX64", &back));
  EXPECT_EQ(back.exec, e.exec);  // what the options page compares with its own command

  // A user who switched the entry off in the session settings keeps the file hidden.
  e.extra = {{u"X-GNOME-Autostart-enabled", u"false"}};
  // AutostartEntryExists means present and enabled: the file is there after this write, yet the
  // answer is false.
  ASSERT_TRUE(WriteAutostartEntry(u"QuorvaneToolsX64", e));
  EXPECT_FALSE(AutostartEntryExists(u"QuorvaneToolsX64"));
  // Clearing the extra key leaves the hidden flag as the sole reason for the next false.
  e.extra.clear();
  e.hidden = true;
  ASSERT_TRUE(WriteAutostartEntry(u"QuorvaneToolsX64", e));
  EXPECT_FALSE(AutostartEntryExists(u"QuorvaneToolsX64"));

  ASSERT_TRUE(RemoveAutostartEntry(u"QuorvaneToolsX64"));
  EXPECT_FALSE(Exists(path));
  EXPECT_TRUE(RemoveAutostartEntry(u"QuorvaneToolsX64"));
}
