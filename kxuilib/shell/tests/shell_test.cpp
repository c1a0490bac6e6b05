// Devices from the mount table and their arrival, the folder tree with its
// roots, lazy children and refusable hooks, favourites in the registry
// store, the address bar, and shell records of a list.
#include <sys/stat.h>

#include <QTest>

#include <set>
#include <QToolButton>

#include "kxuilib/lists/pic_listview.h"
#include "kxuilib/lists/tests/lists_fixture.h"
#include "kxuilib/shell/favorite_folder.h"
#include "kxuilib/shell/shell_breadcrumb.h"
#include "kxuilib/shell/shell_browser.h"
#include "kxuilib/shell/shell_tree.h"
#include "platform/win/registry.h"

using namespace liststest;

namespace {

// Points the device code at temp folders, so a test sees just the devices it describes itself.
// Both overrides outlive a test unless TearDown resets them with nullptr. The mount table file
// does not exist until WriteTable is called, so a test writes it before it builds anything that
// lists devices.
class ShellTest : public qvtest::AppTest {
 protected:
  void SetUp() override {
    SetMountInfoPath(W(table.path() + "/mountinfo").c_str());
    std::vector<TStringW> folders{W(media.path())};
    SetRemovableMediaFolders(&folders);
  }
  void TearDown() override {
    SetMountInfoPath(nullptr);
    SetRemovableMediaFolders(nullptr);
  }
  // A mount table with the root, a removable stick and, when asked, a gvfs folder.
  void WriteTable(bool stick, const std::string& gvfs) {
    // The fields follow the kernel's mountinfo layout, with the mount point fifth and the file
    // system type and source after the lone dash.
    std::string t = "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/vda1 rw\n";
    // The kernel writes a space in a mount point as \040, so the reader has to turn this back into
    // "USB STICK" before the path matches the folder on disk.
    if (stick) t += "40 22 8:17 / " + media.path() + "/USB\\040STICK rw,nosuid shared:9 - vfat /dev/sdx1 rw\n";
    if (!gvfs.empty()) t += "41 22 0:50 / " + gvfs + " rw,nosuid,nodev - fuse.gvfsd-fuse gvfsd-fuse rw\n";
    ASSERT_TRUE(WriteBytes(table.path() + "/mountinfo", t));
  }
  TempFolder table, media, gvfs;
};

// A window that counts device messages.
class DeviceWindow : public QObject, public qv::CMsgWnd {
 public:
  DeviceWindow() : qv::CMsgWnd(this) {}
  std::vector<WPARAM> events;
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
    // The code is recorded before the base class gets the message, so counting changes nothing in
    // how the message is handled.
    if (msg == WM_DEVICECHANGE) events.push_back(w);
    return qv::CMsgWnd::WindowProc(msg, w, l);
  }
};

