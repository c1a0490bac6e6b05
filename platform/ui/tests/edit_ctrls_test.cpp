/*
 * Tests two edit controls: one that records a key combination and one that fills in a path from a
 * file dialog. Keys are sent as Qt events and read back as stored values, while the dialog is
 * answered by a hook in place of a user. Signals are counted to tell a change by the user from one
 * made by code.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QFileDialog>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "platform/ui/dialog.h"
#include "platform/ui/edit_ctrls.h"
#include "platform/ui/tests/ui_test_app.h"

namespace {

class EditCtrlsTest : public qvtest::AppTest {
 protected:
  // The hook is shared by the process and may capture locals of a finished test, so it is dropped
  // even when an assertion ended the test early.
  ~EditCtrlsTest() override { qv::SetDialogHook(nullptr); }
};

TEST_F(EditCtrlsTest, HotKeyTakesKeysWithModifiers) {
  qv::CHotKeyCtrl hk;
  QSignalSpy changed(&hk, &qv::CHotKeyCtrl::hotKeyChanged);
  EXPECT_EQ(hk.text(), "None");
  // The modifiers sit in the high word, Shift as 1 and Ctrl as 2, so 3 means both. Setting a value
  // from code sends no signal.
  hk.SetHotKeyValue(0x30000 | 'A');  // Ctrl+Shift+A as stored
  EXPECT_EQ(hk.text(), "Ctrl+Shift+A");
  EXPECT_EQ(changed.count(), 0);
  QTest::keyClick(&hk, Qt::Key_F8, Qt::AltModifier);
  WORD vk = 0, mods = 0;
  hk.GetHotKey(vk, mods);
  EXPECT_EQ(vk, 0x77);
  EXPECT_EQ(mods, qv::HOTKEYF_ALT);
  ASSERT_EQ(changed.count(), 1);
  // Alt is 4 in the high word and F8 is 0x77 in the low one, giving 0x40077.
  EXPECT_EQ(changed[0][0].toUInt(), 0x40077u);
  QTest::keyClick(&hk, Qt::Key_Control);  // a modifier alone changes nothing
  EXPECT_EQ(changed.count(), 1);
  QTest::keyClick(&hk, Qt::Key_Backspace);
  EXPECT_EQ(hk.GetHotKeyValue(), 0u);
  EXPECT_EQ(hk.text(), "None");
  // An unknown key clears the whole value, so Ctrl does not stay behind alone.
  hk.SetHotKey(0xFF, qv::HOTKEYF_CONTROL);  // no such key
  EXPECT_EQ(hk.GetHotKeyValue(), 0u);
  // Round trip through Qt's key codes for a letter, a digit, F1, F24, Delete and Space.
  for (WORD v : {WORD('Z'), WORD('5'), WORD(0x70), WORD(0x87), WORD(0x2E), WORD(0x20)})
    EXPECT_EQ(qv::VirtualKeyFromQt(qv::QtKeyFromVirtualKey(v)), v) << v;
}

TEST_F(EditCtrlsTest, BrowseEditChoosesAFolderThroughTheHook) {
  QTemporaryDir tmp;
  QDir(tmp.path()).mkdir("Out");
  qv::CBrowseEdit edit;
  // The edit shows its button by the icon alone: it must have ink in every mode.
  for (auto mode : {qv::CBrowseEdit::kOpenFile, qv::CBrowseEdit::kFolder}) {
    edit.SetMode(mode);
    const QImage icon = edit.GetBrowseAction()->icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    // Counts pixels that are more than half opaque, so faint edges do not pass for a drawn icon.
    int inked = 0;
    for (int y = 0; y < icon.height(); ++y)
      for (int x = 0; x < icon.width(); ++x) inked += qAlpha(icon.pixel(x, y)) > 128;
    EXPECT_GT(inked, 10) << mode;
  }
  QSignalSpy browsed(&edit, &qv::CBrowseEdit::browsed);
  QString seenDir;
  // Both returns are cast to int because a lambda with several returns must give them one type. A
  // dialog of another kind is rejected.
  qv::SetDialogHook([&](QDialog* dlg) {
    auto* fd = qobject_cast<QFileDialog*>(dlg);
    if (!fd) return static_cast<int>(QDialog::Rejected);
    seenDir = QDir::cleanPath(fd->directory().path());
    fd->selectFile(tmp.path() + "/Out");
    return static_cast<int>(QDialog::Accepted);
  });
  edit.setText(tmp.path());
  edit.GetBrowseAction()->trigger();
  EXPECT_EQ(seenDir, QDir::cleanPath(tmp.path()));
  EXPECT_EQ(edit.text(), QDir::cleanPath(tmp.path() + "/Out"));
  EXPECT_EQ(browsed.count(), 1);
  qv::SetDialogHook([](QDialog*) { return static_cast<int>(QDialog::Rejected); });
  // A rejected dialog reports FALSE and leaves the text of the earlier choice in place.
  EXPECT_FALSE(edit.Browse());
  EXPECT_EQ(edit.text(), QDir::cleanPath(tmp.path() + "/Out"));
}

}  // namespace
