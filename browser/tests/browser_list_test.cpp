// The thumbnail list inside the real frame: hover buttons, the detail panel,
// file operations through the copy engine and the trash, the clipboard sets,
// drops, selection, tool launches through a stub tool program, the export
// menu, menus and view settings, and the picture actions.
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QProcess>
#include <QScreen>
#include <QUrl>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include "browser/browser_toolbar.h"
#include "browser/folder_tree.h"
#include "browser/list/list_ids.h"
#include "browser/list/open_with.h"
#include "browser/list/pic_detail_wnd.h"
#include "browser/main_frame.h"
#include "browser/picture_list.h"
#include "browser/tests/browser_fixture.h"
#include "core/multilanguage.h"
#include "core/nrcore.h"
#include "core/qvfolder.h"
#include "foundation/regpath.h"
#include "kxuilib/controls/buttons.h"
#include "kxuilib/lists/file_info_bar.h"
#include "kxuilib/lists/list_items.h"
#include "kxuilib/shell/copy_engine.h"
#include "platform/ui/menu.h"
#include "platform/win/tests/locked_folder.h"

namespace browsertest {
namespace {

// A file that cannot be opened gives an empty array, the same result as an empty file. Two equal
// reads therefore say nothing about whether the files exist.
QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Opening with WriteOnly creates the file or cuts an old one to nothing, but makes no missing
// parent folder. The destructor closes and flushes the file, so the bytes can be read back as soon
// as the call returns.
bool WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Fixture for tests that drive the list by commands and mouse events. A test usually fills dir,
// calls Start, then Open, picks items by name with IndexOf and Select, and fires a command with
// Run. What the dialogs answer has to be set on boxes before the command that raises them, since
// Run returns after the command has dealt with them.
class ListTest : public BrowserTest {
 protected:
  void SetUp() override {
    BrowserTest::SetUp();
    // Counts through the whole test process, not per test, so the folders are /L1, /L2 and so on
    // and no two tests of this fixture share one.
    static int n = 0;
    dir = Home() + QStringLiteral("/L%1").arg(++n);
    QDir().mkpath(dir);
  }
  // Reads the global at the time of the call. A test that stops the browser and starts it again
  // thus keeps no list pointer from the run before.
  CPictureListView* L() { return gpPictureList; }
  // GoToFolder may return before the listing is done, so this waits until the folder is the
  // current one and the search has ended. The paths are compared as text: pass the folder as the
  // list reports it, without a trailing slash.
  bool Open(const QString& folder) {
    if (!L()->GoToFolder(W(folder).c_str(), 0)) return false;
    return WaitUntil([&] { return Q(L()->GetCurrentFolder()) == folder && !L()->IsSearching(); }, 10000);
  }
  // Reads the current folder again. The path does not change here, so the end of the search is the
  // one thing to wait for.
  bool Reopen() {
    L()->Refresh(0);
    return WaitUntil([&] { return !L()->IsSearching(); }, 10000);
  }
  // Exact, case-sensitive match on the last part of the path; -1 when the item is not listed. The
  // index holds only until the list changes, so look it up again after a refresh, a delete or a
  // paste instead of keeping it.
  int IndexOf(const QString& name) {
    for (int i = 0; i < L()->GetItemCount(); ++i)
      if (QFileInfo(Q(L()->GetItemFullFileName(i))).fileName() == name) return i;
    return -1;
  }
  // Delivers the event straight to the viewport and returns after it was handled. The real pointer
  // does not move, and pt is in viewport coordinates.
  void MoveTo(const QPoint& pt, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QMouseEvent e(QEvent::MouseMove, pt, Qt::NoButton, Qt::NoButton, mods);
    QApplication::sendEvent(L()->viewport(), &e);
  }
  // The order matters: the listing must be over for the index to hold, and the scrolling must be
  // done before the item's rectangle is read, or the move would land where the item used to be.
  void Hover(int index) {
    WaitUntil([&] { return !L()->IsSearching(); }, 10000);
    L()->EnsureVisible(index, true);
    Pump(20);
    MoveTo(L()->GetItemRect(index).center());
  }
  // Replaces the selection: what was chosen before is dropped first. An empty list just deselects.
  void Select(std::initializer_list<int> items) {
    L()->Deselect();
    for (int i : items) L()->SelectItem(i, true);
  }
  // Every text and answer of the input and collision boxes goes here.
  void AnswerInput(const QString& text) {
    // The text is captured by value because the handler outlives this call and stays in place for
    // later dialogs until another one is set. A dialog without an edit field is rejected. The
    // casts give both returns the type int, which the lambda's deduced return type needs.
    boxes->other = [text](QDialog* d) {
      if (auto* edit = d->findChild<QLineEdit*>()) {
        edit->setText(text);
        return static_cast<int>(qv::IDOK);
      }
      return static_cast<int>(QDialog::Rejected);
    };
  }
  // A null second argument carries the command out; State passes a CCmdUI with the same id to ask
  // for its enabled and ticked state instead.
  bool Run(UINT id) { return L()->OnCmdMsg(id, nullptr); }
  qv::CCmdUI State(UINT id) {
    qv::CCmdUI ui(id);
    L()->OnCmdMsg(id, &ui);
    return ui;
  }
  // A stub tool program that writes its arguments, one a line, to a file of its own.
  QString InstallToolStub() {
    // Replacing the pointer deletes the folder of an earlier stub together with its records. The
    // member keeps the new folder alive until the launched script has written to it.
    tools = std::make_unique<QTemporaryDir>();
    const QString stub = tools->path() + "/QuorvaneToolsX64";
    // The record is named after the script and its process id, so two launches do not overwrite
    // each other. It is written under a .tmp name and then renamed, so the *.args filter in
    // NextLaunch cannot pick up a half-written record.
    WriteBytes(stub, "#!/bin/sh\nout=\"$0.$$.args\"\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$out.tmp\"\n"
                     "mv \"$out.tmp\" \"$out\"\n");
    // Without the execute right the script could not be started as a program.
    QFile::setPermissions(stub, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    app->m_strProgramFolder = W(tools->path() + "/");
    return tools->path();
  }
  // The arguments of the next launch (the stub's record, taken away).
  QStringList NextLaunch() {
    QStringList args;
    // Polls for a record, reads it and removes it, so the next call waits for a new launch. After
    // ten seconds without one the list stays empty and the caller's comparison fails. An argument
    // with a line break in it comes back as two entries, and an empty argument is dropped.
    WaitUntil([&] {
      const QStringList found = QDir(tools->path()).entryList({"*.args"}, QDir::Files);
      if (found.isEmpty()) return false;
      const QString path = tools->path() + "/" + found.first();
      args = QString::fromUtf8(ReadAll(path)).split('\n', Qt::SkipEmptyParts);
      QFile::remove(path);
      return true;
    }, 10000);
    return args;
  }
  // Checks the form of a list file and returns its lines. A wrong form comes back as a one-entry
  // list with the reason, so that it shows in the failure message of the caller's comparison.
  static QStringList ReadListFile(const QString& path) {
    const QByteArray bytes = ReadAll(path);
    // The size is tested first, so the two index reads stay inside the array. The casts are needed
    // because char may be signed, and 0xFF would then compare as -1.
    if (bytes.size() < 2 || static_cast<uchar>(bytes[0]) != 0xFF || static_cast<uchar>(bytes[1]) != 0xFE) return {"no BOM"};
    // Skips the two mark bytes and counts 16-bit units, not bytes: a file holding "a", CR and LF
    // has 2 + 3 * 2 = 8 bytes and gives (8 - 2) / 2 = 3 units.
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    if (!text.endsWith("\r\n")) return {"no CR LF"};
    return text.split("\r\n", Qt::SkipEmptyParts);
  }

  QString dir;
  std::unique_ptr<QTemporaryDir> tools;
};

// The rows stand on both sides of the two limits: the pictures change between heights 43 and 44
// and again between 63 and 64. The expected numbers are resource ids.
TEST_F(ListTest, HoverButtonPicturesSwitchAtIconHeights) {
  struct {
    int height;
    UINT edit, editHot, more, moreHot, check, checkHot;
    // Expected edge of the hot edit picture alone, the one at index 3; the edges of the other five
    // are not compared.
    int hotEdge;
  } rows[] = {{43, 317, 331, 294, 330, 205, 345, 24},
              {44, 318, 331, 326, 330, 206, 347, 44},
              {63, 318, 331, 326, 330, 206, 347, 44},
              {64, 319, 331, 326, 330, 207, 348, 0}};
  // The index pairs a plain picture with its hot one: 0 and 1 for check, 2 and 3 for edit, 4 and 5
  // for more.
  for (const auto& r : rows) {
    EXPECT_EQ(HoverButtonResource(0, r.height).id, r.check) << r.height;
    EXPECT_EQ(HoverButtonResource(1, r.height).id, r.checkHot) << r.height;
    EXPECT_EQ(HoverButtonResource(2, r.height).id, r.edit) << r.height;
    EXPECT_EQ(HoverButtonResource(3, r.height).id, r.editHot) << r.height;
    EXPECT_EQ(HoverButtonResource(4, r.height).id, r.more) << r.height;
    EXPECT_EQ(HoverButtonResource(5, r.height).id, r.moreHot) << r.height;
    EXPECT_EQ(HoverButtonResource(3, r.height).edge, r.hotEdge) << r.height;
  }
  ASSERT_TRUE(Start());
  // The list loads the pictures of its present height.
  L()->ChangeIconSize(96, 43, true);
  // Taken before the size changes again, because index 0 then stands for another picture: 205 at
  // height 43, 207 at height 64, as in the table above.
  const QImage small = L()->GetButtonImage(0);
  L()->ChangeIconSize(96, 64, true);
  const QImage large = L()->GetButtonImage(0);
  EXPECT_FALSE(small.isNull());
  EXPECT_EQ(small.size(), QImage(":/bitmap/205.png").size());
  EXPECT_EQ(large.size(), QImage(":/bitmap/207.png").size());
  // The hot edit picture is 331 in all four rows, so this holds at the present height of 64.
  EXPECT_EQ(L()->GetButtonImage(3).size(), QImage(":/bitmap/331.png").size());
}

// Calls TestItemBTClicked directly with points taken from the button rectangles. Its result tells
// whether the click was used up by a button or by Ctrl; the item state tells what it did.
TEST_F(ListTest, CheckButtonAndModifiersToggleTheItem) {
  ASSERT_TRUE(MakePicture(dir + "/a.png", 60, 40) && MakePicture(dir + "/b.png", 60, 40));
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Open(dir));
  const int a = IndexOf("a.png"), b = IndexOf("b.png");
  WaitUntil([&] { return L()->GetItemState(a) & QVLS_LOADED; });
  Hover(a);
  const QPoint check = L()->GetCheckButtonRect(a).center();
  EXPECT_TRUE(L()->TestItemBTClicked(a, check));
  EXPECT_TRUE(L()->GetItemState(a) & QVLS_SELECTED);
  // The same point a second time undoes the choice, and the click still counts as handled.
  EXPECT_TRUE(L()->TestItemBTClicked(a, check));
  EXPECT_FALSE(L()->GetItemState(a) & QVLS_SELECTED);
  // The middle of a file is no button.
  EXPECT_FALSE(L()->TestItemBTClicked(b, L()->GetItemRect(b).center()));
  // Ctrl anywhere on the item toggles it too.
  QTest::keyPress(L()->viewport(), Qt::Key_Control, Qt::ControlModifier);
  QGuiApplication::processEvents();
  // TestItemBTClicked is given no modifiers, so the Ctrl case can be tried only where the
  // simulated key press reached the application's keyboard state. On a platform where it did not,
  // this part is passed over.
  if (QApplication::keyboardModifiers() & Qt::ControlModifier) {
    EXPECT_TRUE(L()->TestItemBTClicked(b, L()->GetItemRect(b).center()));
    EXPECT_TRUE(L()->GetItemState(b) & QVLS_SELECTED);
  }
  QTest::keyRelease(L()->viewport(), Qt::Key_Control);
  // "more" opens the export menu, "edit" the Process menu.
  WaitUntil([&] { return L()->GetItemState(b) & QVLS_LOADED; });
  Hover(b);
  qv::CContextMenuManager* menus = qv::GetContextMenuManager();
  EXPECT_TRUE(L()->TestItemBTClicked(b, L()->GetMoreButtonRect(b).center()));
  // The popup may become visible after the click has returned, hence the wait. It is hidden again
  // so that it is not still open when the next button is tried.
  EXPECT_TRUE(WaitUntil([&] { return menus->GetMenuById(IDR_EXPORT_MENU)->isVisible(); }));
  menus->GetMenuById(IDR_EXPORT_MENU)->hide();
  EXPECT_TRUE(L()->TestItemBTClicked(b, L()->GetEditButtonRect(b).center()));
  EXPECT_TRUE(WaitUntil([&] { return menus->GetMenuById(IDR_EDIT_MENU)->isVisible(); }));
  menus->GetMenuById(IDR_EDIT_MENU)->hide();
}

// Shift+click chooses the range from the last item chosen; every way of
// choosing (click, Shift, Ctrl, Ctrl+A) shows in the status bar at once.
TEST_F(ListTest, ShiftChoosesARangeAndTheStatusBarFollowsTheSelection) {
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(MakePicture(dir + QStringLiteral("/p%1.png").arg(i), 40 + 20 * i, 30));
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Open(dir));
  // Takes the index and the rectangle anew for each click, after scrolling, so the click hits the
  // named picture wherever the list has put it.
  auto click = [&](const char* name, Qt::KeyboardModifiers mods) {
    const int i = IndexOf(name);
    L()->EnsureVisible(i, true);
    Pump(20);
    QTest::mouseClick(L()->viewport(), Qt::LeftButton, mods, L()->GetItemRect(i).center());
  };
  // Walks the selection from -1 on, so the names come in list order whatever order they were
  // clicked in. The expected lists below rely on that.
  auto chosen = [&] {
    QStringList names;
    for (int i = L()->GetNextSelectItem(-1); i >= 0; i = L()->GetNextSelectItem(i))
      names << QFileInfo(Q(L()->GetItemFullFileName(i))).fileName();
    return names;
  };
  auto status = [] { return gpMainFrame->GetFolderInfoText(); };
  click("p1.png", Qt::NoModifier);
  EXPECT_EQ(chosen(), QStringList({"p1.png"}));
  const QString one = status();
  EXPECT_TRUE(one.contains("[ 1 Selected Items , ")) << one.toStdString();
  click("p3.png", Qt::ShiftModifier);
  EXPECT_EQ(chosen(), QStringList({"p1.png", "p2.png", "p3.png"}));
  EXPECT_TRUE(status().contains("[ 3 Selected Items , ")) << status().toStdString();
  click("p4.png", Qt::ControlModifier);
  EXPECT_EQ(chosen(), QStringList({"p1.png", "p2.png", "p3.png", "p4.png"}));
  EXPECT_TRUE(status().contains("[ 4 Selected Items , ")) << status().toStdString();
  // A range back from the item Ctrl chose last.
  click("p2.png", Qt::ShiftModifier);
  // Shift replaces the selection instead of adding to it. Ctrl made p4 the start of the range, so
  // going back to p2 gives p2 to p4, and p1, chosen until now, drops out.
  EXPECT_EQ(chosen(), QStringList({"p2.png", "p3.png", "p4.png"}));
  QTest::keyClick(L(), Qt::Key_A, Qt::ControlModifier);
  // The folder holds no sub-folders, so one Ctrl+A takes all five items.
  EXPECT_EQ(chosen().size(), 5);
  EXPECT_TRUE(status().contains("[ 5 Selected Items , ")) << status().toStdString();
  L()->Deselect();
  EXPECT_FALSE(status().contains("Selected Items")) << status().toStdString();
}

TEST_F(ListTest, KeysAndTheBatchGate) {
  QDir(dir).mkdir("Inner");
  ASSERT_TRUE(MakePicture(dir + "/a.png", 20, 20));
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Open(dir));
  // Yes is the standing answer on purpose: if Delete got past the batch gate, a.png would really
  // go and the check on the file below would fail.
  boxes->answer = qv::IDYES;
  // While a batch runs, Delete, F2, F5 and Enter do nothing and ask nothing.
  L()->SetBatchRunning(true);
  Select({IndexOf("a.png")});
  // Forgets the questions asked so far, so that the check below sees only those raised by the four
  // keys.
  boxes->texts.clear();
  for (Qt::Key k : {Qt::Key_Delete, Qt::Key_F2, Qt::Key_F5, Qt::Key_Return}) QTest::keyClick(L(), k);
  EXPECT_TRUE(boxes->texts.isEmpty());
  EXPECT_TRUE(QFile::exists(dir + "/a.png"));
  L()->SetBatchRunning(false);
  WaitUntil([&] { return !L()->IsSearching() && IndexOf("Inner") >= 0; });
  // Enter opens the chosen folder; F5 reads a new file in.
  Select({IndexOf("Inner")});
  QTest::keyClick(L(), Qt::Key_Return);

