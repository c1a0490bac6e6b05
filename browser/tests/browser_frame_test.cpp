// The main frame and its parts: close rules and stored window state, the
// messages of the other programs, navigation through the tree, the address
// bar and the history, the folder pane, full screen, favourites and the
// options sheet.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QToolButton>
#include <QtTest/QTest>

#include "browser/browser_toolbar.h"
#include "browser/folder_tree.h"
#include "browser/main_frame.h"
#include "browser/options_sheet.h"
#include "browser/pane_view.h"
#include "browser/picture_list.h"
#include "browser/tests/browser_fixture.h"
#include "core/nrcore.h"
#include "core/qvfolder.h"
#include "kxuilib/controls/buttons.h"
#include "platform/ui/menu.h"
#include <QLabel>
#include "foundation/regpath.h"
#include "kxuilib/lists/thumbnail_cache.h"
#include "platform/desktop/file_manager_actions.h"
#include "platform/ui/color_button.h"
#include "platform/ui/prop_sheet.h"

namespace browsertest {
namespace {

using FrameTest = BrowserTest;

// An absent address bar or list gives an empty string, so a comparison fails instead of crashing.
QString Shown() { return gpAddressBar ? gpAddressBar->GetSelectedPath() : QString(); }
QString Listed() { return gpPictureList ? Q(gpPictureList->GetCurrentFolder()) : QString(); }

// Each row starts the browser with a stored size of 900 by 700, brings the window to an end state,
// closes it and reads back which values were written. ShowsInt returns -12345 for an absent value,
// so that number in a row means "never written", which differs from a stored 0.
TEST_F(FrameTest, CloseStoresWhatChanged) {
  struct {
    const char* name;
    bool startMax;
    int end;  // 0 normal, 1 maximised, 2 minimised
    int showMax;
    bool sizeStored;
  } rows[] = {
      {"maximised after normal", false, 1, 1, true},
      {"normal after maximised", true, 0, 0, false},
      {"minimised after normal", false, 2, -12345, false},
  };
  for (const auto& r : rows) {
    // The fixture ran SetUp once already; running it again for each row wipes what the previous
    // row stored.
    SetUp();
    SetShowsInt(nullptr, u"MainFrameWidth", 900);
    SetShowsInt(nullptr, u"MainFrameHeight", 700);
    if (r.startMax) SetShowsInt(nullptr, u"ShowMax", 1);
    ASSERT_TRUE(Start()) << r.name;
    if (r.end == 1) gpMainFrame->showMaximized();
    if (r.end == 0) gpMainFrame->showNormal();
    if (r.end == 0) gpMainFrame->resize(1000, 650);
    if (r.end == 2) gpMainFrame->showMinimized();
    Pump(100);
    // Taken before the close and with the window's frame included, because this outer size is what
    // the stored width is compared with.
    const QSize outer = gpMainFrame->frameGeometry().size();
    if (!r.startMax) ShowsInt(nullptr, u"ShowMax");
    ASSERT_TRUE(CloseFrame()) << r.name;
    // The three rows expect 1, 0 and -12345: maximising is stored, leaving the maximised state is
    // stored as 0, and minimising writes nothing.
    EXPECT_EQ(ShowsInt(nullptr, u"ShowMax"), r.startMax && r.showMax != 0 ? 1 : r.showMax) << r.name;
    if (r.sizeStored) {
      EXPECT_EQ(ShowsInt(nullptr, u"MainFrameWidth"), outer.width()) << r.name;
    } else {
      // In the second row the window was resized to 1000 by 650, yet the stored size must still be
      // the 900 by 700 it started from.
      EXPECT_EQ(ShowsInt(nullptr, u"MainFrameWidth"), 900) << r.name;
      EXPECT_EQ(ShowsInt(nullptr, u"MainFrameHeight"), 700) << r.name;
    }
    // Nothing else changed: tree and second row are as read.
    EXPECT_EQ(ShowsInt(nullptr, u"HideTree"), -12345) << r.name;
    EXPECT_EQ(ShowsInt(nullptr, u"ShowMore"), -12345) << r.name;
    // The application must be gone before the next row clears the settings and starts another.
    Stop();
  }
}

TEST_F(FrameTest, CloseQuestions) {
  ASSERT_TRUE(Start());
  // An update being downloaded keeps the window.
  app->m_query.m_bDownloading = true;
  // Called directly, not through CloseFrame, which would wait its full five seconds for a window
  // that is meant to stay.
  gpMainFrame->close();
  Pump(50);
  ASSERT_EQ(boxes->texts.size(), 1);
  EXPECT_EQ(boxes->texts[0], QString("Software is updating!"));
  EXPECT_FALSE(gpMainFrame->IsDestroyed());
  app->m_query.m_bDownloading = false;
  // A running batch asks; No keeps the window, Yes stops it and closes.
  gpPictureList->SetBatchRunning(true);
  // The answer is set before the close because the hook replies while the question is being asked.
  boxes->answer = qv::IDNO;
  gpMainFrame->close();
  Pump(50);
  EXPECT_EQ(boxes->texts.last(), QString("Do you want to exit ?"));
  EXPECT_FALSE(gpMainFrame->IsDestroyed());
  boxes->answer = qv::IDYES;
  EXPECT_TRUE(CloseFrame());
  // One box for the download and two for the batch, the first answered No and the second Yes.
  EXPECT_EQ(boxes->texts.size(), 3);
}

TEST_F(FrameTest, MessagesFromOtherPrograms) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(WaitListed(Pictures()));
  // Hiding the pane gives a normal close something to store, so the absent HideTree below shows
  // that quitting this way bypassed the storing.
  gpMainFrame->GetPaneView()->hide();
  // The installer's 0x500: the run ends at once, nothing is stored.
  gpMainFrame->SendMessage(WM_QV_QUIT, 0, 0);
  // Start hooks m_onQuit to this counter, so the quit request is counted and the test goes on with
  // its frame intact.
  EXPECT_EQ(quits, 1);
  EXPECT_FALSE(gpMainFrame->IsDestroyed());
  EXPECT_EQ(ShowsInt(nullptr, u"HideTree"), -12345);
  // A number from another program where a notice text would be: ignored.
  EXPECT_EQ(gpMainFrame->SendMessage(WM_QV_POPUP_NOTICE, 0, 0x1234), 0);

