// The list base: natural order, the folder search, the item a command acts
// on, the loader's order and its threads, damaged files and folders, the
// memory budget, and the exchange drag.
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QScrollBar>
#include <QTest>
#include <QThread>

#include <atomic>
#include <mutex>
#include <set>

#include "foundation/pathfunc.h"
#include "kxuilib/lists/image_listview.h"
#include "kxuilib/lists/pic_listview.h"
#include "kxuilib/lists/tests/lists_fixture.h"
#include "kxuilib/lists/thumbnail_cache.h"

using namespace liststest;

namespace {

class ListTest : public qvtest::AppTest {
 protected:
  // gtest builds a fixture object for each TEST_F, so this runs before the test body. ThumbFolder
  // sets up gThumbnailCache on its first call and afterwards only returns the path, so every list
  // made in a body finds the cache ready.
  ListTest() { ThumbFolder(); }
};

// Waits until the search ended and no record waits for its thumbnail.
bool WaitLoaded(CQVPicListView& list, int ms = 15000) {
  return qvtest::WaitUntil(
      [&] {
        // While the search runs the file count can still grow, so the records are not looked at
        // before it ends.
        if (list.IsSearching()) return false;
        // Held over the whole walk, because loader threads change the records meanwhile.
        std::lock_guard<CQVPicListView::ListMutex> lk(list.GetListMutex());
        CQVListFolder* f = list.GetListFolder();
        for (int i = 0; i < f->GetFileCount(); ++i) {
          int s = f->GetFile(i)->m_nLoadState;
          // Any other state ends the wait, QVLOAD_FAILED as much as QVLOAD_DONE, so callers check
          // the state themselves. A folder without files passes as soon as its search is over.
          if (s == QVLOAD_NOT_TRIED || s == QVLOAD_QUEUED || s == QVLOAD_DECODE) return false;
        }
        return true;
      },
      ms);
}

QStringList ItemTexts(CQVPicListView& list) {
  QStringList out;
  for (int i = 0; i < list.GetItemCount(); ++i) {
    QV_PIC_LIST_ITEM item;
    list.GetItem(i, &item);
    out << QString::fromUtf16(item.strText.c_str());
  }
  return out;
}

// The table pins ties as well as order: x01 and x1 have the same value yet x01 sorts later, and
// Same comes before same. Only identical strings compare as 0.
TEST(NaturalOrder, NumbersByValueLettersWithoutCase) {
  struct Case {
    const char16_t *a, *b;
    int sign;
  } cases[] = {
      {u"img2.jpg", u"img10.jpg", -1}, {u"IMG2.jpg", u"img10.jpg", -1}, {u"a", u"B", -1},
      {u"b", u"A", 1},                 {u"x01", u"x1", 1},               {u"x1", u"x01", -1},
      {u"photo 9", u"photo 10", -1},   {u"same", u"same", 0},             {u"Same", u"same", -1},
      {u"ä", u"Ä", 1},                 {u"abc", u"ab", 1},                {u"2020-1-5", u"2020-1-12", -1},
      {u"Привет", u"привет2", -1},     {u"z", u"Привет", -1},
  };
  for (const Case& c : cases) {
    // Only the sign counts, so a result of 5 or of 1 both become 1 here.
    int r = CompareNaturalNoCase(c.a, c.b);
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << U8(c.a) << " vs " << U8(c.b);
  }
}

TEST(FileSequence, StepsWithAndWithoutWrapping) {
  CQVListFolder f;
  for (int i = 0; i < 3; ++i) f.m_files.push_back(std::make_shared<CQVListFile>());
  EXPECT_EQ(f.GetNextIndex(0, 1, false), 1);
  // Without wrapping, a step past the end stays on the last index, 2 of the three records; with
  // wrapping it lands on 0.
  EXPECT_EQ(f.GetNextIndex(2, 1, false), 2);
  EXPECT_EQ(f.GetNextIndex(2, 1, true), 0);
  EXPECT_EQ(f.GetPrevIndex(0, false), 0);
  EXPECT_EQ(f.GetPrevIndex(0, true), 2);
  // Stepping back from -1, where no record is current, yields the last index.
  EXPECT_EQ(f.GetNextIndex(-1, -1, false), 2);
  CQVListFolder empty;
  // An empty folder has no index to give, so the answer is -1 even with wrapping on.
  EXPECT_EQ(empty.GetNextIndex(0, 1, true), -1);
}

TEST_F(ListTest, FolderListedFoldersFirstInNaturalOrder) {
  TempFolder dir;
  // Five folders are made but four are expected: the one whose name begins with a dot is not
  // listed. The same goes for .secret.jpg among the files.
  for (const char* sub : {"b", "A", "c10", "c9", ".hidden"}) ASSERT_EQ(mkdir((dir / sub).c_str(), 0755), 0);
  for (const char* name : {"img10.jpg", "img2.jpg", "Img1.png", "a\nb.jpg", "Привет.jpg", "图片.webp", ".secret.jpg"})
    ASSERT_TRUE(WritePicture(dir / name, 64, 48, name[0]));
  ASSERT_TRUE(WriteBytes(dir / "notes.txt", "not a picture"));
  CQVPicListView list;
  list.resize(600, 400);
  ASSERT_TRUE(list.Create(nullptr));
  ASSERT_TRUE(list.UpdateFolder(W(dir.path()).c_str(), 0));
  ASSERT_TRUE(WaitLoaded(list));
  EXPECT_EQ(ItemTexts(list), QStringList({"A", "b", "c9", "c10", "a\nb.jpg", "Img1.png", "img2.jpg", "img10.jpg",
                                          "Привет.jpg", "图片.webp"}));
  EXPECT_EQ(list.GetFolderCount(), 4);
  EXPECT_EQ(list.GetFileCount(), 6);
  // The four folders take items 0 to 3, so item 4 is the first file.
  EXPECT_EQ(U8(list.GetItemFullFileName(4).c_str()), dir / "a\nb.jpg");
  EXPECT_EQ(U8(list.GetItemFullFileName(0).c_str()), dir / "A");
  for (int i = 0; i < list.GetFileCount(); ++i) {
    // GetListFile takes an item index, which counts folders, while m_nIndex counts files only:
    // item 4 + i holds the record with m_nIndex i.
    CQVListFile* f = list.GetListFile(list.GetFolderCount() + i);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->m_nLoadState, QVLOAD_DONE) << U8(f->m_strName.c_str());
    ASSERT_NE(f->m_pImage, nullptr);
    // The source pictures are 64 wide, so a small picture must keep its size rather than be
    // enlarged to the icon size.
    EXPECT_EQ(f->m_pImage->GetWidth(), 64u) << U8(f->m_strName.c_str());
    EXPECT_EQ(f->m_nIndex, i);
  }
  // Sorting by size descending keeps the folders first.
  gQVListView_bSortAscend = false;
  // The direction flag is set before this call so that the new order uses it. Each group is
  // reversed by itself: c10, c9, b, A, and only then the files from the last name on.
  list.SetSortType(QVLS_SORT_NAME);
  EXPECT_EQ(ItemTexts(list).mid(0, 5), QStringList({"c10", "c9", "b", "A", "图片.webp"}));
  // The flag outlives this list, so it goes back to true for the tests that follow. A failing
  // EXPECT does not return, so this line is reached even then.
  gQVListView_bSortAscend = true;
  list.SetSortType(QVLS_SORT_NONE);
}

