/*
 * Checks how default applications are set, looked up and given back in mimeapps.list. Some tests
 * compare the whole file text, so that an edit which touches a foreign line fails; others ask the
 * real xdg-mime and expect the same answer. The usual order is to query the old default, set ours,
 * and later restore with the saved id. The lists live in the fixture's private folders, including
 * the system-wide ones.
 */
#include "platform/desktop/mime_apps.h"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/desktop/desktop_entry.h"
#include "platform/desktop/tests/desktop_fixture.h"
#include "platform/win/text.h"

using namespace qv::desktop;
using qv::FromUtf8;
using qv::ToUtf8;

namespace {

class MimeAppsTest : public DesktopTest {
 protected:
  // An installed application whose program exists, as xdg-mime insists.
  void FakeApp(const std::string& dir, const std::string& id) {
    Write(dir + "/" + id, "[Desktop Entry]\nType=Application\nName=" + id + "\nExec=/bin/true %F\n");
  }
  std::string XdgDefault(const std::string& type) { return Output({"xdg-mime", "query", "default", type}); }
  std::string List() { return Read(config_ + "/mimeapps.list"); }
};

// Holds what an edit must cope with: blanks around "=", a value without its final semicolon, a
// second image/jpeg line, ours among the removed associations, an unknown group, and no line break
// at the end.
const char kUserList[] =
    "# my associations\n"
    "[Added Associations]\n"
    "text/plain=gedit.desktop;\n"
    "\n"
    "[Default Applications]\n"
    "text/plain=gedit.desktop;\n"
    "image/jpeg = eog.desktop;gimp.desktop;\n"
    "image/png=eog.desktop\n"
    "image/jpeg=dup.desktop;\n"
    "\n"
    "[Removed Associations]\n"
    "image/jpeg=ours.desktop;\n"
    "[Custom Group]\n"
    "key=value";

}  // namespace

TEST_F(MimeAppsTest, EditingKeepsEveryOtherLineAndGroup) {
  Write(config_ + "/mimeapps.list", kUserList);
  EXPECT_EQ(ToUtf8(QueryDefaultApplication(u"image/jpeg")), "eog.desktop");
  // Setting puts ours in front and keeps the others as fallbacks: "eog;gimp" becomes
  // "ours;eog;gimp". The second image/jpeg line goes, a line appears under Added, and the Removed
  // line disappears because ours was its only entry.
  ASSERT_TRUE(SetDefaultApplication(u"image/jpeg", u"ours.desktop"));
  EXPECT_EQ(List(),
            "# my associations\n"
            "[Added Associations]\n"
            "text/plain=gedit.desktop;\n"
            "image/jpeg=ours.desktop;\n"
            "\n"
            "[Default Applications]\n"
            "text/plain=gedit.desktop;\n"
            "image/jpeg=ours.desktop;eog.desktop;gimp.desktop;\n"
            "image/png=eog.desktop\n"
            "\n"
            "[Removed Associations]\n"
            "[Custom Group]\n"
            "key=value");
  EXPECT_EQ(ToUtf8(QueryDefaultApplication(u"image/jpeg")), "ours.desktop");

  // Restoring takes ours out of both groups, and eog, already next in line, is not listed twice.
  // The duplicate and the Removed line do not come back, so the text differs from kUserList.
  ASSERT_TRUE(RestoreDefaultApplication(u"image/jpeg", u"ours.desktop", u"eog.desktop"));
  EXPECT_EQ(List(),
            "# my associations\n"
            "[Added Associations]\n"
            "text/plain=gedit.desktop;\n"
            "\n"
            "[Default Applications]\n"
            "text/plain=gedit.desktop;\n"
            "image/jpeg=eog.desktop;gimp.desktop;\n"
            "image/png=eog.desktop\n"
            "\n"
            "[Removed Associations]\n"
            "[Custom Group]\n"
            "key=value");

  // Removing what is not ours leaves the file byte for byte.
  std::string before = List();
  ASSERT_TRUE(RemoveDefaultApplication(u"image/png", u"ours.desktop"));
  EXPECT_EQ(List(), before);
}

TEST_F(MimeAppsTest, NewFileAndMissingGroups) {
  EXPECT_EQ(ToUtf8(QueryDefaultApplication(u"image/gif")), "");
  ASSERT_TRUE(SetDefaultApplication(u"image/gif", u"ours.desktop"));
  EXPECT_EQ(List(), "[Default Applications]\nimage/gif=ours.desktop;\n\n[Added Associations]\nimage/gif=ours.desktop;\n");
  ASSERT_TRUE(RemoveDefaultApplication(u"image/gif", u"ours.desktop"));
  // The keys go once their lists are empty, while the group headings stay.
  EXPECT_EQ(List(), "[Default Applications]\n\n[Added Associations]\n");
  EXPECT_EQ(ToUtf8(QueryDefaultApplication(u"image/gif")), "");
}

