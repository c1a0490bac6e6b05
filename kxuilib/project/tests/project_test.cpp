/*
 * Runs project saving and reading against real files in a temporary folder. A canvas with many
 * kinds of layers is saved, inspected with command line tools, reopened and compared layer by
 * layer. The refusal tests unpack a good project, change single entries, pack it again and expect
 * a failure that leaves the target canvas alone. Archives that declare huge pictures are opened in
 * a forked child, which reports memory growth, time and reason through a pipe. The tests need sh,
 * unzip, xmllint and file on the machine, and chattr when run as root.
 */
#include <gtest/gtest.h>
#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include "kxuilib/model/qvcanvas.h"
#include "kxuilib/project/qvd_file.h"
#include "kxuilib/project/zip_memory.h"
#include "kxuilib/shapes/shapeinfo.h"
#include "kxuilib/wordart/wordartinfo.h"

namespace {

std::u16string U(const QString& s) { return s.toStdU16String(); }

// Both sides go to one format first, so comparing two images compares their pixels and not how
// they happen to be stored.
QImage Pixels(const CKXImage& pic) { return pic.ToQImage().convertToFormat(QImage::Format_ARGB32); }

CKXImage Gradient(int w, int h) {
  QImage img(w, h, QImage::Format_ARGB32);
  // Red follows x, green follows y and alpha follows both, so a flipped picture, swapped channels
  // or lost transparency change the result. The pixel at (10, 5) gets red 40, green 25, blue 77
  // and alpha 15.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgba(x * 4 % 256, y * 5 % 256, 77, (x + y) % 256));
  CKXImage pic;
  pic.CreateFromQImage(img);
  return pic;
}

// A canvas with one layer of every kind.
void MakeProject(CQVCanvas& c) {
  // ASSERT macros need a function returning void, and a failure ends only this helper, not the
  // test that called it.
  ASSERT_TRUE(c.CreateCanvas(RGBQUAD{10, 20, 30, 255}, 160, 120, 300));
  CLayerInfo* pic = c.AddLayerImage(Gradient(40, 30), u"Photo ü");
  ASSERT_NE(pic, nullptr);
  // The values from here on are picked to be told apart from plain settings after reopening; 12.5
  // and 7.25 are also exact as floats.
  pic->SetAlpha(128);
  pic->Rotate(0.5f);
  pic->SetReal(CKXPointF(12.5f, 7.25f));
  pic->Shadow().bOn = 1;
  pic->Shadow().nX = 9;
  pic->Outline().bOn = 1;
  pic->Outline().nThick = 3;
  pic->SetLocked(true);
  CWordArtInfo w;
  w.m_strText = u"Hi";
  w.m_nReserved2[1] = 77;
  ASSERT_NE(c.AddLayerText(w), nullptr);
  ASSERT_NE(c.AddLayerText(w, LAYER_WATERMARK), nullptr);
  CShapeInfo s;
  s.m_nIndex = 2;
  ASSERT_NE(c.AddLayerShape(s, 30, 20), nullptr);
  // The picture's width depends on the kind, so pictures that land on the wrong layer show up in
  // the comparison.
  for (int kind : {LAYER_SLOT, LAYER_FRAME_OVERLAY, LAYER_MATERIAL, LAYER_SWAP_GHOST}) {
    CLayerInfo* l = c.AddLayerImage(Gradient(10 + kind, 8));
    ASSERT_NE(l, nullptr);
    l->SetType(kind);
    // One hidden layer among visible ones makes the test cover both values of the flag.
    l->SetVisible(kind != LAYER_SWAP_GHOST);
  }
  // Index 2 is neither the first nor the last of the nine layers, so falling back to either end
  // would be noticed.
  c.SetCurrentLayer(2);
}

void ExpectSameLayers(CQVCanvas& a, CQVCanvas& b) {
  // This has to be an ASSERT: the loop takes its bound from a and uses the same index on b.
  ASSERT_EQ(a.LayerListCount(), b.LayerListCount());
  EXPECT_EQ(a.GetGeometry(), b.GetGeometry());
  EXPECT_EQ(a.GetLayeredManage().GetCurrentIndex(), b.GetLayeredManage().GetCurrentIndex());
  for (int i = 0; i < a.LayerListCount(); ++i) {
    CLayerInfo* x = a.GetLayeredManage().GetLayer(i);
    CLayerInfo* y = b.GetLayeredManage().GetLayer(i);
    const CLayerAttributes &p = x->Attr(), &q = y->Attr();
    EXPECT_EQ(p.nType, q.nType) << i;
    EXPECT_EQ(p.strName, q.strName) << i;
    EXPECT_EQ(p.bLocked, q.bLocked);
    EXPECT_EQ(p.bVisible, q.bVisible);
    EXPECT_EQ(p.nAlpha, q.nAlpha);
    EXPECT_FLOAT_EQ(p.fAngle, q.fAngle);
    EXPECT_FLOAT_EQ(p.ptReal.x, q.ptReal.x);
    EXPECT_FLOAT_EQ(p.ptReal.y, q.ptReal.y);
    EXPECT_EQ(p.nWidth, q.nWidth);
    EXPECT_EQ(p.shadow.bOn, q.shadow.bOn);
    EXPECT_EQ(p.shadow.nX, q.shadow.nX);
    EXPECT_EQ(p.outline.nThick, q.outline.nThick);
    EXPECT_EQ(Pixels(x->Image()), Pixels(y->Image())) << i;
    // Backups match only when the file was saved with them, so callers save with bBackup set.
    EXPECT_EQ(Pixels(x->BackupPicture()), Pixels(y->BackupPicture())) << i;
    EXPECT_EQ(GetLayerWordArt(x) != nullptr, GetLayerWordArt(y) != nullptr);
    if (GetLayerWordArt(x)) {
      EXPECT_TRUE(*GetLayerWordArt(x) == *GetLayerWordArt(y));
    }
    EXPECT_EQ(GetLayerShape(x) != nullptr, GetLayerShape(y) != nullptr);
    if (GetLayerShape(x)) {
      EXPECT_TRUE(*GetLayerShape(x) == *GetLayerShape(y));
    }
  }
}

// Waits up to 20 seconds and returns standard output only; error output is dropped. The exit code
// is handed over when code is given.
QString RunTool(const QString& program, const QStringList& args, int* code = nullptr) {
  QProcess p;
  p.start(program, args);
  p.waitForFinished(20000);
  if (code) *code = p.exitCode();
  return QString::fromUtf8(p.readAllStandardOutput());
}

// An archive of the given entries, written with QuaZip as an attacker would.
void WriteZip(const QString& path, const ZipEntries& entries) {
  // Uses QuaZip directly and not WriteZipToMemory, so entry names go into the archive just as the
  // test spells them.
  QuaZip zip(path);
  ASSERT_TRUE(zip.open(QuaZip::mdCreate));
  for (const auto& e : entries) {
    QuaZipFile f(&zip);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly, QuaZipNewInfo(e.first)));
    f.write(e.second);
    f.close();
  }
  zip.close();
}

