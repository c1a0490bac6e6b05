#include "platform/desktop/wallpaper.h"

#include <cstdlib>

#include "platform/desktop/tests/desktop_fixture.h"
#include "platform/win/text.h"

using namespace qv::desktop;
using qv::FromUtf8;

namespace {

class WallpaperTest : public DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    picture_ = root_ + "/My Pics/wall é.jpg";
    Write(picture_, "not really a picture");
    // The real gsettings with a private key-file store.
    SetEnv("GSETTINGS_BACKEND", "keyfile");
    SetEnv("XDG_DATA_DIRS", "/usr/share");  // where the schemas are
  }
  std::string Gnome(const char* key) {
    return Output({"gsettings", "get", "org.gnome.desktop.background", key});
  }
  std::string picture_;
};

}  // namespace

TEST_F(WallpaperTest, GnomeTakesTheFileUriAndEachStyle) {
  SetEnv("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");
  struct Case {
    WallpaperStyle style;
    const char* option;
  } cases[] = {
      {WallpaperStyle::Center, "'centered'"},  {WallpaperStyle::Tile, "'wallpaper'"},
      {WallpaperStyle::Stretch, "'stretched'"}, {WallpaperStyle::KeepAspect, "'scaled'"},
      {WallpaperStyle::Crop, "'zoom'"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(SetWallpaper(FromUtf8(picture_), c.style));
    EXPECT_EQ(Gnome("picture-options"), c.option);
  }
  std::string uri = "'file://" + root_ + "/My%20Pics/wall%20%C3%A9.jpg'";
  EXPECT_EQ(Gnome("picture-uri"), uri);
  EXPECT_EQ(Gnome("picture-uri-dark"), uri);
}

TEST_F(WallpaperTest, FailsWhenNoKnownDesktopAnswers) {
  EXPECT_FALSE(SetWallpaper(FromUtf8(picture_), WallpaperStyle::Center));  // no desktop named
  SetEnv("XDG_CURRENT_DESKTOP", "KDE");
  EXPECT_FALSE(SetWallpaper(FromUtf8(picture_), WallpaperStyle::Center));
  SetEnv("XDG_CURRENT_DESKTOP", "MATE");  // its schema is not installed here
  EXPECT_FALSE(SetWallpaper(FromUtf8(picture_), WallpaperStyle::Center));
  SetEnv("XDG_CURRENT_DESKTOP", "GNOME");
  EXPECT_FALSE(SetWallpaper(FromUtf8(root_ + "/missing.jpg"), WallpaperStyle::Center));
  EXPECT_FALSE(SetWallpaper(FromUtf8(root_ + "/My Pics"), WallpaperStyle::Center));
  EXPECT_FALSE(SetWallpaper(FromUtf8(picture_), static_cast<WallpaperStyle>(9)));
  EXPECT_EQ(Gnome("picture-uri").find("wall"), std::string::npos);
}

TEST_F(WallpaperTest, XfceSetsEveryMonitorThroughXfconf) {
  // xfconfd needs a session; stand in for xfconf-query and record its arguments.
  std::string bin = root_ + "/fakebin";
  Write(bin + "/xfconf-query",
        "#!/bin/sh\n"
        "printf '%s|' \"$@\" >> \"" + root_ + "/xfconf.log\"; echo >> \"" + root_ + "/xfconf.log\"\n"
        "if [ \"$3\" = -l ] || [ \"$1 $2 $3\" = '-c xfce4-desktop -l' ]; then\n"
        "  printf '/backdrop/screen0/monitorHDMI-1/workspace0/last-image\\n"
        "/backdrop/screen0/monitorHDMI-1/workspace0/image-style\\n"
        "/backdrop/screen0/monitoreDP-1/workspace0/last-image\\n/desktop-icons/style\\n'\n"
        "fi\n",
        0755);
  const char* path = std::getenv("PATH");
  SetEnv("PATH", bin + ":" + (path ? path : "/usr/bin:/bin"));
  SetEnv("XDG_CURRENT_DESKTOP", "XFCE");
  ASSERT_TRUE(SetWallpaper(FromUtf8(picture_), WallpaperStyle::Crop));
  EXPECT_EQ(Read(root_ + "/xfconf.log"),
            "-c|xfce4-desktop|-l|\n"
            "-c|xfce4-desktop|-p|/backdrop/screen0/monitorHDMI-1/workspace0/last-image|-n|-t|string|-s|" +
                picture_ + "|\n"
            "-c|xfce4-desktop|-p|/backdrop/screen0/monitorHDMI-1/workspace0/image-style|-n|-t|int|-s|5|\n"
            "-c|xfce4-desktop|-p|/backdrop/screen0/monitoreDP-1/workspace0/last-image|-n|-t|string|-s|" +
                picture_ + "|\n"
            "-c|xfce4-desktop|-p|/backdrop/screen0/monitoreDP-1/workspace0/image-style|-n|-t|int|-s|5|\n");
}
