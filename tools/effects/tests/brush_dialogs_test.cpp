// The brush dialogs of the effect tool (cut-out, erase, mask cut-out) and
// the make-up dialogs, on the test host and with the real library.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>

#include <memory>

#include "kximage/effect_descriptions.h"
#include "tools/effects/dialogs/all_dialogs.h"
#include "tools/effects/tests/effect_test_util.h"

namespace {

// The portrait test checks for this file but loads it through its own UTF-16 literal of the same
// path, so the two must change together.
const char* kPortrait = "/usr/lib/python3/dist-packages/skimage/data/astronaut.png";

// Gives each test a fresh effect host as the main tool and an empty working folder, and offers
// helpers that prepare a dialog and paint marks as a user would.
class BrushDialogs : public qvtest::AppTest {
 protected:
  void SetUp() override {
    host.reset(new CTestHostFrame(EFFECT_HOST_EFFECT));
    host->show();
    host->MakeMain();
    // The process id keeps test programs that run side by side out of each other's folder.
    tmp = QDir::tempPath() + "/qv-brush-" + QString::number(qApp->applicationPid());
    QDir().mkpath(tmp);
  }
  void TearDown() override {
    // The host goes first, so nothing of it still uses the folder when that is deleted.
    host.reset();
    QDir(tmp).removeRecursively();
  }
  // Opens as the method bar does: overlay flag set, one undo step recorded.
  void OpenAsMethodBar(CKXEffectDialog& d) {
    // A picture must be open already, because the undo step is taken from its canvas layer. Tests
    // that count undo steps do so after this call, so that this one is included.
    host->bOverlay = true;
    CQVCanvas& c = host->Canvas();
    c.GetHistory().AddChangeLayerData(c.GetLayeredManage(), c.GetCanvasLayer(), 3);
    d.m_bHistoryStep = 1;
    d.m_bRunPending = 0;
    d.m_bAutoExpand = 0;
  }
  // Paints a mark of colour c into the overlay over r (canvas pixels, top first).
  void Mark(QRect r, RGBQUAD c) {
    ASSERT_TRUE(host->CreateOverlayImage());
    const long H = long(host->imgOverlay.GetHeight());
    // The overlay's rows count from the bottom and the end coordinates are exclusive. On a canvas
    // 150 high, QRect(90, 65, 20, 20) has bottom() 84, so rows 65 up to 85 and columns 90 up to
    // 110 are filled: 20 by 20 pixels.
    host->imgOverlay.SetRectColor(r.left(), H - 1 - r.bottom(), r.right() + 1, H - r.top(), c, true);
  }
  std::unique_ptr<CTestHostFrame> host;
  QString tmp;
};

TEST(CutoutSizes, WorkSizeByQuality) {
  // Quality 2 gives 500 by 500 whatever the picture's size, even enlarging 100 by 80. An unknown
  // quality such as 7 leaves the size alone. Width and height are limited separately, so 6000 by
  // 1000 may become 2000 by 500 and lose its proportions.
  struct {
    int q;
    long w, h, ow, oh;
  } rows[] = {{0, 6000, 1000, 2000, 500}, {1, 6000, 1000, 1000, 250}, {2, 6000, 1000, 500, 500},
              {2, 100, 80, 500, 500},     {7, 640, 480, 640, 480},     {0, 640, 480, 320, 240}};
  for (const auto& r : rows) {
    long w = 0, h = 0;
    CutoutWorkSize(r.q, r.w, r.h, w, h);
    EXPECT_EQ(w, r.ow) << r.q << " " << r.w;
    EXPECT_EQ(h, r.oh) << r.q << " " << r.w;
  }
}

TEST_F(BrushDialogs, PenSizeRangeAndBrushes) {
  // The large picture's values fit 3000 / 16 = 187 for the pen and 8 * 187 = 1496 for the slider's
  // end. The small one would get only 30 that way, and 50 is expected, with 500 as the end.
  struct {
    long w, h;
    int pen, top;
  } sizes[] = {{640, 480, 50, 500}, {4000, 3000, 187, 1496}};
  for (const auto& s : sizes) {
    ASSERT_TRUE(host->OpenPicture(fxt::Busy(s.w, s.h)));
    CDlgEditorEffectCutout d;
    OpenAsMethodBar(d);
    fxt::RunDialog(d, [&](CKXEffectDialog&) {
      EXPECT_EQ(d.m_nPenSize, s.pen);
      EXPECT_EQ(d.SizeRow().slider->maximum(), s.top);
      EXPECT_FALSE(d.GetProgress()->isVisible());
      // The keep brush is chosen at opening.
      EXPECT_EQ(d.PushedBrush(), IDC_CUTOUT_KEEP);
      EXPECT_EQ(host->brush.nTool, 19);
      EXPECT_EQ(host->brush.nBrushKind, 18);
      EXPECT_EQ(host->brush.nSize, s.pen);
      // Whole-number division: a pen of 50 gives a spacing of 12, and 187 gives 46.
      EXPECT_EQ(host->brush.nSpacing, s.pen / 4);
      EXPECT_EQ(host->brush.color.rgbGreen, 255);
      EXPECT_EQ(host->brush.color.rgbReserved, 160);
      d.OnBrush(IDC_CUTOUT_REMOVE);
      EXPECT_EQ(host->brush.color.rgbRed, 255);
      EXPECT_EQ(host->brush.nOpacity, 160);
      // Changing the size must keep the brush's opacity and must not choose the tool again.
      d.SizeRow().slider->setValue(80);
      d.SizeRow().onSliderReleased();
      EXPECT_EQ(host->brush.nOpacity, 160);
      EXPECT_FALSE(host->brush.bSetTool);
      // The eraser paints a fully transparent colour at full opacity, so it removes marks instead
      // of thinning them. A later size change must not bring back the 160 of the marking brushes.
      d.OnBrush(IDC_CUTOUT_ERASER);
      EXPECT_EQ(host->brush.nOpacity, 255);
      EXPECT_EQ(host->brush.color.rgbReserved, 0);
      d.SizeRow().onSliderReleased();
      EXPECT_EQ(host->brush.nOpacity, 255);
    });
  }
  // The mask dialog paints black and white at full opacity, in place of the half-transparent green
  // and red. It runs on the last picture the loop opened.
  CDlgEditorEffectMaskCutout mask;
  OpenAsMethodBar(mask);
  fxt::RunDialog(mask, [&](CKXEffectDialog&) {
    EXPECT_EQ(host->brush.color.rgbRed, 255);  // white keeps
    EXPECT_EQ(host->brush.nOpacity, 255);
    mask.OnBrush(IDC_CUTOUT_REMOVE);
    EXPECT_EQ(host->brush.color.rgbRed, 0);
    mask.SizeRow().onSliderReleased();
    EXPECT_EQ(host->brush.nOpacity, 255);
  });
}

// Each dialog shows its own two illustrations (marks, then the result) from
// the user's data folder, where the shell copies the program's Data.
TEST_F(BrushDialogs, IllustrationsFromTheDataFolder) {
  // The variable belongs to the whole process, so its old value is put back after the dialogs. A
  // null value means it was not set, and then it is removed instead of being set to an empty text.
  const QByteArray oldHome = qgetenv("XDG_DATA_HOME");
  const QString home = tmp + "/data";
  ASSERT_TRUE(QDir().mkpath(home + "/Quorvane"));
  ASSERT_TRUE(QFile::link(QString::fromLocal8Bit(qgetenv("QV_BIN_DIR")) + "/Data", home + "/Quorvane/Data"));
  qputenv("XDG_DATA_HOME", home.toLocal8Bit());
  // Three dialogs with two pictures each give six images, and each is compared with all later
  // ones: 15 pairs.
  std::vector<QImage> seen;
  for (CUTOUT_KIND kind : {CUTOUT_CUT, CUTOUT_ERASE, CUTOUT_MASK}) {
    CDlgEditorEffectCutout d(kind);
    OpenAsMethodBar(d);
    fxt::RunDialog(d, [&](CKXEffectDialog&) {
      for (UINT id : {1646u, 1647u}) {
        auto* label = qobject_cast<QLabel*>(d.GetDlgItem(id));
        ASSERT_NE(label, nullptr) << kind << " " << id;
        const QImage pic = label->pixmap(Qt::ReturnByValue).toImage();
        EXPECT_EQ(pic.size(), QSize(150, 100)) << kind << " " << id;
        seen.push_back(pic);
      }
    });
  }
  if (oldHome.isNull()) qunsetenv("XDG_DATA_HOME");
  else qputenv("XDG_DATA_HOME", oldHome);
  // Six different pictures.
  for (size_t i = 0; i < seen.size(); ++i)
    for (size_t j = i + 1; j < seen.size(); ++j) EXPECT_NE(seen[i], seen[j]) << i << " " << j;
}

TEST_F(BrushDialogs, ClearAllMakesATransparentOverlay) {
  ASSERT_TRUE(host->OpenPicture(fxt::Busy(60, 40)));
  CDlgEditorEffectInPaint d;
  OpenAsMethodBar(d);
  host->imgOverlay.Destroy();
  fxt::RunDialog(d, [&](CKXEffectDialog&) {
    // Destroyed once more inside the dialog, so that whatever the opening did, the button finds no
    // overlay and has to create one.
    host->imgOverlay.Destroy();
    fxt::Click(d, IDC_CUTOUT_CLEAR);
    ASSERT_TRUE(host->imgOverlay.IsValid());
    EXPECT_EQ(host->imgOverlay.GetWidth(), 60u);
    EXPECT_EQ(host->imgOverlay.GetPixelColor(30, 20, true).rgbReserved, 0);
  });
  // Cancel leaves no overlay behind.
  EXPECT_FALSE(host->imgOverlay.IsValid());
  EXPECT_FALSE(host->bOverlay);
}

TEST_F(BrushDialogs, CutoutLeavesTheBackgroundTransparent) {
  CKXImage pic;
  // Grey ground with a 60 by 60 object in the middle. Colours are given as blue, green, red,
  // alpha, so the object is red.
  pic.Create(200, 150, 24);
  pic.SetRectColor(0, 0, 200, 150, RGBQUAD{200, 200, 200, 255});
  pic.SetRectColor(70, 45, 130, 105, RGBQUAD{20, 30, 220, 255});  // the object
  ASSERT_TRUE(host->OpenPicture(pic));
  CDlgEditorEffectCutout d;
  OpenAsMethodBar(d);
  d.m_nQuality = 2;
  // Counted after OpenAsMethodBar has recorded its step: pressing OK must not add a second one.
  const int steps = host->Canvas().GetHistory().Count();
  const INT_PTR r = fxt::RunDialog(d, [&](CKXEffectDialog&) {
    // The green keep mark lies wholly inside the object; the two red remove bands run above and
    // below it without touching it.
    Mark(QRect(90, 65, 20, 20), RGBQUAD{0, 255, 0, 160});
    Mark(QRect(5, 5, 190, 10), RGBQUAD{0, 0, 255, 160});
    Mark(QRect(5, 135, 190, 10), RGBQUAD{0, 0, 255, 160});
    fxt::Click(d, IDC_CUTOUT_OK);
    // The dialog ends only when its work is done, so the click is followed by a wait of up to 60
    // seconds.
    ASSERT_TRUE(qvtest::WaitUntil([&] { return d.IsEnded(); }, 60000));
  });
  EXPECT_EQ(r, qv::IDOK);
  EXPECT_FALSE(host->bOverlay);
  EXPECT_FALSE(host->imgOverlay.IsValid());
  EXPECT_EQ(host->Canvas().GetHistory().Count(), steps);
  EXPECT_GT(host->nToolPoint, 0);
  const CKXImage out = fxt::LayerPicture(*host);
  // The first point is the object's centre. The second is background outside both red bands, so it
  // turns transparent only if the cut spreads beyond the marks themselves.
  EXPECT_EQ(out.GetPixelColor(100, 75, true).rgbReserved, 255);
  EXPECT_LT(out.GetPixelColor(20, 20, true).rgbReserved, 30);
  const std::string png = (tmp + "/cut.png").toStdString();
  // Each byte becomes one UTF-16 unit, which is right for plain ASCII paths only.
  ASSERT_TRUE(CKXImage(out).Save(std::u16string(png.begin(), png.end()).c_str(), CXIMAGE_FORMAT_PNG));
  std::string info;
  // The saved file is checked by a separate program: it must have an alpha channel and must not be
  // reported as opaque. The answer's upper or lower case does not matter.
  ASSERT_EQ(fxt::RunTool({"identify", "-format", "%[channels] %[opaque]", png}, &info), 0);
  EXPECT_NE(info.find("rgba"), std::string::npos) << info;
  EXPECT_NE(QString::fromStdString(info).indexOf("false", 0, Qt::CaseInsensitive), -1) << info;
}

TEST_F(BrushDialogs, EraseFillsTheMarkedBlobFromItsSurround) {
  CKXImage pic;
  pic.Create(160, 120, 24);
  pic.SetRectColor(0, 0, 160, 120, RGBQUAD{90, 140, 60, 255});
  // Copied before the blob is painted, so this is the result a perfect erase would give.
  CKXImage clean(pic);
  pic.SetRectColor(70, 50, 90, 70, RGBQUAD{0, 0, 255, 255});
  ASSERT_TRUE(host->OpenPicture(pic));
  CDlgEditorEffectInPaint d;
  OpenAsMethodBar(d);
  fxt::RunDialog(d, [&](CKXEffectDialog&) {
    // The blob is 20 by 20 and the mark 28 by 28, which leaves 4 marked pixels on every side, so
    // no edge of the blob stays unmarked.
    Mark(QRect(66, 46, 28, 28), RGBQUAD{0, 0, 255, 160});
    fxt::Click(d, IDC_CUTOUT_OK);
    ASSERT_TRUE(qvtest::WaitUntil([&] { return d.IsEnded(); }, 60000));
  });
  CKXImage out = fxt::LayerPicture(*host);
  // Without its alpha channel the result is compared by colour alone.
  out.AlphaDelete();
  const std::string a = (tmp + "/erased.png").toStdString(), b = (tmp + "/clean.png").toStdString();
  ASSERT_TRUE(out.Save(std::u16string(a.begin(), a.end()).c_str(), CXIMAGE_FORMAT_PNG));
  ASSERT_TRUE(clean.Save(std::u16string(b.begin(), b.end()).c_str(), CXIMAGE_FORMAT_PNG));
  std::string text;
  // The exit code is not checked, because compare also returns a nonzero code when the images
  // merely differ.
  fxt::RunTool({"compare", "-metric", "RMSE", a, b, "null:"}, &text);
  // The tool prints the absolute error and then, in brackets, the error on a scale from 0 to 1.
  // The bracketed number is read, so the limit is 2 percent.
  const double rmse = std::atof(text.substr(text.find('(') + 1).c_str());
  EXPECT_LT(rmse, 0.02) << text;
}

TEST_F(BrushDialogs, OkWithoutMarksStillEnds) {
  ASSERT_TRUE(host->OpenPicture(fxt::Busy(80, 60)));
  // Each kind has to finish with IDOK although there is nothing to work on; none may wait for
  // marks.
  for (int kind = 0; kind < 3; ++kind) {
    SCOPED_TRACE(kind);
    std::unique_ptr<CDlgEditorEffectCutout> d(new CDlgEditorEffectCutout(CUTOUT_KIND(kind)));
    OpenAsMethodBar(*d);
    EXPECT_EQ(fxt::RunDialog(*d, [&](CKXEffectDialog&) {
                fxt::Click(*d, IDC_CUTOUT_OK);
                ASSERT_TRUE(qvtest::WaitUntil([&] { return d->IsEnded(); }, 60000));
              }),
              qv::IDOK);
  }
}

// ---- make-up ----

TEST(CosmetThumbs, FitTable) {
  // Thumbnails are fitted into 96 by 64 and centred. 300 by 100 shrinks to 96 by 32 and starts at
  // row (64 - 32) / 2 = 16; 100 by 300 shrinks to 21 by 64 and starts at column 37. 50 by 40
  // already fits and is only centred, never enlarged.
  struct {
    int w, h;
    QRect r;
  } rows[] = {{300, 100, QRect(0, 16, 96, 32)}, {100, 300, QRect(37, 0, 21, 64)}, {50, 40, QRect(23, 12, 50, 40)},
              {96, 64, QRect(0, 0, 96, 64)}};
  for (const auto& row : rows) EXPECT_EQ(CosmetThumbRect(row.w, row.h), row.r) << row.w << "x" << row.h;
  // The initialiser is blue, green, red, alpha; the packed value has alpha in the top byte, then
  // blue, green and red.
  EXPECT_EQ(CosmetColorValue(RGBQUAD{0x30, 0x20, 0x10, 0x40}), 0x40302010u);
  // A null template name must give an empty string.
  CEffectEyeLash lash(nullptr, 0);
  EXPECT_TRUE(lash.m_strTemplate.IsEmpty());
}

class Cosmetics : public BrushDialogs {};

TEST_F(Cosmetics, ColourOpacityAndTemplates) {
  ASSERT_TRUE(host->OpenPicture(fxt::Busy(120, 90)));
  CDlgEditorEffectCosmetColor d;
  d.m_nKind = COSMET_EYESHADOW;
  // The alpha matches the opacity: 80 percent of 255 is 204. The folder below must also be set
  // before the dialog runs, since the templates are listed from it.
  d.m_colColor = RGBQUAD{128, 0, 68, 204};
  d.m_nOpacity = 80;
  d.m_strFolder = TStringW(reinterpret_cast<const WCHAR*>(
      (QString::fromLocal8Bit(qgetenv("QV_BIN_DIR")) + "/Data/Frame/Cosmet/EyeShadow").utf16()));
  fxt::RunDialog(d, [&](CKXEffectDialog&) {
    EXPECT_EQ(d.windowTitle(), "Eye Shadow");
    ASSERT_GE(d.TemplateNames().size(), 6u);
    EXPECT_EQ(d.Templates()->count(), int(d.TemplateNames().size()));
    EXPECT_NE(QString::fromUtf16(d.m_strTemplate.c_str()).indexOf("EyeShadow1.png"), -1);
    // The green passed in must be ignored because the automatic flag is set; red 68, blue 128 and
    // the alpha come from the starting colour.
    d.OnColor(0x00FF00, true);  // the automatic colour: the one it started with
    EXPECT_EQ(d.m_colColor.rgbRed, 68);
    EXPECT_EQ(d.m_colColor.rgbBlue, 128);
    EXPECT_EQ(d.m_colColor.rgbReserved, 204);  // 80 %
    // Positions start at 0, so 2 is the third template.
    d.OnTemplateClicked(2);
    EXPECT_NE(QString::fromUtf16(d.m_strTemplate.c_str()).indexOf("EyeShadow3.png"), -1);
    EXPECT_GE(d.GetTaskNo(), 0);  // the click runs at once
    // A click that hits no template must be harmless.
    d.OnTemplateClicked(-1);
  });
  EXPECT_FALSE(d.IsThumbnailThreadRunning());

  // A typed opacity is what OK applies.
  CDlgEditorEffectLipGloss lip;
  // 30 percent of 255 is 76.5, cut to 76; the 50 typed below gives 127.5, cut to 127.
  lip.m_colColor = RGBQUAD{255, 0, 255, 76};
  lip.m_nOpacity = 30;
  // Starts at a value no alpha can have, so the check after the dialog fails if the steps inside
  // stop early.
  int alphaRun = -1;
  fxt::RunDialog(lip, [&](CKXEffectDialog&) {
    lip.OpacityRow().edit->setText("50");
    lip.OpacityRow().onEditChanged();
    fxt::Click(lip, qv::IDOK);
    ASSERT_TRUE(qvtest::WaitUntil([&] { return lip.IsEnded(); }));
    alphaRun = lip.m_colColor.rgbReserved;
  });
  EXPECT_EQ(lip.GetResult(), qv::IDOK);
  EXPECT_EQ(alphaRun, 127);
}

TEST_F(Cosmetics, ClosingWhileThumbnailsLoadReturnsAtOnce) {
  // Many large templates: the thread is still drawing when the dialog closes.
  const QString dir = tmp + "/many";
  QDir().mkpath(dir);
  QImage big(1200, 900, QImage::Format_ARGB32);
  big.fill(QColor(40, 30, 20, 200));
  for (int i = 0; i < 16; ++i) ASSERT_TRUE(big.save(QString("%1/t%2.png").arg(dir).arg(i, 2, 10, QChar('0'))));
  ASSERT_TRUE(host->OpenPicture(fxt::Busy(80, 60)));
  CDlgEditorEffectCosmetColor d;
  d.m_nKind = COSMET_BLUSH;
  d.m_strFolder = TStringW(reinterpret_cast<const WCHAR*>(dir.utf16()));
  QElapsedTimer t;
  fxt::RunDialog(d, [&](CKXEffectDialog&) {
    // Without a thread still at work here, the time measured below would prove nothing.
    EXPECT_TRUE(d.IsThumbnailThreadRunning());
    t.start();
    fxt::Click(d, qv::IDCANCEL);
  });
  // The time runs from just before the click until RunDialog has returned, so it includes any wait
  // for the thread.
  EXPECT_LT(t.elapsed(), 2000);
  EXPECT_FALSE(d.IsThumbnailThreadRunning());
}

// The changed pixels' box (rows from the top); empty when none changed.
QRect ChangedBox(const CxImage& a, const CxImage& b, int threshold) {
  QRect box;
  const long H = long(a.GetHeight());
  for (long y = 0; y < H; ++y)
    for (long x = 0; x < long(a.GetWidth()); ++x) {
      // Both pictures are read at the same coordinates, so b must be at least as large as a. Alpha
      // is not compared.
      const RGBQUAD p = a.GetPixelColor(x, y), q = b.GetPixelColor(x, y);
      // The three channel differences are added up: with a threshold of 24, a change of 8 in each
      // channel is not counted, while 9 in each is. The row is turned over so that the box counts
      // from the top.
      if (std::abs(p.rgbRed - q.rgbRed) + std::abs(p.rgbGreen - q.rgbGreen) + std::abs(p.rgbBlue - q.rgbBlue) > threshold)
        box |= QRect(int(x), int(H - 1 - y), 1, 1);
    }
  return box;
}

TEST_F(Cosmetics, MakeUpChangesOnlyTheFaceOfThePortrait) {
  CKXImage portrait;
  if (!QFile::exists(kPortrait) || !portrait.Load(u"/usr/lib/python3/dist-packages/skimage/data/astronaut.png"))
    GTEST_SKIP() << "python3-skimage's portrait is missing";
  std::vector<RECT> faces;
  ASSERT_GE(portrait.FindFaces(&faces), 1);
  const long H = long(portrait.GetHeight());
  // The face's rows count from the bottom, so its top is the larger number. With a height of 512,
  // top 400 and bottom 250 give a box from row 112, 150 high.
  const QRect face(int(faces[0].left), int(H - faces[0].top), int(faces[0].right - faces[0].left),
                   int(faces[0].top - faces[0].bottom));
  // Make-up may reach a quarter of the face's size beyond each side: a face 100 wide allows 150.
  const QRect around = face.adjusted(-face.width() / 4, -face.height() / 4, face.width() / 4, face.height() / 4);
  const QString data = QString::fromLocal8Bit(qgetenv("QV_BIN_DIR")) + "/Data/Frame/Cosmet/";
  struct Kind {
    const char* folder;
    int kind;
    RGBQUAD colour;
  } kinds[] = {{"EyeBrow", COSMET_EYEBROW, RGBQUAD{0, 0, 0, 255}},
               {"EyeLash", COSMET_EYELASH, RGBQUAD{0, 0, 0, 255}},
               {"EyeShadow", COSMET_EYESHADOW, RGBQUAD{128, 0, 68, 204}},
               {"Blush", COSMET_BLUSH, RGBQUAD{0, 0, 255, 76}},
               {nullptr, -1, RGBQUAD{255, 0, 255, 120}}};
  // The last row has no folder and a kind of -1: lip gloss needs no template and its process is
  // made directly.
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.folder ? k.folder : "LipGloss");
    std::unique_ptr<CProcessBase> proc;
    if (k.kind < 0) {
      proc.reset(new CEffectLipGloss(k.colour));
    } else {
      // The dialog is never shown; it only builds the process from the fields set here. It is gone
      // before the process runs.
      CDlgEditorEffectCosmetColor d;
      d.m_nKind = k.kind;
      d.m_colColor = k.colour;
      const QString path = data + k.folder + "/" + k.folder + "1.png";
      d.m_strTemplate = TStringW(reinterpret_cast<const WCHAR*>(path.utf16()));
      proc.reset(d.CreateProcess());
    }
    // Every kind starts from an unchanged portrait, so changes do not add up from one to the next.
    CKXImage out(portrait);
    proc->Process(&out);
    const QRect changed = ChangedBox(out, portrait, 24);
    // Tested first, so that a process that did nothing fails with its own message.
    ASSERT_FALSE(changed.isEmpty()) << "nothing changed visibly";
    EXPECT_TRUE(around.contains(changed)) << changed.x() << "," << changed.y() << " " << changed.width() << "x"
                                          << changed.height() << " outside the face";
  }
}

}  // namespace