  // The tool suite's 0x502: the item last handed over gets its thumbnail anew.
  const int item = gpPictureList->GetFolderCount();  // a.png
  // The old thumbnail has to be there first; otherwise the later wait could be met by a first load
  // instead of a renewal.
  ASSERT_TRUE(WaitUntil([&] {
    QV_PIC_LIST_ITEM it;
    return gpPictureList->GetItem(item, &it) && it.pImage && it.pImage->IsValid();
  }));
  const QString file = Q(gpPictureList->GetItemFullFileName(item));
  // The picture turns from 64 by 48 to 20 by 90, so a thumbnail taller than wide can only come
  // from the edited file.
  ASSERT_TRUE(MakePicture(file, 20, 90));
  // The message carries no item of its own, both parameters being 0; the frame finds the item
  // through this index.
  app->m_nLastToolItem = item;
  gpMainFrame->SendMessage(WM_QV_PICTURE_EDITED, 0, 0);
  EXPECT_TRUE(WaitUntil([&] {
    QV_PIC_LIST_ITEM it;
    return gpPictureList->GetItem(item, &it) && it.pImage && it.pImage->IsValid() &&
           it.pImage->GetHeight() > it.pImage->GetWidth();
  })) << "the thumbnail shows the edited picture";
  // The home is shared by all tests of the process, so a.png gets its old size back.
  MakePicture(file, 64, 48);
}

// Works on a history object alone and needs no running application. An empty history answers both
// directions with an empty path.
TEST_F(FrameTest, HistoryRules) {
  CFolderHistory h;
  EXPECT_TRUE(h.Back().IsEmpty());
  EXPECT_TRUE(h.Forward().IsEmpty());
  for (const WCHAR* p : {u"/a", u"/b", u"/c"}) EXPECT_TRUE(h.Add(TStringW(p)));
  EXPECT_FALSE(h.Add(TStringW(u"/c"))) << "the current folder again";
  EXPECT_EQ(h.GetCount(), 3);
  EXPECT_GE(h.GetCapacity(), 3);
  EXPECT_TRUE(h.CanBack());
  EXPECT_FALSE(h.CanForward());
  EXPECT_EQ(Q(h.Back()), QString("/b"));
  // The position goes from /c at index 2 to /b and then /a; a further step back returns /a again
  // instead of an empty path.
  EXPECT_EQ(Q(h.Back()), QString("/a"));
  EXPECT_EQ(Q(h.Back()), QString("/a")) << "not below the first";
  EXPECT_FALSE(h.CanBack());
  EXPECT_EQ(Q(h.Forward()), QString("/b"));
  // A new folder from the middle drops the forward part.
  EXPECT_TRUE(h.Add(TStringW(u"/d")));
  EXPECT_EQ(h.GetCount(), 3);
  EXPECT_FALSE(h.CanForward());
  EXPECT_EQ(Q(h.At(2)), QString("/d"));
  EXPECT_EQ(Q(h.Forward()), QString("/d")) << "not past the last";
  // 3 + 40 = 43 entries, none lost from the front, and the last one, /n39, sits at index 42.
  for (int i = 0; i < 40; ++i) h.Add(TStringW(QString("/n%1").arg(i).toStdU16String().c_str()));
  EXPECT_EQ(h.GetCount(), 43);
  EXPECT_EQ(Q(h.At(42)), QString("/n39"));
}

// Moves through the folders by every route in turn and checks after each that the list and the
// address bar agree. The steps build on one another: the history count further down depends on
// exactly the moves made before it.
TEST_F(FrameTest, TreeAddressBarAndHistoryMoveTogether) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(WaitListed(Pictures()));
  EXPECT_EQ(Shown(), Pictures());
  CQVShellTree* tree = gpFolderTree;
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->currentItem(), tree->GetFixedItem(1)) << "the start folder's fixed item";
  // The tree: list and address bar follow, once.
  QTreeWidgetItem* pictures = tree->GetFixedItem(1);
  // The children are looked up only after the item is expanded, and Trip is found by its label,
  // not by a fixed position.
  pictures->setExpanded(true);
  QTreeWidgetItem* trip = nullptr;
  for (int i = 0; i < pictures->childCount(); ++i)
    if (pictures->child(i)->text(0) == "Trip") trip = pictures->child(i);
  ASSERT_NE(trip, nullptr);
  tree->setCurrentItem(trip);
  EXPECT_TRUE(WaitListed(Pictures() + "/Trip"));
  EXPECT_EQ(Shown(), Pictures() + "/Trip");
  // The last path is stored on the move itself; the frame has not been closed yet.
  EXPECT_EQ(Q(ShowsString(nullptr, u"LastViewPath")), Pictures() + "/Trip");
  // A typed path and Enter.
  gpAddressBar->CreateInplaceEdit();
  ASSERT_NE(gpAddressBar->GetInplaceEdit(), nullptr);
  gpAddressBar->GetInplaceEdit()->setText(Pictures() + "/Work");
  QTest::keyClick(gpAddressBar->GetInplaceEdit(), Qt::Key_Return);
  // Checked without waiting: the current folder changes as soon as Enter is handled. WaitListed
  // would not do here, as it needs at least one item and Work holds no pictures.
  EXPECT_EQ(Listed(), Pictures() + "/Work");
  EXPECT_EQ(Shown(), Pictures() + "/Work");
  // No item is current now, so the tree does not go on pointing at Trip while the list shows Work.
  EXPECT_EQ(tree->currentItem(), nullptr) << "the tree lets go of its item";
  // A typed path that is no folder keeps everything.
  gpAddressBar->CreateInplaceEdit();
  gpAddressBar->GetInplaceEdit()->setText(Home() + "/nothing");
  QTest::keyClick(gpAddressBar->GetInplaceEdit(), Qt::Key_Return);
  // The path lies in the private home but was never created, so the list has to stay on Work.
  EXPECT_EQ(Listed(), Pictures() + "/Work");
  gpAddressBar->DestroyInplaceEdit();
  // Back, Forward and Parent through the frame's accelerators.
  auto run = [](UINT id) { gpMainFrame->RunCommand(id); };
  // The history is now Pictures, Trip, Work with the position on Work; the commands below walk it
  // back to its first entry and forward one step.
  run(CBrowserToolBar::IDC_BACK);
  EXPECT_EQ(Listed(), Pictures() + "/Trip");
  EXPECT_EQ(Shown(), Pictures() + "/Trip");
  run(CBrowserToolBar::IDC_BACK);
  EXPECT_EQ(Listed(), Pictures());
  run(CBrowserToolBar::IDC_FORWARD);
  EXPECT_EQ(Listed(), Pictures() + "/Trip");
  run(CBrowserToolBar::IDC_PARENT);
  EXPECT_EQ(Listed(), Pictures());
  // Parent was run from Trip, the middle entry. Adding Pictures there cut off Work, which leaves
  // Pictures, Trip, Pictures.
  EXPECT_EQ(gpToolBar->GetHistory().GetCount(), 3) << "Parent went to a new place and dropped Work";
  // F5 re-reads: a new file joins.
  ASSERT_TRUE(WaitListed(Pictures()));
  // Counted after the wait above, since a count taken during the search could be too low and spoil
  // the comparison with files + 1.
  const int files = gpPictureList->GetFileCount();
  ASSERT_TRUE(MakePicture(Pictures() + "/new.png", 10, 10));
  run(CBrowserToolBar::IDC_REFRESH);
  EXPECT_TRUE(WaitUntil([&] { return gpPictureList->GetFileCount() == files + 1; }));
  // Removed again because later tests list the same folder.
  QFile::remove(Pictures() + "/new.png");
  // A folder item opened in the list.
  int work = -1;
  // Folder items fill the indices below GetFolderCount, so the search for Work can end there.
  for (int i = 0; i < gpPictureList->GetFolderCount(); ++i)
    if (Q(gpPictureList->GetItemFullFileName(i)).endsWith("/Work")) work = i;
  ASSERT_GE(work, 0);
  EXPECT_TRUE(gpPictureList->EnterFolder(work));
  EXPECT_EQ(Shown(), Pictures() + "/Work");
  // While a batch runs the tree keeps its item and Back does nothing.
  gpPictureList->SetBatchRunning(true);
  // A real click on the viewport takes the path a user's click takes, which setCurrentItem would
  // skip.
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(tree->GetFixedItem(2)).center());
  EXPECT_FALSE(tree->selectedItems().contains(tree->GetFixedItem(2)));
  EXPECT_EQ(Listed(), Pictures() + "/Work");
  run(CBrowserToolBar::IDC_BACK);
  EXPECT_EQ(Listed(), Pictures() + "/Work");
  // Ends the batch state, so that closing down does not meet the question a running batch raises.
  gpPictureList->SetBatchRunning(false);
}

