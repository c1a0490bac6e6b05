// The batch engine inside the real frame: the Batch menu's commands through
// their dialogs, the batch processor per file, the end report with the files
// that failed, Stop, and outputs checked with ImageMagick.
#include <QCheckBox>
#include <QComboBox>
#include <QTreeWidget>
#include <QLabel>
#include <QLineEdit>
#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>

#include "browser/batch_dialogs.h"
#include "browser/batch_engine.h"
#include "browser/batch_rename.h"
#include "browser/browser_toolbar.h"
#include "browser/condition_select.h"
#include "browser/favorite_dialog.h"
#include "browser/folder_tree.h"
#include "browser/list/list_ids.h"
#include "browser/main_frame.h"
#include "browser/picture_list.h"
#include "browser/tests/browser_fixture.h"
#include "kxuilib/lists/list_items.h"
#include "kxuilib/notices/progress.h"
#include "platform/ui/edit_ctrls.h"
#include "platform/win/tests/locked_folder.h"

#include <libexif/exif-data.h>

#include <cstring>

namespace browsertest {
namespace {

QString Identify(const QString& path, const char* format) {
  QProcess p;
  p.start("identify", {"-format", format, path});
  p.waitForFinished(60000);
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QByteArray Hash(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1);
}

bool WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A photo-like gradient with some detail, so quality changes size.
bool MakeJpeg(const QString& path, int w, int h, int quality) {
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb((x * 255) / w, (y * 255) / h, ((x ^ y) & 0x3f) + 60));
  return img.save(path, "JPG", quality);
}

// A JPEG whose EXIF block says when it was taken ("YYYY:MM:DD HH:MM:SS").
bool MakeCameraJpeg(const QString& path, int w, int h, const char* taken) {
  ExifData* d = exif_data_new();
  exif_data_set_byte_order(d, EXIF_BYTE_ORDER_INTEL);
  ExifEntry* e = exif_entry_new();
  exif_content_add_entry(d->ifd[EXIF_IFD_EXIF], e);
  exif_entry_initialize(e, EXIF_TAG_DATE_TIME_ORIGINAL);
  const size_t n = strlen(taken) + 1;
  free(e->data);
  e->data = static_cast<unsigned char*>(malloc(n));
  memcpy(e->data, taken, n);
  e->size = static_cast<unsigned int>(n);
  e->components = n;
  e->format = EXIF_FORMAT_ASCII;
  exif_entry_unref(e);
  unsigned char* raw = nullptr;
  unsigned int rawSize = 0;
  exif_data_save_data(d, &raw, &rawSize);
  exif_data_unref(d);
  CKXImage img;
  img.Create(w, h, 24);
  std::vector<BYTE> app1 = {'E', 'x', 'i', 'f', 0, 0};
  app1.insert(app1.end(), raw + 6, raw + rawSize);
  free(raw);
  img.SetExifData(app1);
  return img.SaveFile(W(path).c_str(), CXIMAGE_FORMAT_JPG);
}

class BatchTest : public BrowserTest {
 protected:
  void SetUp() override {
    BrowserTest::SetUp();
    static int n = 0;
    dir = Home() + QStringLiteral("/B%1").arg(++n);
    QDir().mkpath(dir);
  }
  void TearDown() override {
    if (!locked.isEmpty()) LockFolder(locked, false);
    BrowserTest::TearDown();
  }
  CPictureListView* L() { return gpPictureList; }
  CBatchEngine* E() { return gpPictureList->GetBatchEngine(); }
  bool Open() {
    if (!Start()) return false;
    if (!L()->GoToFolder(W(dir).c_str(), 0)) return false;
    return WaitUntil([&] { return Q(L()->GetCurrentFolder()) == dir && !L()->IsSearching(); }, 10000);
  }
  int IndexOfName(const QString& name) {
    for (int i = 0; i < L()->GetItemCount(); ++i)
      if (QFileInfo(Q(L()->GetItemFullFileName(i))).fileName() == name) return i;
    return -1;
  }
  void SelectAll() {
    for (int i = 0; i < L()->GetItemCount(); ++i) L()->SelectItem(i, true);
  }
  // Runs a menu command and waits for the end report.
  QString RunAndReport(UINT id) {
    boxes->texts.clear();
    gpMainFrame->RunCommand(id);
    EXPECT_TRUE(E()->WaitFinished(120000));
    WaitUntil([&] { return !boxes->texts.isEmpty() && boxes->texts.last().contains(ShowsTr(u"files")); }, 10000);
    return boxes->texts.isEmpty() ? QString() : boxes->texts.last();
  }
  QString dir;
  QString locked;
};

// Convert into a new output folder: fitted, automatic quality, sub-folders
// kept below the output folder, a damaged JPEG named in the report, a
// non-picture left silent, and every original byte-identical.
TEST_F(BatchTest, ConvertWritesFittedOutputsAndNamesTheDamagedFile) {
  ASSERT_TRUE(MakeJpeg(dir + "/big.jpg", 3000, 2000, 85));
  ASSERT_TRUE(MakePicture(dir + "/small.png", 700, 500));
  QDir().mkpath(dir + "/sub");
  ASSERT_TRUE(MakeJpeg(dir + "/sub/deep.jpg", 400, 300, 90));
  ASSERT_TRUE(WriteBytes(dir + "/bad.jpg", QByteArray("\xFF\xD8\xFF\xE0 not really a picture", 26)));
  ASSERT_TRUE(WriteBytes(dir + "/notes.txt", "hello"));
  // The output folder already holds a picture of one output's name: it stays.
  QDir().mkpath(dir + "/out");
  ASSERT_TRUE(MakePicture(dir + "/out/small.jpg", 10, 10, "JPG"));
  QMap<QString, QByteArray> before;
  for (const QString& f : {"big.jpg", "small.png", "sub/deep.jpg", "bad.jpg", "notes.txt", "out/small.jpg"})
    before[f] = Hash(dir + "/" + f);
  SetShowsInt(u"BatchConvert", u"Quality", 0);
  ASSERT_TRUE(Open());
  SelectAll();
  boxes->other = [this](QDialog* d) {
    if (d->objectName() != "406") return int(QDialog::Rejected);
    d->findChild<QComboBox*>("1501")->setCurrentIndex(0);
    d->findChild<QRadioButton*>("1511")->setChecked(true);
    d->findChild<qv::CBrowseEdit*>("1499")->setText(dir + "/out");
    static_cast<CDlgBatchConvert*>(d)->OnOK();
    return int(QDialog::Accepted);
  };
  const QString report = RunAndReport(ID_BATCH_CONVERT);
  // Into a folder of its own: no question before the run.
  EXPECT_EQ(boxes->texts.size(), 1) << boxes->texts.join("|").toStdString();
  EXPECT_EQ(Identify(dir + "/out/big.jpg", "%m %w %h %Q"), "JPEG 1920 1280 80");
  EXPECT_EQ(Identify(dir + "/out/small~1.jpg", "%m %w %h"), "JPEG 700 500");
  EXPECT_EQ(Identify(dir + "/out/sub/deep.jpg", "%m %w %h"), "JPEG 400 300");
  EXPECT_FALSE(QFile::exists(dir + "/out/bad.jpg"));
  EXPECT_FALSE(QFile::exists(dir + "/out/notes.jpg"));
  // The output folder's own picture was not read again as an input.
  EXPECT_FALSE(QFile::exists(dir + "/out/out"));
  for (auto it = before.begin(); it != before.end(); ++it) EXPECT_EQ(Hash(dir + "/" + it.key()), it.value()) << it.key().toStdString();
  const ST_BatchResult r = E()->GetResult();
  EXPECT_EQ(r.nSucceeded, 3);
  EXPECT_EQ(r.nFailed, 1);
  EXPECT_TRUE(report.startsWith("3 ")) << report.toStdString();
  EXPECT_TRUE(report.contains("bad.jpg")) << report.toStdString();
  EXPECT_TRUE(report.contains(ShowsTr(u"not loaded"))) << report.toStdString();
  EXPECT_FALSE(report.contains("notes")) << report.toStdString();
  EXPECT_FALSE(L()->HasRunningBatch());
}

// The batch processor once per file, its exit code the result: a path with
// quotes and blanks is one argument, a damaged picture and a locked folder
// fail and leave their files as they were.
TEST_F(BatchTest, BatchProcessorCommandsCountOnlyRealSuccess) {
  const QString odd = dir + "/it's \"odd\" $(x).png";
  ASSERT_TRUE(MakePicture(odd, 60, 40));
  ASSERT_TRUE(MakePicture(dir + "/turn.png", 60, 40));
  ASSERT_TRUE(WriteBytes(dir + "/bad.jpg", QByteArray("\xFF\xD8\xFF\xE0 broken", 15)));
  QDir().mkpath(dir + "/ro");
  ASSERT_TRUE(MakePicture(dir + "/ro/p.png", 20, 20));
  const QByteArray badHash = Hash(dir + "/bad.jpg"), roHash = Hash(dir + "/ro/p.png");
  locked = dir + "/ro";
  if (!LockFolder(locked, true)) GTEST_SKIP() << "no locked folder here";
  ASSERT_TRUE(Open());
  // Gray over everything but turn.png.
  for (int i = 0; i < L()->GetItemCount(); ++i)
    if (!Q(L()->GetItemFullFileName(i)).endsWith("turn.png")) L()->SelectItem(i, true);
  boxes->answer = qv::IDYES;
  const QString report = RunAndReport(ID_BATCH_GRAY);
  // Asked first: the pictures change in place.
  ASSERT_GE(boxes->texts.size(), 2);
  EXPECT_TRUE(boxes->texts.first().contains(ShowsTr(u"This operation will modify your files")));
  EXPECT_EQ(Identify(odd, "%[fx:mean.r==mean.g && mean.g==mean.b]"), "1");
  const ST_BatchResult r = E()->GetResult();
  EXPECT_EQ(r.nSucceeded, 1);
  EXPECT_EQ(r.nFailed, 2);
  EXPECT_TRUE(report.startsWith("1 ")) << report.toStdString();
  EXPECT_TRUE(report.contains(ShowsTr(u"the batch processor's exit code %1").arg(1))) << report.toStdString();
  EXPECT_EQ(Hash(dir + "/bad.jpg"), badHash);
  EXPECT_EQ(Hash(dir + "/ro/p.png"), roHash);

  // Rotate right through its dialog, against ImageMagick's rotation.
  QProcess::execute("convert", {dir + "/turn.png", "-rotate", "90", dir + "/expected.png"});
  L()->Deselect();
  for (int i = 0; i < L()->GetItemCount(); ++i)
    if (Q(L()->GetItemFullFileName(i)).endsWith("turn.png")) L()->SelectItem(i, true);
  boxes->other = [](QDialog* d) {
    if (d->objectName() != "408") return int(QDialog::Rejected);
    d->findChild<QComboBox*>("1501")->setCurrentIndex(1);
    static_cast<CDlgBatchRotate*>(d)->OnOK();
    return int(QDialog::Accepted);
  };
  RunAndReport(ID_BATCH_ROTATE);
  EXPECT_EQ(Identify(dir + "/turn.png", "%w %h"), "40 60");
  QProcess cmp;
  cmp.start("compare", {"-metric", "AE", "-fuzz", "2%", dir + "/turn.png", dir + "/expected.png", "null:"});
  cmp.waitForFinished(60000);
  EXPECT_EQ(QString::fromUtf8(cmp.readAllStandardError()).trimmed(), "0");
}

// Stop ends the run after the current file: no further file starts, and the
// end report still comes.
TEST_F(BatchTest, StopEndsTheRunAfterTheCurrentFile) {
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(MakePicture(dir + QStringLiteral("/p%1.png").arg(i, 2, 10, QChar('0')), 300, 200));
  ASSERT_TRUE(Open());
  SelectAll();
  boxes->answer = qv::IDYES;
  gpMainFrame->RunCommand(ID_BATCH_GRAY);
  ASSERT_TRUE(WaitUntil([&] { return E()->GetResult().nProcessed >= 1; }, 60000));
  app->m_pProgress->Stop();
  ASSERT_TRUE(E()->WaitFinished(60000));
  const ST_BatchResult r = E()->GetResult();
  EXPECT_TRUE(r.bStopped);
  EXPECT_EQ(r.nTotal, 40);
  EXPECT_LT(r.nProcessed, 40);
  EXPECT_EQ(r.nSucceeded, r.nProcessed);
  // Exactly the processed files changed.
  int gray = 0;
  for (int i = 0; i < 40; ++i)
    gray += Identify(dir + QStringLiteral("/p%1.png").arg(i, 2, 10, QChar('0')), "%[fx:mean.r==mean.b]") == "1";
  EXPECT_EQ(gray, r.nProcessed);
}

// The convert dialog's stored values and its refusals.
TEST_F(BatchTest, ConvertDialogReadsBoundsAndRefusesBadOutput) {
  SetShowsInt(u"BatchConvert", u"MaxWidth", 5000);
  SetShowsInt(u"BatchConvert", u"Quality", 85);
  SetShowsInt(u"BatchConvert", u"OutputType", 7);
  SetShowsInt(u"BatchConvert", u"FileType", 9);
  ASSERT_TRUE(Start());
  ST_BatchConvertParam param;
  QString out;
  CDlgBatchConvert dlg(param, out, dir);
  int ended = -1;
  boxes->other = [&](QDialog* d) {
    EXPECT_EQ(d->findChild<QSlider*>("1423")->value(), 8);
    EXPECT_EQ(d->findChild<QSpinBox*>("1072")->value(), 5000);
    EXPECT_EQ(d->findChild<QSlider*>("1424")->value(), 6);
    EXPECT_EQ(d->findChild<QSpinBox*>("1070")->value(), 85);
    EXPECT_TRUE(d->findChild<QRadioButton*>("1511")->isChecked());
    EXPECT_EQ(d->findChild<QComboBox*>("1501")->currentIndex(), 0);
    EXPECT_EQ(d->findChild<qv::CBrowseEdit*>("1499")->text(), dir + "/Quorvane_" + ShowsTr(u"Convert"));
    auto* edit = d->findChild<qv::CBrowseEdit*>("1499");
    // A file where the folder should be, then a locked folder: the dialog stays.
    WriteBytes(dir + "/afile", "x");
    edit->setText(dir + "/afile");
    dlg.OnOK();
    EXPECT_FALSE(dlg.IsEnded());
    QDir().mkpath(dir + "/ro");
    locked = dir + "/ro";
    if (LockFolder(locked, true)) {
      edit->setText(dir + "/ro");
      dlg.OnOK();
      EXPECT_FALSE(dlg.IsEnded());
      EXPECT_TRUE(boxes->texts.contains(ShowsTr(u"Folder is readonly")));
    }
    edit->setText(dir + "/new/deeper");
    dlg.OnOK();
    EXPECT_TRUE(dlg.IsEnded());
    ended = 1;
    return int(QDialog::Accepted);
  };
  dlg.DoModal();
  EXPECT_EQ(ended, 1);
  EXPECT_TRUE(QFileInfo(dir + "/new/deeper").isDir());
  EXPECT_EQ(out, dir + "/new/deeper");
  EXPECT_EQ(ShowsInt(u"BatchConvert", u"OutputType"), 0);
  EXPECT_EQ(ShowsInt(u"BatchConvert", u"MaxWidth"), 5000);
}


// Organize by shooting month with copy (twice: the second copies get "~1"),
// a picture without a date named as failed; by resolution with move, asked first.
TEST_F(BatchTest, OrganizeCopiesIntoMonthsAndMovesIntoSizes) {
  ASSERT_TRUE(MakeCameraJpeg(dir + "/summer.jpg", 64, 48, "2021:07:04 10:20:30"));
  ASSERT_TRUE(MakeCameraJpeg(dir + "/winter.jpg", 32, 32, "2019:01:02 08:00:00"));
  ASSERT_TRUE(MakePicture(dir + "/plain.png", 64, 48));
  ASSERT_TRUE(Open());
  const QString out = dir + "/sorted";
  auto organize = [&](int kind, int transfer) {
    boxes->other = [&, kind, transfer](QDialog* d) {
      if (d->objectName() != "306") return int(QDialog::Rejected);
      EXPECT_EQ(d->findChild<qv::CBrowseEdit*>("1452")->text(), dir + "/Quorvane_" + ShowsTr(u"Organize"));
      d->findChild<qv::CBrowseEdit*>("1452")->setText(out);
      d->findChild<QComboBox*>("1485")->setCurrentIndex(transfer);
      static_cast<CDlgOrganize*>(d)->Choose(kind);
      return int(QDialog::Accepted);
    };
    L()->Deselect();
    for (const char* n : {"summer.jpg", "winter.jpg", "plain.png"}) L()->SelectItem(IndexOfName(n), true);
    return RunAndReport(ID_BATCH_ORGANIZE);
  };
  QString report = organize(0, 0);
  EXPECT_EQ(boxes->texts.size(), 1) << "copy asks nothing";
  EXPECT_TRUE(QFile::exists(out + "/2021/07/summer.jpg"));
  EXPECT_TRUE(QFile::exists(out + "/2019/01/winter.jpg"));
  EXPECT_TRUE(report.contains("plain.png") && report.contains(ShowsTr(u"no shooting date"))) << report.toStdString();
  ASSERT_TRUE(WaitUntil([&] { return !L()->IsSearching() && IndexOfName("plain.png") >= 0; }, 10000));
  organize(0, 0);
  EXPECT_TRUE(QFile::exists(out + "/2021/07/summer~1.jpg"));
  EXPECT_TRUE(QFile::exists(dir + "/summer.jpg"));
  EXPECT_EQ(E()->GetResult().nSucceeded, 2);

  ASSERT_TRUE(WaitUntil([&] { return !L()->IsSearching() && IndexOfName("plain.png") >= 0; }, 10000));
  boxes->answer = qv::IDYES;
  organize(1, 1);
  EXPECT_TRUE(boxes->texts.first().contains(ShowsTr(u"This operation will rename your files")));
  EXPECT_EQ(Identify(out + "/64x48/summer.jpg", "%w %h"), "64 48");
  EXPECT_TRUE(QFile::exists(out + "/64x48/plain.png"));
  EXPECT_TRUE(QFile::exists(out + "/32x32/winter.jpg"));
  for (const char* n : {"summer.jpg", "winter.jpg", "plain.png"}) EXPECT_FALSE(QFile::exists(dir + "/" + n)) << n;
  EXPECT_EQ(E()->GetResult().nSucceeded, 3);
}

// The three tests and their bounds (0 is no bound; sizes in whole KiB).
TEST(ConditionSelect, Bounds) {
  struct Case {
    const char* pattern;
    int minK, maxK, minW, maxW;
    const char* name;
    int64_t bytes;
    int width;
    bool passes;
  } cases[] = {
      {"*.jpg;*.png;", 0, 0, 0, 0, "A.PNG", 1, 0, true},
      {"*.jpg;*.png;", 0, 0, 0, 0, "a.gif", 1, 0, false},
      {"", 0, 0, 0, 0, "anything", 1, 0, true},
      {"*.*", 100, 0, 0, 0, "a.jpg", 102399, 0, false},
      {"*.*", 100, 0, 0, 0, "a.jpg", 102400, 0, true},
      {"*.*", 0, 1, 0, 0, "a.jpg", 2048, 0, false},
      {"*.*", 0, 0, 0, 1920, "a.jpg", 1, 0, true},
      {"*.*", 0, 0, 0, 1920, "a.jpg", 1, 1921, false},
      {"*.*", 0, 0, 100, 0, "a.jpg", 1, 99, false},
  };
  for (const Case& c : cases) {
    ST_ConditionSelect s;
    s.strPattern = c.pattern;
    s.bFileSize = true;
    s.nMinK = c.minK;
    s.nMaxK = c.maxK;
    s.bPictureSize = true;
    s.nMinW = c.minW;
    s.nMaxW = c.maxW;
    EXPECT_EQ(s.Passes(c.name, c.bytes, c.width, 100), c.passes) << c.pattern << " " << c.name;
  }
}

// The toolbar's Condition Select picks files by picture size and adds to the
// selection; Deselect takes them away; the bounds are there next time, a
// bound typed as text stored as none.
TEST_F(BatchTest, ConditionSelectPicksByPictureSize) {
  ASSERT_TRUE(MakePicture(dir + "/wide.png", 400, 100));
  ASSERT_TRUE(MakePicture(dir + "/small.png", 50, 50));
  ASSERT_TRUE(MakePicture(dir + "/chosen.png", 20, 20));
  QDir().mkpath(dir + "/folder");
  ASSERT_TRUE(Open());
  L()->SelectItem(IndexOfName("chosen.png"), true);
  auto run = [&](bool deselect, const QString& minW) {
    boxes->other = [&, deselect, minW](QDialog* d) {
      if (d->objectName() != "297") return int(QDialog::Rejected);
      d->findChild<QCheckBox*>("1475")->setChecked(false);
      d->findChild<QCheckBox*>("1469")->setChecked(true);
      d->findChild<QLineEdit*>("1072")->setText(minW);
      d->findChild<QCheckBox*>("1476")->setChecked(deselect);
      static_cast<CDlgConditionSelect*>(d)->OnOK();
      return int(QDialog::Accepted);
    };
    gpToolBar->RunButton(CBrowserToolBar::IDC_CONDITION);
  };
  auto selected = [&](const char* n) { return (L()->GetItemState(IndexOfName(n)) & QVLS_SELECTED) != 0; };
  run(false, "300");
  EXPECT_TRUE(selected("wide.png"));
  EXPECT_FALSE(selected("small.png"));
  EXPECT_TRUE(selected("chosen.png"));
  EXPECT_FALSE(selected("folder"));
  run(true, "10");
  EXPECT_FALSE(selected("wide.png"));
  EXPECT_FALSE(selected("chosen.png"));
  EXPECT_EQ(ShowsInt(u"ConditionSelect", u"WidthMin"), 10);
  EXPECT_EQ(ShowsInt(u"ConditionSelect", u"PictureSize"), 1);
  run(false, "many");
  EXPECT_EQ(ShowsInt(u"ConditionSelect", u"WidthMin"), 0);
  EXPECT_TRUE(selected("small.png"));
}

// Favourites: a typed folder that does not exist is made and added, one
// that cannot be made keeps the dialog with the error; edit renames, remove
// takes it away; what is stored is there after a restart.
TEST_F(BatchTest, FavoriteDialogAddsEditsAndRemoves) {
  ASSERT_TRUE(Start());
  const QString made = dir + "/new fav";
  QStringList seen;
  boxes->other = [&](QDialog* d) {
    if (d->objectName() != "281") return int(QDialog::Rejected);
    auto* dlg = static_cast<CDlgAddFavorite*>(d);
    auto* path = d->findChild<QLineEdit*>("1452");
    EXPECT_EQ(path->text(), dir);
    path->setText(dir + "/afile/below");
    WriteBytes(dir + "/afile", "x");
    dlg->OnOK();
    EXPECT_FALSE(dlg->IsEnded());
    seen << boxes->texts;
    path->setText(made);
    emit path->textEdited(made);
    EXPECT_EQ(d->findChild<QLineEdit*>("1070")->text(), "new fav");
    d->findChild<QComboBox*>("1453")->setCurrentIndex(3);
    dlg->OnOK();
    return int(QDialog::Accepted);
  };
  ASSERT_TRUE(app->ShowAddFavoriteDialog(W(dir).c_str()));
  ASSERT_EQ(seen.size(), 1);
  EXPECT_TRUE(seen.first().contains(ShowsTr(u"Fail to create this folder")));
  EXPECT_TRUE(QFileInfo(made).isDir());
  ST_FavFolder* rec = gpFolderTree->GetFavorites().GetFavFolder(W(made).c_str());
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(Q(rec->strName), "new fav");
  EXPECT_EQ(rec->nIcon, 3);

  auto itemOf = [&](const QString& name) -> QTreeWidgetItem* {
    QTreeWidgetItem* fav = gpFolderTree->GetFavoritesItem();
    for (int i = 0; fav && i < fav->childCount(); ++i)
      if (fav->child(i)->text(0) == name) return fav->child(i);
    return nullptr;
  };
  ASSERT_NE(itemOf("new fav"), nullptr);
  boxes->other = [&](QDialog* d) {
    d->findChild<QLineEdit*>("1070")->setText("renamed");
    static_cast<CDlgAddFavorite*>(d)->OnOK();
    return int(QDialog::Accepted);
  };
  ASSERT_TRUE(app->ShowEditFavoriteDialog(itemOf("new fav")));
  ASSERT_NE(itemOf("renamed"), nullptr);
  EXPECT_EQ(itemOf("new fav"), nullptr);

  // Stored: there after a restart.
  Stop();
  ASSERT_TRUE(Start());
  ASSERT_NE(itemOf("renamed"), nullptr);
  gpFolderTree->setCurrentItem(itemOf("renamed"));
  boxes->answer = qv::IDYES;
  boxes->other = [&](QDialog* d) {
    static_cast<CDlgAddFavorite*>(d)->OnRemove();
    return int(QDialog::Rejected);
  };
  app->ShowAddFavoriteDialog(W(dir).c_str());
  EXPECT_EQ(itemOf("renamed"), nullptr);
  EXPECT_EQ(gpFolderTree->GetFavorites().GetFavFolder(W(made).c_str()), nullptr);
  EXPECT_TRUE(QFileInfo(made).isDir()) << "the folder itself stays";
}

// The name builder: tokens without case, trimming, the number forms, the
// delimiter dropped at the end, the remove text, and names with no room.
TEST(RenameMethod, BuildsNamesByPattern) {
  shelltest::App();
  const QString fn = CBatchRenameMethod::Token(u"File Name"), nu = CBatchRenameMethod::Token(u"Number"),
                da = CBatchRenameMethod::Token(u"Date"), ti = CBatchRenameMethod::Token(u"Time");
  struct Case {
    QString pattern, delim, remove;
    int numberFormat, dateType;
    bool ignore;
    QString source, expected;
  } cases[] = {
      {fn + nu, "-", "", 1, 2, true, "/P/IMG_0001.jpg", "/P/IMG-01.jpg"},
      {fn.toLower() + nu, "-", "", 0, 2, true, "/P/IMG_0001.jpg", "/P/IMG-1.jpg"},
      {fn, "-", "", 1, 2, true, "/P/2019-05-06 12.30.45.jpg", "/P/2019-05-06 12.30.45.jpg"},
      {fn + nu, "_", "", 3, 2, false, "/P/IMG_0001.jpg", "/P/IMG_0001_0001.jpg"},
      {nu + fn, "_", "img", 0, 2, true, "/P/IMG_0001.jpg", "/P/1_.jpg"},
      {fn + "-x", "-", "", 0, 2, true, "/P/a.png", "/P/a--x.png"},
      {"", "-", "", 0, 2, true, "noslash.png", ".png"},
      {fn + "/" + nu, " ", "", 0, 2, true, "/P/a.b.c", "/P/a.b _1.c"},
      {QString(300, QChar('n')), "", "", 0, 2, true, "/P/a.jpeg", "/P/" + QString(250, QChar('n')) + ".jpeg"},
  };
  for (const Case& c : cases) {
    CBatchRenameMethod m;
    m.m_strPattern = c.pattern;
    m.m_strDelimiter = c.delim;
    m.m_strRemove = c.remove;
    m.m_nNumberFormat = c.numberFormat;
    m.m_nDateType = c.dateType;
    m.m_bIgnoreDateTimeChar = c.ignore;
    m.m_nStartNumber = 1;
    m.BeginRun();
    QString out;
    EXPECT_TRUE(m.BuildNewName(c.source, out)) << c.pattern.toStdString();
    EXPECT_EQ(out, c.expected) << c.pattern.toStdString();
  }
  // Date and time of the run, the last delimiter dropped; the counter goes on.
  CBatchRenameMethod m;
  m.m_strPattern = da + ti + nu;
  m.m_strDelimiter = "-";
  m.m_nDateType = 2;
  m.m_strTimeFormat = "%H%M";
  m.m_nStartNumber = 7;
  m.BeginRun();
  QString out;
  ASSERT_TRUE(m.BuildNewName("/P/x.jpg", out));
  EXPECT_EQ(out, "/P/" + m.m_strCurDate + "-" + m.m_strCurTime + "-7.jpg");
  ASSERT_TRUE(m.BuildNewName("/P/y.jpg", out));
  EXPECT_TRUE(out.endsWith("-8.jpg"));
  // No room left for any name: that file fails with its reason.
  QString reason;
  EXPECT_FALSE(m.BuildNewName("/P/x." + QString(260, QChar('e')), out, &reason));
  EXPECT_TRUE(out.isEmpty());
  EXPECT_FALSE(reason.isEmpty());
}

// Rename over a hundred pictures: the dialog's preview, the names in selection
// order, a taken name kept with "~1" beside it, a selected folder left alone
// and reported as skipped, and the choices there at the next opening.
TEST_F(BatchTest, RenameGivesNumberedNamesInSelectionOrder) {
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(MakePicture(dir + QStringLiteral("/p%1.png").arg(i, 3, 10, QChar('0')), 8, 8));
  QDir().mkpath(dir + "/keep");
  ASSERT_TRUE(MakePicture(dir + "/keep/inside.png", 8, 8));
  SetShowsInt(u"BatchRename", u"NumberFormat", 7);
  ASSERT_TRUE(Open());
  EXPECT_EQ(gBatchRenameMethod.m_nNumberFormat, 3);
  const QString today = QDate::currentDate().toString("yyyy-MM-dd");
  // A name the run will want is already taken by a file outside the selection.
  ASSERT_TRUE(MakePicture(dir + "/" + today + "-005.png", 4, 4));
  ASSERT_TRUE(Open());
  SelectAll();
  for (int i = 0; i < L()->GetItemCount(); ++i)
    if (Q(L()->GetItemFullFileName(i)).contains(today)) L()->SelectItem(i, false);
  QString preview;
  boxes->answer = qv::IDYES;
  boxes->other = [&](QDialog* d) {
    if (d->objectName() != "255") return int(QDialog::Rejected);
    auto* dlg = static_cast<CDlgBatchRename*>(d);
    d->findChild<QComboBox*>("1390")->setCurrentIndex(0);  // [Date][Number]
    d->findChild<QComboBox*>("1388")->setCurrentIndex(1);  // "-"
    d->findChild<QComboBox*>("1483")->setCurrentIndex(2);  // 00X
    d->findChild<QRadioButton*>("1393")->setChecked(true);
    dlg->UpdatePreview();
    preview = d->findChild<QLabel*>("1073")->text();
    dlg->OnOK();
    return int(QDialog::Accepted);
  };
  boxes->texts.clear();
  gpMainFrame->RunCommand(ID_BATCH_RENAME);
  ASSERT_TRUE(E()->WaitFinished(120000));
  WaitUntil([&] { return boxes->texts.size() >= 2; }, 10000);
  EXPECT_EQ(preview, "MyPicture.jpg -> " + today + "-001.jpg");
  ASSERT_FALSE(boxes->texts.isEmpty());
  EXPECT_TRUE(boxes->texts.first().contains(ShowsTr(u"This operation will rename your files")));
  for (int i = 0; i < 100; ++i) {
    const QString want = QStringLiteral("%1/%2-%3.png").arg(dir, today).arg(i + 1, 3, 10, QChar('0'));
    EXPECT_FALSE(QFile::exists(dir + QStringLiteral("/p%1.png").arg(i, 3, 10, QChar('0'))));
    if (i == 4) {
      EXPECT_EQ(Identify(want, "%w"), "4");  // the file that was there
      EXPECT_EQ(Identify(dir + "/" + today + "-005~1.png", "%w"), "8");
    } else {
      EXPECT_TRUE(QFile::exists(want)) << want.toStdString();
    }
  }
  EXPECT_TRUE(QFile::exists(dir + "/keep/inside.png"));
  const ST_BatchResult r = E()->GetResult();
  EXPECT_EQ(r.nSucceeded, 100);
  EXPECT_EQ(r.nSkipped, 1);
  EXPECT_EQ(r.nFailed, 0);
  EXPECT_TRUE(boxes->texts.last().contains(ShowsTr(u"Skipped files") + " : 1")) << boxes->texts.last().toStdString();
  // The list shows the new names.
  EXPECT_GE(IndexOfName(today + "-100.png"), 0);
  // Stored and shown again at the next opening (after a restart of the engine's settings).
  gBatchRenameMethod.m_nNumberFormat = 0;
  gBatchRenameMethod.LoadSetting();
  CDlgBatchRename again;
  boxes->other = [&](QDialog* d) {
    EXPECT_EQ(d->findChild<QComboBox*>("1483")->currentIndex(), 2);
    EXPECT_EQ(d->findChild<QComboBox*>("1388")->currentIndex(), 1);
    EXPECT_TRUE(d->findChild<QRadioButton*>("1393")->isChecked());
    EXPECT_EQ(d->findChild<QSpinBox*>("1383")->value(), 1);
    return int(QDialog::Rejected);
  };
  again.DoModal();
  // F2 with two files selected opens the same dialog.
  QString opened;
  boxes->other = [&](QDialog* d) {
    opened = d->objectName();
    return int(QDialog::Rejected);
  };
  L()->Deselect();
  L()->SelectItem(IndexOfName(today + "-001.png"), true);
  L()->SelectItem(IndexOfName(today + "-002.png"), true);
  gpMainFrame->RunCommand(ID_LIST_RENAME);
  EXPECT_EQ(opened, "255");
}

}  // namespace
}  // namespace browsertest