// Every entry of a project written by us, unchecked.
std::map<QString, QByteArray> Entries(const QString& path) {
  QByteArray data;
  std::map<QString, QByteArray> e;
  // Limits far above what the tests write: 4096 entries, 4 GiB in total and 1 GiB for each entry.
  // An empty map means the read failed, which callers check before using it.
  ZipReadLimits all{4096, qint64(1) << 32, [](const QString&) { return qint64(1) << 30; }};
  if (!ReadWholeFile(path, 1 << 30, data) || !ReadZipFromMemory(data, all, e)) e.clear();
  return e;
}

// Shape libraries are loaded once for the whole suite, ahead of the shape layer MakeProject adds.
// Each test gets its own folder, deleted with the fixture.
class Project : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { LoadShapeLibraries(QString(QV_BIN_DIR).toStdU16String().c_str()); }
  QTemporaryDir dir;
};

}  // namespace

TEST_F(Project, EveryLayerKindRoundTrips) {
  CQVCanvas c;
  MakeProject(c);
  const QString path = dir.filePath("doc.qvd");
  ASSERT_TRUE(c.SaveToQVD(U(path).c_str(), 1, 1));

  const QString listing = RunTool("unzip", {"-l", path});
  // The canvas layer, one photo, two text layers, one shape and four more pictures make nine
  // layers, so layer8.png is the last one.
  for (const char* name : {"project.xml", "layer0.png", "layer8.png", "backup1.png", "preview.png"})
    EXPECT_TRUE(listing.contains(name)) << name;
  int code = -1;
  // xmllint prints nothing with --noout and exits with 0 only if the index is well-formed XML.
  RunTool("sh", {"-c", "unzip -p '" + path + "' project.xml | xmllint --noout -"}, &code);
  EXPECT_EQ(code, 0);
  // An outside tool confirms that the stored PNG has an alpha channel, which reading it back
  // through Qt alone would not show.
  EXPECT_TRUE(RunTool("sh", {"-c", "unzip -p '" + path + "' layer1.png | file -"}).contains("RGBA"));

  CQVCanvas back;
  // Starts with a different size and colour, so the comparison proves that opening replaced the
  // old canvas.
  ASSERT_TRUE(back.CreateCanvas(RGBQUAD{0, 0, 0, 255}, 10, 10));
  ASSERT_TRUE(back.OpenFromQVD(U(path).c_str()));
  ExpectSameLayers(c, back);
  EXPECT_EQ(back.GetLayeredManage().GetCanvasLayer()->Image().GetXDPI(), 300);

  CKXImage preview, merged;
  ASSERT_TRUE(LoadQVDPreview(preview, U(path).c_str()));
  ASSERT_TRUE(c.MergeAllLayerToImage(merged));
  // The merge is computed again after saving and must give the pixels stored as the preview.
  EXPECT_EQ(Pixels(preview), Pixels(merged));

  // The same format under the picture-project name, without backups and preview.
  const QString qn = dir.filePath("doc.QNimage");
  ASSERT_TRUE(c.SaveToQVD(U(qn).c_str(), 0, 0));
  EXPECT_FALSE(LoadQVDPreview(preview, U(qn).c_str()));
  EXPECT_FALSE(RunTool("unzip", {"-l", qn}).contains("backup"));
  // No CreateCanvas here: a project can be opened on a canvas that has no layers yet.
  CQVCanvas again;
  ASSERT_TRUE(again.OpenFromQVD(U(qn).c_str()));
  EXPECT_EQ(again.LayerListCount(), c.LayerListCount());
}

