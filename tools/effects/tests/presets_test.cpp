// Effect presets: reading the files, the generated files, the thumbnails the
// list builds and what a click on an item does.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <memory>
#include <set>

#include "kxuilib/notices/popup_notify.h"
#include "tools/effects/dialogs/all_dialogs.h"
#include "tools/effects/lists/effect_listview.h"
#include "tools/effects/tests/effect_test_util.h"

namespace {

// Wraps the given effects in an XML declaration and an Effects root, so each case only spells out
// its Effect elements. A body of "" therefore gives a well-formed document with no effects, not an
// empty text.
std::vector<ST_EffectPreset> Read(const char* body) {
  const QString xml = QStringLiteral("<?xml version=\"1.0\"?><Effects>%1</Effects>").arg(QString::fromUtf8(body));
  // utf16() points into the local string xml, which has to stay alive and unchanged until the
  // loader returns.
  return LoadEffectPresetText(reinterpret_cast<const WCHAR*>(xml.utf16()));
}

std::string U8(const TStringW& s) { return QString::fromUtf16(s.c_str()).toStdString(); }

TEST(EffectPresets, ValuesCarryOverAndTheLastNameWins) {
  // With no Name element here and no effect before it to inherit from, the name stays empty.
  auto one = Read("<Effect><Command>2</Command></Effect>");
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].nCommand, 2);
  EXPECT_TRUE(one[0].strName.IsEmpty());

  // Brightness lands in nRed and Saturation in nReserved. The second effect gives only its
  // command, so it keeps the name "Bright" and the red value 20 of the first one, while its
  // command is its own 13.
  auto two = Read(
      "<Effect><Command>12</Command><Name>Bright</Name><Brightness>20</Brightness><Saturation>30</Saturation></Effect>"
      "<Effect><Command>13</Command></Effect>");
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0].nRed, 20);
  EXPECT_EQ(two[0].nReserved, 30);
  EXPECT_EQ(U8(two[1].strName), "Bright");
  EXPECT_EQ(two[1].nRed, 20);
  EXPECT_EQ(two[1].nCommand, 13);

  // Several elements can feed one field, and their order in the file does not settle which wins:
  // Colorspace 7 stands first, yet beats Red 5 and Brightness 6 for nRed. Numbers are read from
  // their leading part, so " -12abc" gives -12 and "x9", which starts with no digit, gives 0.
  auto order = Read(
      "<Effect><Reserved>10</Reserved><Saturation>50</Saturation><Colorspace>7</Colorspace><Red>5</Red>"
      "<Brightness>6</Brightness><Blend>0.25</Blend><Green> -12abc</Green><Blue>x9</Blue><Command>60</Command></Effect>");
  ASSERT_EQ(order.size(), 1u);
  EXPECT_EQ(order[0].nReserved, 50);
  EXPECT_EQ(order[0].nRed, 7);
  EXPECT_EQ(order[0].nGreen, -12);
  EXPECT_EQ(order[0].nBlue, 0);
  EXPECT_FLOAT_EQ(order[0].fBlend, 0.25f);
  EXPECT_EQ(order[0].nCommand, 60);  // kept, though no command has it

  // Four inputs that must give an empty list: a root without effects, a good effect under the
  // wrong root, a document cut off before its closing tags, and a path that does not exist.
  EXPECT_TRUE(Read("").empty());
  EXPECT_TRUE(LoadEffectPresetText(u"<Other><Effect><Command>2</Command></Effect></Other>").empty());
  EXPECT_TRUE(LoadEffectPresetText(u"<Effects><Effect>").empty());
  EXPECT_TRUE(LoadEffectPresetFile(u"/nonexistent/Basic.xml").empty());
}

