// The GIF maker's frame list: loading, limits, paste, exchange and sizes.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include "kxuilib/model/qvcanvas.h"
#include "kxuilib/view/canvas_clipboard.h"
#include "platform/ui/tests/ui_test_app.h"
#include "tools/layout/animation/animation_frame_list.h"

namespace {

// Stands in for the tool window: tests clear active to close the list to changes and read recalcs
// to see how often the strip was asked to lay itself out.
struct FakeOwner : IAnimationListOwner {
  bool active = true;
  int recalcs = 0;
  // Recursive, so a thread that already holds the strip may lock it again.
  std::recursive_mutex strip;
  bool IsActiveTool() const override { return active; }
  std::recursive_mutex& StripLock() override { return strip; }
  void RecalcStrip() override { ++recalcs; }
};

CKXImage Flat(long w, long h, RGBQUAD c = RGBQUAD{40, 80, 120, 0}) {
  CKXImage img;
  img.Create(w, h, 24);
  img.SetRectColor(0, 0, w, h, c);
  return img;
}

std::u16string U16(const QString& s) { return s.toStdU16String(); }

// False for a missing program, a time-out, a crash and a non-zero exit alike.
bool Convert(const QStringList& args) {
  QProcess p;
  p.start("convert", args);
  return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

class FrameListTest : public qvtest::AppTest {
 protected:
  QTemporaryDir dir;
  QString Path(const char* name) const { return dir.filePath(name); }
  bool Save(CKXImage img, const char* name) { return img.Save(U16(Path(name)).c_str(), CXIMAGE_FORMAT_PNG); }
};

TEST_F(FrameListTest, AnimatedGifGivesItsFramesWithTheirDelays) {
  // Each -delay applies to the images after it, in hundredths of a second, the unit GetFrameDelay
  // gives back.
  ASSERT_TRUE(Convert({"-size", "30x20", "-delay", "7", "xc:red", "-delay", "12", "xc:lime", "-delay", "30",
                       "xc:blue", Path("three.gif")}));
  CAnimationFrameList list;
  ASSERT_TRUE(list.LoadPictureFile(U16(Path("three.gif")).c_str()));
  ASSERT_EQ(list.GetCount(), 3);
  const DWORD delays[] = {7, 12, 30};
  // Red identifies the first frame: lime and blue have none.
  const BYTE reds[] = {255, 0, 0};
  for (int i = 0; i < 3; ++i) {
    CQVImageFile* f = list.GetFrame(i)->pImage;
    EXPECT_EQ(f->GetFrameDelay(), delays[i]) << i;
    EXPECT_EQ(f->GetBpp(), 32) << i;
    // A loaded frame stands alone: 0 says that it carries no further frames of its own.
    EXPECT_EQ(f->GetNumFrames(), 0) << i;
    EXPECT_EQ(f->GetPixelColor(5, 5).rgbRed, reds[i]) << i;
  }
  // Loading moves the current frame to the last one added: three frames, index 2.
  EXPECT_EQ(list.m_nCurrent, 2);
}

TEST_F(FrameListTest, WidthLimitShrinksOnlyWiderPicturesAndKeepsEachFramesShape) {
  ASSERT_TRUE(Save(Flat(1200, 800), "wide.png"));
  ASSERT_TRUE(Save(Flat(500, 2000), "tall.png"));
  // The reader gives every frame of a GIF at the screen's size, a frame
  // smaller than it drawn in place: each is limited like the whole picture.
  ASSERT_TRUE(Convert({"-size", "1200x800", "xc:red", "(", "-size", "400x100", "xc:blue", ")", "+repage",
                       Path("mixed.gif")}));
  struct Case {
    const char* file;
    int limit;
    std::vector<std::pair<DWORD, DWORD>> sizes;
  } cases[] = {
      {"wide.png", 600, {{600, 400}}},
      {"wide.png", 8000, {{1200, 800}}},
      {"tall.png", 600, {{500, 2000}}},
      {"mixed.gif", 600, {{600, 400}, {600, 400}}},
  };
  // A limit of 600 halves 1200 by 800 to 600 by 400. tall.png is 500 wide, so its 2000 rows stay.
  for (const Case& c : cases) {
    CAnimationFrameList list;
    // Set before loading, since the size is reduced as the file comes in.
    list.m_nMaxWidth = c.limit;
    ASSERT_TRUE(list.LoadPictureFile(U16(Path(c.file)).c_str())) << c.file;
    ASSERT_EQ(list.GetCount(), static_cast<int>(c.sizes.size())) << c.file;
    for (size_t i = 0; i < c.sizes.size(); ++i) {
      EXPECT_EQ(list.GetFrame(static_cast<int>(i))->pImage->GetWidth(), c.sizes[i].first) << c.file << " " << i;
      EXPECT_EQ(list.GetFrame(static_cast<int>(i))->pImage->GetHeight(), c.sizes[i].second) << c.file << " " << i;
    }
  }
}

TEST_F(FrameListTest, ProjectGivesItsPreviewAndBadFilesAddNothing) {
  CQVCanvas canvas;
  // Full red in RGBQUAD order, found again below in the project's preview.
  ASSERT_TRUE(canvas.CreateCanvas(Flat(64, 48, RGBQUAD{0, 0, 255, 0})));
  ASSERT_TRUE(canvas.SaveToQVD(U16(Path("p.QNimage")).c_str(), 1, 0));
  QFile junk(Path("junk.png"));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("not a picture at all");
  junk.close();

  CAnimationFrameList list;
  ASSERT_TRUE(list.LoadPictureFile(U16(Path("p.QNimage")).c_str()));
  ASSERT_EQ(list.GetCount(), 1);
  EXPECT_EQ(list.GetFrame(0)->pImage->GetWidth(), 64u);
  EXPECT_EQ(list.GetFrame(0)->pImage->GetPixelColor(10, 10).rgbRed, 255);
  EXPECT_FALSE(list.LoadPictureFile(U16(Path("junk.png")).c_str()));
  EXPECT_FALSE(list.LoadPictureFile(U16(Path("missing.png")).c_str()));
  // The two failed loads leave the count and the current frame as the project left them.
  EXPECT_EQ(list.GetCount(), 1);
  EXPECT_EQ(list.m_nCurrent, 0);
}

TEST_F(FrameListTest, PasteGoesAfterTheCurrentFrame) {
  FakeOwner owner;
  CAnimationFrameList list(&owner);
  ASSERT_TRUE(CopyPictureToClipboard(Flat(20, 10, RGBQUAD{0, 0, 200, 0})));
  ASSERT_TRUE(list.PasteFrame());
  ASSERT_EQ(list.GetCount(), 1);
  // Into an empty list the paste becomes frame 0.
  EXPECT_EQ(list.m_nCurrent, 0);

  list.RemoveAll();
  for (int i = 0; i < 5; ++i) {
    CKXImage f = Flat(10 + i, 10);
    ASSERT_TRUE(list.AddFrame(&f));
  }
  // The frames are 10 to 14 wide. Pasting after index 2 puts the 20 wide picture at 3 and pushes
  // the 13 wide one from 3 to 4.
  list.m_nCurrent = 2;
  ASSERT_TRUE(list.PasteFrame());
  ASSERT_EQ(list.GetCount(), 6);
  EXPECT_EQ(list.m_nCurrent, 3);
  EXPECT_EQ(list.GetFrame(3)->pImage->GetWidth(), 20u);
  EXPECT_EQ(list.GetFrame(4)->pImage->GetWidth(), 13u);

  owner.active = false;  // another tool window is in front
  EXPECT_FALSE(list.PasteFrame());
  EXPECT_EQ(list.GetCount(), 6);
}

TEST_F(FrameListTest, ExchangeMovesPicturesNotTransitions) {
  FakeOwner owner;
  CAnimationFrameList list(&owner);
  const int codes[] = {0, 5, 0, 9};
  for (int i = 0; i < 4; ++i) {
    CKXImage f = Flat(10 + i, 10);
    ASSERT_TRUE(list.AddFrame(&f));
    list.GetFrame(i)->nTransition = codes[i];
  }
  list.GetFrame(1)->strFileName = u"one";
  // The current frame becomes the second index. Widths 11 and 13 change places and the file name
  // goes with its picture; the codes 5 and 9 belong to the positions and stay.
  list.ExchangeFrames(1, 3);
  EXPECT_EQ(list.m_nCurrent, 3);
  EXPECT_EQ(list.GetFrame(1)->pImage->GetWidth(), 13u);
  EXPECT_EQ(list.GetFrame(3)->pImage->GetWidth(), 11u);
  EXPECT_TRUE(list.GetFrame(3)->strFileName == u"one");
  for (int i = 0; i < 4; ++i) EXPECT_EQ(list.GetFrame(i)->nTransition, codes[i]) << i;

  list.ExchangeFrames(0, 4);  // out of range
  EXPECT_EQ(list.GetFrame(0)->pImage->GetWidth(), 10u);
  owner.active = false;
  // With the owner inactive, neither this call nor the next may change the list.
  list.ExchangeFrames(0, 1);
  list.RemoveFrame(0);
  EXPECT_EQ(list.GetFrame(0)->pImage->GetWidth(), 10u);
  EXPECT_EQ(list.GetCount(), 4);
  owner.active = true;
  list.RemoveFrame(0);
  EXPECT_EQ(list.GetCount(), 3);
  // Counted over the whole test, so four adds, the exchanges and both removals together may cause
  // one recalculation.
  EXPECT_EQ(owner.recalcs, 1);
}

TEST_F(FrameListTest, LargestAndSmallestSizesWhateverTheOrder) {
  CAnimationFrameList list;
  int w = -1, h = -1;
  list.GetLargestFrameSize(w, h);
  EXPECT_EQ(w, -1);  // nothing to measure: left as it was
  for (auto s : {std::make_pair(400, 300), std::make_pair(300, 500), std::make_pair(350, 350)}) {
    CKXImage f = Flat(s.first, s.second);
    ASSERT_TRUE(list.AddFrame(&f));
  }
  list.GetLargestFrameSize(w, h);
  // Width and height are looked up separately: 400 comes from the first picture and 500 from the
  // second, so no frame need measure 400 by 500.
  EXPECT_EQ(w, 400);
  EXPECT_EQ(h, 500);
  list.GetSmallestFrameSize(w, h);
  // 300 wide is the second picture, 300 high the first.
  EXPECT_EQ(w, 300);
  EXPECT_EQ(h, 300);
  list.GetFirstFrameSize(w, h);
  EXPECT_EQ(w, 400);
  EXPECT_EQ(h, 300);
}

TEST_F(FrameListTest, ReplaceNeedsACurrentFrame) {
  CAnimationFrameList list;
  CKXImage big = Flat(80, 60);
  // Replacing isn't adding: with no current frame the list stays empty.
  EXPECT_FALSE(list.ReplaceCurrentFrame(&big));
  EXPECT_EQ(list.GetCount(), 0);
  CKXImage f = Flat(10, 10);
  ASSERT_TRUE(list.AddFrame(&f));
  list.GetFrame(0)->strFileName = u"a";
  list.SetFrameDelayAll(50);
  ASSERT_TRUE(list.ReplaceCurrentFrame(&big));
  EXPECT_EQ(list.GetCurrentPicture()->GetWidth(), 80u);
  // The new picture takes over the delay of the frame it replaces, while the file name, which
  // belonged to the old picture, is cleared.
  EXPECT_EQ(list.GetCurrentPicture()->GetFrameDelay(), 50u);
  EXPECT_TRUE(list.GetFrame(0)->strFileName.IsEmpty());
  // Created without a size, so it holds no pixels; both calls refuse it.
  CKXImage invalid;
  EXPECT_FALSE(list.ReplaceCurrentFrame(&invalid));
  EXPECT_FALSE(list.AddFrame(&invalid));
}

}  // namespace
