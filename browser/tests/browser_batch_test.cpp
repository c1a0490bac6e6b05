// The batch engine inside the real frame: the Batch menu's commands through
// their dialogs, the batch processor per file, the end report with the files
// that failed, Stop, and outputs checked with ImageMagick.
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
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

#include <QApplication>
#include <QMessageBox>
#include <QToolButton>
#include <QTreeWidget>

#include "browser/batch_dialogs.h"
#include "browser/batch_effect_dialogs.h"
#include "browser/batch_output_dialogs.h"
#include "browser/batch_tiles.h"
#include "browser/import_wizard.h"
#include "core/qvfolder.h"
#include "kxuilib/shell/shell_browser.h"
#include "platform/ui/msg_wnd.h"
#include "platform/ui/prop_sheet.h"
#include "browser/pane_view.h"
#include "core/rzdialog.h"
#include "kxuilib/controls/watermark_frame.h"
#include "kxuilib/notices/popup_notify.h"
#include "kxuilib/shell/shell_breadcrumb.h"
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

// Pixels that differ between two pictures (ImageMagick), or -1.
long DifferentPixels(const QString& a, const QString& b, const QString& fuzz = "1%") {
  QProcess cmp;
  cmp.start("compare", {"-metric", "AE", "-fuzz", fuzz, a, b, "null:"});
  cmp.waitForFinished(60000);
  bool ok = false;
  const long n = QString::fromUtf8(cmp.readAllStandardError()).trimmed().toLong(&ok);
  return ok ? n : -1;
}

// A region of a picture as its own file, by ImageMagick.
QString Crop(const QString& path, const QString& geometry, const QString& out) {
  QProcess::execute("convert", {path, "-crop", geometry, "+repage", out});
  return out;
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
    noticesAtStart = Notices();
    EXPECT_TRUE(E()->WaitFinished(120000));
    WaitUntil([&] { return !boxes->texts.isEmpty() && boxes->texts.last().contains(ShowsTr(u"files")); }, 10000);
    return boxes->texts.isEmpty() ? QString() : boxes->texts.last();
  }
  QString dir;
  QString locked;
  QStringList noticesAtStart;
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
  for (const char* f : {"big.jpg", "small.png", "sub/deep.jpg", "bad.jpg", "notes.txt", "out/small.jpg"})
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
  // Into a folder of its own: no question before the run; the folder's item
  // is pointed at.
  EXPECT_EQ(boxes->texts.size(), 1) << boxes->texts.join("|").toStdString();
  EXPECT_TRUE(noticesAtStart.contains(ShowsTr(u"Output Folder") + "\r\n\"out\"")) << noticesAtStart.join("|").toStdString();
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
    if (d->objectName() != "300") return int(QDialog::Rejected);
    auto* dlg = static_cast<CDlgBatchRotate*>(d);
    // Nothing chosen: OK waits.
    EXPECT_FALSE(d->findChild<QPushButton*>(QString::number(qv::IDOK))->isEnabled());
    dlg->OnOK();
    EXPECT_FALSE(dlg->IsEnded());
    // Left twice shows the sample turned once; then right.
    dlg->Choose(0);
    dlg->Choose(0);
    EXPECT_EQ(dlg->GetPreview().GetWidth(), 40u);
    d->findChild<QRadioButton*>("1479")->click();
    EXPECT_EQ(dlg->GetPreview().GetHeight(), 60u);
    dlg->OnOK();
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
    // A size typed in the edits is what the label tells; the slider stands at the entry next to it.
    auto* label = d->findChild<QLabel*>("1445");
    EXPECT_EQ(label->text(), "3840");
    d->findChild<QSpinBox*>("1072")->setValue(1024);
    d->findChild<QSpinBox*>("1073")->setValue(1000);
    EXPECT_EQ(label->text(), "1024");
    EXPECT_EQ(d->findChild<QSlider*>("1423")->value(), 2);
    d->findChild<QSpinBox*>("1072")->setValue(5000);
    d->findChild<QSpinBox*>("1073")->setValue(1920);
    auto* edit = d->findChild<qv::CBrowseEdit*>("1499");
    // A usual output folder can be read whole beside the browse button.
    d->show();
    const QString usual = "/home/someone/Pictures/Holiday/Quorvane_Convert";
    EXPECT_GE(edit->width() - edit->height() - 12, edit->fontMetrics().horizontalAdvance(usual)) << edit->width();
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
  testsupport::App();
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