  EXPECT_TRUE(WaitUntil([&] { return Q(L()->GetCurrentFolder()) == dir + "/Inner"; }));
  ASSERT_TRUE(MakePicture(dir + "/Inner/new.png", 20, 20));
  QTest::keyClick(L(), Qt::Key_F5);
  EXPECT_TRUE(WaitUntil([&] { return !L()->IsSearching() && IndexOf("new.png") >= 0; }));
  // Delete by its key.
  Select({IndexOf("new.png")});
  QTest::keyClick(L(), Qt::Key_Delete);
  // No wait is needed: the Yes set at the top answers the question, and the file is gone when the
  // key event returns.
  EXPECT_FALSE(QFile::exists(dir + "/Inner/new.png"));
}

// Shows hand-made records, so no picture file is needed. The panel derives its lines from the
// record's fields unless the record brings its own pairs; the tool tip text holds the same lines.
TEST_F(ListTest, DetailPanelLinesAndPlaceholder) {
  ASSERT_TRUE(Start());
  ASSERT_NE(gpDetailWnd, nullptr);
  CQVListFile rec;
  rec.m_strName = u"photo.jpg";
  rec.m_nSize = 2000000;
  rec.m_info.nWidth = 4000;
  rec.m_info.nHeight = 3000;
  rec.m_info.nBpp = 24;
  rec.m_nModifyTime = 1700000000;
  gpDetailWnd->ShowItemInfo(&rec);
  const auto& pairs = gpDetailWnd->GetPairs();
  // The five lines are name, size, width by height, depth and modification time, in the order in
  // which the checks below read them by index.
  ASSERT_EQ(pairs.size(), 5u) << "no photo or creation time: no lines for them";
  EXPECT_EQ(pairs[0].first, "File Name");
  EXPECT_EQ(pairs[0].second, "photo.jpg");
  // 2,000,000 / 1,048,576 is 1.907, shown with two decimals as 1.91M; the exact count follows in
  // brackets.
  EXPECT_EQ(pairs[1].second, "1.91M (2,000,000)");
  EXPECT_EQ(pairs[2].first, "Width x Height");
  EXPECT_EQ(pairs[2].second, "4000 x 3000");
  EXPECT_EQ(pairs[3].second, "24");
  EXPECT_EQ(pairs[4].first, "Last Modified Time");
  // A pair becomes "name : value" followed by CR LF, and the pairs follow one another in panel
  // order.
  EXPECT_TRUE(gpDetailWnd->GetTipText().startsWith("File Name : photo.jpg\r\nFile Size : 1.91M (2,000,000)\r\n"));
  // A record's own pairs stand as they are.
  rec.m_lstDetail.AddTail(u"Camera");
  // The detail list holds names and values by turns, so these two entries make one pair. It takes
  // the place of the five derived lines, which is why one pair is left although the other fields
  // are still set.
  rec.m_lstDetail.AddTail(u"Лейка");
  gpDetailWnd->ShowItemInfo(&rec);
  ASSERT_EQ(gpDetailWnd->GetPairs().size(), 1u);
  EXPECT_EQ(gpDetailWnd->GetTipText(), QString::fromUtf8("Camera : Лейка\r\n"));
  gpDetailWnd->ShowItemInfo(nullptr);
  EXPECT_TRUE(gpDetailWnd->GetTipText().isEmpty());
  // The size shrinks with the screen width: 256 * 1280 / 1920 is 170.67, and the fraction is
  // dropped. At 1920 the picture keeps its full 256.
  EXPECT_EQ(CPicDetailWnd::PlaceholderSizeFor(QSize(256, 256), 1280), QSize(170, 170));
  EXPECT_EQ(CPicDetailWnd::PlaceholderSizeFor(QSize(256, 256), 1920), QSize(256, 256));
  EXPECT_EQ(QImage(":/bitmap/265.png").size(), QSize(256, 256));
}