TEST_F(MimeAppsTest, PreviousDefaultComesBackAsXdgMimeSeesIt) {
  FakeApp(data_ + "/applications", "fake-viewer.desktop");
  ASSERT_EQ(Run({"xdg-mime", "default", "fake-viewer.desktop", "image/jpeg"}), 0);
  ASSERT_EQ(XdgDefault("image/jpeg"), "fake-viewer.desktop");

  Write(root_ + "/bin/QuorvaneShowsX64", "#!/bin/sh\n", 0755);
  DesktopEntry e;
  e.name = u"Quorvane Shows";
  e.exec = {FromUtf8(root_ + "/bin/QuorvaneShowsX64")};
  e.execFieldCode = u"%F";
  e.mimeTypes = {u"image/jpeg", u"image/png"};
  ASSERT_TRUE(WriteApplicationEntry(u"QuorvaneShowsX64", e));

  // The installer keeps what the user had, then takes over.
  std::u16string previousJpeg = QueryDefaultApplication(u"image/jpeg");
  std::u16string previousPng = QueryDefaultApplication(u"image/png");
  EXPECT_EQ(ToUtf8(previousJpeg), "fake-viewer.desktop");
  EXPECT_EQ(ToUtf8(previousPng), "");
  // The queries above must come first; after this loop they would return our own id.
  for (const char16_t* type : {u"image/jpeg", u"image/png"})
    ASSERT_TRUE(SetDefaultApplication(type, u"QuorvaneShowsX64.desktop"));
  EXPECT_EQ(XdgDefault("image/jpeg"), "QuorvaneShowsX64.desktop");
  EXPECT_EQ(XdgDefault("image/png"), "QuorvaneShowsX64.desktop");
  EXPECT_EQ(ToUtf8(EffectiveDefaultApplication(u"image/jpeg")), "QuorvaneShowsX64.desktop");

  // Uninstall puts each previous default back, or removes ours where there was none.
  ASSERT_TRUE(RestoreDefaultApplication(u"image/jpeg", u"QuorvaneShowsX64.desktop", previousJpeg));
  // previousPng is empty, so this only removes ours and puts nothing in its place.
  ASSERT_TRUE(RestoreDefaultApplication(u"image/png", u"QuorvaneShowsX64.desktop", previousPng));
  ASSERT_TRUE(RemoveApplicationEntry(u"QuorvaneShowsX64"));
  EXPECT_EQ(XdgDefault("image/jpeg"), "fake-viewer.desktop");
  // With no default recorded, xdg-mime may fall back to something else; only our id is ruled out.
  EXPECT_NE(XdgDefault("image/png"), "QuorvaneShowsX64.desktop");
  EXPECT_EQ(List().find("QuorvaneShowsX64"), std::string::npos) << List();
}

TEST_F(MimeAppsTest, EffectiveDefaultAgreesWithXdgMime) {
  FakeApp(data_ + "/applications", "fake.desktop");
  FakeApp(sysData_ + "/applications", "fake2.desktop");
  FakeApp(sysData_ + "/applications/vendor", "app.desktop");  // id vendor-app.desktop
  // Selects xfce-mimeapps.list: the desktop's name is lowercased to form the file name.
  SetEnv("XDG_CURRENT_DESKTOP", "XFCE");
  Write(config_ + "/xfce-mimeapps.list", "[Default Applications]\nimage/gif=fake2.desktop;\n");
  // gone.desktop has no entry file, so for image/webp the search moves past the user's list to the
  // system config folder and finds fake2.desktop.
  Write(config_ + "/mimeapps.list",
        "[Default Applications]\nimage/gif=fake.desktop;\nimage/webp=gone.desktop;\n");
  Write(sysConfig_ + "/mimeapps.list",
        "[Default Applications]\nimage/bmp=fake.desktop;\nimage/webp=fake2.desktop;\n");
  Write(sysData_ + "/applications/mimeapps.list",
        "[Default Applications]\nimage/tiff=vendor-app.desktop;\n");
  struct Case {
    const char* type;
    const char* expected;
  } cases[] = {
      {"image/gif", "fake2.desktop"},  // the desktop's own list first
      {"image/bmp", "fake.desktop"},   // system config folder
      {"image/webp", "fake2.desktop"}, // the user's choice is not installed
      {"image/tiff", "vendor-app.desktop"},
  };
  for (const Case& c : cases) {
    // Both answers are held against a fixed id, so agreeing on a wrong one still fails.
    EXPECT_EQ(XdgDefault(c.type), c.expected) << c.type;
    EXPECT_EQ(ToUtf8(EffectiveDefaultApplication(FromUtf8(c.type))), c.expected) << c.type;
  }
}

TEST_F(MimeAppsTest, LinkedFileIsEditedInPlaceWithItsMode) {
  std::string target = root_ + "/dotfiles/mimeapps.list";
  Write(target, "[Default Applications]\nimage/png=eog.desktop;\n", 0600);
  // Writing a new file and renaming it over this path would replace the link with a plain file and
  // leave the target unchanged, so the edit has to follow the link.
  ASSERT_EQ(symlink(target.c_str(), (config_ + "/mimeapps.list").c_str()), 0);
  ASSERT_TRUE(SetDefaultApplication(u"image/png", u"ours.desktop"));
  struct stat st;
  ASSERT_EQ(lstat((config_ + "/mimeapps.list").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(ToUtf8(QueryDefaultApplication(u"image/png")), "ours.desktop");
}

TEST_F(MimeAppsTest, RefusesBadTypesAndIds) {
  Write(config_ + "/mimeapps.list", kUserList);
  EXPECT_FALSE(SetDefaultApplication(u"image", u"ours.desktop"));
  // Each refused character has a role in the file: ";" separates ids, "=" ends the key, and a line
  // break would let the id start a group of its own.
  EXPECT_FALSE(SetDefaultApplication(u"image/png", u"a;b.desktop"));
  EXPECT_FALSE(SetDefaultApplication(u"image/png", u""));
  EXPECT_FALSE(SetDefaultApplication(u"image/png", u"x\n[Default Applications]"));
  EXPECT_FALSE(RestoreDefaultApplication(u"image/png", u"ours.desktop", u"bad=id"));
  EXPECT_EQ(List(), kUserList);
}