// Checks that the gallery root and paths below it share one attribute value, while other folders
// get another. The root with an added "x" has the same beginning but is a sibling, so a plain
// prefix comparison would fail this row.
TEST_F(FrameTest, FolderAttributes) {
  ASSERT_TRUE(Start());
  const QString root = Q(CQVShellTree::GalleryDirRoot());
  struct {
    QString path;
    DWORD attr;
  } rows[] = {{root, 0x600}, {root + "/Cats", 0x600}, {root + "x", 0x300}, {Pictures(), 0x300}};
  for (const auto& r : rows) EXPECT_EQ(gpPictureList->GetFolderAttr(W(r.path).c_str()), r.attr) << r.path.toStdString();
  // The host name must begin with "qvg" in either case: "qv" is too short, and "desk-qvg" has it
  // in the wrong place.
  EXPECT_TRUE(CQVShellTree::HostHasServerNode("QVG-lab"));
  EXPECT_TRUE(CQVShellTree::HostHasServerNode("qvgallery"));
  EXPECT_FALSE(CQVShellTree::HostHasServerNode("qv"));
  EXPECT_FALSE(CQVShellTree::HostHasServerNode("desk-qvg"));
}

// Follows the pane through hiding, showing, storing and restarting. Start does not clear the
// settings, so the later starts in this test read what the first close wrote.
TEST_F(FrameTest, PaneHidesInStepsAndComesBack) {
  ASSERT_TRUE(Start());
  CPaneView* pane = gpMainFrame->GetPaneView();
  ASSERT_TRUE(pane->isVisible());
  // Remembered before the first slide, as the pane has to return to exactly this width.
  const int width = pane->width();
  gpToolBar->RunButton(CBrowserToolBar::IDC_TREE);
  EXPECT_TRUE(pane->IsSliding());
  // The pane stays visible while it slides and is hidden only at the end, hence the wait.
  EXPECT_TRUE(WaitUntil([&] { return !pane->isVisible(); }, 3000));
  EXPECT_EQ(gpToolBar->GetButton(CBrowserToolBar::IDC_TREE)->toolTip(), QString("Display Directory Tree"));
  gpToolBar->RunButton(CBrowserToolBar::IDC_TREE);
  // Showing works the other way round: the pane is visible at once and then grows to its old
  // width.
  EXPECT_TRUE(pane->isVisible());
  EXPECT_TRUE(WaitUntil([&] { return pane->width() == width; }, 2000)) << pane->width() << " " << width;
  // Hidden at close: stored, and the next start opens without it.
  gpToolBar->RunButton(CBrowserToolBar::IDC_TREE);
  ASSERT_TRUE(WaitUntil([&] { return !pane->isVisible(); }, 3000));
  // Folds the toolbar's second row, which the close then stores as ShowMore 0.
  gpToolBar->RunButton(CBrowserToolBar::IDC_HIDE);
  ASSERT_TRUE(CloseFrame());
  EXPECT_EQ(ShowsInt(nullptr, u"HideTree"), 1);
  EXPECT_EQ(ShowsInt(nullptr, u"ShowMore"), 0);
  Stop();
  ASSERT_TRUE(Start());
  // Both stored values are read back here: HideTree 1 keeps the pane away and ShowMore 0 keeps the
  // second row folded.
  EXPECT_FALSE(gpMainFrame->GetPaneView()->isVisible());
  EXPECT_FALSE(gpToolBar->IsExpanded());
  Stop();
  // "batch" shows the pane on its Batch page whatever is stored.
  ASSERT_TRUE(Start({"/batch"}));
  EXPECT_TRUE(gpMainFrame->GetPaneView()->isVisible());
  EXPECT_EQ(gpMainFrame->GetPaneView()->GetActiveTab(), 0);
}

