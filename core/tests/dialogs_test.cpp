// The core dialogs run modally over an owner and return what the user chose.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "core/coredialogs.h"
#include "core/nrcore.h"
#include "core/tests/core_fixture.h"

using namespace coretest;

namespace {

// Runs each dialog over a visible owner, with the fixture languages loaded. A test first queues
// its actions with WhenShown and then makes the blocking call; the actions run inside the dialog's
// own event loop.
class Dialogs : public PrivateHome {
 protected:
  void SetUp() override {
    PrivateHome::SetUp();
    App();
    for (const char* v : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) unsetenv(v);
    WriteLanguageFixtures();
    gNRCore.Init(u"Nortaven\\Quorvane\\QuorvaneShows");
    // A fixed skin, because the title bar's colour is compared with the one of skin 5.
    gQtSkin.ChangeSkin(5);
    ownerWidget.reset(new QWidget);
    ownerWidget->show();
  }
  void TearDown() override {
    // The owner goes first, while the application, the skin and the core are still in place.
    ownerWidget.reset();
    gNRCore.Release();
    PrivateHome::TearDown();
  }
  // Runs `act` on the modal dialog once it is up; records whether the owner was disabled.
  void WhenShown(std::function<void(QWidget*)> act) {
    // A timer of 0 ms fires once events are processed, which happens when the modal loop starts.
    // The call must therefore come before the dialog is run, since running it blocks.
    QTimer::singleShot(0, [this, act] {
      QWidget* d = QApplication::activeModalWidget();
      // Noted here because the owner is enabled again by the time the blocking call returns.
      ownerWasDisabled = !ownerWidget->isEnabled();
      ASSERT_NE(d, nullptr);
      act(d);
      // A step that failed must not leave the run waiting for ever.
      QTimer::singleShot(3000, d, [d] { if (d->isVisible()) static_cast<QDialog*>(d)->done(-7); });
    });
  }
  // Finds a child by its object name at any depth; a missing one is reported with that name.
  template <class T>
  static T* Child(QWidget* d, const char* name) {
    T* c = d->findChild<T*>(name);
    EXPECT_NE(c, nullptr) << name;
    return c;
  }
  // Clicks the title bar's button as a user would, which ends the dialog as rejected.
  static void Close(QWidget* d) { QTest::mouseClick(Child<QPushButton>(d, "ButtonClose"), Qt::LeftButton); }