TEST_F(ListTest, HoverItemArgumentPairs) {
  TempFolder dir;
  ASSERT_EQ(mkdir((dir / "sub").c_str(), 0755), 0);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(WritePicture(dir / ("p" + std::to_string(i) + ".jpg"), 40, 30, i));
  CQVPicListView list;
  list.resize(700, 300);
  ASSERT_TRUE(list.Create(nullptr));
  list.show();
  ASSERT_TRUE(list.UpdateFolder(W(dir.path()).c_str(), 0));
  ASSERT_TRUE(WaitLoaded(list));
  ASSERT_EQ(list.GetItemCount(), 4);  // sub, p0, p1, p2
  // Puts the pointer on the item's centre and runs the event loop so the list takes note. The
  // ASSERT leaves only this lambda, not the test, so the checks after a failed hover still run.
  auto hoverOn = [&](int index) {
    QTest::mouseMove(list.viewport(), list.GetItemRect(index).center());
    qvtest::Pump(20);
    ASSERT_EQ(list.GetHoverIndex(), index);
  };
  struct Case {
    int hover;
    std::vector<int> selected;
    // Each column is the item expected for one pair of arguments, t for true and f for false; -1
    // means that no item qualifies.
    int tt, tf, ft, ff;  // (selectedFirst, withFolders)
  } cases[] = {
      {0, {}, 0, -1, 0, -1},         // a folder under the pointer, nothing selected
      {2, {}, 2, 2, 2, 2},           // a file under the pointer
      {0, {3}, 3, 3, 0, -1},         // a file selected, a folder under the pointer
      {2, {0, 3}, 0, 3, 2, 2},       // a folder and a file selected
      {1, {0}, 0, 1, 1, 1},          // only a folder selected: files only falls back to the pointer
  };
  for (const Case& c : cases) {
    // Rows select one item after another and may end with several, so what the previous row left
    // has to go first.
    list.Deselect();
    for (int s : c.selected) list.SelectItem(s, true);
    hoverOn(c.hover);
    // For the row with pointer on 2 and items 0 and 3 selected, selectedFirst gives 0, the first
    // selected item. Without folders it skips 0 and gives 3. Without selectedFirst the selection
    // is ignored and both answers are 2.
    EXPECT_EQ(list.GetHoverItem(true, true), c.tt) << c.hover;
    EXPECT_EQ(list.GetHoverItem(true, false), c.tf) << c.hover;
    EXPECT_EQ(list.GetHoverItem(false, true), c.ft) << c.hover;
    EXPECT_EQ(list.GetHoverItem(false, false), c.ff) << c.hover;
  }
  // The item stays the one a command acts on after the pointer has left.
  hoverOn(2);
  QTest::mouseMove(&list, QPoint(-10, -10));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&list, &leave);
  EXPECT_EQ(list.GetHoverItem(false, true), 2);
  // Item 0 is still selected from the table's last row, yet the answer follows the pointer: item 2
  // is a file, and item 0 below is the folder.
  EXPECT_TRUE(list.IsHoverItemFile(true));
  hoverOn(0);
  EXPECT_FALSE(list.IsHoverItemFile(true));
}