// Enters and leaves full screen by command and by key; the toolbar must go and return with it, and
// the pane must be back afterwards.
TEST_F(FrameTest, FullScreenAndBack) {
  ASSERT_TRUE(Start());
  QWidget* toolbar = gpMainFrame->GetToolBar();
  ASSERT_TRUE(toolbar->isVisible());
  gpMainFrame->RunCommand(ID_FULL_SCREEN);
  EXPECT_TRUE(gpMainFrame->IsFullScreen());
  EXPECT_FALSE(toolbar->isVisible());
  EXPECT_EQ(gpMainFrame->GetFullScreenButton()->text(), QString("Exit [ ESC ]"));
  QTest::keyClick(gpMainFrame, Qt::Key_Escape);
  EXPECT_FALSE(gpMainFrame->IsFullScreen());
  EXPECT_TRUE(toolbar->isVisible());
  EXPECT_TRUE(gpMainFrame->GetPaneView()->isVisible());
  // Enter in the tree toggles it too.
  QTest::keyClick(gpFolderTree, Qt::Key_Return);
  EXPECT_TRUE(gpMainFrame->IsFullScreen());
  gpMainFrame->RunCommand(ID_FULL_SCREEN);
  EXPECT_FALSE(gpMainFrame->IsFullScreen());
}