// A project read on another thread, its progress told layer by layer, then
// put on the canvas on this one, is the project OpenFromQVD opens; a read
// stopped from its progress fails without a reason and leaves nothing.
TEST_F(Project, ReadOnAWorkerThenTakenByTheCanvas) {
  CQVCanvas c;
  MakeProject(c);
  const QString path = dir.filePath("worker.qvd");
  ASSERT_TRUE(c.SaveToQVD(U(path).c_str(), 1, 1));
  CQVDProject project;
  std::vector<std::pair<int, int>> told;
  bool ok = false;
  // join waits for the worker to end before ok, told and project are read, so they need no lock.
  std::thread([&] { ok = ReadQVDProject(U(path).c_str(), project, [&](int done, int count) {
                      told.emplace_back(done, count);
                      return true;
                    }); }).join();
  ASSERT_TRUE(ok);
  const int count = c.LayerListCount();
  ASSERT_EQ(int(told.size()), count);
  // The callback hears (1, 9), (2, 9) and so on up to (9, 9), once for each layer and in order.
  for (int i = 0; i < count; ++i) EXPECT_EQ(told[size_t(i)], std::make_pair(i + 1, count));
  CQVCanvas back;
  ASSERT_TRUE(back.CreateCanvas(RGBQUAD{0, 0, 0, 255}, 10, 10));
  ASSERT_TRUE(back.TakeQVDProject(project));
  EXPECT_TRUE(project.layers.empty());
  ExpectSameLayers(c, back);
  EXPECT_EQ(back.GetLayeredManage().GetCanvasLayer()->Image().GetXDPI(), 300);

  CQVDProject stopped;
  int calls = 0;
  // Returns true for calls 1 and 2 and false for call 3, so the read stops after three decoded
  // layers. They are dropped with the local list, and stopped stays empty.
  EXPECT_FALSE(ReadQVDProject(U(path).c_str(), stopped, [&](int, int) { return ++calls < 3; }));
  EXPECT_EQ(calls, 3);
  EXPECT_TRUE(stopped.layers.empty());
  EXPECT_EQ(std::u16string(GetQVDFailReason()), u"");
  // Handing over the empty project must fail without clearing the canvas, which still has the
  // layers taken above.
  EXPECT_FALSE(back.TakeQVDProject(stopped));
  EXPECT_EQ(back.LayerListCount(), count);
}

