// The options sheet: its pages, the autostart entry, the file-manager menu
// through the real installer, the defaults, resetting the data and the
// capture hot keys.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include "core/nrcore.h"
#include "core/qvfolder.h"
#include "foundation/regpath.h"
#include "platform/desktop/desktop_entry.h"
#include "platform/desktop/file_manager_actions.h"
#include "platform/ui/edit_ctrls.h"
#include "tools/shell/options_sheet.h"
#include "tools/shell/quorvane_tools_app.h"
#include "tools/shell/tests/shell_test_env.h"

namespace {

using shelltest::Boxes;

CQuorvaneToolsApp& app = theToolsApp;
const WCHAR kCheckPath[] = u"HKCU\\Software\\Nortaven\\Quorvane\\iCheckNewVersion";

QString AutostartFile() { return shelltest::PrivateHome() + "/config/autostart/Quorvane.desktop"; }
// The result points into the buffer of s and is good only while that string lives unchanged; a
// temporary lasts to the end of the full expression.
const WCHAR* W(const QString& s) { return reinterpret_cast<const WCHAR*>(s.utf16()); }

class OptionsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    shelltest::PrivateHome();
    shelltest::App();
    gNRCore.Init(u"Nortaven\\Quorvane\\QuorvaneTools");
    Boxes quiet;
    app.LoadAppSettings();
  }
  // Sets the program folder anew before each test, because some tests point it elsewhere. The
  // context menu test also calls this midway to get the real folder back.
  void SetUp() override { app.m_strProgramFolder = qEnvironmentVariable("QV_BIN_DIR").toStdU16String().c_str(); app.m_strProgramFolder += u"/"; }

  // Runs the sheet; work gets it, already initialised, and decides its end.
  int Run(bool captureOnly, const std::function<void(CSheetOption*)>& work) {
    // The hook stands in for the modal loop. If work ended the sheet, its own result is returned;
    // otherwise the answer is IDCANCEL, so a test that never calls accept leaves by cancelling.
    boxes.other = [&](QDialog* dlg) {
      auto* sheet = dynamic_cast<CSheetOption*>(dlg);
      if (!sheet) return int(QDialog::Rejected);
      work(sheet);
      return sheet->IsEnded() ? sheet->GetResult() : int(qv::IDCANCEL);
    };
    CSheetOption sheet(QStringLiteral("Option"), nullptr, captureOnly);
    int r = static_cast<int>(sheet.DoModal());
    // Read while the sheet still exists, so a test can check the state the general page ended with
    // after Run has returned.
    general = sheet.m_pageGeneral.m_bContextMenu;
    return r;
  }
  static QCheckBox* Check(qv::CDialog* page, UINT id) { return qobject_cast<QCheckBox*>(page->GetDlgItem(id)); }
  static void Click(qv::CDialog* page, UINT id) { qobject_cast<QPushButton*>(page->GetDlgItem(id))->click(); }
  // The sheet opens on index 1, so page 0 is made active before its controls are looked up.
  static CPageGeneral* General(CSheetOption* s) {
    s->SetActivePage(0);
    return &s->m_pageGeneral;
  }

  Boxes boxes;
  // Before the first Run this is -1, which can't be mistaken for an unchecked 0 or a checked 1.
  int general = -1;
};

TEST_F(OptionsTest, OpensOnCaptureAndCaptureOnlyShowsThatPageOnTop) {
  Run(false, [](CSheetOption* s) {
    EXPECT_EQ(s->GetPageCount(), 2);
    EXPECT_EQ(s->GetActiveIndex(), 1);
    EXPECT_EQ(s->GetPage(1), &s->m_pageCapture);
    EXPECT_FALSE(s->windowFlags() & Qt::WindowStaysOnTopHint);
  });
  Run(true, [](CSheetOption* s) {
    EXPECT_EQ(s->GetPageCount(), 1);
    // With a single page the capture page no longer has index 1, so it is found through the active
    // index and compared by address.
    EXPECT_EQ(s->GetPage(s->GetActiveIndex()), &s->m_pageCapture);
    EXPECT_TRUE(s->windowFlags() & Qt::WindowStaysOnTopHint);
  });
}

