// The options page base: the file-manager menu believes the installer only
// when it ends with 0, and the Default button stores the defaults only when
// the user agrees.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>

#include "kxuilib/base/options_page.h"
#include "platform/desktop/file_manager_actions.h"
#include "platform/ui/dialog.h"
#include "platform/ui/tests/ui_test_app.h"

namespace {

class Page : public COptionsPage {
 public:
  Page() : COptionsPage(300) {}
  void LoadSetting(bool bDefault) override { loads.push_back(bDefault); }
  void SaveSetting() override { ++saves; }
  using COptionsPage::ApplyFileManagerMenu;
  std::vector<bool> loads;
  int saves = 0;
};

const std::u16string kHandler = u"QvOptionsPageTest";

class OptionsPageTest : public qvtest::AppTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    qv::SetDialogHook([this](QDialog* d) {
      auto* box = qobject_cast<QMessageBox*>(d);
      if (box) texts << box->text();
      return answer;
    });
  }
  void TearDown() override { qv::SetDialogHook(nullptr); }

  // An installer that notes its arguments and ends with status.
  TStringW Installer(int status) {
    const QString path = dir.path() + "/QVInstX64";
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QStringLiteral("#!/bin/sh\necho \"$@\" >> '%1/ran'\nexit %2\n").arg(dir.path()).arg(status).toUtf8());
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return TStringW(reinterpret_cast<const WCHAR*>((dir.path() + "/").utf16()));
  }
  QString Ran() {
    QFile f(dir.path() + "/ran");
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
  }

  QTemporaryDir dir;
  QStringList texts;
  int answer = qv::IDOK;
  Page page;
};

TEST_F(OptionsPageTest, FileManagerMenuFollowsTheInstallersExitStatus) {
  qv::desktop::RemoveFileManagerActions(kHandler);
  const QString fail = "Fail to change the system context menu !";
  struct Case {
    int status;
    int want, was;
    const char* ran;    // the installer's arguments, empty when it is not run
    int wantAfter;      // what the box shows afterwards
    bool failShown;
  } cases[] = {
      {0, 1, 0, "/InstallMenuContext", 1, false},
      {0, 0, 1, "/UninstallMenuContext", 0, false},
      // A failing installer: the box shows what the file managers hold (no menu here).
      {3, 1, 0, "/InstallMenuContext", 0, true},
      {1, 1, 0, "/InstallMenuContext", 0, true},
      // Unchanged: nothing runs.
      {3, 1, 1, "", 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "status " << c.status << " want " << c.want << " was " << c.was);
    QFile::remove(dir.path() + "/ran");
    texts.clear();
    int want = c.want, was = c.was;
    page.ApplyFileManagerMenu(want, was, Installer(c.status), kHandler, fail);
    EXPECT_EQ(Ran(), QString(c.ran));
    EXPECT_EQ(want, c.wantAfter);
    EXPECT_EQ(was, want);
    EXPECT_EQ(texts, c.failShown ? QStringList{fail} : QStringList{});
  }
  // Without an installer at all the failure is shown too.
  int want = 1, was = 0;
  texts.clear();
  page.ApplyFileManagerMenu(want, was, u"/nonexistent/", kHandler, fail);
  EXPECT_EQ(want, 0);
  EXPECT_EQ(texts, QStringList{fail});
}

TEST_F(OptionsPageTest, DefaultsAreStoredOnlyWhenTheUserAgrees) {
  answer = qv::IDNO;
  EXPECT_FALSE(page.RestoreDefaults());
  EXPECT_TRUE(page.loads.empty());
  EXPECT_EQ(page.saves, 0);
  EXPECT_EQ(texts.size(), 1);
  answer = qv::IDYES;
  EXPECT_TRUE(page.RestoreDefaults());
  EXPECT_EQ(page.loads, std::vector<bool>{true});
  EXPECT_EQ(page.saves, 1);
}

}  // namespace