// A list whose thumbnail hook records what it is asked, on which thread, and
// takes its time like a real decode.
class RecordingList : public CQVPicListView {
 public:
  struct Job {
    std::string path;
    // An item index with the folders counted in, so it compares directly with GetVisibleRange.
    int index;
    bool guiThread;
  };
  // Long enough that the queue stays filled while the test scrolls or changes folder; with instant
  // jobs there would be no order left to observe.
  int delayMs = 15;
  std::mutex mutex;
  std::vector<Job> jobs;
  // Atomic because the hooks that count here can run on several threads at once.
  std::atomic<int> searchedOffGui{0}, searchedOnGui{0}, iconUpdatesOffGui{0}, endOffGui{0};
  // Taken when the list is built, so the list must be constructed on the window thread for the
  // comparisons in the hooks to mean anything.
  QThread* gui = QThread::currentThread();

  // Counts by calling thread and accepts each file, so the search result depends only on what the
  // list itself lets through.
  bool OnFileSearched(const WCHAR* path, DWORD& flags) override {
    (QThread::currentThread() == gui ? searchedOnGui : searchedOffGui)++;
    return true;
  }
  void OnEndFolderSearch() override {
    if (QThread::currentThread() != gui) ++endOffGui;
    CQVPicListView::OnEndFolderSearch();
  }
  void OnIconLoadedUpdate(int) override {
    if (QThread::currentThread() != gui) ++iconUpdatesOffGui;
  }
  // Replaces the decode with a note of the job, a sleep and a tiny picture. The mutex covers only
  // the note, so workers sleep side by side; holding it longer would run them one by one.
  bool LoadImageIcon(CQVListFile* item, const WCHAR* path, int index) override {
    {
      std::lock_guard<std::mutex> lk(mutex);
      // index counts files only, hence the added folder count.
      jobs.push_back({U8(path), GetFolderCount() + index, QThread::currentThread() == gui});
    }
    QThread::msleep(delayMs);
    auto* img = new CQVImageFile;
    img->Create(8, 6, 24);
    // The picture is handed over to StoreThumbnail and is not deleted here.
    return StoreThumbnail(item, img, false, QVLOAD_DONE);
  }
  // Takes the mutex itself, so it must not be called by code that already holds it: std::mutex is
  // not recursive. The checks below that hold the lock read jobs.size() directly.
  size_t JobCount() {
    std::lock_guard<std::mutex> lk(mutex);
    return jobs.size();
  }
};