namespace browsertest {
namespace {

// Optimise: Test measures without writing or asking and keeps the items
// selected; a real run writes WebP with EXIF gone when asked, and the report
// shows the totals.
TEST_F(BatchTest, OptimizeTestsThenWritesWebpWithoutExif) {
  ASSERT_TRUE(MakeCameraJpeg(dir + "/cam.jpg", 1800, 1200, "2021:07:04 10:20:30"));
  QDir().mkpath(dir + "/sub");
  ASSERT_TRUE(MakeJpeg(dir + "/sub/deep.jpg", 900, 600, 95));
  ASSERT_FALSE(Identify(dir + "/cam.jpg", "%[EXIF:DateTimeOriginal]").isEmpty());
  const QByteArray camHash = Hash(dir + "/cam.jpg");
  ASSERT_TRUE(Open());
  SelectAll();
  QStringList report;
  bool test = true;
  boxes->other = [&](QDialog* d) {
    if (d->objectName() == "302") {
      for (UINT id : {1496, 1497, 1498, 1505}) report << d->findChild<QLabel*>(QString::number(id))->text();
      return int(QDialog::Accepted);
    }
    if (d->objectName() != "279") return int(QDialog::Rejected);
    auto* dlg = static_cast<CDlgOptimize*>(d);
    dlg->SelectScheme(3);  // limit to 1920, automatic quality
    EXPECT_EQ(d->findChild<QSpinBox*>("1072")->value(), 1920);
    EXPECT_TRUE(d->findChild<QCheckBox*>("1500")->isChecked());
    d->findChild<QComboBox*>("1501")->setCurrentIndex(1);
    d->findChild<QRadioButton*>("1511")->setChecked(true);
    d->findChild<qv::CBrowseEdit*>("1499")->setText(dir + "/opt");
    d->findChild<QCheckBox*>("1493")->setChecked(true);
    if (test) dlg->OnTest(); else dlg->OnOK();
    return int(QDialog::Accepted);
  };
  RunAndReport(ID_BATCH_OPTIMIZE);
  EXPECT_EQ(boxes->texts.size(), 1) << "no question before a test";
  EXPECT_FALSE(QFileInfo(dir + "/opt").exists());
  ASSERT_EQ(report.size(), 4);
  EXPECT_TRUE(report[3].endsWith(" 2")) << report[3].toStdString();
  EXPECT_TRUE(report[2].startsWith(ShowsTr(u"Reduce file size"))) << report[2].toStdString();
  int selected = 0;
  for (int i = 0; i < L()->GetItemCount(); ++i) selected += (L()->GetItemState(i) & QVLS_SELECTED) ? 1 : 0;
  EXPECT_EQ(selected, L()->GetItemCount());
  EXPECT_TRUE(QDir::temp().entryList({"_QVOptimized_*"}).isEmpty());

  test = false;
  report.clear();
  RunAndReport(ID_BATCH_OPTIMIZE);
  EXPECT_EQ(Identify(dir + "/opt/cam.webp", "%m %w %h"), "WEBP 1800 1200");
  EXPECT_EQ(Identify(dir + "/opt/cam.webp", "%[EXIF:*]"), "");
  EXPECT_EQ(Identify(dir + "/opt/sub/deep.webp", "%m %w %h"), "WEBP 900 600");
  EXPECT_EQ(Hash(dir + "/cam.jpg"), camHash);
  ASSERT_EQ(report.size(), 4);
  EXPECT_EQ(ShowsInt(u"BatchOptimize", u"RemoveEXIF"), 1);
  EXPECT_EQ(ShowsInt(u"BatchOptimize", u"FileType"), 1);
}

TEST(OptimizeReport, SavingLine) {
  const QString r = ShowsTr(u"Reduce file size");
  struct Case {
    int64_t before, after;
    const char* tail;
  } cases[] = {
      {0, 0, "0.00%"},             // nothing measured
      {800, 200, "75.00%"},        // under a kilobyte: from the bytes
      {10240, 5120, "50.00%"},
      {4096, 8192, "-100.00%"},    // grew: minus before the size and the percentage
  };
  for (const Case& c : cases) {
    const QString line = OptimizeReportLine(c.before, c.after);
    EXPECT_TRUE(line.startsWith(r)) << line.toStdString();
    EXPECT_TRUE(line.endsWith(c.tail)) << line.toStdString();
    EXPECT_EQ(line.contains(" -"), c.after > c.before) << line.toStdString();
  }
}

// Multi-size: every size its folder, files of selected folders keep their
// sub-path (equal names never meet), 0 x 0 keeps the size in "_x_"; the
// dialog's list is kept, an existing size is not added twice, and an emptied
// list gives the defaults back.
TEST_F(BatchTest, MultiSizeKeepsSubPathsAndSizes) {
  ASSERT_TRUE(MakePicture(dir + "/a.png", 400, 200));
  QDir().mkpath(dir + "/sub");
  ASSERT_TRUE(MakePicture(dir + "/sub/a.png", 300, 300));
  ASSERT_TRUE(Open());
  SelectAll();
  boxes->other = [&](QDialog* d) {
    if (d->objectName() != "407") return int(QDialog::Rejected);
    auto* dlg = static_cast<CDlgBatchMultiSizeOutput*>(d);
    EXPECT_EQ(dlg->m_list.size(), 3u);  // the defaults
    dlg->m_list.clear();
    auto add = [&](int w, int h, int q) {
      d->findChild<QSpinBox*>("1628")->setValue(w);
      d->findChild<QSpinBox*>("1629")->setValue(h);
      d->findChild<QSpinBox*>("1070")->setValue(q);
      dlg->OnAdd();
    };
    add(100, 100, 70);
    add(0, 0, 0);
    add(100, 100, 90);  // taken: unchanged
    EXPECT_EQ(dlg->m_list.size(), 2u);
    EXPECT_EQ(dlg->m_list.at(MultiSizeKey(100, 100)).nQuality, 70);
    EXPECT_EQ(d->findChild<QTreeWidget*>("1627")->topLevelItemCount(), 2);
    d->findChild<QComboBox*>("1501")->setCurrentIndex(0);
    d->findChild<qv::CBrowseEdit*>("1499")->setText(dir + "/ms");
    dlg->OnOK();
    return int(QDialog::Accepted);
  };
  RunAndReport(ID_BATCH_MULTI_SIZE);
  EXPECT_EQ(Identify(dir + "/ms/100x100/a.jpg", "%m %w %h %Q"), "JPEG 100 50 70");
  EXPECT_EQ(Identify(dir + "/ms/100x100/sub/a.jpg", "%w %h"), "100 100");
  EXPECT_EQ(Identify(dir + "/ms/_x_/a.jpg", "%w %h"), "400 200");
  EXPECT_EQ(Identify(dir + "/ms/_x_/sub/a.jpg", "%w %h"), "300 300");
  EXPECT_EQ(E()->GetResult().nSucceeded, 2);
  EXPECT_EQ(LoadMultiSizeList().size(), 2u);
  StoreMultiSizeList({});
  EXPECT_EQ(LoadMultiSizeList().count(MultiSizeKey(3840, 3840)), 1u);
}

// Colour: the dialog's edits beyond the sliders' ends, all zeros runs
// nothing, and the run's pixels equal the batch processor's own effects
// (ImageMagick's compare).
TEST_F(BatchTest, ColorMatchesTheBatchProcessorsEffects) {
  ASSERT_TRUE(MakePicture(dir + "/c.png", 120, 80));
  QFile::copy(dir + "/c.png", Home() + "/expected.png");
  const QString batch = qEnvironmentVariable("QV_BIN_DIR") + "/QVBatchX64";
  ASSERT_EQ(QProcess::execute(batch, {"BrightnessContrast", Home() + "/expected.png", Home() + "/expected.png", "20", "0"}), 0);
  ASSERT_EQ(QProcess::execute(batch, {"HueSaturation", Home() + "/expected.png", Home() + "/expected.png", "30", "0"}), 0);
  const QByteArray before = Hash(dir + "/c.png");
  ASSERT_TRUE(Open());
  SelectAll();
  int values[4] = {0, 0, 0, 0};
  boxes->other = [&](QDialog* d) {
    if (d->objectName() != "339") return int(QDialog::Rejected);
    auto* dlg = static_cast<CDlgBatchColor*>(d);
    EXPECT_TRUE(dlg->GetPreview().IsValid());
    const char* edits[] = {"1515", "1518", "1143", "1210"};
    for (int i = 0; i < 4; ++i) d->findChild<QSpinBox*>(edits[i])->setValue(values[i]);
    dlg->OnOK();
    return int(QDialog::Accepted);
  };
  boxes->answer = qv::IDYES;
  gpMainFrame->RunCommand(ID_BATCH_COLOR);
  EXPECT_FALSE(L()->HasRunningBatch());
  EXPECT_TRUE(boxes->texts.isEmpty()) << "all zeros: no question, no run";
  EXPECT_EQ(Hash(dir + "/c.png"), before);

  {
    CDlgBatchColor dlg(dir + "/c.png");
    boxes->other = [&](QDialog* d) {
      d->findChild<QSpinBox*>("1515")->setValue(150);
      EXPECT_EQ(d->findChild<QSlider*>("1603")->value(), 100);
      dlg.OnOK();
      return int(QDialog::Accepted);
    };
    dlg.DoModal();
    EXPECT_EQ(dlg.m_nValue[0], 150);
  }
  values[0] = 20;
  values[3] = 30;
  boxes->other = [&](QDialog* d) {
    if (d->objectName() != "339") return int(QDialog::Rejected);
    const char* edits[] = {"1515", "1518", "1143", "1210"};
    for (int i = 0; i < 4; ++i) d->findChild<QSpinBox*>(edits[i])->setValue(values[i]);
    static_cast<CDlgBatchColor*>(d)->OnOK();
    return int(QDialog::Accepted);
  };
  RunAndReport(ID_BATCH_COLOR);
  EXPECT_TRUE(boxes->texts.first().contains(ShowsTr(u"This operation will modify your files")));
  EXPECT_EQ(DifferentPixels(dir + "/c.png", Home() + "/expected.png"), 0);
  EXPECT_EQ(E()->GetResult().nSucceeded, 1);
}

// Watermark: the editor's definition drawn in the chosen corner only, at
// full opacity, the rest of the picture untouched; a bad definition fails.
TEST_F(BatchTest, WatermarkDrawsInTheChosenCorner) {
  QImage plain(400, 300, QImage::Format_RGB32);
  plain.fill(QColor(40, 90, 160));
  ASSERT_TRUE(plain.save(dir + "/w.png"));
  ASSERT_TRUE(plain.save(Home() + "/orig.png"));
  ASSERT_TRUE(Open());
  SelectAll();
  boxes->answer = qv::IDYES;
  boxes->other = [&](QDialog* d) {
    if (d->objectName() != "420") return int(QDialog::Rejected);
    d->findChild<QLineEdit*>("1070")->setText("QUORVANE");
    d->findChild<QRadioButton*>("1478")->setChecked(true);  // bottom right
    d->findChild<QSlider*>("1603")->setValue(40);
    d->findChild<QSlider*>("1604")->setValue(100);
    static_cast<qv::CDialog*>(d)->OnOK();
    return int(QDialog::Accepted);
  };
  RunAndReport(ID_BATCH_WATERMARK);
  EXPECT_EQ(E()->GetResult().nSucceeded, 1);
  EXPECT_EQ(Identify(dir + "/w.png", "%w %h"), "400 300");
  const QString h = Home();
  EXPECT_GT(DifferentPixels(Crop(dir + "/w.png", "200x100+200+200", h + "/br.png"),
                            Crop(h + "/orig.png", "200x100+200+200", h + "/br0.png")), 200);
  EXPECT_EQ(DifferentPixels(Crop(dir + "/w.png", "200x150+0+0", h + "/tl.png"),
                            Crop(h + "/orig.png", "200x150+0+0", h + "/tl0.png")), 0);
  CKXImage pic;
  pic.Create(10, 10, 24);
  EXPECT_FALSE(GenerateWaterMarkFile(pic, "<Watermark/>"));
  EXPECT_FALSE(GenerateWaterMarkFile(pic, "not xml"));
}

// Cosmetology and background replacement run through the batch processor
// with the dialogs' values; the colours are stored, "Default" at once.
TEST_F(BatchTest, CosmetologyAndBackgroundReplaceRunTheBatchProcessor) {
  ASSERT_TRUE(MakePicture(dir + "/face.png", 90, 120));
  ASSERT_TRUE(Open());
  SelectAll();
  boxes->answer = qv::IDYES;
  boxes->other = [&](QDialog* d) {
    if (d->objectName() != "384") return int(QDialog::Rejected);
    for (const char* id : {"1613", "1614", "1615", "1616"}) {
      EXPECT_TRUE(d->findChild<QCheckBox*>(id)->isChecked());
      d->findChild<QCheckBox*>(id)->setChecked(false);
    }
    static_cast<qv::CDialog*>(d)->OnOK();
    return int(QDialog::Accepted);
  };
  const QString report = RunAndReport(ID_BATCH_COSMET);
  EXPECT_EQ(E()->GetResult().nSucceeded, 1) << report.toStdString();
  EXPECT_EQ(Identify(dir + "/face.png", "%w %h"), "90 120");

  {
    CDlgAutoBGReplace dlg;
    boxes->other = [&](QDialog* d) {
      EXPECT_EQ(d->findChild<QLabel*>("1636")->text(), "RGB:65,105,225");
      EXPECT_FALSE(d->findChild<QWidget*>("1464")->isVisibleTo(d));
      dlg.OnDefault();
      return int(QDialog::Rejected);
    };
    dlg.DoModal();
    EXPECT_EQ(ShowsInt(u"BatchAutoBGReplace", u"Color"), 14772545);
  }
  QString values;
  boxes->other = [&](QDialog* d) {
    if (d->objectName() != "356") return int(QDialog::Rejected);
    auto* dlg = static_cast<CDlgAutoBGReplace*>(d);
    EXPECT_TRUE(d->findChild<CKXImageStatic*>("1635")->HasImage()) << "the generated sample";
    d->findChild<QCheckBox*>("1613")->setChecked(true);
    EXPECT_TRUE(d->findChild<QWidget*>("1464")->isVisibleTo(d));
    values = dlg->BatchValues();
    dlg->OnOK();
    return int(QDialog::Accepted);
  };
  SelectAll();
  RunAndReport(ID_BATCH_BG_REPLACE);
  EXPECT_EQ(values, "FF4169E1 FF87CDFA");
  EXPECT_EQ(ShowsInt(u"BatchAutoBGReplace", u"Gradient"), 1);
  EXPECT_EQ(E()->GetResult().nSucceeded, 1);
  EXPECT_EQ(Identify(dir + "/face.png", "%w %h"), "90 120");
}

// Save as: the chooser's title counts the files; each is written beside
// itself in the chosen format, a taken name gets "~1", inputs stay.
TEST_F(BatchTest, SaveAsWritesBesideWithoutReplacing) {
  ASSERT_TRUE(MakePicture(dir + "/a.png", 30, 20));
  ASSERT_TRUE(MakePicture(dir + "/b.jpg", 30, 20, "JPG"));
  ASSERT_TRUE(MakePicture(dir + "/c.bmp", 30, 20, "BMP"));
  const QByteArray aHash = Hash(dir + "/a.png");
  ASSERT_TRUE(Open());
  SelectAll();
  QString title;
  boxes->other = [&](QDialog* d) {
    auto* rz = dynamic_cast<RZDialog*>(d);
    if (!rz) return int(QDialog::Rejected);
    title = rz->titleBar()->text();
    d->findChild<QComboBox*>("cbItems")->setCurrentIndex(2);
    d->findChild<QPushButton*>("pbtOK")->click();
    return int(QDialog::Accepted);
  };
  RunAndReport(ID_SAVE_AS);
  EXPECT_EQ(title, QStringLiteral("\"3 (%1)\" %2").arg(ShowsTr(u"Files"), ShowsTr(u"Save as")));
  EXPECT_EQ(Identify(dir + "/a~1.png", "%m"), "PNG");
  EXPECT_EQ(Identify(dir + "/b.png", "%m %w %h"), "PNG 30 20");
  EXPECT_EQ(Identify(dir + "/c.png", "%m"), "PNG");
  EXPECT_EQ(Hash(dir + "/a.png"), aHash);
  EXPECT_EQ(Q(ShowsString(nullptr, u"SaveAsExt")), "PNG");
}

// The tile panel: thirteen tiles dispatched by tile (two share a number);
// the gallery and a running batch refuse; Gray with nothing to work on only
// says so.
TEST_F(BatchTest, TilePanelRunsCommandsByTile) {
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(MakePicture(dir + QStringLiteral("/p%1.png").arg(i), 200, 200));
  ASSERT_TRUE(Open());
  CDockBarBatch* tiles = gpPaneView->GetBatchPage();
  ASSERT_TRUE(tiles);
  ASSERT_EQ(tiles->GetTiles().size(), 13u);
  EXPECT_EQ(tiles->CommandOf(tiles->GetTiles()[0]), UINT(ID_BATCH_COSMET));
  EXPECT_EQ(tiles->CommandOf(tiles->GetTiles()[7]), UINT(ID_BATCH_COLOR));
  EXPECT_EQ(tiles->GetTiles()[0]->m_nNumber, tiles->GetTiles()[7]->m_nNumber);
  for (CQVWinTile* t : tiles->GetTiles()) EXPECT_FALSE(t->m_picture.isNull()) << t->m_strName.toStdString();
  CQVWinTile* gray = tiles->GetTiles()[10];
  EXPECT_EQ(gray->m_strName, ShowsTr(u"Gray"));

  L()->Deselect();
  boxes->texts.clear();
  tiles->OnTileClick(gray);
  EXPECT_TRUE(boxes->texts.isEmpty());
  EXPECT_TRUE(Notices().contains(ShowsTr(u"Please select a picture file")));

  L()->m_bOnlineMode = true;
  tiles->OnTileClick(tiles->GetTiles()[3]);
  EXPECT_TRUE(Notices().contains(ShowsTr(u"Only support local files")));
  L()->m_bOnlineMode = false;

  SelectAll();
  boxes->answer = qv::IDYES;
  tiles->OnTileClick(gray);
  ASSERT_TRUE(L()->HasRunningBatch());
  int dialogs = 0;
  boxes->other = [&](QDialog*) { ++dialogs; return int(QDialog::Rejected); };
  tiles->OnTileClick(tiles->GetTiles()[3]);
  EXPECT_EQ(dialogs, 0);
  EXPECT_TRUE(Notices().contains(ShowsTr(u"Batch task is running")));
  ASSERT_TRUE(E()->WaitFinished(120000));
  EXPECT_EQ(E()->GetResult().nSucceeded, 30);
}

// After a run the address bar is refreshed; while the end report is up (a
// modal loop) its crumbs show once, not twice.
TEST_F(BatchTest, EndReportLeavesTheCrumbsOnce) {
  ASSERT_TRUE(MakePicture(dir + "/p.png", 20, 20));
  ASSERT_TRUE(Open());
  auto visibleCrumbs = [] {
    int n = 0;
    for (QToolButton* b : gpAddressBar->findChildren<QToolButton*>())
      if (b->isVisibleTo(gpAddressBar) && b->text() != QStringLiteral("›")) ++n;
    return n;
  };
  Pump(200);
  const int shown = visibleCrumbs();
  ASSERT_GT(shown, 0);
  int during = -1;
  boxes->onBox = [&](QMessageBox* box) {
    if (!box->text().contains(ShowsTr(u"files"))) return;
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    during = visibleCrumbs();
  };
  SelectAll();
  boxes->answer = qv::IDYES;
  RunAndReport(ID_BATCH_GRAY);
  boxes->onBox = nullptr;
  EXPECT_EQ(during, shown);
}

TEST(BatchSamples, BackgroundSampleHasTransparency) {
  const QString sample = qEnvironmentVariable("QV_BIN_DIR") + "/Data/Sample/AutoBGSample.webp";
  EXPECT_EQ(Identify(sample, "%m %[opaque]").toLower(), "webp false");
}

}  // namespace
}  // namespace browsertest

