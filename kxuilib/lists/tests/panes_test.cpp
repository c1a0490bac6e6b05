// The information pane with EXIF facts and counts, the EXIF preview, the
// picture control, the capture toolbar's ranges, the list toolbar and the
// loading animation.
#include <libexif/exif-data.h>

#include <QTest>
#include <QToolButton>

#include <ctime>

#include "foundation/convert.h"
#include "kxuilib/controls/image_static.h"
#include "kxuilib/controls/sc_toolbar.h"
#include "kxuilib/lists/animate_image.h"
#include "kxuilib/lists/exif_info.h"
#include "kxuilib/lists/file_info_bar.h"
#include "kxuilib/lists/image_listview.h"
#include "kxuilib/lists/tests/lists_fixture.h"
#include "kxuilib/lists/thumbnail_cache.h"
#include "kxuilib/lists/time_text.h"
#include "platform/ui/frame_wnd.h"

using namespace liststest;

namespace {

// Puts one ASCII entry into the given IFD of d. The entry must join the IFD before
// exif_entry_initialize, which does nothing for an entry that has no parent.
void SetText(ExifData* d, ExifIfd ifd, ExifTag tag, const char* text) {
  ExifEntry* e = exif_entry_new();
  exif_content_add_entry(d->ifd[ifd], e);
  exif_entry_initialize(e, tag);
  // The closing NUL is part of an EXIF ASCII value, so "QV-1" is stored with 5 components.
  size_t n = strlen(text) + 1;
  // Initializing may already have given the entry a default value for its tag. That buffer is
  // dropped for one from malloc, since libexif frees the data with the entry.
  free(e->data);
  e->data = static_cast<unsigned char*>(malloc(n));
  memcpy(e->data, text, n);
  e->size = static_cast<unsigned int>(n);
  e->components = n;
  e->format = EXIF_FORMAT_ASCII;
  // The IFD took its own reference when the entry was added, so giving up this one leaves the
  // entry alive until the whole ExifData is released.
  exif_entry_unref(e);
}

// A JPEG whose EXIF block names the camera and the time taken, with a preview.
bool WriteCameraJpeg(const std::string& path, long w, long h) {
  ExifData* d = exif_data_new();
  exif_data_set_byte_order(d, EXIF_BYTE_ORDER_INTEL);
  SetText(d, EXIF_IFD_0, EXIF_TAG_MAKE, "QuorvaneCam");
  SetText(d, EXIF_IFD_0, EXIF_TAG_MODEL, "QV-1");
  SetText(d, EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL, "2021:07:04 10:20:30");
  std::vector<BYTE> preview;
  Ramp(160, 120, 9).Encode(preview, CXIMAGE_FORMAT_JPG);
  // libexif frees the preview together with d, so it needs a malloc copy and not the vector's own
  // memory.
  d->data = static_cast<unsigned char*>(malloc(preview.size()));
  memcpy(d->data, preview.data(), preview.size());
  d->size = static_cast<unsigned int>(preview.size());
  unsigned char* raw = nullptr;
  unsigned int rawSize = 0;
  exif_data_save_data(d, &raw, &rawSize);
  // The saved block is a buffer of its own, so d can go before raw is used; raw stays ours to
  // free.
  exif_data_unref(d);
  CKXImage img = Ramp(w, h, 3);
  std::vector<BYTE> app1 = {'E', 'x', 'i', 'f', 0, 0};
  // The six header bytes are already in app1, so the copy skips them in raw; otherwise the header
  // would stand there twice.
  app1.insert(app1.end(), raw + 6, raw + rawSize);  // libexif's block starts with the header too
  free(raw);
  img.SetExifData(app1);
  return img.SaveFile(W(path).c_str(), CXIMAGE_FORMAT_JPG);
}

class PanesTest : public qvtest::AppTest {
 protected:
  // Each test gets a fresh fixture and so its own folder, which lets two tests both write a
  // camera.jpg.
  TempFolder dir;
};

TEST_F(PanesTest, InformationPaneShowsFactsExifAndCounts) {
  const std::string p = dir / "camera.jpg";
  ASSERT_TRUE(WriteCameraJpeg(p, 800, 600));
  CPicFileInfoBar bar;
  ASSERT_TRUE(bar.ShowFileInfoBar(W(p).c_str()));
  EXPECT_EQ(bar.GetTitle(), "camera.jpg");
  EXPECT_EQ(bar.GetFact("Dimensions"), "800 x 600");
  EXPECT_EQ(bar.GetFact("Folder").toStdString(), dir.path());
  EXPECT_EQ(bar.GetFact("Camera maker"), "QuorvaneCam");
  EXPECT_EQ(bar.GetFact("Camera model"), "QV-1");
  EXPECT_TRUE(bar.GetFact("Date taken").startsWith("2021:07:04")) << bar.GetFact("Date taken").toStdString();
  EXPECT_TRUE(bar.GetFact("Size").contains("(")) << bar.GetFact("Size").toStdString();
  EXPECT_TRUE(bar.GetPreview()->HasImage());
  // A temporary copy shown as the device's item.
  ASSERT_TRUE(bar.ShowFileInfoBar(W(p).c_str(), u"/phone/DCIM/IMG_1.jpg"));
  // Title and folder now follow the second path, while the file itself is still read from the
  // first.
  EXPECT_EQ(bar.GetTitle(), "IMG_1.jpg");
  EXPECT_EQ(bar.GetFact("Folder"), "/phone/DCIM");
  // A missing file makes the call return false, yet the pane is still filled, with an Error fact
  // to show.
  EXPECT_FALSE(bar.ShowFileInfoBar(W(dir / "none.jpg").c_str()));
  EXPECT_FALSE(bar.GetFact("Error").isEmpty());
  // Several items: their count and total size, folders with their content.
  ASSERT_EQ(mkdir((dir / "sub").c_str(), 0755), 0);
  ASSERT_TRUE(WriteBytes(dir / "sub/a.bin", std::string(1000, 'a')));
  ASSERT_TRUE(WriteBytes(dir / "sub/b.bin", std::string(24, 'b')));
  ASSERT_TRUE(WriteBytes(dir / "c.bin", std::string(2000, 'c')));
  TStringList items;
  AppendStringToList(items, W(dir / "sub").c_str());
  AppendStringToList(items, W(dir / "c.bin").c_str());
  AppendStringToList(items, W(dir / "camera.jpg").c_str());
  bar.ShowMultiItemInfo(items);
  EXPECT_TRUE(bar.GetTitle().startsWith("3 "));
  // Just the items handed in are counted here: c.bin and camera.jpg. The two files inside sub add
  // their bytes to the total below but not to this count.
  EXPECT_EQ(bar.GetFact("Files"), "2");
  EXPECT_EQ(bar.GetFact("Folders"), "1");
  const int64_t total = 1000 + 24 + 2000 + static_cast<int64_t>(ReadBytes(p).size());
  WCHAR expect[64];
  // The expected text comes from the same formatter, so the check is on the sum and not on how
  // sizes are worded.
  FormatByteSize(total, expect, 64, true);
  EXPECT_EQ(bar.GetFact("Total size"), QString::fromUtf16(expect));
  EXPECT_FALSE(bar.GetPreview()->HasImage());
  bar.ClearInfo();
  EXPECT_TRUE(bar.GetLabels().isEmpty());
}

TEST_F(PanesTest, ExifFactsAndThePreviewInside) {
  const std::string p = dir / "camera.jpg";
  ASSERT_TRUE(WriteCameraJpeg(p, 640, 480));
  ST_ExifFacts facts;
  ASSERT_TRUE(ReadExifFacts(W(p).c_str(), facts));
  struct tm t = {};
  // tm_year counts from 1900 and tm_mon from 0, so 121 and 6 stand for July 2021.
  t.tm_year = 121;
  t.tm_mon = 6;
  t.tm_mday = 4;
  t.tm_hour = 10;
  t.tm_min = 20;
  t.tm_sec = 30;
  // EXIF gives no time zone with this tag. The digits are expected to be taken as UTC, whatever
  // zone the machine runs in.
  EXPECT_EQ(facts.nPhotoTime, static_cast<int64_t>(timegm(&t)));
  CQVImageFile* preview = CQVThumbnailCache::LoadExifPreviewImage(W(p).c_str());
  ASSERT_NE(preview, nullptr);
  // 160 x 120 is the size of the embedded preview; the main picture is 640 x 480. The caller owns
  // the returned image.
  EXPECT_EQ(preview->GetWidth(), 160u);
  EXPECT_EQ(preview->GetHeight(), 120u);
  delete preview;
  ASSERT_TRUE(WritePicture(dir / "plain.png", 20, 20));
  EXPECT_FALSE(ReadExifFacts(W(dir / "plain.png").c_str(), facts));
  EXPECT_EQ(CQVThumbnailCache::LoadExifPreviewImage(W(dir / "plain.png").c_str()), nullptr);
  // Zero stands for no time and gives an empty text, not a date in 1970.
  EXPECT_EQ(U8(TimeToStr(0).c_str()), "");
  EXPECT_EQ(TimeToStr(static_cast<int64_t>(timegm(&t))).GetLength(), 19);
}

TEST_F(PanesTest, PictureControlFitsItsPicture) {
  CKXImageStatic pic;
  pic.resize(200, 100);
  EXPECT_TRUE(pic.GetImageRect().isEmpty());
  CKXImage wide = Ramp(400, 100);
  pic.SetImage(&wide);
  // 400 x 100 is halved to fit the width of 200, giving 200 x 50; the 50 rows left over are split,
  // so the top is 25.
  EXPECT_EQ(pic.GetImageRect(), QRect(0, 25, 200, 50));
  CKXImage small = Ramp(40, 20);
  pic.SetImage(&small);
  // A picture smaller than the control keeps its size and is centred: (200 - 40) / 2 = 80 and (100
  // - 20) / 2 = 40.
  EXPECT_EQ(pic.GetImageRect(), QRect(80, 40, 40, 20));
  pic.SetEnlarge(true);
  // With enlarging on, the same 40 x 20 picture grows five times and fills the control exactly.
  EXPECT_EQ(pic.GetImageRect(), QRect(0, 0, 200, 100));
  QImage shot = pic.grab().toImage();
  EXPECT_EQ(shot.size(), QSize(200, 100));
  pic.ClearImage();
  EXPECT_FALSE(pic.HasImage());
}

TEST_F(PanesTest, CaptureToolbarShowsAndHidesRanges) {
  qv::CFrameWnd frame;
  CSCToolbar bar(&frame);
  ASSERT_TRUE(bar.LoadButtons(&frame, 900, {33230, 33231, 0, 33232, 33233, 33234}, qv::CToolBarImages()));
  for (UINT id : {33230u, 33231u, 33232u, 33233u, 33234u}) EXPECT_TRUE(bar.IsButtonShown(id)) << id;
  // Both ends of the range are included: 33232 and 33234 are hidden, and 33231 just before it
  // stays.
  bar.ShowButtons(33232, 33234, false);
  EXPECT_TRUE(bar.IsButtonShown(33231));
  EXPECT_FALSE(bar.IsButtonShown(33232));
  EXPECT_FALSE(bar.IsButtonShown(33234));
  // Equal ends address a single button, and its neighbours keep their state.
  bar.ShowButtons(33233, 33233, true);
  EXPECT_TRUE(bar.IsButtonShown(33233));
  EXPECT_FALSE(bar.IsButtonShown(33232));
  // An id that was never loaded counts as not shown.
  EXPECT_FALSE(bar.IsButtonShown(40000));
}

// Records the ids that reach the list's click hook, so the test can see that a button press
// arrives there.
class ToolList : public CQVImageListView {
 public:
  std::vector<UINT> clicks;
  bool OnToolBarItemClicked(UINT id) override {
    clicks.push_back(id);
    return true;
  }
};

TEST_F(PanesTest, ListToolbarButtonsAndTheLoadingAnimation) {
  ToolList list;
  list.resize(400, 300);
  ASSERT_TRUE(list.Create(nullptr));
  list.show();
  ASSERT_TRUE(list.EnableToolBar(1, 30, 0, true));
  ASSERT_TRUE(list.AddButton(u"Add Picture", 7008, GetKXUILibRes(u"Add"), GetKXUILibModule()));
  ASSERT_TRUE(list.AddButton(u"Clear all", 7009, GetKXUILibRes(u"Clear"), GetKXUILibModule()));
  // An id can be used once; the second 7008 is refused even though its text differs.
  EXPECT_FALSE(list.AddButton(u"again", 7008, u"Add", nullptr));
  // The last argument is the position: 0 puts 7007 ahead of the two buttons added earlier.
  ASSERT_TRUE(list.AddButton(u"First", 7007, u"Select", GetKXUILibModule(), 0));
  EXPECT_EQ(list.GetButtonIds(), (std::vector<UINT>{7007, 7008, 7009}));
  EXPECT_FALSE(list.GetButton(7008)->icon().isNull());
  EXPECT_TRUE(list.EnableButton(7009, false));
  EXPECT_FALSE(list.IsButtonEnabled(7009));
  EXPECT_TRUE(list.ChangeButtonText(7008, u"Ajouter"));
  EXPECT_EQ(list.GetButtonText(7008), "Ajouter");
  list.GetButton(7008)->click();
  EXPECT_EQ(list.clicks, std::vector<UINT>{7008});
  // The items start below the bar.
  EXPECT_EQ(list.viewport()->geometry().top(), 30);
  EXPECT_TRUE(list.RemoveButton(7007));
  EXPECT_FALSE(list.HasButton(7007));
  // The busy flag of a list's own worker shows the animation until it clears.
  list.m_bLoading = 1;
  // The flag is a plain field set by hand here, so the posted message is what makes the list look
  // at it again.
  list.PostMessage(QVLM_UPDATE_VIEW);
  ASSERT_TRUE(qvtest::WaitUntil([&] { return list.GetAnimate().IsVisible(); }));
  // Being visible is not enough: the step has to move on from this value, which shows that the
  // animation is running.
  int step = list.GetAnimate().GetStep();
  ASSERT_TRUE(qvtest::WaitUntil([&] { return list.GetAnimate().GetStep() != step; }));
  list.m_bLoading = 0;
  list.PostMessage(QVLM_UPDATE_VIEW);
  ASSERT_TRUE(qvtest::WaitUntil([&] { return !list.GetAnimate().IsVisible(); }));
  // 3092 shows and hides it too.
  list.PostMessage(QVLM_LOADING, 1);
  ASSERT_TRUE(qvtest::WaitUntil([&] { return list.GetAnimate().IsVisible(); }));
  list.PostMessage(QVLM_LOADING, 0);
  ASSERT_TRUE(qvtest::WaitUntil([&] { return !list.GetAnimate().IsVisible(); }));
  CAnimateImage anim;
  // Progress above the top of the range is held at 100.
  anim.SetProgress(140);
  EXPECT_EQ(anim.GetProgress(), 100);
}

}  // namespace