TEST_F(Project, HostileArchivesAreRefusedAndChangeNothing) {
  CQVCanvas good;
  MakeProject(good);
  const QString goodPath = dir.filePath("good.qvd");
  ASSERT_TRUE(good.SaveToQVD(U(goodPath).c_str(), 1, 1));
  const std::map<QString, QByteArray> e = Entries(goodPath);
  ASSERT_FALSE(e.empty());
  const QByteArray index = e.at("project.xml");
  // Copies the good project without the named entry and appends new bytes under that name. A null
  // array leaves the entry out, which is how the "no index" case is made.
  auto with = [&](const QString& name, const QByteArray& bytes) {
    ZipEntries out;
    for (const auto& kv : e)
      if (kv.first != name) out.emplace_back(kv.first, kv.second);
    if (!bytes.isNull()) out.emplace_back(name, bytes);
    return out;
  };
  QByteArray newer = index;
  newer.replace("Version=\"1\"", "Version=\"2\"");
  // Makes sure the text was found and replaced; otherwise the case would test an unchanged
  // project.
  ASSERT_NE(newer, index);
  // Only the index changes: it names layer99.png, for which the archive has no entry.
  QByteArray missing = index;
  missing.replace("layer3.png", "layer99.png");
  // Putting the same index back gives a good project, so the extra entry is the only thing wrong
  // with it.
  ZipEntries escaping = with("project.xml", index);
  escaping.emplace_back("../x", "gotcha");
  ZipEntries absolute = with("project.xml", index);
  absolute.emplace_back(dir.filePath("abs_x"), "gotcha");
  ZipEntries folder = with("project.xml", index);
  folder.emplace_back("sub/x", "gotcha");
  // The index bomb adds 6 MiB of spaces, which leaves the XML well-formed but goes past the 4 MiB
  // limit for the index. The newer version says 2 where the reader accepts up to 1.
  const struct {
    const char* what;
    ZipEntries entries;
  } cases[] = {
      {"escaping name", escaping},
      {"absolute name", absolute},
      {"inner folder", folder},
      {"index bomb", with("project.xml", index + QByteArray(6 << 20, ' '))},
      {"missing layer", with("project.xml", missing)},
      {"newer version", with("project.xml", newer)},
      {"no index", with("project.xml", QByteArray())},
      {"broken picture", with("layer2.png", QByteArray("not a png"))},
  };
  CQVCanvas c;
  // One layer and a width of 33 match nothing in the good project, so a partly applied open would
  // show in the checks below.
  ASSERT_TRUE(c.CreateCanvas(RGBQUAD{1, 2, 3, 255}, 33, 22));
  int n = 0;
  for (const auto& k : cases) {
    // Each archive in its own folder inside dir: "../x" would land in dir.
    const QString inner = dir.filePath(QString("case%1").arg(n++));
    QDir().mkpath(inner);
    const QString path = inner + "/bad.qvd";
    WriteZip(path, k.entries);
    EXPECT_FALSE(c.OpenFromQVD(U(path).c_str())) << k.what;
    EXPECT_EQ(c.LayerListCount(), 1) << k.what;
    EXPECT_EQ(c.GetWidth(), 33) << k.what;
    // Nothing but the archive itself may be in the folder, so a file unpacked next to it would be
    // caught.
    EXPECT_EQ(QDir(inner).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"bad.qvd"});
  }
  EXPECT_FALSE(QFile::exists(dir.filePath("abs_x")));
  EXPECT_FALSE(QFile::exists(dir.filePath("x")));
  QFile junk(dir.filePath("junk.qvd"));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  // Begins with the signature of a zip entry, but no archive follows, so the read must fail on the
  // structure.
  junk.write("PK\x03\x04 not really");
  junk.close();
  EXPECT_FALSE(c.OpenFromQVD(U(junk.fileName()).c_str()));
  EXPECT_FALSE(c.OpenFromQVD(u"/nonexistent/a.qvd"));
  EXPECT_EQ(c.LayerListCount(), 1);
}

TEST_F(Project, ReadOnlyTargetFailsAndKeepsTheOldFile) {
  CQVCanvas c;
  MakeProject(c);
  QDir(dir.path()).mkdir("ro");
  const QString folder = dir.filePath("ro"), path = folder + "/doc.qvd";
  QFile old(path);
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("old contents");
  old.close();
  // root ignores permissions; an immutable folder stops it too.
  const bool root = geteuid() == 0;
  // The folder is locked and not the file, so a new file cannot be created next to the old one.
  if (root)
    ASSERT_EQ(QProcess::execute("chattr", {"+i", folder}), 0);
  else
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
  const bool saved = c.SaveToQVD(U(path).c_str(), 1, 1);
  // Unlocked before the expectations run, so the temporary folder can be removed even when one of
  // them fails.
  if (root)
    QProcess::execute("chattr", {"-i", folder});
  else
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  EXPECT_FALSE(saved);
  ASSERT_TRUE(old.open(QIODevice::ReadOnly));
  EXPECT_EQ(old.readAll(), QByteArray("old contents"));
  // No half-written file may stay behind next to the old one.
  EXPECT_EQ(QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"doc.qvd"});
  // An empty canvas has nothing to save.
  CQVCanvas empty;
  // Without a canvas layer SaveToQVD returns before it writes, so no file appears.
  EXPECT_FALSE(empty.SaveToQVD(U(dir.filePath("e.qvd")).c_str(), 1, 1));
  EXPECT_FALSE(QFile::exists(dir.filePath("e.qvd")));
}