// Collects the command numbers of both files in one set, so a command may sit in either file.
// QV_BIN_DIR must name the directory that holds the generated data, and xmllint must be on the
// path.
TEST(EffectPresets, GeneratedFilesHoldEveryCommandButOne) {
  const QString dir = QString::fromLocal8Bit(qgetenv("QV_BIN_DIR")) + "/Data/Editor/Filter";
  std::set<int> commands;
  size_t total = 0;
  for (const char* f : {"Basic.xml", "Filter.xml"}) {
    SCOPED_TRACE(f);
    const QString path = dir + "/" + f;
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_EQ(std::system(("xmllint --noout '" + path.toStdString() + "'").c_str()), 0);
    const auto presets = LoadEffectPresetFile(reinterpret_cast<const WCHAR*>(path.utf16()));
    ASSERT_FALSE(presets.empty());
    for (const ST_EffectPreset& p : presets) {
      EXPECT_FALSE(p.strName.IsEmpty());
      commands.insert(p.nCommand);
    }
    total += presets.size();
  }
  EXPECT_GE(total, 53u);
  // A set counts a number once however many presets use it, so two presets may share a command.
  // Only 35 has to be absent; a gap anywhere else fails with the missing number printed.
  for (int c = 1; c <= EFFECT_PRESET_COMMAND_COUNT; ++c) EXPECT_EQ(commands.count(c), c == 35 ? 0u : 1u) << c;
}

// Sepia leaves no colour of its own in a picture: every patch comes out in
// a warm brown as with ImageMagick's -sepia-tone 80%, red above green above blue.
TEST(EffectPresets, SepiaTonesEveryColourLikeImageMagick) {
  const QString file = QString::fromLocal8Bit(qgetenv("QV_BIN_DIR")) + "/Data/Editor/Filter/Basic.xml";
  ST_EffectPreset sepia;
  bool found = false;
  // The preset is picked by its name from the generated file, so the test covers the values users
  // get and not a copy of them kept here.
  for (const ST_EffectPreset& p : LoadEffectPresetFile(reinterpret_cast<const WCHAR*>(file.utf16())))
    if (U8(p.strName) == "Sepia") sepia = p, found = true;
  ASSERT_TRUE(found);
  const QColor patches[] = {{30, 200, 40}, {150, 30, 200}, {30, 60, 220}, {220, 30, 30}, {230, 220, 40}, {128, 128, 128}};
  // Six patches of 20 x 20 stand side by side in one 120 x 20 picture, so a single convert run
  // covers them all. Patch i takes the columns 20 * i to 20 * i + 19.
  QImage in(20 * 6, 20, QImage::Format_RGB32);
  for (int i = 0; i < 6; ++i)
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x) in.setPixel(20 * i + x, y, patches[i].rgb());
  QTemporaryDir dir;
  // PNG loses nothing, so ImageMagick starts from exactly the pixels that our own code gets from
  // the same QImage.
  ASSERT_TRUE(in.save(dir.filePath("in.png")));
  ASSERT_EQ(fxt::RunTool({"convert", dir.filePath("in.png").toStdString(), "-sepia-tone", "80%",
                          dir.filePath("im.png").toStdString()}), 0);
  const QImage im = QImage(dir.filePath("im.png")).convertToFormat(QImage::Format_RGB32);
  CKXImage ours;
  ASSERT_TRUE(ours.CreateFromQImage(in));
  ASSERT_TRUE(ApplyEffectPresetPreview(ours, sepia));
  const QImage out = ours.ToQImage().convertToFormat(QImage::Format_RGB32);
  for (int i = 0; i < 6; ++i) {
    // Samples the middle of the patch, for example (50, 10) for patch 2, well away from the
    // neighbouring colours.
    const QColor a(im.pixel(20 * i + 10, 10)), b(out.pixel(20 * i + 10, 10));
    ASSERT_TRUE(a.red() >= a.green() && a.green() >= a.blue()) << i;  // what the peer makes
    // Equal channels satisfy this order too, so a plain grey would pass here; the minimum gap
    // between red and blue below rules that out.
    EXPECT_TRUE(b.red() >= b.green() && b.green() >= b.blue())
        << i << ": " << b.red() << "," << b.green() << "," << b.blue();
    // A brown, not grey (the tone fades towards white, so light patches less).
    EXPECT_GE(b.red() - b.blue(), 20) << i;
  }
}