TEST_F(ListTest, VisibleItemsFirstLeftFolderDroppedWorkersOffTheWindowThread) {
  TempFolder a, b;
  ASSERT_TRUE(WritePicture(a / "seed.jpg", 32, 24));
  // One picture is encoded and its bytes are written 450 times, which is much cheaper than
  // encoding each file. Folder a ends up with 401 files, the seed included.
  std::string bytes = ReadBytes(a / "seed.jpg");
  for (int i = 0; i < 400; ++i) ASSERT_TRUE(WriteBytes(a / ("f" + std::to_string(1000 + i) + ".jpg"), bytes));
  for (int i = 0; i < 50; ++i) ASSERT_TRUE(WriteBytes(b / ("g" + std::to_string(i) + ".jpg"), bytes));
  RecordingList list;
  list.resize(420, 330);
  // The columns stay what they are when the scroll bar comes.
  list.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  ASSERT_TRUE(list.Create(nullptr));
  list.show();
  list.ChangeIconSize(QVLS_ICON_SMALL, true);
  ASSERT_TRUE(list.UpdateFolder(W(a.path()).c_str(), 0));
  ASSERT_TRUE(qvtest::WaitUntil([&] { return !list.IsSearching(); }));
  // Batches merged while the folder was read move items; once it is read the
  // items on screen come next (each either made already or among the next jobs).
  const size_t start = list.JobCount();
  ASSERT_EQ(list.GetFileCount(), 401);
  // The most workers this test allows for: 8 hardware threads give 7. hardware_concurrency may
  // return 0 when it does not know; the cast to int makes that -1, which max lifts to 1, where
  // unsigned arithmetic would wrap to a huge number.
  const int threads = std::max(1, static_cast<int>(std::thread::hardware_concurrency()) - 1);
  int first = 0, last = -1;
  list.GetVisibleRange(&first, &last);
  ASSERT_GT(last, first);
  const int visible = last - first + 1;
  // Each worker may still be busy with, or have just taken, a job chosen earlier. With 7 workers
  // and 30 visible items the visible ones must therefore be among the next 37 jobs, not the next
  // 30.
  ASSERT_TRUE(qvtest::WaitUntil([&] { return list.JobCount() >= start + visible + threads; }));
  {
    std::lock_guard<std::mutex> lk(list.mutex);
    std::set<std::string> next;
    for (size_t k = start; k < start + visible + threads && k < list.jobs.size(); ++k) next.insert(list.jobs[k].path);
    for (int i = first; i <= last; ++i) {
      std::string p = U8(list.GetItemFullFileName(i).c_str());
      bool early = false;
      for (size_t k = 0; k < start; ++k) early = early || list.jobs[k].path == p;
      EXPECT_TRUE(early || next.count(p)) << "visible item " << i << " neither made nor next";
    }
  }
  // A scroll to the middle re-orders what is still queued.
  // Jobs already running when the scroll comes finish first (at most one a worker).
  ASSERT_TRUE(qvtest::WaitUntil([&] { return list.JobCount() >= 60; }));
  // Read just before the scroll, so that jobs from here on show the order the scroll brought
  // about.
  const size_t mark = list.JobCount();
  list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum() / 2);
  list.GetVisibleRange(&first, &last);
  ASSERT_TRUE(qvtest::WaitUntil([&] { return list.JobCount() >= mark + visible + threads; }));
  {
    std::lock_guard<std::mutex> lk(list.mutex);
    std::set<int> seen;
    for (size_t k = mark; k < mark + visible + threads && k < list.jobs.size(); ++k) seen.insert(list.jobs[k].index);
    std::string order;
    for (size_t k = mark; k < mark + visible + threads && k < list.jobs.size(); ++k) order += std::to_string(list.jobs[k].index) + " ";
    for (int i = first; i <= last; ++i)
      EXPECT_TRUE(seen.count(i)) << "visible item " << i << " not among the next jobs: " << order << " range " << first << ".." << last;
  }
  // Leaving the folder drops its jobs: only those already running finish.
  ASSERT_TRUE(list.UpdateFolder(W(b.path()).c_str(), 0));
  // Read after UpdateFolder has returned, so jobs recorded from here on should belong to folder b,
  // apart from stragglers.
  const size_t left = list.JobCount();
  ASSERT_TRUE(WaitLoaded(list));
  // Gives a straggler from folder a time to be recorded before the count is taken.
  qvtest::Pump(100);
  {
    std::lock_guard<std::mutex> lk(list.mutex);
    int lateA = 0;
    // Adds one for each path that begins with folder a's path. Both folder names come from the
    // same template and have equal length, so neither can be a prefix of the other.
    for (size_t k = left; k < list.jobs.size(); ++k) lateA += list.jobs[k].path.compare(0, a.path().size(), a.path()) == 0;
    EXPECT_LE(lateA, threads);
    for (const auto& j : list.jobs) EXPECT_FALSE(j.guiThread);
  }
  EXPECT_EQ(list.GetFileCount(), 50);
  EXPECT_EQ(list.searchedOnGui.load(), 0);
  // Folder a alone accounts for 401 calls, so this shows that its whole search ran away from the
  // window thread.
  EXPECT_GT(list.searchedOffGui.load(), 400);
  EXPECT_EQ(list.iconUpdatesOffGui.load(), 0);
  EXPECT_EQ(list.endOffGui.load(), 0);
}