namespace {

// A 1-bit all-black PNG of w x h: kilobytes that decode to w * h * 4 bytes.
QByteArray BlankPng(int w, int h) {
  // PNG stores numbers with the high byte first: 16384 is 0x4000 and goes out as 00 00 40 00.
  auto be32 = [](QByteArray& o, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) o.append(char(v >> s));
  };
  // A chunk's length counts the body alone, while its checksum covers the type and the body. That
  // is why the two are joined in t before the loop.
  auto chunk = [&](QByteArray& o, const char* type, const QByteArray& body) {
    be32(o, uint32_t(body.size()));
    const QByteArray t = QByteArray(type) + body;
    o += t;
    uint32_t c = 0xFFFFFFFFu;
    for (char b : t) {
      c ^= uint8_t(b);
      // One bit of the CRC-32 that PNG uses. 0u - (c & 1) is all ones when the low bit is set and
      // zero otherwise, so the polynomial is applied without a branch.
      for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    be32(o, ~c);
  };
  QByteArray png("\x89PNG\r\n\x1a\n", 8), ihdr;
  be32(ihdr, uint32_t(w));
  be32(ihdr, uint32_t(h));
  // The length is given because the zero bytes would otherwise end the string early.
  ihdr.append("\x01\x00\x00\x00\x00", 5);
  chunk(png, "IHDR", ihdr);
  // Each row is one filter byte plus the pixels packed eight to a byte and rounded up. At 16384 x
  // 16384 a row takes 2049 bytes and the whole picture 33,570,816, all zero.
  const QByteArray raw(qsizetype(1 + (w + 7) / 8) * h, '\0');
  chunk(png, "IDAT", qCompress(raw, 9).mid(4));  // qCompress puts the length first
  chunk(png, "IEND", QByteArray());
  return png;
}

// What the child reports back. grownMB starts at -1, so a child that dies without reporting fails
// the check for at least 0.
struct Peak {
  bool ok = false;
  long grownMB = -1;
  double seconds = 0;
  std::u16string why;
};

// Runs open in a child process, so its memory is measured alone and a bomb
// cannot take the test down with it.
Peak InChild(const std::function<bool()>& open) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    struct rusage before, after;
    getrusage(RUSAGE_SELF, &before);
    QElapsedTimer t;
    t.start();
    const bool ok = open();
    // ru_maxrss is a peak and not the current use, so memory that open took and freed again still
    // counts. Linux gives it in KiB, hence the division by 1024.
    getrusage(RUSAGE_SELF, &after);
    // The reason goes last because it contains spaces; the parent joins all parts after the third
    // to get it back.
    const QByteArray line = QString("%1 %2 %3 %4")
                                .arg(ok ? 1 : 0)
                                .arg((after.ru_maxrss - before.ru_maxrss) / 1024)
                                .arg(t.elapsed() / 1000.0)
                                .arg(QString::fromUtf16(GetQVDFailReason()))
                                .toUtf8();
    (void)!write(fds[1], line.constData(), size_t(line.size()));
    // _exit skips destructors and exit handlers, so the child does not delete the parent's
    // temporary folder or finish the test run a second time.
    _exit(0);
  }
  // The parent must close its own write end, or the read loop below would wait forever for the end
  // of the data.
  close(fds[1]);
  QByteArray said;
  char buf[512];
  // Reads until the child closes its end and only then waits for it, so the child cannot hang on a
  // full pipe.
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) said.append(buf, int(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // False when a signal ended the child, for example after running out of memory.
  EXPECT_TRUE(WIFEXITED(status));
  Peak p;
  const QStringList parts = QString::fromUtf8(said).split(' ');
  if (parts.size() >= 3) {
    p.ok = parts[0] == "1";
    p.grownMB = parts[1].toLong();
    p.seconds = parts[2].toDouble();
    p.why = parts.mid(3).join(' ').toStdU16String();
  }
  return p;
}

}  // namespace