// Covers both results of the preview function: commands without a thumbnail operation return false
// and leave every pixel alone, while the others change the picture in place and return true.
TEST(EffectPresets, ThumbnailOperations) {
  const CKXImage p = fxt::Busy(70, 45);
  // 0 and 60 are no commands at all. 43, 47 and 53 do open a dialog on a click, as the sweep in
  // the next test shows, but have no thumbnail operation.
  for (int c : {0, 35, 43, 47, 53, 60}) {
    CKXImage pic(p);
    ST_EffectPreset preset;
    preset.nCommand = c;
    EXPECT_FALSE(ApplyEffectPresetPreview(pic, preset)) << c;
    EXPECT_EQ(fxt::MaxDiff(pic, p), 0) << c;
  }
  ST_EffectPreset tone;
  tone.nCommand = 8;
  tone.nRed = 255;
  tone.nReserved = 150;
  CKXImage pic(p), direct(p);
  ASSERT_TRUE(ApplyEffectPresetPreview(pic, tone));
  // RGBQUAD lists blue first, so {0, 0, 255, 0} is pure red and matches nRed = 255. The preset's
  // nReserved is passed on as the second argument.
  direct.EffectColorTone(RGBQUAD{0, 0, 255, 0}, 150);
  EXPECT_EQ(fxt::MaxDiff(pic, direct), 0);
  // Selective focus blurs outside an ellipse and leaves no selection behind.
  ST_EffectPreset focus;
  focus.nCommand = 40;
  pic = p;
  ASSERT_TRUE(ApplyEffectPresetPreview(pic, focus));
  // Some pixel has to change, while (35, 22), the middle of the 70 x 45 picture and so inside the
  // ellipse, keeps its red value.
  EXPECT_EQ(fxt::MaxDiff(pic, p) > 0, true);
  EXPECT_EQ(pic.GetPixelColor(35, 22).rgbRed, p.GetPixelColor(35, 22).rgbRed);
}

// Builds the dialogs without showing them and reads their start values. MakePresetDialog hands
// over a raw pointer that the caller owns, hence the unique_ptr around each call.
TEST(EffectPresets, ClickStartValuesFollowTheTarget) {
  qvtest::App();
  ST_EffectPreset glass;
  glass.nCommand = 21;
  std::unique_ptr<CKXEffectDialog> d(CQVEffectListView::MakePresetDialog(glass, 50, 30));
  // The cast doubles as the check of the dialog's class: another class gives null, and the ASSERT
  // stops before the pointer is used.
  auto* two = dynamic_cast<CDlgEditorEffectTwoOption*>(d.get());
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(two->m_nType, 2);
  EXPECT_EQ(two->m_nValue1, 7);
  EXPECT_EQ(two->m_nValue2, 20);

  ST_EffectPreset feather;
  feather.nCommand = 52;
  // reset destroys the previous dialog, so the pointer "two" must not be used from here on. The
  // same holds for "one" at the next reset.
  d.reset(CQVEffectListView::MakePresetDialog(feather, 300, 200));
  auto* one = dynamic_cast<CDlgEditorEffectOneOption*>(d.get());
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one->m_nType, 13);
  EXPECT_EQ(one->m_nValue, 4);

  ST_EffectPreset tone;
  tone.nCommand = 8;
  // Five different values, so that two swapped fields would show. Command 8 becomes index 7,
  // nAlpha arrives as the fourth parameter and nReserved as the fifth.
  tone.nRed = 1, tone.nGreen = 2, tone.nBlue = 3, tone.nAlpha = 4, tone.nReserved = 5;
  d.reset(CQVEffectListView::MakePresetDialog(tone, 10, 10));
  auto* none = dynamic_cast<CDlgEditorEffectProcessing*>(d.get());
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->m_nIndex, 7);
  EXPECT_EQ(none->m_nParam4, 4);
  EXPECT_EQ(none->m_nParam5, 5);

  for (int c : {0, 35, 40, 54}) {
    ST_EffectPreset p;
    p.nCommand = c;
    EXPECT_EQ(std::unique_ptr<CKXEffectDialog>(CQVEffectListView::MakePresetDialog(p, 10, 10)), nullptr) << c;
  }
  // Walks the whole range, so a command that gains or loses its dialog is noticed. Each dialog is
  // deleted at once by the temporary unique_ptr.
  for (int c = 1; c <= 53; ++c) {
    ST_EffectPreset p;
    p.nCommand = c;
    const bool opens = std::unique_ptr<CKXEffectDialog>(CQVEffectListView::MakePresetDialog(p, 80, 60)) != nullptr;
    EXPECT_EQ(opens, c != 35 && c != 40) << c;
  }
}