TEST_F(OptionsTest, AutostartEntryIsWrittenReplacedAndRemoved) {
  // A leftover entry would make the box start checked, and the click below would then switch
  // autostart off.
  QFile::remove(AutostartFile());
  ASSERT_EQ(Run(false, [](CSheetOption* s) {
              CPageGeneral* g = General(s);
              EXPECT_FALSE(Check(g, CPageGeneral::IDC_AUTOSTART)->isChecked());
              Check(g, CPageGeneral::IDC_AUTOSTART)->click();
              s->accept();
            }),
            qv::IDOK);
  ASSERT_TRUE(QFile::exists(AutostartFile()));
  // Runs the external validator and expects exit code 0. QProcess::execute returns a negative
  // value if the program can't be started, so the tool must be installed for this to pass.
  EXPECT_EQ(QProcess::execute("desktop-file-validate", {AutostartFile()}), 0);
  EXPECT_TRUE(CPageGeneral::AutostartIsOurs());

  // Another copy's entry counts as off; switching on makes it ours.
  qv::desktop::DesktopEntry other;
  // Uses the same entry name but a different program in exec. The box must therefore be judged by
  // what the entry starts, not by whether one exists.
  other.name = u"Quorvane";
  other.exec = {u"/opt/elsewhere/QuorvaneToolsX64", u"/start"};
  ASSERT_TRUE(qv::desktop::WriteAutostartEntry(u"Quorvane", other));
  Run(false, [](CSheetOption* s) {
    CPageGeneral* g = General(s);
    EXPECT_FALSE(Check(g, CPageGeneral::IDC_AUTOSTART)->isChecked());
    Check(g, CPageGeneral::IDC_AUTOSTART)->click();
    s->accept();
  });
  EXPECT_TRUE(CPageGeneral::AutostartIsOurs());

  Run(false, [](CSheetOption* s) {
    CPageGeneral* g = General(s);
    EXPECT_TRUE(Check(g, CPageGeneral::IDC_AUTOSTART)->isChecked());
    // The entry is ours by now, so this click unchecks the box, and accepting must delete the
    // file.
    Check(g, CPageGeneral::IDC_AUTOSTART)->click();
    s->accept();
  });
  EXPECT_FALSE(QFile::exists(AutostartFile()));
}

TEST_F(OptionsTest, ContextMenuGoesThroughTheInstaller) {
  // Starts from no installed actions, so the first click means switching on.
  qv::desktop::RemoveFileManagerActions(u"QuorvaneShell");
  Run(false, [](CSheetOption* s) {
    Check(General(s), CPageGeneral::IDC_CONTEXT_MENU)->click();
    s->accept();
  });
  EXPECT_TRUE(qv::desktop::AnyFileManagerActionExists(u"QuorvaneShell"));
  EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(';').toStdString();

  // Switched off and on again before OK: the state found stays, nothing runs.
  app.m_strProgramFolder = u"/nonexistent/";
  // An installer run from this nonexistent folder would fail and show a message, so the empty
  // message list afterwards shows that none was tried. Two clicks bring the box from checked back
  // to checked.
  Run(false, [](CSheetOption* s) {
    CPageGeneral* g = General(s);
    EXPECT_TRUE(Check(g, CPageGeneral::IDC_CONTEXT_MENU)->isChecked());
    Check(g, CPageGeneral::IDC_CONTEXT_MENU)->click();
    Check(g, CPageGeneral::IDC_CONTEXT_MENU)->click();
    s->accept();
  });
  EXPECT_TRUE(boxes.texts.isEmpty());

  // Without the installer the failure is shown and the real state kept.
  Run(false, [](CSheetOption* s) {
    Check(General(s), CPageGeneral::IDC_CONTEXT_MENU)->click();
    s->accept();
  });
  // Comparing the whole list also proves that the failure is reported just once.
  EXPECT_EQ(boxes.texts, QStringList({"Fail to change the system context menu !"}));
  EXPECT_TRUE(qv::desktop::AnyFileManagerActionExists(u"QuorvaneShell"));
  // The click had unchecked the box, but the removal failed, so the page's value must go back to 1
  // to match the actions still installed.
  EXPECT_EQ(general, 1);

  // Puts the real program folder back so that the installer can be found. The failure text is
  // cleared too, because boxes lasts for the whole test and the last check expects no messages.
  SetUp();
  boxes.texts.clear();
  Run(false, [](CSheetOption* s) {
    Check(General(s), CPageGeneral::IDC_CONTEXT_MENU)->click();
    s->accept();
  });
  EXPECT_FALSE(qv::desktop::AnyFileManagerActionExists(u"QuorvaneShell"));
  EXPECT_TRUE(boxes.texts.isEmpty());
}

