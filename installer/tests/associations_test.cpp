/*
 * Checks the extension table and the MIME plan derived from it. The first test compares the
 * callback enumeration with the table row by row; the second reads plan.extTypes by the same row
 * numbers, so table order is part of what both rely on. The second test also writes the planned
 * package and a desktop entry, then queries the database again, so its steps depend on their
 * order.
 */
#include "installer/associations.h"

#include "platform/desktop/desktop_entry.h"
#include "platform/desktop/tests/desktop_fixture.h"
#include "platform/win/text.h"

using namespace qv::inst;
using qv::ToUtf8;

namespace {

struct Visit {
  std::vector<std::u16string> exts;
  size_t stopAfter = 1000;
};

// The extension is stored before the limit is tested, so the one that reaches it is kept: with
// stopAfter 3, the third call sees size 3 and returns false.
bool Collect(const WCHAR* ext, const WCHAR* program, void* data) {
  auto* v = static_cast<Visit*>(data);
  EXPECT_EQ(std::u16string(program), u"QuorvaneShows");
  v->exts.push_back(ext);
  return v->exts.size() < v->stopAfter;
}

// Exact, case-sensitive match, null when no row fits. The plan test dereferences the result
// unchecked, so it relies on the package holding table extensions only.
const AssociationExt* Row(const std::u16string& ext) {
  for (const auto& r : AssociationExtTable())
    if (ext == r.ext) return &r;
  return nullptr;
}

}  // namespace

TEST(Associations, ListTableAndNames) {
  Visit all;
  ASSERT_TRUE(EnumAssociationExts(Collect, &all));
  ASSERT_EQ(all.exts.size(), 54u);
  ASSERT_EQ(AssociationExtTable().size(), 54u);
  for (size_t i = 0; i < all.exts.size(); ++i) EXPECT_EQ(all.exts[i], AssociationExtTable()[i].ext);
  EXPECT_EQ(all.exts.front(), u"qvd");
  EXPECT_EQ(all.exts[1], u"QNimage");
  EXPECT_EQ(all.exts.back(), u"emf");

  Visit some;
  some.stopAfter = 3;
  // A callback that returns false ends the walk and also makes the enumeration's own result false.
  EXPECT_FALSE(EnumAssociationExts(Collect, &some));
  EXPECT_EQ(some.exts.size(), 3u);

  EXPECT_EQ(ToUtf8(ProgId(u"QNimage")), "QuorvaneShows.QNimage");
  EXPECT_EQ(ToUtf8(ProgIdDescription(u"jpg")), "QuorvaneShows (jpg)");
  for (const auto& r : AssociationExtTable())
    EXPECT_TRUE(qv::desktop::IsValidMimeType(r.mimeType)) << ToUtf8(r.ext);
}

TEST_F(DesktopTest, MimePlanCoversEveryExtensionOnceCompiled) {
  SetEnv("XDG_DATA_DIRS", "/usr/share");
  MimePlan plan = PlanMimeTypes();
  ASSERT_EQ(plan.extTypes.size(), 54u);
  EXPECT_EQ(ToUtf8(plan.extTypes[15]), "image/jpeg");  // jpg
  EXPECT_EQ(ToUtf8(plan.extTypes[0]), "application/x-quorvane-project");

  // Our own formats are always in the package, with their icons and ProgID texts.
  ASSERT_GE(plan.package.size(), 3u);
  EXPECT_EQ(ToUtf8(plan.package[1].type), "image/x-quorvane-qnimage");
  EXPECT_EQ(ToUtf8(plan.package[1].comment), "QuorvaneShows (QNimage)");
  EXPECT_EQ(ToUtf8(plan.package[1].icon), "image-x-quorvane-qnimage");
  // This loop has to run before the package is written: afterwards the lookups would find the
  // newly added types and no longer show what the system had.
  for (const auto& info : plan.package) {
    // Nothing the database already maps is redefined.
    for (const auto& ext : info.extensions) {
      if (!Row(ext)->ownType) {
        EXPECT_EQ(ToUtf8(qv::desktop::MimeTypeForExtension(ext)), "") << ToUtf8(ext);
      }
    }
    // A type the database knows (wbm is only a missing glob) keeps its description.
    EXPECT_EQ(info.comment.empty(), qv::desktop::MimeTypeKnown(info.type)) << ToUtf8(info.type);
  }

  ASSERT_TRUE(qv::desktop::WriteMimePackage(kMimePackageName, plan.package));
  for (size_t i = 0; i < plan.extTypes.size(); ++i) {
    const WCHAR* ext = AssociationExtTable()[i].ext;
    EXPECT_EQ(ToUtf8(qv::desktop::MimeTypeForExtension(ext)), ToUtf8(plan.extTypes[i])) << ToUtf8(ext);
  }
  // A second plan after the package finds everything in the database.
  MimePlan again = PlanMimeTypes();
  EXPECT_EQ(again.extTypes, plan.extTypes);

  qv::desktop::DesktopEntry e;
  e.name = kOpenTitle;
  e.comment = kAppDescription;
  e.exec = {u"/opt/Quorvane/QuorvaneShowsX64"};
  e.execFieldCode = u"%F";
  e.mimeTypes = plan.types;
  ASSERT_TRUE(qv::desktop::WriteApplicationEntry(kShowsEntryId, e));
  std::string report;
  EXPECT_EQ(Run({"desktop-file-validate", qv::desktop::ApplicationEntryPath(kShowsEntryId)}, &report), 0)
      << report;
}