TEST_F(ListTest, DamagedAndTurnedPicturesAndAFileGoneMidLoad) {
  TempFolder dir;
  ASSERT_TRUE(WritePicture(dir / "good.jpg", 300, 200, 1));
  ASSERT_TRUE(WriteBytes(dir / "junk.jpg", std::string(4000, 'x')));
  std::string whole = ReadBytes(dir / "good.jpg");
  ASSERT_TRUE(WriteBytes(dir / "cut.jpg", whole.substr(0, whole.size() / 2)));
  ASSERT_TRUE(WriteBytes(dir / "empty.png", ""));
  // Shown upright, a portrait with red at the top-left; stored on its side.
  CKXImage shown;
  shown.Create(200, 300, 24);
  shown.SetRectColor(0, 300, 200, 0, RGBQUAD{255, 255, 255, 0});
  // RGBQUAD starts with blue, so the third value makes this red. Rows count from the bottom: 150
  // to 300 is the upper half, and 0 to 100 the left half.
  shown.SetRectColor(0, 300, 100, 150, RGBQUAD{0, 0, 255, 0});
  CKXImage stored(shown);
  ASSERT_TRUE(stored.RotateLeft());
  // Attached before SaveFile so that it is written with the picture. The file holds 300 x 200
  // pixels, while the list is expected to report 200 x 300.
  stored.SetExifData({'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0});
  ASSERT_TRUE(stored.SaveFile(W(dir / "side.jpg").c_str(), CXIMAGE_FORMAT_JPG));
  ASSERT_TRUE(WritePicture(dir / "vanishing.jpg", 80, 60, 3));

  class VanishingList : public CQVPicListView {
   public:
    bool LoadImageIcon(CQVListFile* item, const WCHAR* path, int index) override {
      std::string p = U8(path);
      // The search has already made the record, so the base class meets a missing file and the
      // record stays, marked as failed. That is why six files are still counted below.
      if (p.find("vanishing") != std::string::npos) unlink(p.c_str());  // gone between listing and loading
      return CQVPicListView::LoadImageIcon(item, path, index);
    }
  } list;
  list.resize(600, 400);
  ASSERT_TRUE(list.Create(nullptr));
  list.ChangeIconSize(QVLS_ICON_LARGEST, false);
  ASSERT_TRUE(list.UpdateFolder(W(dir.path()).c_str(), 0));
  ASSERT_TRUE(WaitLoaded(list));
  ASSERT_EQ(list.GetFileCount(), 6);
  // Looks a record up by name, as the sort decides its place. The folder holds no subfolders, so
  // item and file indexes agree here; nullptr means the name is not listed.
  auto record = [&](const char* name) -> CQVListFile* {
    for (int i = 0; i < list.GetFileCount(); ++i)
      if (CQVListFile* f = list.GetListFile(i); f && U8(f->m_strName.c_str()) == name) return f;
    return nullptr;
  };
  for (const char* bad : {"junk.jpg", "empty.png", "vanishing.jpg"}) {
    CQVListFile* f = record(bad);
    ASSERT_NE(f, nullptr) << bad;
    EXPECT_EQ(f->m_nLoadState, QVLOAD_FAILED) << bad;
    int index = list.GetFolderCount() + f->m_nIndex;
    QV_PIC_LIST_ITEM item;
    ASSERT_TRUE(list.GetItem(index, &item));
    // A failed record has no picture of its own, so GetItem hands out the list's shared broken
    // image.
    EXPECT_EQ(item.pImage, list.GetBrokenImage()) << bad;
  }
  CQVListFile* side = record("side.jpg");
  ASSERT_NE(side, nullptr);
  ASSERT_EQ(side->m_nLoadState, QVLOAD_DONE);
  ASSERT_NE(side->m_pImage, nullptr);
  EXPECT_GT(side->m_pImage->GetHeight(), side->m_pImage->GetWidth());
  EXPECT_EQ(side->m_info.nWidth, 200);
  EXPECT_EQ(side->m_info.nHeight, 300);
  const CQVImageFile& t = *side->m_pImage;
  // An eighth from the left and seven eighths up, which is near the top in bottom-up rows. On the
  // 200 x 300 original that is about (25, 262), well inside the red quarter and away from edges
  // blurred by JPEG and scaling.
  RGBQUAD tl = t.GetPixelColor(t.GetWidth() / 8, t.GetHeight() * 7 / 8);
  EXPECT_GT(tl.rgbRed, 200);
  EXPECT_LT(tl.rgbBlue, 80);
  EXPECT_EQ(record("good.jpg")->m_nLoadState, QVLOAD_DONE);
  // A file cut short shows the rows it holds, grey below, as the viewer does.
  CQVListFile* cut = record("cut.jpg");
  CQVListFile* good = record("good.jpg");
  // Half a file still counts as loaded, in contrast to junk and empty files, which fail.
  ASSERT_EQ(cut->m_nLoadState, QVLOAD_DONE);
  ASSERT_NE(cut->m_pImage, nullptr);
  ASSERT_NE(good->m_pImage, nullptr);
  const CQVImageFile& c = *cut->m_pImage;
  const CQVImageFile& g = *good->m_pImage;
  ASSERT_EQ(c.GetWidth(), g.GetWidth());
  ASSERT_EQ(c.GetHeight(), g.GetHeight());
  // Rows are stored bottom-up: y = height - 1 is the top.
  for (long x : {2L, long(c.GetWidth()) / 2, long(c.GetWidth()) - 3}) {
    // One row below the top edge, where both files hold the same picture data; the tolerance of 12
    // leaves room for scaling differences.
    const RGBQUAD top = c.GetPixelColor(x, c.GetHeight() - 2), want = g.GetPixelColor(x, g.GetHeight() - 2);
    EXPECT_NEAR(top.rgbRed, want.rgbRed, 12) << x;
    EXPECT_NEAR(top.rgbGreen, want.rgbGreen, 12) << x;
    EXPECT_NEAR(top.rgbBlue, want.rgbBlue, 12) << x;
    // One row above the bottom edge, which the cut file has no data for. It must be mid grey with
    // all three channels equal, so a tinted or black filler fails.
    const RGBQUAD bottom = c.GetPixelColor(x, 1);
    EXPECT_NEAR(bottom.rgbRed, 128, 8) << x;
    EXPECT_EQ(bottom.rgbRed, bottom.rgbGreen) << x;
    EXPECT_EQ(bottom.rgbGreen, bottom.rgbBlue) << x;
  }
  // The window still draws all of it.
  QImage shot = list.viewport()->grab().toImage();
  EXPECT_FALSE(shot.isNull());
}

// Without the capabilities that let root read anything, for this thread and
// the threads it starts.
struct NoReadOverride {
  __user_cap_header_struct h{_LINUX_CAPABILITY_VERSION_3, 0};
  // Version 3 of the capability interface passes 64 bits as two 32-bit structures, so both are
  // read, saved and written back.
  __user_cap_data_struct saved[2]{};
  bool changed = false;
  NoReadOverride() {
    __user_cap_data_struct d[2];
    // changed stays false here, so the destructor writes nothing back when there is nothing valid
    // in saved.
    if (syscall(SYS_capget, &h, d) != 0) return;
    saved[0] = d[0];
    saved[1] = d[1];
    // Only the effective set loses the two bits. They stay in the permitted set, which is what
    // lets the destructor raise them again without further privilege.
    d[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    changed = syscall(SYS_capset, &h, d) == 0;
  }
  ~NoReadOverride() {
    if (changed) syscall(SYS_capset, &h, saved);
  }
};

TEST_F(ListTest, UnreadableFolderShowsWhyAndLeavesNoItems) {
  TempFolder dir;
  std::string locked = dir / "locked";
  ASSERT_EQ(mkdir(locked.c_str(), 0755), 0);
  // The picture goes in before the folder is locked, so an empty list later cannot be explained by
  // an empty folder.
  ASSERT_TRUE(WritePicture(locked + "/x.jpg", 20, 20));
  ASSERT_EQ(chmod(locked.c_str(), 0), 0);
  CQVPicListView list;
  list.resize(500, 300);
  ASSERT_TRUE(list.Create(nullptr));
  {
    // Capabilities belong to a thread, and a new thread copies those of its creator. A search
    // thread started inside this block thus keeps the reduced set after the guard has restored
    // this one.
    NoReadOverride guard;
    ASSERT_TRUE(list.UpdateFolder(W(locked).c_str(), 0));
  }
  ASSERT_TRUE(qvtest::WaitUntil([&] { return !list.IsSearching(); }));
  // Only after the search has ended, or it could still get in. Without the mode restored, removing
  // the scratch folder could fail.
  chmod(locked.c_str(), 0755);
  EXPECT_EQ(list.GetItemCount(), 0);
  EXPECT_TRUE(list.IsSplashVisible());
  EXPECT_TRUE(list.GetSplashText().contains("cannot be read")) << list.GetSplashText().toStdString();
  // A path that is no folder is not entered at all; the list keeps what it shows.
  EXPECT_FALSE(list.UpdateFolder(W(dir / "nothing here").c_str(), 0));
  // The folder that could not be read still became the current one, and the refused path did not
  // replace it.
  EXPECT_EQ(U8(list.GetCurrentFolder().c_str()), locked);
}

TEST_F(ListTest, MemoryKeepsThumbnailsNearTheView) {
  TempFolder dir;
  ASSERT_TRUE(WritePicture(dir / "seed.jpg", 400, 300));
  std::string bytes = ReadBytes(dir / "seed.jpg");
  // The names run from m100 to m219 and sort before seed.jpg, so item 0 is m100.jpg and the folder
  // holds 121 files.
  for (int i = 0; i < 120; ++i) ASSERT_TRUE(WriteBytes(dir / ("m" + std::to_string(100 + i) + ".jpg"), bytes));
  CQVPicListView list;
  list.resize(520, 420);
  ASSERT_TRUE(list.Create(nullptr));
  list.show();
  list.ChangeIconSize(QVLS_ICON_LARGEST, false);
  // Bytes of one thumbnail: 400 x 300 scaled to 240 x 180 at three bytes a pixel is 129600. The
  // budget of 20 is 2592000 bytes, far less than 121 files need.
  const int64_t one = 240 * 180 * 3;
  list.SetThumbnailBudget(one * 20);
  ASSERT_TRUE(list.UpdateFolder(W(dir.path()).c_str(), 0));
  ASSERT_TRUE(qvtest::WaitUntil([&] { return !list.IsSearching(); }));
  qvtest::Pump(1500);
  int first = 0, last = -1;
  list.GetVisibleRange(&first, &last);
  const int screen = last - first + 1;
  // At most the budget, plus the screen around the view it never gives up.
  EXPECT_LE(list.GetThumbnailBytes(), one * (20 + 3 * screen));
  for (int i = first; i <= last; ++i) EXPECT_NE(list.GetListFile(i)->m_pImage, nullptr) << i;
  // The rest is made for the thumbnail cache only.
  ASSERT_TRUE(qvtest::WaitUntil([&] {
    for (int i = 0; i < list.GetFileCount(); ++i) {
      CQVListFile* f = list.GetListFile(i);
      // A record is finished when its picture is in memory or its disk state is 2. Waiting for
      // QVLOAD_DONE alone could never end, as the budget cannot hold all the pictures.
      if (f->m_nLoadState != QVLOAD_DONE && f->m_nDiskState != 2) return false;
    }
    return true;
  }, 15000));
  // The last of the numbered files, far below the view, so this checks a thumbnail made for the
  // disk rather than for the screen.
  EXPECT_TRUE(gThumbnailCache.HasThumbnail(W(dir / "m219.jpg").c_str()));
  // Far down, the pictures there are made and the ones at the top given up.
  list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum());
  qvtest::Pump(1500);
  list.GetVisibleRange(&first, &last);
  for (int i = first; i <= last; ++i) EXPECT_NE(list.GetListFile(i)->m_pImage, nullptr) << i;
  EXPECT_EQ(list.GetListFile(0)->m_pImage, nullptr);
  EXPECT_LE(list.GetThumbnailBytes(), one * (20 + 3 * screen));
}

TEST_F(ListTest, FilesWrittenIntoTheFolderJoinOnMessage3073) {
  TempFolder dir;
  ASSERT_TRUE(WritePicture(dir / "a.jpg", 40, 30, 1));
  ASSERT_TRUE(WritePicture(dir / "c.jpg", 40, 30, 2));
  CQVPicListView list;
  list.resize(500, 300);
  ASSERT_TRUE(list.Create(nullptr));
  ASSERT_TRUE(list.UpdateFolder(W(dir.path()).c_str(), 0));
  ASSERT_TRUE(WaitLoaded(list));
  // Kept to compare the address later: the same pointer shows that the record was neither reloaded
  // nor rebuilt.
  CQVImageFile* before = list.GetListFile(0)->m_pImage;
  ASSERT_NE(before, nullptr);
  // The name falls between the two listed files, so the newcomer has to be inserted and not just
  // appended.
  ASSERT_TRUE(WritePicture(dir / "b.jpg", 40, 30, 3));
  list.PostMessage(QVLM_NEW_FILES, 0, 0);
  // The posted message is handled only once the event loop runs. WaitLoaded alone would return at
  // once, because the two files listed so far are already loaded.
  ASSERT_TRUE(qvtest::WaitUntil([&] { return list.GetFileCount() == 3; }));
  ASSERT_TRUE(WaitLoaded(list));
  EXPECT_EQ(ItemTexts(list), QStringList({"a.jpg", "b.jpg", "c.jpg"}));
  // What was listed stays as it was.
  EXPECT_EQ(list.GetListFile(0)->m_pImage, before);
  EXPECT_NE(list.GetListFile(1)->m_pImage, nullptr);
}

class ExchangeList : public CQVImageListView {
 public:
  std::vector<std::pair<int, int>> exchanged;
  // Records the pair and agrees to the exchange, so the test sees how often and with which items
  // the list asks.
  bool ItemExchange(int a, int b) override {
    exchanged.emplace_back(a, b);
    return true;
  }
};

TEST_F(ListTest, ImageListItemsAndTheExchangeDrag) {
  ExchangeList list;
  list.resize(600, 200);
  ASSERT_TRUE(list.Create(nullptr));
  list.show();
  list.EnableExchange(true);
  for (int i = 0; i < 3; ++i) {
    auto* img = new CQVImageFile;
    img->Copy(Ramp(60, 40, i));
    // The converted text is a temporary that ends with this statement, so the list needs its own
    // copy of it.
    list.AddImageItem(img, reinterpret_cast<const WCHAR*>(W("Item " + std::to_string(i)).c_str()));
  }
  list.AddImageItem(nullptr, u"empty");
  list.RecalclayoutIcon(true);
  ASSERT_EQ(list.GetItemCount(), 4);
  QV_PIC_LIST_ITEM item;
  EXPECT_FALSE(list.GetItem(4, &item));
  EXPECT_FALSE(list.GetItem(-1, &item));
  ASSERT_TRUE(list.GetItem(3, &item));
  // An item added without a picture shows the placeholder, not the broken image used for failed
  // loads.
  EXPECT_EQ(item.pImage, list.GetPlaceholderImage());
  EXPECT_EQ(U8(item.strText.c_str()), "empty");
  EXPECT_TRUE(list.SetItemState(1, QVLS_SELECTED, 0));
  EXPECT_EQ(list.GetItemState(1), DWORD(QVLS_SELECTED));
  EXPECT_FALSE(list.SetItemState(9, QVLS_SELECTED, 0));
  EXPECT_EQ(list.GetItemState(9), 0u);
  // Item 0 dragged onto item 2.
  QPoint from = list.GetItemRect(0).center(), to = list.GetItemRect(2).center();
  QTest::mousePress(list.viewport(), Qt::LeftButton, Qt::NoModifier, from);
  // Built by hand with the left button among the held buttons, so the list sees a drag and not a
  // hover. The first move of 30 pixels exceeds Qt's default drag distance of 10; the second
  // reaches the target.
  QMouseEvent move(QEvent::MouseMove, from + QPoint(30, 0), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(list.viewport(), &move);
  QMouseEvent move2(QEvent::MouseMove, to, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(list.viewport(), &move2);
  QTest::mouseRelease(list.viewport(), Qt::LeftButton, Qt::NoModifier, to);
  // An ASSERT, since the next line reads element 0.
  ASSERT_EQ(list.exchanged.size(), 1u);
  EXPECT_EQ(list.exchanged[0], std::make_pair(0, 2));
  // A click without a drag only selects.
  QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, list.GetItemRect(2).center());
  // Still the one exchange from the drag, so press and release on the same spot did not ask for
  // another.
  EXPECT_EQ(list.exchanged.size(), 1u);
  EXPECT_EQ(list.GetSelectedCount(), 1);
  EXPECT_TRUE(list.GetItemState(2) & QVLS_SELECTED);
}

}  // namespace
