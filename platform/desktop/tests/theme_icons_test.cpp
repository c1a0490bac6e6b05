/*
 * Installs generated PNG and SVG files as theme icons, then checks their paths, contents and
 * removal. The sources come first because each install reads its source file and judges it by
 * content. Removal comes last, as it must clear both sizes of one context and leave the other
 * context alone.
 */
#include "platform/desktop/theme_icons.h"

#include "platform/desktop/tests/desktop_fixture.h"
#include "platform/win/text.h"

using namespace qv::desktop;
using qv::FromUtf8;
using qv::ToUtf8;

TEST_F(DesktopTest, ThemeIconsInstallIntoSizesAndAreRemovedFromAll) {
  std::string png = root_ + "/src/qvd.png", svg = root_ + "/src/qvd.svg";
  // convert does not create missing folders, so this write has to bring src into being first.
  Write(root_ + "/src/.keep", "");
  ASSERT_EQ(Run({"convert", "-size", "48x48", "xc:#3366cc", "PNG32:" + png}), 0);
  Write(svg, "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\"/>\n");
  std::u16string name = MimeTypeIconName(u"application/x-qvd");
  EXPECT_EQ(ToUtf8(name), "application-x-qvd");

  ASSERT_TRUE(InstallThemeIcon(IconContext::MimeTypes, 48, name, FromUtf8(png)));
  ASSERT_TRUE(InstallThemeIcon(IconContext::MimeTypes, kScalableIcon, name, FromUtf8(svg)));
  ASSERT_TRUE(InstallThemeIcon(IconContext::Apps, 48, u"quorvane-shows", FromUtf8(png)));
  std::string installed = data_ + "/icons/hicolor/48x48/mimetypes/application-x-qvd.png";
  EXPECT_EQ(Read(installed), Read(png));
  EXPECT_EQ(Output({"identify", "-format", "%wx%h", installed}), "48x48");
  EXPECT_TRUE(Exists(data_ + "/icons/hicolor/scalable/mimetypes/application-x-qvd.svg"));
  EXPECT_TRUE(ThemeIconExists(IconContext::Apps, 48, u"quorvane-shows"));
  EXPECT_FALSE(ThemeIconExists(IconContext::Apps, 32, u"quorvane-shows"));

  // The wrong kind of content, size or name is refused.
  EXPECT_FALSE(InstallThemeIcon(IconContext::Apps, 32, u"x", FromUtf8(svg)));
  EXPECT_FALSE(InstallThemeIcon(IconContext::Apps, kScalableIcon, u"x", FromUtf8(png)));
  // 4 lies below the smallest PNG size, 8.
  EXPECT_FALSE(InstallThemeIcon(IconContext::Apps, 4, u"x", FromUtf8(png)));
  // SafeId drops leading dots, so ".." becomes empty and yields no path.
  EXPECT_FALSE(InstallThemeIcon(IconContext::Apps, 32, u"..", FromUtf8(png)));
  EXPECT_FALSE(InstallThemeIcon(IconContext::Apps, 32, u"x", FromUtf8(root_ + "/missing.png")));

  // No size is passed: one call has to delete both the 48x48 PNG and the scalable SVG.
  ASSERT_TRUE(RemoveThemeIcon(IconContext::MimeTypes, name));
  EXPECT_FALSE(Exists(installed));
  EXPECT_FALSE(Exists(data_ + "/icons/hicolor/scalable/mimetypes/application-x-qvd.svg"));
  EXPECT_TRUE(ThemeIconExists(IconContext::Apps, 48, u"quorvane-shows"));  // other context stays
}