TEST_F(OptionsTest, DefaultWritesAtOnce) {
  // Both settings start opposite to their defaults, so the checks below can pass only if the
  // button changed them.
  RegSetBoolByPath(kCheckPath, false);
  QFile::remove(AutostartFile());
  // Answers the question that the Default button asks before it acts.
  boxes.answer = qv::IDYES;
  Run(false, [this](CSheetOption* s) {
    CPageGeneral* g = General(s);
    EXPECT_FALSE(Check(g, CPageGeneral::IDC_CHECK_UPDATE)->isChecked());
    Click(g, CPageGeneral::IDC_DEFAULT);
    EXPECT_EQ(boxes.texts.size(), 1);  // asked first
    EXPECT_TRUE(Check(g, CPageGeneral::IDC_CHECK_UPDATE)->isChecked());
    EXPECT_TRUE(Check(g, CPageGeneral::IDC_AUTOSTART)->isChecked());
    // Nothing is left to apply, because the button has already stored the values.
    EXPECT_FALSE(s->IsApplyEnabled());
  });  // and cancelled
  // The sheet was cancelled, so a true read back here can only come from the button's own write.
  bool check = false;
  RegGetBoolByPath(kCheckPath, check, false);
  EXPECT_TRUE(check);
  EXPECT_TRUE(CPageGeneral::AutostartIsOurs());
  // Removes the entry the button wrote, so that it doesn't stay behind for other tests.
  QFile::remove(AutostartFile());
}

TEST_F(OptionsTest, ResetDataCopiesTheInstalledData) {
  QTemporaryDir install;
  // The temporary directory plays the installed program and is deleted when the test ends; SetUp
  // replaces this path before the next test.
  app.m_strProgramFolder = W(install.path() + "/");
  // One small file in each of four data subfolders stands for the installed data; mkpath creates
  // the missing parents first.
  for (const char* f : {"StartPage/BKBlack.webp", "Editor/Filter/Filter.xml", "Sample/Sample.webp", "Frame/new.png"}) {
    QString p = install.path() + "/Data/" + f;
    QDir().mkpath(QFileInfo(p).path());
    QFile file(p);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
  }
  Run(false, [](CSheetOption* s) { Click(General(s), CPageGeneral::IDC_RESET_DATA); });
  // A single message is expected, so neither a question nor an error may appear along the way.
  EXPECT_EQ(boxes.texts, QStringList({"Finished"}));
  EXPECT_TRUE(QFile::exists(QString::fromUtf16(GetQVDataFolder(u"Data/Frame/new.png").c_str())));
}