TEST_F(FrameTest, TwoSelectedFoldersBecomeFavouritesAtOnce) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(WaitListed(Pictures()));
  // With exactly two folders, indices 0 and 1 below are Trip and Work and no picture gets
  // selected.
  ASSERT_EQ(gpPictureList->GetFolderCount(), 2);
  gpPictureList->SelectItem(0, true);
  gpPictureList->SelectItem(1, true);
  QTest::mouseClick(static_cast<QAbstractButton*>(gpFolderBar->GetDlgItem(CBrowserMainBar::IDC_ADD_FAVORITE)),
                    Qt::LeftButton);
  CFavoriteFolder& favs = gpFolderTree->GetFavorites();
  EXPECT_NE(favs.GetFavFolder(W(Pictures() + "/Trip").c_str()), nullptr);
  EXPECT_NE(favs.GetFavFolder(W(Pictures() + "/Work").c_str()), nullptr);
  EXPECT_EQ(gpFolderTree->GetFavoritesItem()->childCount(), 2);
  // Adding the favourites also clears the selection in the list.
  EXPECT_EQ(gpPictureList->GetSelectedCount(), 0);
  // Selecting a favourite shows its edit button with the quoted name.
  gpFolderTree->setCurrentItem(gpFolderTree->GetFavoritesItem()->child(0));
  QWidget* edit = gpFolderBar->GetDlgItem(CBrowserMainBar::IDC_EDIT_FAVORITE);
  // isHidden reads the button's own state, whereas isVisible would also depend on the windows
  // around it.
  EXPECT_FALSE(edit->isHidden());
  EXPECT_TRUE(edit->toolTip().startsWith("Edit \"")) << edit->toolTip().toStdString();
  gpFolderTree->setCurrentItem(gpFolderTree->GetFixedItem(2));
  // Fixed item 2 is no favourite, so the edit button goes away again.
  EXPECT_TRUE(edit->isHidden());
}