// Looks at the drawn pixels, since the pairs and the tip keep the whole value and cannot show that
// it was shortened. It needs a font in which 80 letters "I" overrun a panel 200 pixels wide.
TEST_F(ListTest, DetailPanelValueTooLongEndsInAnEllipsis) {
  ASSERT_TRUE(Start());
  ASSERT_NE(gpDetailWnd, nullptr);
  gpDetailWnd->resize(200, 300);
  CQVListFile rec;
  rec.m_strName = u"long.jpg";
  rec.m_lstDetail.AddTail(u"Name");
  rec.m_lstDetail.AddTail(QString(80, QLatin1Char('I')).toStdU16String().c_str());
  gpDetailWnd->ShowItemInfo(&rec);
  // A format without transparency, so that two pixels differ only when their colours do.
  const QImage canvas = gpDetailWnd->GetCanvas().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(canvas.width(), 200);
  // The corner pixel stands for the background. Whatever differs from it counts as ink, the
  // softened edges of letters included.
  const QRgb back = canvas.pixel(1, 1);
  auto inked = [&](int x, int y) { return canvas.pixel(x, y) != back; };
  // The first line's rows of ink.
  int top = -1, bottom = -1;
  // Runs on while no ink was found, or while the row before had some, and so ends after the first
  // line of text. With ink on rows 10 to 20, row 21 is still looked at and found blank, and the
  // loop stops before row 22.
  for (int y = 0; y < canvas.height() && (bottom < 0 || bottom == y - 1); ++y) {
    bool any = false;
    for (int x = 0; x < canvas.width() && !any; ++x) any = inked(x, y);
    if (any && top < 0) top = y;
    if (any) bottom = y;
  }
  ASSERT_GE(top, 0);
  // Stems of "I" reach the top of the line; the dots of "…" sit on its base.
  const int margin = 10, right = canvas.width() - margin - 1;
  // With a width of 200, right is 189, so columns 184 to 189 are tested in the upper half of the
  // line. A value merely cut off would leave stems of "I" there; the dots of an ellipsis lie
  // lower.
  for (int x = right - 5; x <= right; ++x)
    for (int y = top; y <= (top + bottom) / 2; ++y) EXPECT_FALSE(inked(x, y)) << x << "," << y;
  EXPECT_TRUE(gpDetailWnd->GetTipText().contains(QString(80, QLatin1Char('I'))));
}

// Uses Stop and Start within one test, because the settings are looked at after a run has ended
// and read back by the next one.
TEST_F(ListTest, ViewSettingsStoredOnlyAfterAViewCommand) {
  struct {
    int width, size;
  } widths[] = {{1500, 1}, {1501, 2}, {1920, 2}, {2560, 3}, {3840, 4}};
  // The pair 1500 and 1501 marks the limit between sizes 1 and 2; 1920 is still size 2.
  for (const auto& w : widths) EXPECT_EQ(DefaultIconSizeForWidth(w.width), w.size) << w.width;
  ASSERT_TRUE(Start());
  L()->ChangeIconSize(QVLS_ICON_LARGE, true);  // not a view command
  Stop();
  // ShowsInt gives -12345 here for both values after a run without a view command, where a stored
  // value would give 0 or more, as the checks further down show.
  EXPECT_EQ(ShowsInt(nullptr, u"IconSize"), -12345);
  EXPECT_EQ(ShowsInt(nullptr, u"ShowFileName"), -12345);
  ASSERT_TRUE(Start());
  Run(ID_ICON_FULL_EXTENT);
  Run(ID_ICON_SMALLEST);
  EXPECT_FALSE(L()->m_bShowFileName);
  Stop();
  EXPECT_EQ(ShowsInt(nullptr, u"IconSize"), 0);
  EXPECT_EQ(ShowsInt(nullptr, u"IconAspect"), 1);
  EXPECT_EQ(ShowsInt(nullptr, u"ShowFileName"), 0);
  // This value is stored along with the others although neither of the two commands was aimed at
  // it.
  EXPECT_EQ(ShowsInt(nullptr, u"Online_IconSize"), 4);
  // Read back at the next start; Keep Aspect brings the name but not the date.
  ASSERT_TRUE(Start());
  EXPECT_EQ(L()->GetIconSize(), 0);
  EXPECT_EQ(L()->m_nAspectMode, 1);
  // The date has to be switched on by its own command. Keep Aspect then leaves it as it is, while
  // Full Extent turns it off again.
  Run(ID_SHOW_FILE_DATE);
  Run(ID_ICON_KEEP_ASPECT);
  EXPECT_TRUE(L()->m_bShowFileName);
  EXPECT_TRUE(L()->m_bShowFileDate);
  Run(ID_ICON_FULL_EXTENT);
  EXPECT_FALSE(L()->m_bShowFileDate);
  // Sorting is refused while a batch runs; the icon size is not.
  L()->SetBatchRunning(true);
  Run(ID_SORT_SIZE);
  // The sort type is a global, not a member of the list, and must still be 0 after the refused
  // command.
  EXPECT_EQ(gQVListView_SortType, 0);
  Run(ID_ICON_LARGE);
  EXPECT_EQ(L()->GetIconSize(), 3);
  L()->SetBatchRunning(false);
}