TEST_F(OptionsTest, CaptureHotKeysAreStoredInTheirForm) {
  // The value holds modifiers above the low 16 bits and the key below: 0x20074 shows as Ctrl+F5,
  // with 0x2 for Ctrl and 0x74 for F5. Shift+Alt+F2, typed below, gives 0x50071.
  theCfg.SetInt(u"Capture", u"Hotkey", 0x20074);
  // Reloads the app's capture settings after the direct write, so that both hold the same hot key
  // when the sheet opens.
  app.m_capture.Load();
  Run(false, [](CSheetOption* s) {
    CPageCapture* c = &s->m_pageCapture;
    auto* key = qobject_cast<qv::CHotKeyCtrl*>(c->GetDlgItem(CPageCapture::IDC_HOTKEY));
    EXPECT_EQ(key->GetHotKeyValue(), 0x20074u);
    EXPECT_EQ(key->text(), QStringLiteral("Ctrl+F5"));
    // Filling the field from the settings must not count as a change; only the key press below may
    // enable Apply.
    EXPECT_FALSE(s->IsApplyEnabled());
    QTest::keyClick(key, Qt::Key_F2, Qt::ShiftModifier | Qt::AltModifier);
    EXPECT_TRUE(s->IsApplyEnabled());
    // Enter in the field is the sheet's OK.
    s->show();
    QTest::keyClick(key, Qt::Key_Return);
    EXPECT_TRUE(s->IsEnded());
  });
  EXPECT_EQ(theCfg.GetInt(u"Capture", u"Hotkey", 0), 0x50071);
  // OK must update the running app's copy as well as the stored setting.
  EXPECT_EQ(app.m_capture.Hotkey, 0x50071);

  boxes.answer = qv::IDYES;
  // The sheet is not accepted here, so the values checked next were stored by the Default button
  // itself.
  Run(false, [](CSheetOption* s) { Click(&s->m_pageCapture, CPageCapture::IDC_DEFAULT); });
  EXPECT_EQ(theCfg.GetInt(u"Capture", u"Hotkey", 0), 0x20074);
  EXPECT_EQ(theCfg.GetInt(u"Capture", u"SaveHotkey", 0), 0x20075);
  EXPECT_EQ(QString::fromUtf16(theCfg.GetString(u"Capture", u"SaveFolder", u"").c_str()),
            shelltest::PrivateHome() + "/Pictures/Quorvane Capture");
  // Default must also create the folder, not just store its path.
  EXPECT_TRUE(QFileInfo(shelltest::PrivateHome() + "/Pictures/Quorvane Capture").isDir());
}

TEST_F(OptionsTest, CaptureFolderTypedByHandMustBeAWholePath) {
  const QString before = QString::fromUtf16(theCfg.GetString(u"Capture", u"SaveFolder", u"").c_str());
  const QString whole = shelltest::PrivateHome() + "/Shots";
  // Starts true so that the check after Run fails if the callback never gets as far as setting it.
  bool endedOnRelative = true;
  ASSERT_EQ(Run(false,
                [&](CSheetOption* s) {
                  auto* folder = qobject_cast<QLineEdit*>(s->m_pageCapture.GetDlgItem(CPageCapture::IDC_FOLDER));
                  folder->setText("not/a/real");
                  // This accept must be refused with the sheet left open; the second one, with a
                  // full path, ends it with IDOK.
                  s->accept();
                  endedOnRelative = s->IsEnded();
                  folder->setText(whole);
                  s->accept();
                }),
            qv::IDOK);
  EXPECT_FALSE(endedOnRelative);
  // One message for two accepts: the relative path is reported and the full path is taken
  // silently.
  ASSERT_EQ(boxes.texts.size(), 1);
  EXPECT_TRUE(boxes.texts[0].contains("\"not/a/real\" is not a full folder path")) << boxes.texts[0].toStdString();
  // Makes sure the stored folder was a different one before, so the last check proves that a write
  // took place.
  EXPECT_NE(before, whole);
  EXPECT_EQ(QString::fromUtf16(theCfg.GetString(u"Capture", u"SaveFolder", u"").c_str()), whole);
}

}  // namespace

int main(int argc, char** argv) {
  // Called before GoogleTest starts, so the private home is set up ahead of all test code. Later
  // calls are used for the path they return.
  shelltest::PrivateHome();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
