/*
 * These tests drive a breadcrumb bar over real folders in a temporary directory, through the file
 * system source. They cover the three ways to change the path: from code, which must not emit
 * selectionChanged, through the crumbs and their menus, and through the in-place edit field. A
 * signal spy counts the reports while GetSelectedPath shows the outcome, so a rejected entry must
 * leave both unchanged.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "platform/ui/breadcrumb.h"
#include "platform/ui/tests/ui_test_app.h"

namespace {

// A folder tree made for the test: <tmp>/Photos/{2023,2024,Trips}, <tmp>/Music.
class BreadcrumbTest : public qvtest::AppTest {
 protected:
  // 2024 is made before 2023, so the sorted menu expected later differs from the order of
  // creation, and .cache is there to be left out. The bar is declared after its source and is
  // therefore destroyed before it.
  void SetUp() override {
    ASSERT_TRUE(tmp.isValid());
    root = QDir::cleanPath(tmp.path());
    for (const char* d : {"Photos/2024", "Photos/2023", "Photos/trips", "Photos/.cache", "Music"})
      ASSERT_TRUE(QDir(root).mkpath(d));
    bar.SetSource(&source);
    bar.resize(600, 26);
  }
  QTemporaryDir tmp;
  QString root;
  qv::CFileSystemBreadcrumbSource source;
  qv::CBreadcrumb bar;
};

TEST_F(BreadcrumbTest, ShowsOneCrumbPerFolderWithoutReporting) {
  QSignalSpy chosen(&bar, &qv::CBreadcrumb::selectionChanged);
  // The trailing slash is deliberate: the path read back must come without it.
  ASSERT_TRUE(bar.SelectPath(root + "/Photos/2024/"));
  EXPECT_EQ(bar.GetSelectedPath(), root + "/Photos/2024");
  const QStringList crumbs = bar.GetCrumbPaths();
  ASSERT_GE(crumbs.size(), 3);
  EXPECT_EQ(crumbs.front(), "/");
  EXPECT_EQ(crumbs.back(), root + "/Photos/2024");
  EXPECT_EQ(crumbs[crumbs.size() - 2], root + "/Photos");
  EXPECT_EQ(bar.GetCrumbButton(0)->text(), "Computer");
  EXPECT_EQ(bar.GetCrumbButton(crumbs.size() - 1)->text(), "2024");
  EXPECT_EQ(chosen.count(), 0);
  EXPECT_FALSE(bar.SelectPath(root + "/Nowhere"));
  EXPECT_FALSE(bar.SelectPath("relative/path"));
  EXPECT_EQ(bar.GetSelectedPath(), root + "/Photos/2024");
}

TEST_F(BreadcrumbTest, CrumbsDropDownTheirSubFolders) {
  ASSERT_TRUE(bar.SelectPath(root + "/Photos/2024"));
  QSignalSpy chosen(&bar, &qv::CBreadcrumb::selectionChanged);
  // Counted from the end, since the number of crumbs above the test's root depends on where the
  // temporary directory lies.
  const int photos = bar.GetCrumbPaths().size() - 2;
  QMenu* menu = bar.BuildSubFolderMenu(photos);
  ASSERT_TRUE(menu);
  QStringList names;
  for (QAction* a : menu->actions()) names << a->text();
  EXPECT_EQ(names, (QStringList{"2023", "2024", "trips"}));  // no hidden folders, case ignored
  EXPECT_TRUE(menu->actions()[1]->font().bold());            // the way the path goes on
  menu->actions()[2]->trigger();
  ASSERT_EQ(chosen.count(), 1);
  EXPECT_EQ(chosen[0][0].toString(), root + "/Photos/trips");
  EXPECT_EQ(bar.GetSelectedPath(), root + "/Photos/trips");
  // A parent crumb selects its folder.
  bar.GetCrumbButton(photos)->click();
  // The index still fits: Photos/trips has as many crumbs as Photos/2024, so Photos is again the
  // last but one.
  EXPECT_EQ(bar.GetSelectedPath(), root + "/Photos");
  EXPECT_EQ(chosen.count(), 2);
  // An index past the last crumb yields no menu.
  EXPECT_EQ(bar.BuildSubFolderMenu(99), nullptr);
}

TEST_F(BreadcrumbTest, EmptySpaceTurnsIntoAnEditField) {
  ASSERT_TRUE(bar.SelectPath(root + "/Photos"));
  bar.show();
  QSignalSpy chosen(&bar, &qv::CBreadcrumb::selectionChanged);
  // The point lies 10 pixels from the right end of the 600 pixel bar and halfway down its height,
  // beyond the crumbs.
  QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(590, 13));
  QLineEdit* edit = bar.GetInplaceEdit();
  ASSERT_TRUE(edit);
  EXPECT_EQ(edit->objectName(), "4097");
  EXPECT_EQ(edit->text(), root + "/Photos");
  // The whole path starts out selected, so typing replaces it.
  EXPECT_EQ(edit->selectedText(), edit->text());
  // A folder that does not exist keeps the editor open.
  edit->setText(root + "/Nowhere");
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_TRUE(bar.IsEditing());
  EXPECT_EQ(chosen.count(), 0);
  edit->setText(root + "/Music");
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_FALSE(bar.IsEditing());
  ASSERT_EQ(chosen.count(), 1);
  EXPECT_EQ(bar.GetSelectedPath(), root + "/Music");
  // Escape leaves the path as it was.
  bar.CreateInplaceEdit();
  // The field is fetched anew because Return ended the session that edit belonged to. Photos
  // exists, so had Escape accepted the text, the path checked below would have changed.
  bar.GetInplaceEdit()->setText(root + "/Photos");
  QTest::keyClick(bar.GetInplaceEdit(), Qt::Key_Escape);
  EXPECT_FALSE(bar.IsEditing());
  EXPECT_EQ(bar.GetSelectedPath(), root + "/Music");
}

}  // namespace