// A record whose thumbnail came from the cache knows no depth: the detail
// panel and the tool tip take it from the file, never "0".
TEST_F(ListTest, DetailPanelDepthComesFromTheFile) {
  // The make field holds the arguments for ImageMagick's convert, up to the output path. The
  // PNG24, PNG32 and PNG8 prefixes fix the kind of PNG, so the expected depth does not hang on
  // what convert would choose. The palette picture has just two colours and must still show 8.
  struct Case { const char* name; QStringList make; const char* bpp; } cases[] = {
      {"rgb.jpg", {"-size", "30x20", "xc:#3080c0"}, "24"},
      {"grey.jpg", {"-size", "30x20", "xc:gray40", "-colorspace", "Gray"}, "8"},
      {"rgb.png", {"-size", "30x20", "gradient:red-blue", "PNG24:"}, "24"},
      {"alpha.png", {"-size", "30x20", "xc:#3080c080", "PNG32:"}, "32"},
      {"palette.png", {"-size", "30x20", "xc:red", "xc:blue", "+append", "PNG8:"}, "8"},
  };
  for (const Case& c : cases) {
    QStringList args = c.make;
    // A format prefix and the path must form one argument, as in "PNG24:" followed by the path.
    // Without a prefix the path is an argument of its own.
    if (args.last().endsWith(':')) args.last() += dir + "/" + c.name;
    else args << dir + "/" + c.name;
    ASSERT_EQ(QProcess::execute("convert", args), 0) << c.name;
  }
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Open(dir));
  for (const Case& c : cases) {
    const int i = IndexOf(c.name);
    ASSERT_GE(i, 0) << c.name;
    {
      // The record may be changed only with the list's mutex held. The inner block ends the lock
      // before OnHoverItem works on the same list.
      std::lock_guard<CQVPicListView::ListMutex> lk(L()->GetListMutex());
      // Zero stands for a depth not known, as in a record filled from the cache.
      L()->GetListFile(i)->m_info.nBpp = 0;
    }
    L()->OnHoverItem(i);
    // Stays empty when the panel has no such line, so a missing line fails the comparison as well
    // as a wrong number.
    QString depth;
    for (const auto& p : gpDetailWnd->GetPairs())
      if (p.first == "Bits Per Pixel") depth = p.second;
    EXPECT_EQ(depth, c.bpp) << c.name;
    EXPECT_TRUE(gpDetailWnd->GetTipText().contains(QString("Bits Per Pixel : ") + c.bpp + "\r\n")) << c.name;
  }
}

TEST_F(ListTest, NewFolderAndRename) {
  QDir(dir).mkdir("Old");
  ASSERT_TRUE(MakePicture(dir + "/photo.jpg", 40, 30, "JPG"));
  ASSERT_TRUE(MakePicture(dir + "/other.png", 40, 30));
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Open(dir));
  AnswerInput("New Folder");
  Run(ID_LIST_NEW_FOLDER);
  // The same name is typed twice. The second folder cannot have it and gets "~1" added instead of
  // an error.
  Run(ID_LIST_NEW_FOLDER);
  EXPECT_TRUE(QDir(dir + "/New Folder").exists());
  EXPECT_TRUE(QDir(dir + "/New Folder~1").exists());
  // "Old" and the two new ones, which puts the newest at index 2.
  ASSERT_EQ(L()->GetFolderCount(), 3);
  // Listed after the folders there were, with the new mark.
  EXPECT_EQ(QFileInfo(Q(L()->GetItemFullFileName(2))).fileName(), "New Folder~1");
  EXPECT_TRUE(L()->GetItemState(2) & QVLS_NEW);
  // The old extension always comes back.
  Select({IndexOf("photo.jpg")});
  L()->OnHoverItem(IndexOf("photo.jpg"));
  ASSERT_EQ(gpDetailWnd->GetItemName(), "photo.jpg");
  // The file is a .jpg, so the typed ".png" counts as part of the name and the old extension is
  // put after it: photo.png.jpg.
  AnswerInput("photo.png");
  Run(ID_LIST_RENAME);
  EXPECT_TRUE(QFile::exists(dir + "/photo.png.jpg"));
  EXPECT_FALSE(QFile::exists(dir + "/photo.jpg"));
  // The detail panel follows the new name.
  EXPECT_EQ(gpDetailWnd->GetItemName(), "photo.png.jpg");
  EXPECT_EQ(gpDetailWnd->GetPairs()[0].second, "photo.png.jpg");
  // Onto an existing name: refused, both files as they were.
  const QByteArray before = ReadAll(dir + "/other.png"), moved = ReadAll(dir + "/photo.png.jpg");
  Select({IndexOf("photo.png.jpg")});
  AnswerInput("other");
  boxes->texts.clear();
  // "other" typed for a .jpg file aims at other.jpg, not at other.png. The copy puts a file in
  // that place; it is made on the disk after listing, so the collision has to be noticed there.
  // Its content does not matter as long as it stays unchanged.
  ASSERT_TRUE(QFile::copy(dir + "/other.png", dir + "/other.jpg"));
  const QByteArray target = ReadAll(dir + "/other.jpg");
  Run(ID_LIST_RENAME);
  EXPECT_EQ(ReadAll(dir + "/photo.png.jpg"), moved);
  EXPECT_EQ(ReadAll(dir + "/other.jpg"), target);
  EXPECT_EQ(ReadAll(dir + "/other.png"), before);
  // The typed name itself is not among the recorded texts: the one entry is the message about the
  // failure.
  ASSERT_EQ(boxes->texts.size(), 1);
  EXPECT_TRUE(boxes->texts[0].startsWith("Fail to rename \r\n\"other.jpg\""));
  // Names in any script, and line breaks, go through.
  Select({IndexOf("photo.png.jpg")});
  const QString odd = QString::fromUtf8("снимок\nдва");
  AnswerInput(odd);
  Run(ID_LIST_RENAME);
  EXPECT_TRUE(QFile::exists(dir + "/" + odd + ".jpg"));
}

TEST_F(ListTest, DeleteGoesToTheTrash) {
  const QString odd = QString::fromUtf8("фото\nкарта.png");
  for (const QString& n : {QString("a.png"), QString("b.png"), odd}) ASSERT_TRUE(MakePicture(dir + "/" + n, 30, 30));
  QDir(dir).mkdir("Keep");
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Open(dir));
  Select({IndexOf("a.png"), IndexOf(odd)});
  boxes->answer = qv::IDYES;
  boxes->texts.clear();
  Run(ID_LIST_DELETE);
  // One question covers the whole selection and gives the count, instead of one question per file.
  ASSERT_EQ(boxes->texts.size(), 1);
  EXPECT_TRUE(boxes->texts[0].startsWith("Are you sure to delete the file(s) ?\nFile Count : 2")) << boxes->texts[0].toStdString();
  EXPECT_TRUE(boxes->texts[0].contains("\n(The file can be retrieved from the Trash)")) << boxes->texts[0].toStdString();
  EXPECT_FALSE(QFile::exists(dir + "/a.png"));
  EXPECT_FALSE(QFile::exists(dir + "/" + odd));
  // The desktop trash keeps the file itself under files and its origin under info, in an entry of
  // the same name with .trashinfo added. Both are needed for restoring it.
  const QString trash = qEnvironmentVariable("XDG_DATA_HOME") + "/Trash";
  EXPECT_TRUE(QFile::exists(trash + "/files/a.png"));
  EXPECT_TRUE(QFile::exists(trash + "/info/a.png.trashinfo"));
  EXPECT_TRUE(QFile::exists(trash + "/files/" + odd));
  // The item has left the list without a refresh by the test.
  EXPECT_EQ(IndexOf("a.png"), -1);
  EXPECT_GE(IndexOf("b.png"), 0);
  // No: nothing goes.
  Select({IndexOf("b.png")});
  boxes->answer = qv::IDNO;
  Run(ID_LIST_DELETE);
  EXPECT_TRUE(QFile::exists(dir + "/b.png"));
  EXPECT_GE(IndexOf("b.png"), 0);
}