  std::unique_ptr<QWidget> ownerWidget;
  bool ownerWasDisabled = false;
};

TEST_F(Dialogs, FramelessBaseRunsOverItsOwner) {
  QString appSheet = "QLabel{color: red;}";
  qApp->setStyleSheet(appSheet);
  // Accepting gives 1 and closing gives 0; in both cases the owner is disabled during the run and
  // usable afterwards.
  for (bool accept : {true, false}) {
    RZDialog dlg;
    WhenShown([accept](QWidget* d) {
      if (accept)
        static_cast<QDialog*>(d)->accept();
      else
        Close(d);
    });
    EXPECT_EQ(dlg.DoModal(ownerWidget.get()), accept ? 1 : 0);
    EXPECT_TRUE(ownerWasDisabled);
    EXPECT_TRUE(ownerWidget->isEnabled());
  }
  EXPECT_EQ(qApp->styleSheet(), appSheet);  // the dialog's sheet is its own
  // The application outlives this test, so its sheet has to be cleared for the next ones.
  qApp->setStyleSheet(QString());

  RZDialog dlg;
  EXPECT_TRUE(dlg.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(dlg.styleSheet().contains("QPushButton:!enabled"));
  QTitleBar* bar = dlg.titleBar();
  EXPECT_EQ(bar->height(), 30);
  EXPECT_EQ(bar->backgroundColor(), QColor(150, 190, 230));
  EXPECT_TRUE(bar->styleSheet().contains("ButtonClose"));
  // A child counts as visible only when its window is shown, so this must come before the button
  // checks.
  dlg.show();
  auto visible = [&](const char* n) { return bar->findChild<QPushButton*>(n)->isVisible(); };
  EXPECT_TRUE(visible("ButtonMin") && visible("ButtonClose"));
  EXPECT_FALSE(visible("ButtonMax") || visible("ButtonRestore"));
  // A full resource path is used as it is; a bare name such as Pic128.png is also found. The
  // 128-pixel picture is scaled to 24, and a missing file returns false and leaves an icon of that
  // size in place.
  EXPECT_TRUE(dlg.setIcon(":/res/Icon/Cfg128.png"));
  EXPECT_EQ(bar->iconLabel()->pixmap(Qt::ReturnByValue).size(), QSize(24, 24));
  EXPECT_TRUE(dlg.setIcon("Pic128.png"));
  EXPECT_FALSE(dlg.setIcon("Missing.png"));
  EXPECT_EQ(bar->iconLabel()->pixmap(Qt::ReturnByValue).size(), QSize(24, 24));

  dlg.setGeometry(100, 120, 300, 200);
  QRect before = dlg.geometry();
  dlg.onButtonMaxClicked();
  QRect avail = QApplication::primaryScreen()->availableGeometry();
  // The maximised window reaches 3 pixels past the free area on each side: 1920 x 1080 at 0,0
  // would give 1926 x 1086 at -3,-3.
  EXPECT_EQ(dlg.geometry(), avail.adjusted(-3, -3, 3, 3));
  dlg.onButtonRestoreClicked();
  // Restoring must bring back the exact geometry from before the maximising.
  EXPECT_EQ(dlg.geometry(), before);

  // A rolling title shows ever shorter tails, then nothing, then all again.
  bar->setText("abc");
  bar->setTitleRoll();
  // Each tick shows the next state of the cycle.
  QStringList cycle = {"abc", "bc", "c", ""};
  QString prev = bar->titleLabel()->text();
  // The timer drives it...
  ASSERT_TRUE(QTest::qWaitFor([&] { return bar->titleLabel()->text() != prev; }, 2000));
  // ...and ticks given one after another, with no events between them (so a
  // late timer on a loaded machine cannot add one), walk the cycle in order.
  prev = bar->titleLabel()->text();
  // Six ticks go once round the four states and beyond, so the step from the empty title back to
  // the full one is covered wherever the walk begins.
  for (int i = 0; i < 6; ++i) {
    ASSERT_TRUE(QMetaObject::invokeMethod(bar, "onRollTitle", Qt::DirectConnection));
    QString now = bar->titleLabel()->text();
    // The next state is the following index modulo 4: after "" at index 3 comes (3 + 1) % 4 = 0,
    // "abc".
    EXPECT_EQ(now, cycle[(cycle.indexOf(prev) + 1) % 4]) << prev.toStdString();
    prev = now;
  }

  RZDialog tool;
  // For a tool window the minimise button hides the window.
  tool.setWindowFlags(tool.windowFlags() | Qt::Tool);
  tool.show();
  tool.onButtonMinClicked();
  EXPECT_FALSE(tool.isVisible());
}

TEST_F(Dialogs, LanguageListChoosesAndApplies) {
  CDlgLangList dlg;
  // The rows are the language files found, in order of title. Klingon is listed but has no file,
  // so it is absent; Pirate has a file but no list row, so its title also serves as its local
  // name.
  EXPECT_EQ(dlg.tableWidgetLang->rowCount(), 3);
  EXPECT_EQ(dlg.tableWidgetLang->item(0, 1)->text(), QString("Français"));
  EXPECT_EQ(dlg.tableWidgetLang->item(1, 1)->text(), QString("German"));
  EXPECT_EQ(dlg.tableWidgetLang->item(2, 0)->text(), QString("Pirate"));
  EXPECT_EQ(dlg.tableWidgetLang->item(2, 1)->text(), QString("Pirate"));
  // The three files plus English, which needs none.
  EXPECT_EQ(dlg.titleBar()->text(), QString("Supports 4 Languages"));
  EXPECT_FALSE(dlg.pbtOK->isEnabled());

  // Double-clicking a row picks it and closes the dialog.
  WhenShown([](QWidget* d) {
    auto* table = Child<QTableWidget>(d, "tableWidgetLang");
    EXPECT_FALSE(Child<QPushButton>(d, "pbtOK")->isEnabled());
    table->selectRow(0);
    EXPECT_TRUE(Child<QPushButton>(d, "pbtOK")->isEnabled());
    EXPECT_EQ(Child<QCommandLinkButton>(d, "pbtCmdLinkEmail")->text(), QString("help@example.org"));
    // The signal is emitted directly, so the test does not depend on where the row is drawn.
    emit table->itemDoubleClicked(table->item(0, 0));
  });
  EXPECT_TRUE(gNRCore.ShowLangList(u"help@example.org", ownerWidget.get()));
  EXPECT_TRUE(ownerWasDisabled);
  // The dialog both stored the choice and loaded its table, as the two checks show.
  EXPECT_EQ(U8(gMultiLanguage.GetLanguageName(true)), "French");
  EXPECT_EQ(U8(gMultiLanguage.TranslateString(u"Open")), "Ouvrir");

  // OK without a selection stays open; the close button rejects.
  WhenShown([](QWidget* d) {
    // The button is disabled without a selection, so the click has no effect and the dialog must
    // still be up.
    QTest::mouseClick(Child<QPushButton>(d, "pbtOK"), Qt::LeftButton);
    EXPECT_TRUE(d->isVisible());
    Close(d);
  });
  EXPECT_FALSE(gNRCore.ShowLangList(u"", ownerWidget.get()));
  EXPECT_EQ(U8(gMultiLanguage.GetLanguageName(true)), "French");

  // Set after Init, so the German result below proves that the default button resolves the locale
  // anew. Null as the owner is accepted too.
  setenv("LANG", "de_DE.UTF-8", 1);
  WhenShown([](QWidget* d) { QTest::mouseClick(Child<QPushButton>(d, "pbtDefault"), Qt::LeftButton); });
  EXPECT_TRUE(gNRCore.ShowLangList(u"", nullptr));
  EXPECT_EQ(U8(theCfg.GetString(nullptr, u"Language", u"").c_str()), "Auto");
  EXPECT_EQ(U8(gMultiLanguage.GetLanguageName(false)), "German");
  WhenShown([](QWidget* d) { QTest::mouseClick(Child<QPushButton>(d, "pbtEnglish"), Qt::LeftButton); });
  EXPECT_TRUE(gNRCore.ShowLangList(u"", ownerWidget.get()));
  // Back to the untranslated text, although a French and a German table were loaded before.
  EXPECT_EQ(U8(gMultiLanguage.TranslateString(u"Open")), "Open");
}

TEST_F(Dialogs, ImportRuleEditsACopyAndAppliesOnOk) {
  // Starts from the defaults, which the first checks inside the dialog then compare with its
  // fields.
  QNR_QV_IMPORT_RULE rule = DefaultImportRuleOption;
  WhenShown([](QWidget* d) {
    EXPECT_TRUE(Child<QCheckBox>(d, "cbSkipExistFiles")->isChecked());
    EXPECT_TRUE(Child<QCheckBox>(d, "cbIpmortFolderFilter")->isChecked());
    EXPECT_TRUE(Child<QCheckBox>(d, "cbIncVideo")->isChecked());
    EXPECT_FALSE(Child<QCheckBox>(d, "cbKeepFolderTree")->isChecked());
    EXPECT_FALSE(Child<QCheckBox>(d, "cbSkipSmallFiles")->isChecked());
    EXPECT_EQ(Child<QLineEdit>(d, "editSmallFileSizeK")->text(), QString("200"));
    EXPECT_EQ(Child<QLineEdit>(d, "editImportFolders")->text(), QString("DCIM;*Picture*;*Video*"));
    EXPECT_EQ(Child<QCheckBox>(d, "cbKeepFolderTree")->text(), QString("Keep the directory tree (Folder)"));
    QTest::mouseClick(Child<QCheckBox>(d, "cbKeepFolderTree"), Qt::LeftButton);
    auto* size = Child<QLineEdit>(d, "editSmallFileSizeK");
    size->clear();
    // Letters give no number, and the size arrives as 0 instead of the previous 200. An emptied
    // file list is likewise accepted as empty.
    QTest::keyClicks(size, "abc");
    Child<QLineEdit>(d, "editVideoFiles")->clear();
    QTest::mouseClick(Child<QPushButton>(d, "btApply"), Qt::LeftButton);
  });
  EXPECT_TRUE(gNRCore.ShowDlgImportRule(&rule, ownerWidget.get()));
  EXPECT_TRUE(ownerWasDisabled);
  EXPECT_TRUE(rule.keepFolderTree);
  EXPECT_EQ(rule.smallFileSizeKB, 0);
  EXPECT_TRUE(rule.videoFiles.IsEmpty());

  // Default, then close: the caller's record is left as it was.
  WhenShown([](QWidget* d) {
    // The caller's record differs from the defaults by now, so any default value written through
    // before the close would be noticed below.
    QTest::mouseClick(Child<QPushButton>(d, "btDefault"), Qt::LeftButton);
    EXPECT_FALSE(Child<QCheckBox>(d, "cbKeepFolderTree")->isChecked());
    EXPECT_EQ(Child<QLineEdit>(d, "editSmallFileSizeK")->text(), QString("200"));
    Close(d);
  });
  EXPECT_FALSE(gNRCore.ShowDlgImportRule(&rule, ownerWidget.get()));
  EXPECT_TRUE(rule.keepFolderTree);
  EXPECT_EQ(rule.smallFileSizeKB, 0);
  // No action is queued here: a null record must return false without opening a dialog, or the
  // call would wait for a user.
  EXPECT_FALSE(gNRCore.ShowDlgImportRule(nullptr, ownerWidget.get()));
}

TEST_F(Dialogs, ItemChooser) {
  TStringList items;
  for (const WCHAR* s : {u"JPG", u"PNG", u"BMP"}) AppendStringToList(items, s);
  // The result is the index of the chosen item. A current text that is not in the list, like TIF,
  // falls back to the first one, JPG.
  struct { const WCHAR* current; int expected; const char* after; } cases[] = {
      {u"PNG", 1, "PNG"}, {u"TIF", 0, "JPG"}};
  for (auto& c : cases) {
    TStringW sel(c.current);
    WhenShown([](QWidget* d) {
      auto* rz = static_cast<RZDialog*>(d);
      EXPECT_EQ(rz->titleBar()->text(), QString("Save as"));
      EXPECT_FALSE(Child<QLabel>(d, "label")->pixmap(Qt::ReturnByValue).isNull());
      QTest::mouseClick(Child<QPushButton>(d, "pbtOK"), Qt::LeftButton);
    });
    EXPECT_EQ(ShowDlgSelectItem(items, sel, "Save as", "Pic128.png", ownerWidget.get()), c.expected);
    EXPECT_TRUE(ownerWasDisabled);
    EXPECT_EQ(U8(sel.c_str()), c.after);
  }
  TStringW sel(u"PNG");
  WhenShown([](QWidget* d) {
    EXPECT_EQ(static_cast<RZDialog*>(d)->titleBar()->text(), QString("Please select"));
    // The selection is moved to BMP before closing, so an unchanged PNG shows that the box is read
    // only on OK.
    Child<QComboBox>(d, "cbItems")->setCurrentIndex(2);
    Close(d);
  });
  EXPECT_EQ(ShowDlgSelectItem(items, sel, "", ":/res/Icon/Pic128.png", ownerWidget.get()), -1);
  EXPECT_EQ(U8(sel.c_str()), "PNG");
  TStringList none;
  WhenShown([](QWidget* d) { QTest::mouseClick(Child<QPushButton>(d, "pbtOK"), Qt::LeftButton); });
  // With nothing to choose, even OK returns -1, and the old selection is emptied instead of being
  // kept.
  EXPECT_EQ(ShowDlgSelectItem(none, sel, "", "Pic128.png", nullptr), -1);
  EXPECT_TRUE(sel.IsEmpty());
}

TEST_F(Dialogs, ResizeUnitsAndCoupling) {
  CDlgEditorResize dlg;
  dlg.baseWidth = 4000;
  dlg.baseHeight = 3000;
  dlg.widthValue = 4000;
  dlg.heightValue = 3000;
  dlg.resolution = 72;
  dlg.preserveAspect = true;
  // InitValue carries the fields above into the controls, so it has to come after them.
  dlg.InitValue();
  EXPECT_EQ(dlg.spin_width->value(), 4000);
  EXPECT_EQ(dlg.spin_height->value(), 3000);
  dlg.combo_pixels->setCurrentIndex(1);
  // Centimetres from pixels at 72 per inch: 4000 / 72 x 2.54 = 141.11 and 3000 / 72 x 2.54 =
  // 105.83.
  EXPECT_DOUBLE_EQ(dlg.spin_width->value(), 141.11);
  EXPECT_DOUBLE_EQ(dlg.spin_height->value(), 105.83);
  dlg.combo_pixels->setCurrentIndex(0);
  // The way back must give the exact pixels, although the centimetres were shown with two decimals
  // only.
  EXPECT_EQ(dlg.spin_width->value(), 4000);
  EXPECT_EQ(dlg.spin_height->value(), 3000);
  dlg.combo_DPI->setCurrentIndex(1);
  // 72 pixels per inch are 72 / 2.54 = 28.35 per centimetre. Only the unit changes, so the pixel
  // width stays.
  EXPECT_DOUBLE_EQ(dlg.spin_DPI->value(), 28.35);
  EXPECT_EQ(dlg.spin_width->value(), 4000);

  // Typing into the width sets the height and leaves the typed width alone.
  CDlgEditorResize typed;
  typed.baseWidth = 300;
  typed.baseHeight = 200;
  typed.widthValue = 300;
  typed.heightValue = 200;
  typed.preserveAspect = true;
  typed.InitValue();
  typed.spin_width->selectAll();
  // The keys arrive one by one, so the height is set for intermediate widths too. It has to follow
  // the base size, not the last height: 200 x 100 / 300 = 66.67, rounded to 67.
  QTest::keyClicks(typed.spin_width, "100");
  EXPECT_EQ(typed.spin_width->value(), 100);
  EXPECT_EQ(typed.spin_height->value(), 67);
}

TEST_F(Dialogs, ResizeLauncherReturnsPixels) {
  struct { int unit, resUnit; const char* size; const char* res; int w, r; } cases[] = {
      {1, 1, "10", "100", 1000, 253},   // 10 cm at 100 pixels/cm
      {2, 0, "4", "300", 1200, 300},    // 4 inches at 300 pixels/inch
      {0, 0, "640", "96", 640, 96},
  };
  for (auto& c : cases) {
    int w = 800, h = 600, r = 72, keep = 0;
    WhenShown([&c](QWidget* d) {
      // The order matters: a change of unit converts the number on display, so each unit is chosen
      // before its value is typed, and the resolution is ready before the width depends on it.
      Child<QComboBox>(d, "combo_DPI")->setCurrentIndex(c.resUnit);
      auto* dpi = Child<QDoubleSpinBox>(d, "spin_DPI");
      dpi->selectAll();
      QTest::keyClicks(dpi, c.res);
      Child<QComboBox>(d, "combo_pixels")->setCurrentIndex(c.unit);
      auto* width = Child<QDoubleSpinBox>(d, "spin_width");
      width->selectAll();
      QTest::keyClicks(width, c.size);
      static_cast<QDialog*>(d)->accept();
    });
    EXPECT_EQ(gNRCore.ShowDlgResize(&w, &h, &r, &keep, 0, ownerWidget.get()), 1);
    EXPECT_TRUE(ownerWasDisabled);
    // The width comes back in pixels whatever unit was shown: 4 inches at 300 per inch are 1200.
    EXPECT_EQ(w, c.w) << c.size;
    EXPECT_EQ(r, c.r) << c.size;
    EXPECT_EQ(keep, 0);
  }
  int w = 800, h = 600, r = 72, keep = 1;
  WhenShown([](QWidget* d) { Close(d); });
  EXPECT_EQ(gNRCore.ShowDlgResize(&w, &h, &r, &keep, 0, ownerWidget.get()), 0);
  // Closing returns 0 and leaves the caller's variables alone, including the aspect flag.
  EXPECT_EQ(w, 800);
  EXPECT_EQ(keep, 1);
}

TEST_F(Dialogs, WatchedFolderFrame) {
  QDlgFSWatch dlg;
  WhenShown([](QWidget* d) {
    // The three buttons must not end the dialog; it is still up afterwards and goes away only by
    // its close button.
    for (const char* b : {"pbtAdd", "pbtRemove", "pbtClear"}) QTest::mouseClick(Child<QPushButton>(d, b), Qt::LeftButton);
    EXPECT_TRUE(d->isVisible());
    Close(d);
  });
  EXPECT_EQ(dlg.DoModal(ownerWidget.get()), 0);
  EXPECT_EQ(dlg.size(), QSize(461, 377));
}

}  // namespace
