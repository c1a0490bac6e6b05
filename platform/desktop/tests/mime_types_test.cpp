/*
 * Checks the lookup from file extension to MIME type, and the writing and removing of a package of
 * types that the lookup then reads. The first test writes both glob databases by hand, so weights
 * and folder order are under its control, while the second relies on the types installed under
 * /usr/share. The third depends on its order: write the package, look its extensions up, remove
 * it, see the lookup come back empty. The last passes malformed input and expects refusals.
 */
#include "platform/desktop/mime_types.h"

#include "platform/desktop/tests/desktop_fixture.h"
#include "platform/win/text.h"

using namespace qv::desktop;
using qv::ToUtf8;

TEST_F(DesktopTest, ExtensionLookupFollowsWeightFolderOrderCaseAndNoGlobs) {
  // A globs2 line is weight:type:pattern with optional flags; cs marks a pattern as
  // case-sensitive.
  Write(sysData_ + "/mime/globs2",
        "# comment\n"
        "60:image/x-heavy:*.abc\n"
        "60:image/x-sys-tie:*.tie\n"
        "50:image/jpeg:*.jpg\n"
        "50:image/x-light:*.abc\n"
        "50:text/x-cs:*.CS:cs\n"
        "50:image/x-hidden:*.hid\n"
        "50:image/x-wild:*.w?\n");
  // For abc the weights 60 and 50 here above meet 55 in the user folder, and the heaviest wins
  // whatever its folder. For tie both weigh 60, so the user folder decides. __NOGLOBS__ cancels
  // the system's *.hid.
  Write(data_ + "/mime/globs2",
        "60:image/x-user-tie:*.tie\n"
        "55:image/x-user:*.abc\n"
        "0:image/x-hidden:__NOGLOBS__\n");
  // The pattern *.w? would match wx as a glob, but the lookup takes plain extensions only and must
  // answer nothing.
  struct Case {
    const char16_t* ext;
    const char* type;
  } cases[] = {
      {u"jpg", "image/jpeg"},     {u".JPG", "image/jpeg"},      {u"*.jpg", "image/jpeg"},
      {u"abc", "image/x-heavy"},  {u"tie", "image/x-user-tie"}, {u"CS", "text/x-cs"},
      {u"cs", ""},                {u"hid", ""},                 {u"wx", ""},
      {u"none", ""},              {u"", ""},                    {u"a/b", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ToUtf8(MimeTypeForExtension(c.ext)), c.type) << ToUtf8(c.ext);
}

TEST_F(DesktopTest, ExtensionLookupInTheSystemDatabase) {
  SetEnv("XDG_DATA_DIRS", "/usr/share");
  EXPECT_EQ(ToUtf8(MimeTypeForExtension(u"jpg")), "image/jpeg");
  EXPECT_EQ(ToUtf8(MimeTypeForExtension(u"PNG")), "image/png");
  EXPECT_EQ(ToUtf8(MimeTypeForExtension(u"tif")), "image/tiff");
  EXPECT_EQ(ToUtf8(MimeTypeForExtension(u"qvd")), "");
}

TEST_F(DesktopTest, OwnPackageIsCompiledIntoTheUserDatabaseAndRemoved) {
  std::vector<MimeTypeInfo> types = {
      {u"application/x-qvd", u"Quorvane project & pictures", {u"qvd"}, u"application-x-qvd"},
      {u"image/x-qnimage", u"Quorvane <picture>", {u"QNimage"}, u""},
      {u"image/x-qnpage", u"Quorvane page", {u".QNpage", u"qnpg"}, u""},
  };
  ASSERT_TRUE(WriteMimePackage(u"quorvane", types));
  std::string path = data_ + "/mime/packages/quorvane.xml";
  EXPECT_EQ(MimePackagePath(u"quorvane"), path);
  EXPECT_TRUE(MimePackageExists(u"quorvane"));
  // xmllint fails on ill-formed XML, so a raw & or < from the descriptions above would show here.
  EXPECT_EQ(Run({"xmllint", "--noout", path}), 0);
  EXPECT_TRUE(Exists(data_ + "/mime/globs2"));
  EXPECT_TRUE(Exists(data_ + "/mime/application/x-qvd.xml"));  // made by update-mime-database

  EXPECT_EQ(ToUtf8(MimeTypeForExtension(u"qvd")), "application/x-qvd");
  EXPECT_EQ(ToUtf8(MimeTypeForExtension(u"qnimage")), "image/x-qnimage");
  // Registered as .QNpage: a leading dot in the list is not part of the extension.
  EXPECT_EQ(ToUtf8(MimeTypeForExtension(u"QNpage")), "image/x-qnpage");
  EXPECT_EQ(ToUtf8(MimeTypeForExtension(u"qnpg")), "image/x-qnpage");
  std::string compiled = Read(data_ + "/mime/application/x-qvd.xml");
  EXPECT_NE(compiled.find("Quorvane project &amp; pictures"), std::string::npos) << compiled;

  ASSERT_TRUE(RemoveMimePackage(u"quorvane"));
  EXPECT_FALSE(MimePackageExists(u"quorvane"));
  EXPECT_EQ(ToUtf8(MimeTypeForExtension(u"qvd")), "");
  // Removing a package that is already gone counts as success.
  EXPECT_TRUE(RemoveMimePackage(u"quorvane"));
}

TEST_F(DesktopTest, PackageRefusesBadTypesAndExtensions) {
  EXPECT_FALSE(WriteMimePackage(u"p", {}));
  EXPECT_FALSE(WriteMimePackage(u"p", {{u"image", u"", {u"x"}, u""}}));
  EXPECT_FALSE(WriteMimePackage(u"p", {{u"image/jp eg", u"", {u"x"}, u""}}));
  EXPECT_FALSE(WriteMimePackage(u"p", {{u"image/x-a\"b", u"", {u"x"}, u""}}));
  // A type without extensions is refused too, since no lookup could reach it.
  EXPECT_FALSE(WriteMimePackage(u"p", {{u"image/x-a", u"", {}, u""}}));
  EXPECT_FALSE(WriteMimePackage(u"p", {{u"image/x-a", u"", {u"a/b"}, u""}}));
  EXPECT_FALSE(WriteMimePackage(u"p", {{u"image/x-a", u"", {u"*"}, u""}}));
  EXPECT_FALSE(WriteMimePackage(u"..", {{u"image/x-a", u"", {u"a"}, u""}}));
  // None of the refused calls may leave a package file behind.
  EXPECT_FALSE(MimePackageExists(u"p"));
  EXPECT_TRUE(IsValidMimeType(u"image/vnd.ms-photo+xml"));
  EXPECT_FALSE(IsValidMimeType(u"/jpeg"));
  EXPECT_FALSE(IsValidMimeType(u"image/"));
  EXPECT_FALSE(IsValidMimeType(u"image/a/b"));
}