TEST_F(ListTest, CopyCutAndPasteThroughTheCopyEngine) {
  const QString src = dir + "/src", dst = dir + "/dst";
  QDir().mkpath(src);
  QDir().mkpath(dst);
  const QString odd = QString::fromUtf8("Ähre\nλ.png");
  for (const QString& n : {QString("a.png"), QString("b.png"), odd}) ASSERT_TRUE(MakePicture(src + "/" + n, 30, 20));
  // Another size than the 30 by 20 source, so that the bytes tell the old a.png from the new one.
  ASSERT_TRUE(MakePicture(dst + "/a.png", 10, 10));
  const QByteArray oldA = ReadAll(dst + "/a.png");
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Open(src));
  Select({IndexOf("a.png"), IndexOf(odd)});
  Run(ID_LIST_COPY);
  EXPECT_TRUE(L()->GetItemState(IndexOf("a.png")) & QVLS_COPY);
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(data->hasFormat("text/uri-list"));
  EXPECT_TRUE(data->hasFormat("x-special/gnome-copied-files"));
  // A plain address list cannot say whether files are to be copied or moved. The first line of
  // this second format does, and file managers read it.
  EXPECT_TRUE(QString::fromUtf8(data->data("x-special/gnome-copied-files")).startsWith("copy\n"));
  ASSERT_TRUE(Open(dst));
  // The collision is asked; Keep both keeps the old file and adds the new one.
  int asked = 0;
  // Counts the dialogs. Two files are pasted but only a.png is already there, so one question is
  // expected; the name with the line break goes through unasked.
  boxes->other = [&](QDialog*) {
    ++asked;
    return COPY_ANSWER_KEEP_BOTH;
  };
  Run(ID_LIST_PASTE);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(ReadAll(dst + "/a.png"), oldA);
  // The number goes before the extension, and it is the arriving file that gets the new name.
  EXPECT_EQ(ReadAll(dst + "/a (2).png"), ReadAll(src + "/a.png"));
  EXPECT_EQ(ReadAll(dst + "/" + odd), ReadAll(src + "/" + odd));
  EXPECT_FALSE(L()->HasPendingCopyCut());
  // The folder's watcher brings the new file into the list.
  EXPECT_TRUE(WaitUntil([&] { return IndexOf("a (2).png") >= 0; }, 10000));
  // Cut and Paste move.
  ASSERT_TRUE(Open(src));
  Select({IndexOf("b.png")});
  Run(ID_LIST_CUT);
  EXPECT_TRUE(QString::fromUtf8(QGuiApplication::clipboard()->mimeData()->data("x-special/gnome-copied-files")).startsWith("cut\n"));
  ASSERT_TRUE(Open(dst));
  Run(ID_LIST_PASTE);
  EXPECT_FALSE(QFile::exists(src + "/b.png"));
  EXPECT_TRUE(QFile::exists(dst + "/b.png"));
  // Copy with nothing selected marks the hovered item only and keeps the clipboard.
  QGuiApplication::clipboard()->setText("kept");
  L()->Deselect();
  WaitUntil([&] { return !L()->IsSearching(); }, 10000);
  Hover(IndexOf("b.png"));
  // Makes sure that the mouse event really hit the picture; Copy has nothing else to work on once
  // the selection is empty.
  ASSERT_EQ(L()->GetHoverIndex(), IndexOf("b.png"));
  Run(ID_LIST_COPY);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "kept");
  // The pending mark in the list and the clipboard are separate states: here the first is set and
  // the second left alone.
  EXPECT_TRUE(L()->HasPendingCopyCut());
  // Deselect with nothing selected gives the pending copy up.
  Run(ID_LIST_DESELECT);
  EXPECT_FALSE(L()->HasPendingCopyCut());
}

// The source decides between copy and move: files from another folder are copied, the shown
// folder's own files are moved into a sub-folder, and dropped on their own folder they stay as
// they are.
TEST_F(ListTest, DropsCopyFromOutsideAndIgnoreTheFolderOwn) {
  const QString other = dir + "/other";
  QDir().mkpath(other);
  QDir(dir).mkdir("Sub");
  ASSERT_TRUE(MakePicture(other + "/x.png", 20, 20));
  ASSERT_TRUE(MakePicture(dir + "/own.png", 20, 20));
  WriteBytes(other + "/notes.txt", "text");
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Open(dir));
  TStringList paths;
  paths.AddTail(W(other + "/x.png"));
  paths.AddTail(W(other + "/notes.txt"));
  paths.AddTail(W(dir + "/own.png"));
  // The index -1 stands for no item under the drop, so the shown folder itself is the target. The
  // three paths are a picture from outside, a file of a kind not listed and a picture that is
  // already here.
  L()->DropFiles(paths, -1);
  EXPECT_TRUE(QFile::exists(dir + "/x.png"));
  EXPECT_TRUE(QFile::exists(other + "/x.png")) << "a drop from elsewhere copies";
  EXPECT_FALSE(QFile::exists(dir + "/notes.txt")) << "only what the list shows";
  EXPECT_FALSE(QFile::exists(dir + "/own (2).png"));
  // Brings the list in line with the disk before the index of the sub-folder is looked up.
  ASSERT_TRUE(Reopen());
  // The folder's own files dropped on a sub-folder move there.
  TStringList own;
  own.AddTail(W(dir + "/own.png"));
  L()->DropFiles(own, IndexOf("Sub"));
  EXPECT_TRUE(QFile::exists(dir + "/Sub/own.png"));
  EXPECT_FALSE(QFile::exists(dir + "/own.png"));
}

// Folders come first in the list, so F1 is item 0 and the three pictures follow. That is what the
// index 0 checks rely on.
TEST_F(ListTest, SelectAllTwiceAndInvert) {
  QDir(dir).mkdir("F1");
  for (const char* n : {"a.png", "b.png", "c.png"}) ASSERT_TRUE(MakePicture(dir + "/" + n, 20, 20));
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Open(dir));
  Run(ID_LIST_SELECT_ALL);
  EXPECT_EQ(L()->GetSelectedCount(), 3) << "files first";
  EXPECT_FALSE(L()->GetItemState(0) & QVLS_SELECTED);
  Run(ID_LIST_SELECT_ALL);
  EXPECT_EQ(L()->GetSelectedCount(), 4) << "then the folders too";
  Run(ID_LIST_DESELECT);
  EXPECT_EQ(L()->GetSelectedCount(), 0);
  Run(ID_LIST_SELECT_ALL);
  // Deselect starts the two steps over: the next Select All takes the files alone again, 3 and not
  // 4.
  EXPECT_EQ(L()->GetSelectedCount(), 3);
  Run(ID_LIST_INVERT_SELECTION);
  // Inverting the three chosen files leaves the one item that was not chosen, the folder, and this
  // is what Hide then takes off the list.
  EXPECT_EQ(L()->GetSelectedCount(), 1);
  EXPECT_TRUE(L()->GetItemState(0) & QVLS_SELECTED);
  Run(ID_LIST_HIDE);
  EXPECT_EQ(L()->GetFolderCount(), 0);
  EXPECT_TRUE(QDir(dir + "/F1").exists()) << "Hide leaves the disk alone";
}

