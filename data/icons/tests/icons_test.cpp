// The generated icons are well-formed SVG that a renderer draws at the
// theme sizes, and the theme takes them.
#include <cstdlib>

#include "platform/desktop/tests/desktop_fixture.h"
#include "platform/desktop/theme_icons.h"
#include "platform/win/text.h"

using namespace qv::desktop;

TEST_F(DesktopTest, GeneratedIconsRenderAndInstall) {
  const char* bin = std::getenv("QV_BIN_DIR");
  ASSERT_NE(bin, nullptr);
  for (const char* name : {"qvd", "QNimage", "QNpage", "commom", "QuorvaneShows"}) {
    std::string svg = std::string(bin) + "/Icon/" + name + ".svg";
    ASSERT_TRUE(Exists(svg)) << svg;
    EXPECT_EQ(Run({"xmllint", "--noout", svg}), 0) << svg;
    std::string png = root_ + "/" + name + ".png";
    ASSERT_EQ(Run({"convert", "-background", "none", svg, "-resize", "64x64", "PNG32:" + png}), 0) << svg;
    EXPECT_EQ(Output({"identify", "-format", "%wx%h", png}), "64x64");
    // Not blank: the page and band leave more than one colour.
    EXPECT_NE(Output({"identify", "-format", "%k", png}), "1") << svg;
  }
  ASSERT_TRUE(InstallThemeIcon(IconContext::Apps, kScalableIcon, u"QuorvaneShows",
                               qv::FromUtf8(std::string(bin) + "/Icon/QuorvaneShows.svg")));
  EXPECT_TRUE(ThemeIconExists(IconContext::Apps, kScalableIcon, u"QuorvaneShows"));
}