// Runs the options sheet; act works its pages, then OK.
void RunOptions(CQuorvaneShowsApp& app, std::function<void(CSheetOption&)> act, Boxes& boxes) {
  // The hook is called with the dialog in place of a user working it, and its return value is the
  // dialog's result. A dialog of another type is rejected. An ASSERT failing inside act leaves
  // only act, so OnOK still runs.
  boxes.other = [act](QDialog* dlg) {
    auto* sheet = dynamic_cast<CSheetOption*>(dlg);
    if (!sheet) return static_cast<int>(QDialog::Rejected);
    act(*sheet);
    sheet->OnOK();
    return static_cast<int>(QDialog::Accepted);
  };
  gpMainFrame->RunCommand(ID_OPTION);
  // Removed so that a dialog opened later does not run act a second time.
  boxes.other = nullptr;
  (void)app;
}

// Three passes through the sheet: changed values are stored by OK, Default restores every page,
// and an invalid speed stops OK. Each pass relies on the values left by the one before.
TEST_F(FrameTest, OptionsValuesDefaultsAndOk) {
  ASSERT_TRUE(Start());
  RunOptions(*app, [](CSheetOption& s) {
    ASSERT_TRUE(s.SetActivePage(0));
    CPageBrowse& b = s.m_pageBrowse;
    // A click flips the box, so the default of 1 becomes the 0 expected below.
    static_cast<QCheckBox*>(b.GetDlgItem(CPageBrowse::IDC_LOOP))->click();
    static_cast<QLineEdit*>(b.GetDlgItem(CPageBrowse::IDC_SPEED))->setText("9");
    // The up button works on the typed text: 9 becomes 10, which is the number stored.
    static_cast<QAbstractButton*>(b.GetDlgItem(CPageBrowse::IDC_SPEED_UP))->click();
    static_cast<QSlider*>(b.GetDlgItem(CPageBrowse::IDC_VOLUME))->setValue(70);
    EXPECT_EQ(static_cast<QLabel*>(b.GetDlgItem(CPageBrowse::IDC_VOLUME_VALUE))->text(), QString("70%"));
    ASSERT_TRUE(s.SetActivePage(2));
    static_cast<QRadioButton*>(s.m_pageControl.GetDlgItem(CPageControl::IDC_WHEEL_ZOOM))->click();
    ASSERT_TRUE(s.SetActivePage(1));
    static_cast<QCheckBox*>(s.m_pageSystem.GetDlgItem(CPageSystem::IDC_CHECK_UPDATE))->click();
  }, *boxes);
  EXPECT_EQ(ShowsInt(u"Browse", u"iLoop"), 0);
  EXPECT_EQ(ShowsInt(u"Browse", u"iPlaySpeedTime"), 10);
  EXPECT_EQ(ShowsInt(u"Browse", u"iVolume"), 70);
  EXPECT_EQ(ShowsInt(u"Control", u"iMouseWheelZoom"), 1);
  // The tests keep the update check off; the click turned it on.
  bool update = false;
  RegGetBoolByPath(u"HKCU\\Software\\Nortaven\\Quorvane\\iCheckNewVersion", update, false);
  EXPECT_TRUE(update);
  // Turned off again, so that the true read after the defaults can only have been written by them.
  RegSetBoolByPath(u"HKCU\\Software\\Nortaven\\Quorvane\\iCheckNewVersion", false);
  // Default on every page writes the defaults at once; the music list keeps its entries.
  app->m_setting.browse.lstMusic.AddTail(TStringW(u"/m/song.ogg"));
  // Set beforehand so that a question raised by the Default button is answered with Yes.
  boxes->answer = qv::IDYES;
  RunOptions(*app, [](CSheetOption& s) {
    for (int page = 0; page < 3; ++page) {
      ASSERT_TRUE(s.SetActivePage(page));
      // The Default button has the same id on all three pages, so one loop serves them.
      static_cast<QAbstractButton*>(s.GetPage(page)->GetDlgItem(1059))->click();
    }
    EXPECT_EQ(static_cast<QLineEdit*>(s.m_pageBrowse.GetDlgItem(CPageBrowse::IDC_SPEED))->text(), QString("5"));
    auto* color = static_cast<qv::CColorButton*>(s.m_pageBrowse.GetDlgItem(CPageBrowse::IDC_BK_COLOR));
    EXPECT_EQ(color->GetColor(), CPageBrowse::AutomaticColor());
  }, *boxes);
  EXPECT_EQ(ShowsInt(u"Browse", u"iLoop"), 1);
  EXPECT_EQ(ShowsInt(u"Browse", u"iPlaySpeedTime"), 5);
  EXPECT_EQ(ShowsInt(u"Browse", u"iVolume"), 50);
  EXPECT_EQ(ShowsInt(u"Browse", u"clrBackground"), static_cast<int>(CPageBrowse::AutomaticColor()));
  EXPECT_EQ(Q(ShowsString(u"Browse", u"BGMusic0")), QString("/m/song.ogg"));
  EXPECT_EQ(ShowsInt(u"Control", u"iMouseWheelZoom"), 0);
  RegGetBoolByPath(u"HKCU\\Software\\Nortaven\\Quorvane\\iCheckNewVersion", update, false);
  EXPECT_TRUE(update);
  // A speed outside 1-1000 keeps the sheet open.
  bool kept = false;
  // Hooked directly because RunOptions would report Accepted, while here OK must leave the sheet
  // open.
  boxes->other = [&kept](QDialog* dlg) {
    auto* s = dynamic_cast<CSheetOption*>(dlg);
    if (!s) return static_cast<int>(QDialog::Rejected);
    s->SetActivePage(0);
    static_cast<QLineEdit*>(s->m_pageBrowse.GetDlgItem(CPageBrowse::IDC_SPEED))->setText("1000");
    // One step up makes 1001, the first value beyond the upper limit.
    static_cast<QAbstractButton*>(s->m_pageBrowse.GetDlgItem(CPageBrowse::IDC_SPEED_UP))->click();
    s->OnOK();
    kept = !s->IsEnded();
    return static_cast<int>(QDialog::Rejected);
  };
  gpMainFrame->RunCommand(ID_OPTION);
  EXPECT_TRUE(kept);
  // Still the 5 written by the defaults: neither 1000 nor 1001 reached the settings.
  EXPECT_EQ(ShowsInt(u"Browse", u"iPlaySpeedTime"), 5);
}