namespace browsertest {
namespace {

TEST(ImportRules, SaveLoadAndDateFolders) {
  CCfg cfg;
  cfg.SetSubKey(u"Nortaven\\Quorvane\\QuorvaneShowsImportRuleTest");
  ST_QV_IMPORT_RULE rule;
  EXPECT_TRUE(rule.skipExistFiles);
  EXPECT_EQ(rule.smallFileSizeKB, 200);
  rule.keepFolderTree = true;
  rule.smallFileSizeKB = 7;
  rule.importFolders = u"Camera;DCIM";
  ASSERT_TRUE(rule.Save(cfg));
  ST_QV_IMPORT_RULE back;
  back.Load(cfg);
  EXPECT_TRUE(back.keepFolderTree);
  EXPECT_EQ(back.smallFileSizeKB, 7);
  EXPECT_EQ(Q(back.importFolders), "Camera;DCIM");
  const int64_t t = QDateTime(QDate(2021, 7, 4), QTime(10, 0)).toSecsSinceEpoch();
  const char* expected[] = {"2021-07-04", "2021/07/04", "2021/07", "2021-07", "2021"};
  ASSERT_EQ(GetFNTypeCount(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Q(FormatFNType(i, t)), expected[i]);
  EXPECT_TRUE(FormatFNType(5, t).IsEmpty());
}

// The wizard over a folder standing in for a camera: the device is offered
// and chosen, the destination proposed from its name, one that cannot be made
// refused; the import takes only pictures below DCIM into month folders, adds
// the favourite, and a second import skips what is there.
class ImportTest : public BatchTest {
 protected:
  void SetUp() override {
    BatchTest::SetUp();
    media = dir + "/media";
    QDir().mkpath(media + "/CANON:1/DCIM/100CANON");
    QDir().mkpath(media + "/CANON:1/misc");
    SetMountInfoPath(W(dir + "/mountinfo").c_str());
    std::vector<TStringW> folders{W(media)};
    SetRemovableMediaFolders(&folders);
    QDir().mkpath(dir + "/imports");
    SetQVFolder(W(dir + "/imports").c_str(), 5);
  }
  void TearDown() override {
    SetMountInfoPath(nullptr);
    SetRemovableMediaFolders(nullptr);
    BatchTest::TearDown();
  }
  void WriteTable(bool camera) {
    QByteArray t = "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/vda1 rw\n";
    if (camera) t += "40 22 8:17 / " + media.toUtf8() + "/CANON:1 rw,nosuid shared:9 - vfat /dev/sdx1 rw\n";
    ASSERT_TRUE(WriteBytes(dir + "/mountinfo", t));
  }
  QString media;
};

TEST_F(ImportTest, WizardImportsFromTheDevice) {
  WriteTable(true);
  const QString cam = media + "/CANON:1";
  ASSERT_TRUE(MakeCameraJpeg(cam + "/DCIM/100CANON/IMG_0001.jpg", 640, 480, "2021:07:04 10:20:30"));
  ASSERT_TRUE(MakeCameraJpeg(cam + "/misc/other.jpg", 640, 480, "2021:07:04 10:20:30"));
  ASSERT_TRUE(WriteBytes(cam + "/DCIM/100CANON/tiny.jpg", "x"));  // below the small-file size
  ASSERT_TRUE(Open());
  QDir().mkpath(dir + "/ro");
  const bool lockable = LockFolder(dir + "/ro", true);
  if (lockable) locked = dir + "/ro";
  L()->m_importRule.skipSmallFiles = true;
  L()->m_importRule.smallFileSizeKB = 1;
  int finishRefusals = 0;
  boxes->other = [&](QDialog* d) {
    if (d->objectName() != "CPropImport") return int(QDialog::Rejected);
    auto* sheet = static_cast<CPropImport*>(d);
    auto* list = d->findChild<QListWidget*>("1484");
    EXPECT_TRUE(d->findChild<QRadioButton*>("1639")->isChecked());
    EXPECT_EQ(list->currentItem() ? list->currentItem()->text() : QString(), "CANON:1");
    sheet->PressNext();
    EXPECT_EQ(sheet->GetActiveIndex(), 1);
    // A ":" in the device's name is not taken into the folder name.
    auto* edit = sheet->m_pageDes.findChild<qv::CBrowseEdit*>("1070");
    EXPECT_EQ(edit->text(), dir + "/imports/CANON_1");
    sheet->m_pageDes.findChild<QCheckBox*>("1614")->setChecked(true);
    sheet->m_pageDes.findChild<QComboBox*>("1643")->setCurrentIndex(2);
    if (lockable) {
      edit->setText(dir + "/ro/sub");
      sheet->PressFinish();
      finishRefusals += sheet->IsEnded() ? 0 : 1;
    }
    edit->setText(dir + "/imports/CANON_1");
    sheet->PressFinish();
    return sheet->GetResult();
  };
  boxes->texts.clear();
  app->ImportCommand(nullptr);
  if (lockable) {
    EXPECT_EQ(finishRefusals, 1);
    EXPECT_TRUE(boxes->texts.contains(ShowsTr(u"Fail to create this folder")));
  }
  const QString dest = dir + "/imports/CANON_1";
  EXPECT_TRUE(QFileInfo(dest + "/2021/07/IMG_0001.jpg").isFile());
  EXPECT_FALSE(QFileInfo(dest + "/2021/07/other.jpg").exists()) << "outside DCIM";
  EXPECT_FALSE(QFileInfo(dest + "/2021/07/tiny.jpg").exists());
  EXPECT_TRUE(QFileInfo(cam + "/DCIM/100CANON/IMG_0001.jpg").isFile()) << "kept without delete";
  ASSERT_FALSE(boxes->texts.isEmpty());
  EXPECT_TRUE(boxes->texts.last().contains(QStringLiteral("%1 (1) %2").arg(ShowsTr(u"Import"), ShowsTr(u"files"))))
      << boxes->texts.last().toStdString();
  EXPECT_TRUE(gpFolderTree->GetFavorites().GetFavFolder(W(dest).c_str()));
  EXPECT_EQ(ShowsInt(u"ImportRule", u"Organize"), 1);
  EXPECT_EQ(ShowsInt(u"ImportRule", u"FileNameType"), 2);
  EXPECT_TRUE(WaitListed(dest));

  // Again: the favourite of that name is proposed, the picture skipped.
  boxes->other = [&](QDialog* d) {
    if (d->objectName() != "CPropImport") return int(QDialog::Rejected);
    auto* sheet = static_cast<CPropImport*>(d);
    sheet->PressNext();
    EXPECT_TRUE(sheet->m_pageDes.findChild<QCheckBox*>("1614")->isChecked()) << "kept";
    sheet->PressFinish();
    return sheet->GetResult();
  };
  boxes->texts.clear();
  app->ImportCommand(nullptr);
  ASSERT_FALSE(boxes->texts.isEmpty());
  EXPECT_TRUE(boxes->texts.last().contains(QStringLiteral("%1 (1)").arg(ShowsTr(u"Skip Exist Files"))))
      << boxes->texts.last().toStdString();

  // The device's folders end with an Import item that starts its import.
  ASSERT_TRUE(L()->GoToFolder(W(cam + "/DCIM").c_str(), 0));
  ASSERT_TRUE(WaitListed(cam + "/DCIM"));
  const int last = L()->GetItemCount() - 1;
  ASSERT_GE(last, 0);
  EXPECT_TRUE(L()->GetItemState(last) & QVLS_SPECIAL);
  QString preferred;
  boxes->other = [&](QDialog* d) {
    if (auto* sheet = dynamic_cast<CPropImport*>(d)) preferred = Q(sheet->m_pageSrc.m_strPreferDevice);
    return int(QDialog::Rejected);
  };
  L()->OnSpecialItemClicked(last, nullptr);
  EXPECT_TRUE(WaitUntil([&] { return !preferred.isEmpty(); }, 10000));
  EXPECT_EQ(preferred, "CANON:1");
}

// Without a device the folder is the source; Next waits for a folder that
// exists; the folder's tree is kept when the rule says so.
TEST_F(ImportTest, FolderSourceNeedsAnExistingFolder) {
  WriteTable(false);
  QDir().mkpath(dir + "/trip/day1");
  ASSERT_TRUE(MakePicture(dir + "/trip/day1/a.png", 300, 300));
  ASSERT_TRUE(Open());
  L()->m_importRule.keepFolderTree = true;
  L()->m_importRule.skipSmallFiles = false;
  boxes->other = [&](QDialog* d) {
    if (d->objectName() != "CPropImport") return int(QDialog::Rejected);
    auto* sheet = static_cast<CPropImport*>(d);
    EXPECT_FALSE(d->findChild<QRadioButton*>("1639")->isEnabled());
    EXPECT_TRUE(d->findChild<QRadioButton*>("1640")->isChecked());
    auto* edit = sheet->m_pageSrc.findChild<qv::CBrowseEdit*>("1070");
    edit->setText(dir + "/nowhere");
    EXPECT_FALSE(sheet->GetWizardButtons() & qv::PSWIZB_NEXT);
    sheet->PressNext();
    EXPECT_EQ(sheet->GetActiveIndex(), 0);
    edit->setText(dir + "/trip");
    EXPECT_TRUE(sheet->GetWizardButtons() & qv::PSWIZB_NEXT);
    sheet->PressNext();
    EXPECT_EQ(sheet->m_pageDes.findChild<qv::CBrowseEdit*>("1070")->text(), dir + "/imports/trip");
    // Deleting the sources is asked once for a folder; No keeps the box clear.
    auto* del = sheet->m_pageDes.findChild<QCheckBox*>("1615");
    boxes->answer = qv::IDNO;
    del->setChecked(true);
    EXPECT_FALSE(del->isChecked());
    boxes->answer = qv::IDYES;
    del->setChecked(true);
    EXPECT_TRUE(del->isChecked());
    sheet->PressFinish();
    return sheet->GetResult();
  };
  boxes->texts.clear();
  app->ImportCommand(nullptr);
  EXPECT_EQ(Identify(dir + "/imports/trip/day1/a.png", "%w %h"), "300 300");
  EXPECT_FALSE(QFile::exists(dir + "/trip/day1/a.png"));
  ASSERT_EQ(boxes->texts.size(), 3);
  EXPECT_TRUE(boxes->texts[0].contains(ShowsTr(u"Are you sure to delete the file(s) ?")));
  EXPECT_TRUE(boxes->texts[2].endsWith(QStringLiteral("%1 (1) %2").arg(ShowsTr(u"Delete"), ShowsTr(u"files"))))
      << boxes->texts[2].toStdString();
}

}  // namespace
}  // namespace browsertest

namespace browsertest {
namespace {

// A device that arrives while the wizard is open is offered at once.
TEST_F(ImportTest, ADeviceBoundToAFavouriteAsksForABackupOnceAWeek) {
  WriteTable(true);
  ASSERT_TRUE(Open());
  CFavoriteFolder& favs = gpFolderTree->GetFavorites();
  ST_FavFolder* fav = favs.Add(W(dir + "/imports").c_str(), u"Camera", u"CANON:1", 0, 0);
  ASSERT_NE(fav, nullptr);
  int wizards = 0;
  boxes->other = [&](QDialog* d) {
    if (d->objectName() == "CPropImport") ++wizards;
    return int(QDialog::Rejected);
  };
  const QString question = ShowsTr(u"Do you need to backup your photos?");
  // Never backed up: asked when the device arrives; No starts nothing. A
  // device event of an earlier test may have asked within the last seconds.
  boxes->answer = qv::IDNO;
  app->m_nLastBackupReminder = 0;
  qv::PostMessage(gpFolderTree->GetSafeHwnd(), WM_DEVICECHANGE, DBT_DEVICEARRIVAL, 0);
  ASSERT_TRUE(WaitUntil([&] { return !boxes->texts.isEmpty(); }, 10000));
  EXPECT_EQ(boxes->texts, QStringList{question});
  EXPECT_EQ(wizards, 0);
  // Events close together give one question.
  boxes->texts.clear();
  app->BackupReminder();
  EXPECT_TRUE(boxes->texts.isEmpty());
  // Backed up three days ago: nothing; eight days ago: asked with the days, Yes imports.
  const int64_t now = QDateTime::currentSecsSinceEpoch();
  struct {
    int days;
    bool asked;
  } cases[] = {{3, false}, {7, true}, {8, true}};
  for (const auto& c : cases) {
    fav->nLastBackup = now - int64_t(c.days) * 86400 - 60;
    app->m_nLastBackupReminder = 0;
    boxes->texts.clear();
    boxes->answer = qv::IDYES;
    wizards = 0;
    app->BackupReminder();
    if (!c.asked) {
      EXPECT_TRUE(boxes->texts.isEmpty()) << c.days;
      continue;
    }
    EXPECT_EQ(boxes->texts, QStringList{question + QStringLiteral("\n%1:%2 %3").arg(ShowsTr(u"Last backup time"))
                                                         .arg(c.days).arg(ShowsTr(u"days ago"))}) << c.days;
    EXPECT_EQ(wizards, 1) << c.days;
  }
  // A device without a favourite is not asked about.
  favs.Remove(fav);
  app->m_nLastBackupReminder = 0;
  boxes->texts.clear();
  app->BackupReminder();
  EXPECT_TRUE(boxes->texts.isEmpty());
}

TEST_F(ImportTest, ArrivingDeviceIsOfferedAtOnce) {
  WriteTable(false);
  ASSERT_TRUE(Open());
  bool offered = false;
  boxes->other = [&](QDialog* d) {
    if (d->objectName() != "CPropImport") return int(QDialog::Rejected);
    auto* device = d->findChild<QRadioButton*>("1639");
    EXPECT_FALSE(device->isEnabled());
    // The folder tree's watcher has read the table since the start.
    WriteTable(true);
    offered = WaitUntil([&] { return device->isEnabled() && device->isChecked(); }, 20000);
    return int(QDialog::Rejected);
  };
  app->ImportCommand(nullptr);
  EXPECT_TRUE(offered);
}

}  // namespace
}  // namespace browsertest