// Gives each test a host frame and a preset list. Tests call MakeHost first and MakeList after it,
// and TearDown goes the other way, so the list never outlives the frame whose canvas it works on.
class EffectList : public qvtest::AppTest {
 protected:
  void SetUp() override {
    // The process id in the name keeps test programs that run at the same time out of each other's
    // files.
    dir = QDir::tempPath() + "/qv-presets-" + QString::number(qApp->applicationPid());
    QDir().mkpath(dir);
  }
  void TearDown() override {
    list.reset();
    host.reset();
    QDir(dir).removeRecursively();
  }
  void MakeHost(EFFECT_HOST_KIND kind) {
    host.reset(new CTestHostFrame(kind));
    host->show();
    host->MakeMain();
  }
  void MakeList(const char* effects) {
    const QString path = dir + "/list.xml";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("<Effects>") + effects + "</Effects>");
    // Closed before the list loads it, since written data may still sit in the file's buffer until
    // then.
    f.close();
    list.reset(new CQVEffectListView);
    ASSERT_TRUE(list->Create(nullptr));
    list->resize(400, 300);
    list->LoadEffectPresets(reinterpret_cast<const WCHAR*>(path.utf16()));
  }
  // Thumbnails are built in the background, so a test has to wait for this before it counts or
  // compares items. It returns false if the building has not ended in time.
  bool WaitBuilt() {
    return qvtest::WaitUntil([&] { return !list->IsBuilding(); }, 20000);
  }
  QString dir;
  std::unique_ptr<CTestHostFrame> host;
  std::unique_ptr<CQVEffectListView> list;
};

// The tests below rely on the positions: item 0 turns grey, item 1 is a mosaic and item 2 has a
// command that does nothing.
const char kThree[] =
    "<Effect><Command>2</Command><Name>Gray Scale</Name></Effect>"
    "<Effect><Command>25</Command><Name>Mosaic</Name></Effect>"
    "<Effect><Command>35</Command><Name>Nothing</Name></Effect>";

TEST_F(EffectList, ThumbnailsOfTheCurrentPicture) {
  MakeHost(EFFECT_HOST_EDITOR);
  ASSERT_TRUE(host->OpenPicture(fxt::Busy(280, 180)));
  MakeList(kThree);
  list->UpdateSampleImage();
  list->UpdateSampleImage();  // the first run is stopped, only the second's items stay
  ASSERT_TRUE(WaitBuilt());
  ASSERT_EQ(list->GetItemCount(), 3);
  EXPECT_EQ(int(list->PreviewSource().GetWidth()), list->m_nThumbWidth);
  // The small copy keeps the proportions of the 280 x 180 picture, rounded down: at a width of 140
  // the height would be 140 * 180 / 280 = 90.
  EXPECT_EQ(int(list->PreviewSource().GetHeight()), list->m_nThumbWidth * 180 / 280);
  QV_PIC_LIST_ITEM item;
  ASSERT_TRUE(list->GetItem(0, &item));
  EXPECT_EQ(QString::fromUtf16(item.strText.c_str()), "Gray Scale");
  const RGBQUAD grey = item.pImage->GetPixelColor(10, 10);
  EXPECT_EQ(grey.rgbRed, grey.rgbBlue);
  ASSERT_TRUE(list->GetItem(2, &item));
  EXPECT_EQ(fxt::MaxDiff(*item.pImage, list->PreviewSource()), 0);  // command 35: as it is
  // Each item, made side by side with the others, is its own preset on the
  // small copy and sits at its preset's place.
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(list->GetItem(i, &item));
    CKXImage direct(list->PreviewSource());
    // The result is not checked, because item 2 returns false by design and leaves the copy as it
    // was, which is just what its thumbnail should show.
    ApplyEffectPresetPreview(direct, list->Presets()[size_t(i)]);
    EXPECT_EQ(fxt::MaxDiff(*item.pImage, direct), 0) << i;
  }

  // Without a valid current picture the previous source stays.
  const CKXImage kept(list->PreviewSource());
  host->Canvas().Clear();
  list->UpdateSampleImage();
  ASSERT_TRUE(WaitBuilt());
  EXPECT_EQ(fxt::MaxDiff(list->PreviewSource(), kept), 0);
}