TEST_F(FrameTest, ContextMenuBoxRunsTheInstaller) {
  ASSERT_TRUE(Start());
  // Starts from a known state, as entries left from earlier would make the first check pass
  // without any installing.
  qv::desktop::RemoveFileManagerActions(u"QuorvaneShell");
  // Builds an action that clicks the box the given number of times: an odd number changes it, an
  // even number brings it back.
  auto toggle = [](int times) {
    return [times](CSheetOption& s) {
      ASSERT_TRUE(s.SetActivePage(1));
      for (int i = 0; i < times; ++i)
        static_cast<QCheckBox*>(s.m_pageSystem.GetDlgItem(CPageSystem::IDC_CONTEXT_MENU))->click();
    };
  };
  RunOptions(*app, toggle(1), *boxes);
  EXPECT_TRUE(qv::desktop::AnyFileManagerActionExists(u"QuorvaneShell"));
  // Two clicks end where they began, so OK has to leave the installed entries in place.
  RunOptions(*app, toggle(2), *boxes);
  EXPECT_TRUE(qv::desktop::AnyFileManagerActionExists(u"QuorvaneShell")) << "twice is no change";
  RunOptions(*app, toggle(1), *boxes);
  EXPECT_FALSE(qv::desktop::AnyFileManagerActionExists(u"QuorvaneShell"));
}