// Projects of a few kilobytes whose layers would decode to gigabytes: one
// 16384 x 16384 layer (and preview), and 24 layers naming one 8192 x 8192
// picture. Refused before anything is decoded, with the reason; a project
// whose pictures fit still opens.
TEST_F(Project, LayersDeclaringMoreThanTheFileMayTakeAreRefused) {
  CQVCanvas small;
  ASSERT_TRUE(small.CreateCanvas(RGBQUAD{255, 255, 255, 255}, 64, 48));
  // With the canvas layer this makes 24 layers, numbered 0 to 23.
  for (int i = 0; i < 23; ++i) ASSERT_NE(small.AddLayerImage(Gradient(16, 16)), nullptr);
  const QString smallPath = dir.filePath("small.qvd");
  ASSERT_TRUE(small.SaveToQVD(U(smallPath).c_str(), 1, 0));
  std::map<QString, QByteArray> e = Entries(smallPath);
  ASSERT_FALSE(e.empty());

  // One huge canvas layer and preview.
  QByteArray index = e["project.xml"];
  // The size in the index has to agree with the new layer0.png, so that the declared memory is
  // what gets the project refused. Composite and canvas picture come to 1 GiB each.
  index.replace("Width=\"64\" Height=\"48\"", "Width=\"16384\" Height=\"16384\"");
  ASSERT_TRUE(index.contains("Width=\"16384\""));
  const QByteArray huge = BlankPng(16384, 16384);
  ZipEntries oneHuge{{"project.xml", index}, {"preview.png", huge}};
  for (const auto& kv : e)
    if (kv.first.startsWith("layer")) oneHuge.emplace_back(kv.first, kv.first == "layer0.png" ? huge : kv.second);
  // Every layer naming one big picture.
  const QByteArray shared = QString::fromUtf8(e["project.xml"])
                                .replace(QRegularExpression("Picture=\"layer[1-9][0-9]*\\.png\""), "Picture=\"layer1.png\"")
                                .toUtf8();
  ASSERT_EQ(shared.count("Picture=\"layer1.png\""), 23);
  ZipEntries many{{"project.xml", shared}};
  for (const auto& kv : e)
    if (kv.first.startsWith("layer")) many.emplace_back(kv.first, kv.first == "layer1.png" ? BlankPng(8192, 8192) : kv.second);

  const QString hugePath = dir.filePath("huge.qvd"), manyPath = dir.filePath("many.qvd");
  WriteZip(hugePath, oneHuge);
  WriteZip(manyPath, many);
  // The zeros are deflated once inside the PNG and again by the zip. Files this small get the 64
  // MiB floor as their unpacking allowance.
  EXPECT_LT(QFileInfo(hugePath).size(), 8000);
  EXPECT_LT(QFileInfo(manyPath).size(), 8000);
  for (const QString& path : {hugePath, manyPath}) {
    const Peak p = InChild([&] {
      CQVCanvas c;
      return c.OpenFromQVD(U(path).c_str());
    });
    EXPECT_FALSE(p.ok) << path.toStdString();
    EXPECT_GE(p.grownMB, 0);
    // Decoding even one of the big pictures would take at least 256 MiB, so staying below 64 shows
    // that none was decoded.
    EXPECT_LT(p.grownMB, 64) << path.toStdString();
    EXPECT_FALSE(p.why.empty()) << path.toStdString();
    std::printf("%s: refused in %.3f s, %ld MB more\n", qPrintable(QFileInfo(path).fileName()), p.seconds, p.grownMB);
  }
  // The preview is checked separately, because LoadQVDPreview does not go through the index or the
  // layer sum.
  const Peak preview = InChild([&] {
    CKXImage pic;
    return LoadQVDPreview(pic, U(hugePath).c_str());
  });
  EXPECT_FALSE(preview.ok);
  EXPECT_LT(preview.grownMB, 64);
  EXPECT_FALSE(preview.why.empty());

  // The same pictures at a size the file can hold open, and leave no reason.
  CQVCanvas back;
  ASSERT_TRUE(back.OpenFromQVD(U(smallPath).c_str()));
  EXPECT_EQ(back.LayerListCount(), 24);
  // A successful read also clears the reason, so nothing from an earlier refusal on this thread is
  // left.
  EXPECT_EQ(std::u16string(GetQVDFailReason()), u"");
  CKXImage pic;
  EXPECT_TRUE(LoadQVDPreview(pic, U(smallPath).c_str()));
}