TEST_F(EffectList, ClickAppliesThroughTheDialogAndKeepsTheUndoStep) {
  MakeHost(EFFECT_HOST_EDITOR);
  ASSERT_TRUE(host->OpenPicture(fxt::Busy(120, 90)));
  const CKXImage before = fxt::LayerPicture(*host);
  MakeList(kThree);
  // Counted after the picture is open, so the checks below measure only what the clicks add,
  // whatever opening has recorded.
  const int steps = host->Canvas().GetHistory().Count();
  // Plays the user: starts the preview, waits until no task is running, clicks OK and waits for
  // the dialog to end. It returns IDCANCEL although OK was clicked, and the checks below expect
  // the effect to be applied all the same.
  qv::DialogHook old = qv::SetDialogHook([&](QDialog* d) {
    auto* dlg = dynamic_cast<CKXEffectDialog*>(d);
    dlg->StartPreviewTask();
    qvtest::WaitUntil([&] { return dlg->GetTaskNo() < 0; });
    fxt::Click(*dlg, qv::IDOK);
    qvtest::WaitUntil([&] { return dlg->IsEnded(); });
    return qv::IDCANCEL;
  });
  // The click returns false even though the effect is applied, so the return value says nothing
  // about success. The preset has no value of its own, so 10 is the dialog's start value.
  EXPECT_FALSE(list->OnItemSingleSelected(1));  // mosaic, 10
  CKXImage direct(before);
  direct.EffectMosaic(10);
  EXPECT_EQ(fxt::MaxDiff(fxt::LayerPicture(*host), direct), 0);
  EXPECT_EQ(host->Canvas().GetHistory().Count(), steps + 1);
  EXPECT_EQ(host->nLayersChanged, 1);

  // Command 35 opens nothing: its undo step is taken back.
  list->OnItemSingleSelected(2);
  EXPECT_EQ(host->Canvas().GetHistory().Count(), steps + 1);
  // Refusing to convert a text layer ends the click without a change.
  host->bConfirm = false;
  list->OnItemSingleSelected(1);
  EXPECT_EQ(host->Canvas().GetHistory().Count(), steps + 1);
  qv::SetDialogHook(old);
}

TEST_F(EffectList, EmptyCanvasShowsTheNoticeAndRecordsNothing) {
  MakeHost(EFFECT_HOST_EFFECT);
  MakeList(kThree);
  // Closes notices left by earlier tests, so that the count of 1 below can only come from this
  // click.
  CloseAllPopupWnd();
  bool opened = false;
  qv::DialogHook old = qv::SetDialogHook([&](QDialog*) {
    opened = true;
    return qv::IDCANCEL;
  });
  list->OnItemSingleSelected(0);
  // The hook writes to the local variable "opened", so it has to be replaced before that variable
  // goes out of scope.
  qv::SetDialogHook(old);
  EXPECT_FALSE(opened);
  EXPECT_EQ(GetPopupWndCount(), 1);
  EXPECT_EQ(host->Canvas().GetHistory().Count(), 0);
  CloseAllPopupWnd();
}

}  // namespace