TEST_F(FrameTest, ClearingTheThumbnailCacheKeepsOtherFiles) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(WaitListed(Pictures()));
  // Each poll flushes first, so thumbnails finished since the last poll are counted. Without a row
  // in the cache the later check for 0 would prove nothing.
  ASSERT_TRUE(WaitUntil([] { gThumbnailCache.Flush(); return gThumbnailCache.GetRowCount() > 0; }, 10000));
  const QString folder = Q(GetQVFolder(QV_FOLDER_THUMBNAIL, false, false, true));
  // A foreign file in the cache's own folder; it shows that clearing removes the cache's data and
  // not the whole folder.
  QFile mine(folder + "/notes.txt");
  ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
  mine.write("mine");
  mine.close();
  RunOptions(*app, [](CSheetOption& s) {
    ASSERT_TRUE(s.SetActivePage(1));
    // Calls the page's handler directly; the notice it raises is the last text the boxes record.
    s.m_pageSystem.OnClearThumbnailCache();
  }, *boxes);
  EXPECT_EQ(boxes->texts.last(), QString("Thumbnail is emptied"));
  EXPECT_EQ(gThumbnailCache.GetRowCount(), 0);
  EXPECT_TRUE(QFile::exists(folder + "/notes.txt"));
}

TEST_F(FrameTest, LanguageCommandsRelabel) {
  ASSERT_TRUE(Start());
  gpMainFrame->RunCommand(ID_LANG_ENGLISH);
  EXPECT_EQ(QString::fromUtf16(gMultiLanguage.GetLanguageName(true)), QString("English"));
  QMenu* menu = qv::GetContextMenuManager()->GetMenuById(IDR_MAIN_MENU);
  ASSERT_NE(menu, nullptr);
  qv::CCmdUpdater updater(gpMainFrame);
  // English and automatic exclude each other: choosing one checks its entry and leaves the other
  // unchecked.
  EXPECT_EQ(updater.Query(ID_LANG_ENGLISH).GetCheck(), 1);
  EXPECT_EQ(updater.Query(ID_LANG_AUTO).GetCheck(), 0);
  gpMainFrame->RunCommand(ID_LANG_AUTO);
  // A second updater asks for the state anew after the switch back to automatic.
  qv::CCmdUpdater again(gpMainFrame);
  EXPECT_EQ(again.Query(ID_LANG_AUTO).GetCheck(), 1);
  EXPECT_EQ(gpMainFrame->windowTitle(), QString("Quorvane Shows x64 2.3.0"));
}

}  // namespace
}  // namespace browsertest