TEST_F(ListTest, ToolLaunchArgumentLists) {
  // Two digits, so that the order by name is also the order by number; with one digit p10 would
  // come before p2.
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(MakePicture(dir + QStringLiteral("/p%1.png").arg(i, 2, 10, QChar('0')), 8, 8));
  QDir(dir).mkdir("Folder");
  const QString quoted = dir + "/say \"cheese\".png";
  ASSERT_TRUE(MakePicture(quoted, 8, 8));
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Open(dir));
  // Without the tool suite the offer comes instead.
  int offers = 0;
  // The program folder set next holds pictures but no tool program, so the launch fails over to
  // this callback.
  app->m_onOfferTools = [&] { ++offers; };
  app->m_strProgramFolder = W(dir + "/");
  Select({IndexOf("p00.png")});
  Run(ID_TOOL_EFFECT);
  EXPECT_EQ(offers, 1);
  InstallToolStub();
  Select({IndexOf("say \"cheese\".png")});
  Run(ID_TOOL_ERASE);
  // The path arrives with its quotation marks unchanged and as one argument, so it was not passed
  // through a shell or escaped on the way.
  EXPECT_EQ(NextLaunch(), QStringList({"/effect", "/Inpaint", quoted}));
  Select({IndexOf("p00.png")});
  Run(ID_TOOL_COMBINE);
  EXPECT_EQ(NextLaunch(), QStringList({"/combine", dir + "/p00.png"}));
  // Two: a list file, UTF-16LE with its mark and CR LF.
  Select({IndexOf("p00.png"), IndexOf("p01.png")});
  Run(ID_TOOL_COMBINE);
  QStringList args = NextLaunch();
  // The switch, "/il" and the path of the list file; the pictures themselves are no longer on the
  // command line.
  ASSERT_EQ(args.size(), 3);
  EXPECT_EQ(args.mid(0, 2), QStringList({"/combine", "/il"}));
  EXPECT_EQ(ReadListFile(args[2]), QStringList({dir + "/p00.png", dir + "/p01.png"}));
  // 30 pictures and a folder: Combine takes 25, Page 16, the folder not counted.
  L()->Deselect();
  L()->SelectItem(IndexOf("Folder"), true);
  for (int i = 0; i < 30; ++i) L()->SelectItem(IndexOf(QStringLiteral("p%1.png").arg(i, 2, 10, QChar('0'))), true);
  struct {
    UINT id;
    const char* sw;
    // The most pictures the tool is given. The folder is chosen along with the 30 pictures and
    // must neither be listed nor use up a place.
    int count;
  } rows[] = {{ID_TOOL_COMBINE, "/combine", 25}, {ID_TOOL_PAGE, "/page", 16}};
  for (const auto& r : rows) {
    Run(r.id);
    args = NextLaunch();
    ASSERT_EQ(args.size(), 3) << r.sw;
    EXPECT_EQ(args[0], r.sw);
    const QStringList listed = ReadListFile(args[2]);
    ASSERT_EQ(listed.size(), r.count) << r.sw;
    EXPECT_EQ(listed.first(), dir + "/p00.png");
    // Numbers start at 0, so the last listed is count - 1: p24 for Combine and p15 for Page.
    EXPECT_EQ(listed.last(), dir + QStringLiteral("/p%1.png").arg(r.count - 1, 2, 10, QChar('0')));
  }
  // Edit with 12 selected: the first nine paths, from the first selected picture on.
  L()->Deselect();
  for (int i = 0; i < 12; ++i) L()->SelectItem(IndexOf(QStringLiteral("p%1.png").arg(i, 2, 10, QChar('0'))), true);
  Run(ID_TOOL_EDIT);
  args = NextLaunch();
  // One switch and nine paths, p00 to p08; p09 to p11 are left out without a message to the test.
  ASSERT_EQ(args.size(), 10);
  EXPECT_EQ(args[0], "/editor");
  EXPECT_EQ(args[1], dir + "/p00.png");
  EXPECT_EQ(args[9], dir + "/p08.png");
}

// A list file has one path per line, so a name with a line break in it would read as two paths.
// Such a picture is left out and the others still go.
TEST_F(ListTest, LineBreakNamesStayOutOfListFiles) {
  const QString odd = dir + QString::fromUtf8("/two\nlines.png");
  ASSERT_TRUE(MakePicture(dir + "/a.png", 8, 8) && MakePicture(dir + "/b.png", 8, 8) && MakePicture(odd, 8, 8));
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Open(dir));
  InstallToolStub();
  Select({IndexOf("a.png"), IndexOf("b.png"), IndexOf(QFileInfo(odd).fileName())});
  Run(ID_TOOL_PAGE);
  const QStringList args = NextLaunch();
  ASSERT_EQ(args.size(), 3);
  EXPECT_EQ(ReadListFile(args[2]), QStringList({dir + "/a.png", dir + "/b.png"}));
  // One such picture alone goes as its own argument.
  Select({IndexOf(QFileInfo(odd).fileName())});
  Run(ID_TOOL_CROP);
  const QStringList one = NextLaunch();
  // The switch is one line and the path, split by its own line break, two. The tool itself was
  // given two arguments.
  ASSERT_EQ(one.size(), 3) << "the stub writes one argument a line";
  EXPECT_EQ(one[0], "/crop");
}