TEST_F(ShellTest, DevicesFromTheMountTableAndTheirArrival) {
  // The media folder entry is made under /media-like names by the table only.
  ASSERT_EQ(mkdir((media / "USB STICK").c_str(), 0755), 0);
  // The device name is derived from this folder name: the part after "mtp:host=", with underscores
  // shown as spaces, gives "Google Pixel 7 A1B2".
  ASSERT_EQ(mkdir((gvfs / "mtp:host=Google_Pixel_7_A1B2").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((gvfs / "mtp:host=Google_Pixel_7_A1B2/Internal storage").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((gvfs / "smb-share:server=x").c_str(), 0755), 0);  // not a phone or camera
  WriteTable(false, "");
  // With the root line alone in the table the list is empty, so the computer's own disk does not
  // count as a device.
  EXPECT_TRUE(ListShellDevices().empty());
  DeviceWindow win;
  RegisterDeviceListener(win.GetSafeHwnd());
  // Lets messages from the time before the change come in, so that the clearing below leaves the
  // arrival as the first event recorded.
  qvtest::Pump(700);
  win.events.clear();
  // A removable stick (by its node, wherever it is mounted) and a phone arrive.
  WriteTable(true, gvfs.path());
  ASSERT_TRUE(qvtest::WaitUntil([&] { return !win.events.empty(); }, 4000));
  EXPECT_EQ(win.events.front(), DBT_DEVICEARRIVAL);
  std::vector<ST_ShellDevice> devices = ListShellDevices();
  // The gvfs mount holds two folders but the smb share is dropped, which leaves the phone and the
  // stick, in that order.
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(U8(devices[0].strKey.c_str()), "Google Pixel 7 A1B2");
  EXPECT_TRUE(devices[0].bDevice);
  EXPECT_EQ(U8(devices[1].strKey.c_str()), "USB STICK");
  EXPECT_FALSE(devices[1].bDevice);
  EXPECT_EQ(U8(devices[1].strPath.c_str()), media / "USB STICK");
  CShellBrowser shell;
  TMap<TStringW, CShellCopyItem> map;
  EXPECT_EQ(shell.EnumUSBDevice(map), 2);
  TMapIter it = map.Find(W("USB STICK"));
  ASSERT_NE(it, map.End());
  EXPECT_EQ(U8(TMap<TStringW, CShellCopyItem>::Value(it).m_strPath.c_str()), media / "USB STICK");
  // A path on the phone belongs to it; the computer's own folders to none.
  ST_ShellDevice on;
  ASSERT_TRUE(FindShellDevice(W(gvfs / "mtp:host=Google_Pixel_7_A1B2/Internal storage").c_str(), &on));
  EXPECT_TRUE(on.bDevice);
  // The out record may be null when the caller just wants to know whether the path is on a device.
  EXPECT_FALSE(FindShellDevice(W(table.path()).c_str(), nullptr));
  CShellCopyItem rec = CShellBrowser::ItemFromPath(W(gvfs / "mtp:host=Google_Pixel_7_A1B2/Internal storage").c_str());
  EXPECT_EQ(U8(rec.m_strDevice.c_str()), "Google Pixel 7 A1B2");
  EXPECT_TRUE(rec.m_bDevice);
  // The stick goes.
  win.events.clear();
  // The phone's mount stays in the table, so the removal message can come from nothing but the
  // stick.
  WriteTable(false, gvfs.path());
  ASSERT_TRUE(qvtest::WaitUntil([&] { return !win.events.empty(); }, 4000));
  EXPECT_EQ(win.events.front(), DBT_DEVICEREMOVECOMPLETE);
  UnregisterDeviceListener(win.GetSafeHwnd());
}

// Drives both refusable hooks from one flag. Returning true from a hook means refuse, and the
// counters show whether a hook ran or a selection really happened.
class RefusingTree : public CKXShellTree {
 public:
  bool refuse = false;
  int expands = 0, selections = 0;
  bool OnItemExpanding(QTreeWidgetItem*, bool) override {
    ++expands;
    return refuse;
  }
  bool OnSelectionChanging(QTreeWidgetItem*) override { return refuse; }
  void OnSelChanged(QTreeWidgetItem* item) override {
    ++selections;
    // The base handler still runs, so the tree behaves as it would without the counter.
    CKXShellTree::OnSelChanged(item);
  }
};

TEST_F(ShellTest, TreeRootsLazyChildrenAndRefusedHooks) {
  WriteTable(true, "");
  ASSERT_EQ(mkdir((media / "USB STICK").c_str(), 0755), 0);
  TempFolder home;
  ASSERT_EQ(mkdir((home / "Pictures").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((home / "Pictures/2023").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((home / "Pictures/2023/summer").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((home / "Pictures/2024").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((home / "Pictures/.cache").c_str(), 0755), 0);
  // HOME is set before the tree is built, because the fixed item for the home folder takes its
  // path from there.
  qputenv("HOME", QByteArray::fromStdString(home.path()));
  RefusingTree tree;
  tree.resize(300, 500);
  tree.InitStyle(true);
  ASSERT_EQ(tree.topLevelItemCount(), 5);
  EXPECT_EQ(tree.GetItemKind(tree.topLevelItem(0)), QVSI_FIXED);
  EXPECT_EQ(tree.GetItemKind(tree.topLevelItem(2)), QVSI_FAVORITES);
  EXPECT_EQ(tree.GetItemKind(tree.topLevelItem(3)), QVSI_DEVICES);
  EXPECT_EQ(tree.GetItemKind(tree.topLevelItem(4)), QVSI_COMPUTER);
  // The argument is not a top-level index: GetFixedItem(2) is the home folder, while the top-level
  // item at 2 is the favourites branch.
  EXPECT_EQ(U8(tree.GetItemPath(tree.GetFixedItem(2)).c_str()), home.path());
  EXPECT_EQ(U8(tree.GetItemPath(tree.GetComputerItem()).c_str()), "/");
  // The stick is under Devices with its shell record.
  ASSERT_EQ(tree.GetDevicesItem()->childCount(), 1);
  CShellCopyItem stick;
  ASSERT_TRUE(tree.GetItemShell(tree.GetDevicesItem()->child(0), stick));
  EXPECT_EQ(U8(stick.m_strDevice.c_str()), "USB STICK");
  // Children are read when an item first opens; hidden folders stay out.
  QTreeWidgetItem* pics = tree.FindItemOfPath(W(home / "Pictures").c_str(), false);
  ASSERT_NE(pics, nullptr);
  EXPECT_EQ(pics->childCount(), 0);
  pics->setExpanded(true);
  // Pictures holds three folders on disk; .cache is hidden, so 2023 and 2024 remain.
  ASSERT_EQ(pics->childCount(), 2);
  EXPECT_EQ(pics->child(0)->text(0), "2023");
  // The expand mark is decided without opening the item: 2023 contains "summer" and gets one, the
  // empty 2024 gets none.
  EXPECT_EQ(pics->child(0)->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
  EXPECT_EQ(pics->child(1)->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicator);
  // A refused expand is undone; a refused selection does not happen.
  tree.refuse = true;
  QTreeWidgetItem* y = pics->child(0);
  y->setExpanded(true);
  EXPECT_FALSE(y->isExpanded());
  // The refusal has to come before the folder is read, so the item must still be without children.
  EXPECT_EQ(y->childCount(), 0);
  // The tree is shown and scrolled first, because visualItemRect gives a usable place to click
  // just for an item that is laid out and in view.
  tree.show();
  tree.scrollToItem(y);
  const int before = tree.selections;
  QTest::mouseClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier, tree.visualItemRect(y).center());
  EXPECT_EQ(tree.selections, before);
  tree.refuse = false;
  QTest::mouseClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier, tree.visualItemRect(y).center());
  EXPECT_EQ(tree.selections, before + 1);
  // Finding a deep path reads the folders on the way.
  ASSERT_TRUE(tree.SelectPath(W(home / "Pictures/2023/summer").c_str(), false));
  EXPECT_EQ(U8(tree.GetItemPath(tree.currentItem()).c_str()), home / "Pictures/2023/summer");
  qunsetenv("HOME");
}

TEST_F(ShellTest, FavouritesLiveInTheRegistryStore) {
  // Starts from an empty branch, since entries left in the store would change the counts below.
  RegDeleteTreeW(HKEY_CURRENT_USER, u"Software\\Nortaven\\Quorvane\\Favorites");
  CFavoriteFolder fav;
  ASSERT_TRUE(fav.Load());
  EXPECT_EQ(fav.GetCount(), 0);
  ASSERT_NE(fav.Add(u"/photos/Trips/", u"Trips", nullptr, 3, 0), nullptr);
  ASSERT_NE(fav.Add(u"/photos/Kids", u"Kids", u"Phone", 9, 1700000000), nullptr);  // icon out of range: 0
  // Null texts and an icon of -1 leave the stored values alone: "Phone" still finds the folder
  // below and the icon is still 0. The new time ends up in both the import and the backup field.
  ASSERT_NE(fav.UpdateKey(u"/photos/Kids", nullptr, nullptr, -1, 1700003600, true), nullptr);
  // A second object reads the store afresh, which shows that Add and UpdateKey write through
  // without a separate save.
  CFavoriteFolder again;
  ASSERT_TRUE(again.Load());
  ASSERT_EQ(again.GetCount(), 2);
  // The path was added as "/photos/Trips/"; the closing slash is dropped when stored, and lookups
  // accept a path with or without it.
  EXPECT_EQ(U8(again.GetAt(0)->strPath.c_str()), "/photos/Trips");
  EXPECT_EQ(again.GetAt(0)->nIcon, 3);
  ST_FavFolder* kids = again.GetFavFolder(u"/photos/Kids/");
  ASSERT_NE(kids, nullptr);
  EXPECT_EQ(kids->nIcon, 0);
  EXPECT_EQ(kids->nLastImport, 1700003600);
  EXPECT_EQ(kids->nLastBackup, 1700003600);
  EXPECT_EQ(again.GetFavFolderByDevice(u"Phone"), kids);
  EXPECT_EQ(U8(again.FindPathByName(u"trips")), "/photos/Trips");
  // A path matches as a whole, so the beginning of a stored path finds nothing.
  EXPECT_EQ(again.GetFavFolder(u"/photos/Kid"), nullptr);
  ASSERT_TRUE(again.Remove(kids));
  CFavoriteFolder third;
  third.Load();
  EXPECT_EQ(third.GetCount(), 1);
  // The tree shows them in their own branch.
  WriteTable(false, "");
  CKXShellTree tree;
  tree.InitStyle();
  ASSERT_EQ(tree.GetFavoritesItem()->childCount(), 1);
  EXPECT_TRUE(tree.IsFavoriteItem(tree.GetFavoritesItem()->child(0)));
  EXPECT_EQ(U8(tree.GetFavoriteRecord(tree.GetFavoritesItem()->child(0))->strName.c_str()), "Trips");
  ST_FavFolder* added = tree.GetFavorites().Add(u"/photos/New", u"New", nullptr, 1, 0);
  // Adding the record and showing it are two steps: Add returns the stored record, and this call
  // puts it in the branch.
  tree.AddFavoriteItemToTree(added, true);
  EXPECT_EQ(tree.GetFavoritesItem()->childCount(), 2);
  RegDeleteTreeW(HKEY_CURRENT_USER, u"Software\\Nortaven\\Quorvane\\Favorites");
  // The store was emptied behind the tree's back, so the branch becomes empty only because the
  // reload reads the store again.
  tree.ReloadFavorite();
  EXPECT_EQ(tree.GetFavoritesItem()->childCount(), 0);
}

TEST_F(ShellTest, AddressBarStartsADevicesFoldersAtTheDevice) {
  const std::string phone = gvfs / "mtp:host=Camera_X";
  ASSERT_EQ(mkdir(phone.c_str(), 0755), 0);
  ASSERT_EQ(mkdir((phone + "/DCIM").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((phone + "/DCIM/100").c_str(), 0755), 0);
  WriteTable(false, gvfs.path());
  CBrowserShellBreadcrumb bar;
  CShellCopyItem item = CShellBrowser::ItemFromPath(W(phone + "/DCIM/100").c_str());
  ASSERT_TRUE(bar.SelectShellItem(item));
  QStringList crumbs = bar.GetCrumbPaths();
  // The crumbs are one in front of the device, the device itself at index 1, then DCIM and 100.
  // The temp folders above the device get no crumb of their own.
  ASSERT_EQ(crumbs.size(), 4);
  EXPECT_EQ(crumbs[1].toStdString(), phone);
  EXPECT_EQ(bar.GetCrumbButton(1)->text(), "Camera X");
  EXPECT_EQ(bar.GetCrumbButton(2)->text(), "DCIM");
  EXPECT_TRUE(CmpIDL(bar.GetSelectedShellItem(), item));
  QString chosen;
  QObject::connect(&bar, &qv::CBreadcrumb::selectionChanged, [&](const QString& p) { chosen = p; });
  ASSERT_TRUE(bar.SelectParent());
  // The parent arrives through the signal, so SelectParent reports the change as well as making
  // it.
  EXPECT_EQ(chosen.toStdString(), phone + "/DCIM");
  // Folders of the computer split as usual.
  ASSERT_TRUE(bar.SelectPath(QString::fromStdString(table.path())));
  EXPECT_EQ(bar.GetCrumbPaths().first(), "/");
}

TEST_F(ShellTest, ListItemsOfAVolumeCarryTheirShellRecords) {
  WriteTable(true, "");
  const std::string vol = media / "USB STICK";
  ASSERT_EQ(mkdir(vol.c_str(), 0755), 0);
  ASSERT_EQ(mkdir((vol + "/DCIM").c_str(), 0755), 0);
  ASSERT_TRUE(WritePicture(vol + "/a.jpg", 40, 30));
  CQVPicListView list;
  list.resize(500, 300);
  ASSERT_TRUE(list.Create(nullptr));
  ASSERT_TRUE(list.UpdateShellFolder(CShellBrowser::ItemFromPath(W(vol).c_str()), 0));
  // The folder is read in the background, so the items are looked at after the search has ended.
  ASSERT_TRUE(qvtest::WaitUntil([&] { return !list.IsSearching(); }));
  EXPECT_EQ(U8(list.GetShellFolder().m_strDevice.c_str()), "USB STICK");
  // The items are the DCIM folder at 0 and a.jpg at 1, which is why the renames below use index 1.
  ASSERT_EQ(list.GetItemCount(), 2);
  EXPECT_TRUE(list.GetShellBrowser().IsShellItem(0));
  EXPECT_TRUE(list.GetShellBrowser().IsShellItem(1));
  EXPECT_EQ(U8(list.GetListFile(1)->m_shell.m_strPath.c_str()), vol + "/a.jpg");
  // Renaming goes through the shell record and never over an existing file.
  ASSERT_TRUE(WritePicture(vol + "/b.jpg", 40, 30));
  // b.jpg was written after the list was read, so the clash is with a file on the disk.
  EXPECT_FALSE(list.GetShellBrowser().RenameShellItem(1, u"b.jpg"));
  ASSERT_TRUE(list.GetShellBrowser().RenameShellItem(1, u"c.jpg"));
  EXPECT_EQ(U8(list.GetListFile(1)->m_strName.c_str()), "c.jpg");
  EXPECT_EQ(U8(list.GetListFile(1)->m_shell.m_strPath.c_str()), vol + "/c.jpg");
  // A new name may not lead out of the folder; the same rule refuses ".." for a new folder below.
  EXPECT_FALSE(list.GetShellBrowser().RenameShellItem(1, u"../escape.jpg"));
  EXPECT_TRUE(list.GetShellBrowser().CreateShellFolder(list.GetShellFolder(), u"New"));
  EXPECT_FALSE(list.GetShellBrowser().CreateShellFolder(list.GetShellFolder(), u".."));
  // The record is made from the path and not taken from the list, so deleting does not depend on
  // an item index.
  std::vector<CShellCopyItem> del{CShellBrowser::ItemFromPath(W(vol + "/c.jpg").c_str())};
  EXPECT_TRUE(list.GetShellBrowser().DeleteShellFile(del));
  EXPECT_NE(access((vol + "/c.jpg").c_str(), F_OK), 0);
}

TEST_F(ShellTest, SystemPicturesOfVideosAndOtherFiles) {
  if (RunTool({"which", "ffmpeg"}) != 0) GTEST_SKIP() << "no ffmpeg";
  const std::string clip = table / "clip.avi";
  ASSERT_EQ(RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=10:duration=2", "-c:v",
                     "mpeg4", clip}),
            0);
  CQVImageFile* frame = CShellBrowser::GetFileShellThumb(W(clip).c_str(), 128);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->GetWidth(), 128u);
  // The longer side is fitted to 128 and the shape is kept: 240 * 128 / 320 = 96.
  EXPECT_EQ(frame->GetHeight(), 96u);
  // A frame of the test pattern, not a plain icon: many colours.
  std::set<DWORD> colours;
  for (long x = 0; x < 128; x += 8) {
    RGBQUAD c = frame->GetPixelColor(x, 48);
    // Keeps the top three bits of each channel, so small differences from compression do not count
    // as new colours. The 16 samples lie on the middle row of the 96.
    colours.insert((c.rgbRed >> 5) << 6 | (c.rgbGreen >> 5) << 3 | (c.rgbBlue >> 5));
  }
  EXPECT_GT(colours.size(), 4u);
  // The caller owns the returned picture and deletes it.
  delete frame;
  // A file that is no picture or video gets its type's picture.
  ASSERT_TRUE(WriteBytes(table / "notes.txt", "hello"));
  CQVImageFile* icon = CShellBrowser::GetFileShellThumb(W(table / "notes.txt").c_str(), 64);
  ASSERT_NE(icon, nullptr);
  EXPECT_LE(std::max(icon->GetWidth(), icon->GetHeight()), 64u);
  delete icon;
  EXPECT_EQ(CShellBrowser::GetFileShellThumb(nullptr), nullptr);
}

}  // namespace