// The steps build on one another: the last target, the files in Sub and the dialog handler carry
// over from one to the next, so their order must be kept.
TEST_F(ListTest, ExportMenuTargets) {
  const QString pictures = Pictures();
  QDir(dir).mkdir("Sub");
  for (const char* n : {"a.png", "b.png", "c.png"}) ASSERT_TRUE(MakePicture(dir + "/" + n, 20, 20));
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Open(dir));
  L()->BuildExportMenu(false);
  QMenu* menu = qv::GetContextMenuManager()->GetMenuById(IDR_EXPORT_MENU);
  ASSERT_NE(menu, nullptr);
  // First use: "Copy to" the tree's first fixed folder.
  EXPECT_EQ(qv::FindMenuItem(menu, ID_LAST_OPERATE)->text(), "Copy to Pictures");
  QAction* sub = qv::FindMenuItem(menu, ID_COPY_TO_FIRST + 1);
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->text(), "Sub");
  // Copy of three to the sub-folder: they arrive, are deselected and stay.
  Select({IndexOf("a.png"), IndexOf("b.png"), IndexOf("c.png")});
  Run(ID_COPY_TO_FIRST + 1);
  for (const char* n : {"a.png", "b.png", "c.png"}) EXPECT_TRUE(QFile::exists(dir + "/Sub/" + n)) << n;
  EXPECT_EQ(L()->GetSelectedCount(), 0);
  EXPECT_GE(IndexOf("a.png"), 0);
  // A finished copy stores its target, which the Last Operate command uses from here on.
  EXPECT_EQ(Q(L()->m_strLastTarget), dir + "/Sub");
  // An index the menu no longer has does nothing, never the last target.
  Select({IndexOf("b.png")});
  // Takes the file away from the last target, so that a wrong fallback to that target would bring
  // it back and be noticed.
  QFile::remove(dir + "/Sub/b.png");
  Run(ID_COPY_TO_FIRST + 40);
  EXPECT_FALSE(QFile::exists(dir + "/Sub/b.png"));
  // Ctrl+Q: the last operation again.
  Select({IndexOf("b.png")});
  Run(ID_LAST_OPERATE);
  EXPECT_TRUE(QFile::exists(dir + "/Sub/b.png"));
  // A missing target is created on Yes.
  L()->m_strLastTarget = W(dir + "/New/Deep");
  boxes->answer = qv::IDYES;
  boxes->texts.clear();
  Select({IndexOf("c.png")});
  Run(ID_LAST_OPERATE);
  ASSERT_FALSE(boxes->texts.isEmpty());
  EXPECT_TRUE(boxes->texts[0].startsWith(dir + "/New/Deep\n"));
  EXPECT_TRUE(QFile::exists(dir + "/New/Deep/c.png"));
  // Select Folder: the chosen folder, by its last name in the menu.
  QDir().mkpath(dir + QString::fromUtf8("/Ziel ü"));
  // Drives the real file dialog through its own functions and accepts it. Any other dialog that
  // comes up meanwhile is rejected.
  boxes->other = [&](QDialog* d) {
    auto* fd = qobject_cast<QFileDialog*>(d);
    if (!fd) return static_cast<int>(QDialog::Rejected);
    fd->setDirectory(dir);
    fd->selectFile(dir + QString::fromUtf8("/Ziel ü"));
    return static_cast<int>(QDialog::Accepted);
  };
  Select({IndexOf("a.png")});
  Run(ID_COPY_SELECT_FOLDER);
  EXPECT_TRUE(QFile::exists(dir + QString::fromUtf8("/Ziel ü/a.png")));
  EXPECT_EQ(qv::FindMenuItem(menu, ID_LAST_OPERATE)->text(), QString::fromUtf8("Copy to Ziel ü"));
  // Takes the folder handler away so that it does not answer the dialogs of the steps below.
  boxes->other = nullptr;
  // A move to a favourite: the confirmation, and only what went leaves the list.
  gpFolderTree->GetFavorites().Add(W(dir + "/Sub").c_str(), u"Fav", u"", 0, 0);
  boxes->answer = qv::IDYES;
  // Making a folder read-only does not work everywhere. Where it fails, this step is passed over
  // and the rest of the test goes on.
  const bool locked = LockFolder(dir + "/Sub", true);
  if (locked) {
    Select({IndexOf("a.png"), IndexOf("b.png")});
    boxes->other = [](QDialog*) { return static_cast<int>(QDialog::Rejected); };
    Run(ID_MOVE_TO_FIRST + 1);
    EXPECT_GE(IndexOf("a.png"), 0) << "nothing arrived, nothing leaves";
    EXPECT_TRUE(QFile::exists(dir + "/a.png"));
    LockFolder(dir + "/Sub", false);
  }
  // Clears the way: with b.png still in Sub the move would meet a collision, and the handler set
  // above may still be rejecting dialogs.
  QFile::remove(dir + "/Sub/b.png");
  Select({IndexOf("b.png")});
  boxes->texts.clear();
  Run(ID_MOVE_TO_FIRST + 1);
  ASSERT_FALSE(boxes->texts.isEmpty());
  EXPECT_TRUE(boxes->texts[0].startsWith("This operation will move your files!"));
  EXPECT_FALSE(QFile::exists(dir + "/b.png"));
  EXPECT_TRUE(QFile::exists(dir + "/Sub/b.png"));
  EXPECT_EQ(IndexOf("b.png"), -1);
  // A read-only folder: moves disabled, the stored move becomes a copy.
  if (!LockFolder(dir, true)) GTEST_SKIP() << "no read-only folder here";
  // The list already showed this folder when it was locked. Going elsewhere and back makes it find
  // out anew whether the folder can be written to.
  ASSERT_TRUE(Open(Home()));
  ASSERT_TRUE(Open(dir));
  EXPECT_FALSE(L()->m_bFolderWritable);
  EXPECT_FALSE(State(ID_MOVE_TO_FIRST + 1).IsEnabled());
  EXPECT_FALSE(State(ID_MOVE_SELECT_FOLDER).IsEnabled());
  L()->BuildExportMenu(false);
  // The last operation was a move, which needs to take files out of the folder. Building the menu
  // turns its kind into 0, and the entry then reads as a copy.
  EXPECT_EQ(L()->m_nLastKind, 0);
  EXPECT_TRUE(qv::FindMenuItem(menu, ID_LAST_OPERATE)->text().startsWith("Copy to "));
  // Gives the rights back, so that files in the folder can be removed again afterwards.
  LockFolder(dir, false);
  (void)pictures;
}

TEST_F(ListTest, ToolBarFileButtonsFollowTheFolderShown) {
  QDir(dir).mkdir("Locked");
  ASSERT_TRUE(Start());
  ASSERT_NE(gpToolBar, nullptr);
  if (!LockFolder(dir + "/Locked", true)) GTEST_SKIP() << "no read-only folder here";
  const UINT buttons[] = {CBrowserToolBar::IDC_NEW_FOLDER, CBrowserToolBar::IDC_RENAME};
  struct Step {
    QString folder;
    // The writable folder comes up twice, before and after the locked one, so the buttons must be
    // shown to come back on and not merely to go off.
    bool enabled;
  } steps[] = {{dir, true}, {dir + "/Locked", false}, {dir, true}};
  for (const Step& s : steps) {
    ASSERT_TRUE(Open(s.folder));
    for (UINT id : buttons) EXPECT_EQ(gpToolBar->GetButton(id)->isEnabled(), s.enabled) << s.folder.toStdString() << " " << id;
  }
  LockFolder(dir + "/Locked", false);
}

// Checks three things one after the other: the labels in English and in a small test language, the
// commands enabled by hover and selection, and the ticks.
TEST_F(ListTest, ItemMenuLabelsAndEnables) {
  QDir(dir).mkdir("Folder");
  ASSERT_TRUE(MakePicture(dir + "/a.png", 20, 20));
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Open(dir));
  QMenu* menu = qv::GetContextMenuManager()->GetMenuById(IDR_PICTURE_LIST_VIEW);
  ASSERT_NE(menu, nullptr);
  L()->TranslateMenuText();
  EXPECT_EQ(qv::FindMenuItem(menu, ID_LIST_RENAME)->text(), "Rename") << "no key hint after relabelling";
  EXPECT_EQ(qv::FindMenuItem(menu, ID_LIST_VIEW_FULL)->text(), "View (Full Screen)");
  EXPECT_EQ(qv::FindMenuItem(menu, ID_LIST_OPEN_FOLDER_SYSTEM)->text(), "Open Folder - File Manager");
  EXPECT_EQ(qv::FindMenuItem(menu, ID_TOOL_COSMET)->text(), "Cosmetology");
  for (int pos : {4, 5, 6, 7}) EXPECT_NE(qv::GetSubMenu(menu, pos), nullptr) << pos;
  // A fixture language: the labels follow it, the popups keep their sub-menus.
  {
    const QString lang = dir + "/fixture.lng";
    // Lines go in pairs, the English key and then its translation. "View (Full Screen)" is not a
    // key of its own: it is put together from two of them and becomes "Ansicht (Vollbild)".
    const QString text = QString::fromUtf8("Rename\r\nUmbenennen\r\nView\r\nAnsicht\r\nFull Screen\r\nVollbild\r\n"
                                           "Open Folder\r\nOrdner öffnen\r\nProcess\r\nBearbeiten\r\n");
    QByteArray bytes("\xFF\xFE", 2);
    // The size is given in 16-bit units and the file needs bytes, hence the factor 2: "View" is 4
    // units and 8 bytes.
    bytes += QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    ASSERT_TRUE(WriteBytes(lang, bytes));
    ASSERT_TRUE(gMultiLanguage.Lib().LoadTranslations(W(lang).c_str()));
    L()->TranslateMenuText();
    EXPECT_EQ(qv::FindMenuItem(menu, ID_LIST_RENAME)->text(), "Umbenennen");
    EXPECT_EQ(qv::FindMenuItem(menu, ID_LIST_VIEW_FULL)->text(), "Ansicht (Vollbild)");
    EXPECT_EQ(qv::FindMenuItem(menu, ID_LIST_OPEN_FOLDER_BROWSER)->text(), QString::fromUtf8("Ordner öffnen - Quorvane"));
    // The entry that opens a sub-menu is looked up by its position, 4, which relabelling must not
    // change.
    EXPECT_EQ(menu->actions().at(4)->text(), "Bearbeiten");
    EXPECT_NE(qv::GetSubMenu(menu, 4), nullptr);
    // The language library is global, so it has to be emptied here or later tests in this process
    // would see the German labels.
    gMultiLanguage.Release();
    L()->TranslateMenuText();
    EXPECT_EQ(qv::FindMenuItem(menu, ID_LIST_RENAME)->text(), "Rename");
  }
  // Enables by hover and selection.
  L()->Deselect();
  MoveTo(QPoint(-50, -50));
  struct {
    int hover;  // -1 none
    bool select;
    UINT id;
    bool enabled;
  } rows[] = {{-1, false, ID_LIST_VIEW, false},   {0, false, ID_LIST_VIEW, true},
              {0, false, ID_TOOL_EDIT, false},    {1, false, ID_TOOL_EDIT, true},
              {0, true, ID_TOOL_EDIT, false},     {-1, false, ID_LIST_PASTE, false},
              {-1, false, ID_LIST_SELECT_ALL, true}, {-1, false, ID_LIST_NEW_FOLDER, true}};
  for (const auto& r : rows) {
    L()->Deselect();
    // For -1 the pointer goes to the bottom right corner, which two items leave empty, so that the
    // hover of the row before is ended.
    if (r.hover >= 0) Hover(r.hover);
    else MoveTo(QPoint(L()->viewport()->width() - 2, L()->viewport()->height() - 2));
    if (r.select) L()->SelectItem(r.hover, true);
    EXPECT_EQ(State(r.id).IsEnabled(), r.enabled) << r.id << " hover " << r.hover;
  }
  // Ticks follow the view values.
  Run(ID_SORT_NAME);
  EXPECT_EQ(State(ID_SORT_NAME).GetCheck(), 1);
  EXPECT_EQ(State(ID_SORT_SIZE).GetCheck(), 0);
  EXPECT_EQ(State(ID_SORT_ASCEND).GetCheck(), 1);
  // The expected tick is worked out from the present size, because the size at the start depends
  // on the screen width.
  EXPECT_EQ(State(ID_ICON_NORMAL + 0).GetCheck(), L()->GetIconSize() == 2 ? 1 : 0);
}

TEST_F(ListTest, ClipboardPictureAndNames) {
  const QString odd = QString::fromUtf8("Ölberg 北京.png");
  ASSERT_TRUE(MakePicture(dir + "/" + odd, 30, 20) && MakePicture(dir + "/b.png", 30, 20) &&
              MakePicture(dir + "/c.png", 30, 20));
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Open(dir));
  Select({IndexOf(odd)});
  Run(ID_LIST_COPY_FILE_NAME);
  // One file gives its whole path without a line end; several, as checked below, give bare names,
  // each followed by CR LF.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), dir + "/" + odd);
  Select({IndexOf(odd), IndexOf("b.png"), IndexOf("c.png")});
  Run(ID_LIST_COPY_FILE_NAME);
  const QStringList names = {odd, "b.png", "c.png"};
  QStringList sorted;
  // Takes the names in the order of the list, since that and not the order of choosing is the
  // order on the clipboard.
  for (int i = L()->GetNextSelectItem(-1); i >= 0; i = L()->GetNextSelectItem(i))
    sorted << QFileInfo(Q(L()->GetItemFullFileName(i))).fileName();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), sorted.join("\r\n") + "\r\n");
  Select({IndexOf("b.png")});
  Run(ID_LIST_COPY_PICTURE);
  const QImage img = QGuiApplication::clipboard()->image();
  EXPECT_EQ(img.size(), QSize(30, 20));
}

TEST_F(ListTest, WallpaperThroughTheDesktopSetting) {
  QTemporaryDir bin;
  const QString log = bin.path() + "/gsettings.log";
  WriteBytes(bin.path() + "/gsettings", QStringLiteral("#!/bin/sh\necho \"$@\" >> '%1'\n[ \"$1\" = writable ] && echo true\nexit 0\n").arg(log).toUtf8());
  QFile::setPermissions(bin.path() + "/gsettings", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const QByteArray oldPath = qgetenv("PATH"), oldDesktop = qgetenv("XDG_CURRENT_DESKTOP");
  // Put in front of the old path, so that this script is found before an installed gsettings and
  // the real desktop is left alone.
  qputenv("PATH", (bin.path() + ":" + oldPath).toUtf8());
  qputenv("XDG_CURRENT_DESKTOP", "GNOME");
  // Wider than the screen the test expects, so that fitting it has to make it smaller.
  ASSERT_TRUE(MakePicture(dir + "/wall.png", 3000, 500, "PNG"));
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Open(dir));
  boxes->answer = qv::IDYES;
  Select({IndexOf("wall.png")});
  Run(ID_WALLPAPER_TILE);
  const QString target = Q(GetQVFolder(QV_FOLDER_USERDATA, false, false, true)) + "/QVWallpaper.jpg";
  // Tile copies the file as it is, so the target holds PNG data under a .jpg name.
  EXPECT_EQ(ReadAll(target), ReadAll(dir + "/wall.png")) << "Tile keeps the bytes";
  EXPECT_TRUE(QString::fromUtf8(ReadAll(log)).contains("wallpaper")) << ReadAll(log).toStdString();
  EXPECT_TRUE(QString::fromUtf8(ReadAll(log)).contains("QVWallpaper.jpg"));
  Run(ID_WALLPAPER_KEEP_ASPECT);
  QProcess identify;
  // ImageMagick's identify goes by the content of the file, not by its extension, and prints the
  // format and the width, parted by a space.
  identify.start("identify", {"-format", "%m %w", target});
  ASSERT_TRUE(identify.waitForFinished(20000));
  const QStringList facts = QString::fromUtf8(identify.readAllStandardOutput()).split(' ');
  ASSERT_EQ(facts.size(), 2);
  EXPECT_EQ(facts[0], "JPEG") << "resampled and saved in the format of its name";
  const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_LE(facts[1].toInt(), work.width());
  EXPECT_LT(facts[1].toInt(), 3000);
  // The environment belongs to the whole process, so both values are put back for the tests that
  // follow.
  qputenv("PATH", oldPath);
  qputenv("XDG_CURRENT_DESKTOP", oldDesktop);
}

// Zed Viewer would come last by file name and by title, so it can be first only because
// mimeapps.list makes it the default for PNG.
TEST_F(ListTest, OpenWithListsTheDesktopEntries) {
  const QString apps = qEnvironmentVariable("XDG_DATA_HOME") + "/applications";
  QDir().mkpath(apps);
  WriteBytes(apps + "/zz-viewer.desktop",
             "[Desktop Entry]\nType=Application\nName=Zed Viewer\nExec=zedview --open %f\nMimeType=image/png;\n");
  WriteBytes(apps + "/aa-paint.desktop",
             "[Desktop Entry]\nType=Application\nName=Able Paint\nExec=\"able paint\" %U\nMimeType=image/png;image/jpeg;\n");
  WriteBytes(apps + "/text.desktop", "[Desktop Entry]\nType=Application\nName=Text\nExec=ed %f\nMimeType=text/plain;\n");
  WriteBytes(qEnvironmentVariable("XDG_CONFIG_HOME") + "/mimeapps.list",
             "[Default Applications]\nimage/png=zz-viewer.desktop\n");
  const QString file = dir + "/it's.png";
  ASSERT_TRUE(MakePicture(file, 10, 10));
  const std::vector<ST_OpenWithApp> found = ListOpenWithApps(file);
  // At least two and not exactly two, as applications installed on the system may be found as
  // well.
  ASSERT_GE(found.size(), 2u);
  EXPECT_EQ(found[0].name, "Zed Viewer") << "the default first";
  EXPECT_EQ(found[1].name, "Able Paint");
  for (const ST_OpenWithApp& a : found) EXPECT_NE(a.name, "Text");
  EXPECT_EQ(ExpandExec(found[0], file), QStringList({"zedview", "--open", file}));
  // The quoted "able paint" stays one argument without its marks. The field %U gives the file as
  // an encoded address, where %f above gives the plain path with its apostrophe.
  EXPECT_EQ(ExpandExec(found[1], file), QStringList({"able paint", QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded)}));
  // Removed so that the default viewer set here does not reach later tests.
  QFile::remove(qEnvironmentVariable("XDG_CONFIG_HOME") + "/mimeapps.list");
}

TEST_F(ListTest, FileInformationPane) {
  ASSERT_TRUE(MakePicture(dir + "/a.png", 33, 22) && MakePicture(dir + "/b.png", 10, 10));
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Open(dir));
  CPicFileInfoBar* bar = gpMainFrame->GetFileInfoBar();
  ASSERT_NE(bar, nullptr);
  // Hidden until asked for: an empty pane takes no room.
  EXPECT_FALSE(bar->isVisible());
  Select({IndexOf("a.png")});
  Run(ID_LIST_FILE_INFO);
  EXPECT_TRUE(bar->isVisible());
  EXPECT_TRUE(bar->GetTitle().contains("a.png")) << bar->GetTitle().toStdString();
  Select({IndexOf("a.png"), IndexOf("b.png")});
  Run(ID_LIST_FILE_INFO);
  // With two files chosen the title gives their number in place of one file's name.
  EXPECT_TRUE(bar->GetTitle().contains("2")) << bar->GetTitle().toStdString();
}

}  // namespace
}  // namespace browsertest
