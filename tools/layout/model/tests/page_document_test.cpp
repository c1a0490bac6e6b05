// Page documents: what is written (checked with unzip and xmllint), the
// round trip, and documents that must be refused without a change.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

#include "kxuilib/project/zip_memory.h"
#include "platform/slimxml/slimxml.h"
#include "tools/layout/model/pages_manage.h"
#include "tools/layout/model/tests/fake_pages_owner.h"

using namespace layouttest;

namespace {

QString Tool(const QString& program, const QStringList& args, int* code = nullptr) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(program, args);
  p.waitForFinished(120000);
  if (code) *code = p.exitCode();
  return QString::fromUtf8(p.readAll());
}

struct Doc {
  explicit Doc(bool withTemplate) {
    pages.SetOwnerClientRect(RECT{0, 0, 400, 300});
    owner.canvas.CreateCanvas(RGBQUAD{240, 250, 255, 255}, 900, 400);
    if (withTemplate) {
      const QString tpl = dir.filePath("tpl.xml");
      WriteTemplate(tpl, {{20, 20, 260, 180}, {320, 20, 260, 180, 0, 4}, {620, 20, 260, 180}});
      pages.OpenPageTemplate(U(tpl).c_str());
      owner.canvas.CreateSlotFromPageXML(U(tpl).c_str(), pages.GetParser());
      pages.m_nSCT = 2;
    }
  }
  void AddPhotos(int n) {
    for (int i = 0; i < n; ++i) {
      CKXImage img = Solid(600 + 40 * i, 400, RGBQUAD{BYTE(50 * i), 120, BYTE(250 - 60 * i), 255});
      img.SetRectColor(0, 400, 100, 300, RGBQUAD{0, 0, 0, 255}, true);  // something to crop
      pages.AddImagePage(img, false, 0, nullptr);
    }
    pages.MatchPagesToSlots();
  }
  // One pass whose results are put into the canvas.
  bool Render() {
    const int before = owner.view.got[0x8007];
    pages.RenderAllPages();
    if (!WaitFor([&] { return !pages.IsRendering() && owner.view.got[0x8007] > before; })) return false;
    std::vector<ST_PageResult> r;
    pages.TakeRenderResults(r);
    CPagesManage::ApplyLayerResults(owner.canvas, r);
    return true;
  }
  QString Merged(const QString& name) {
    CKXImage m;
    owner.canvas.MergeAllLayerToImage(m);
    const QString path = dir.filePath(name);
    m.SaveFile(U(path).c_str());
    return path;
  }
  // What a refused document must leave as it was.
  QString State() {
    QString s = QString("%1 pages, %2 layers, SCT %3:").arg(pages.GetPageCount()).arg(owner.canvas.LayerListCount()).arg(pages.m_nSCT);
    for (int i = 0; i < pages.GetPageCount(); ++i) {
      CKXImage p;
      pages.GetPagePicture(i, p);
      s += QString(" %1x%2/%3").arg(p.GetWidth()).arg(p.GetHeight()).arg(pages.GetPageUpdate(i));
    }
    return s;
  }
  QTemporaryDir dir;
  FakeOwner owner;
  CPagesManage pages{&owner};
};

// The archive's entries with main.xml changed by edit.
QByteArray Rewritten(const QString& doc, const std::function<void(slim::XmlNode*)>& edit) {
  QByteArray data;
  ReadWholeFile(doc, 1 << 30, data);
  ZipReadLimits lim;
  lim.maxEntries = 100;
  lim.maxTotal = 1 << 30;
  lim.maxEntry = [](const QString&) { return qint64(1) << 28; };
  std::map<QString, QByteArray> entries;
  EXPECT_TRUE(ReadZipFromMemory(data, lim, entries));
  slim::XmlDocument xml;
  const QByteArray& idx = entries["main.xml"];
  EXPECT_TRUE(xml.loadFromMemory(idx.constData(), size_t(idx.size())));
  edit(xml.getRootElement());
  std::vector<BYTE> out;
  xml.saveToMemory(out);
  entries["main.xml"] = QByteArray(reinterpret_cast<const char*>(out.data()), int(out.size()));
  ZipEntries list(entries.begin(), entries.end());
  QByteArray zip;
  EXPECT_TRUE(WriteZipToMemory(list, zip));
  return zip;
}

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

}  // namespace

TEST(PageDocument, ATemplatePageIsWrittenAsTheFormatSays) {
  Doc d(true);
  d.AddPhotos(2);  // the third slot keeps its placeholder
  ASSERT_TRUE(d.Render());
  // A folder the user made beside the target is no work folder of ours.
  ASSERT_TRUE(QDir(d.dir.path()).mkdir("~card"));
  WriteFile(d.dir.filePath("~card/mine.txt"), "kept");
  ASSERT_TRUE(d.pages.SavePageDocument(U(d.dir.filePath("card.png")).c_str(), d.owner.canvas));
  const QString doc = d.dir.filePath("card.QNpage");
  ASSERT_TRUE(QFile::exists(doc));
  EXPECT_TRUE(QFile::exists(d.dir.filePath("~card/mine.txt")));
  EXPECT_EQ(QDir(d.dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);  // tpl.xml and the document

  const QString list = Tool("unzip", {"-Z1", doc});
  QStringList names = list.split('\n', Qt::SkipEmptyParts);
  names.sort();
  EXPECT_EQ(names, (QStringList{"Image0.webp", "Image0.xml", "Image1.webp", "Image2.webp", "Image3.webp", "main.xml",
                                "page0.webp", "page1.webp", "page2.webp", "~preview.webp"}));
  int code = 0;
  Tool("unzip", {"-tq", doc}, &code);
  EXPECT_EQ(code, 0);
  // Pictures are stored as they are; the index is deflated.
  const QString verbose = Tool("unzip", {"-v", doc});
  for (const QString& line : verbose.split('\n')) {
    if (line.endsWith(".webp")) {
      EXPECT_TRUE(line.contains("Stored")) << line.toStdString();
    }
    if (line.endsWith("main.xml")) {
      EXPECT_TRUE(line.contains("Defl")) << line.toStdString();
    }
  }
  const QString xmlPath = d.dir.filePath("main.xml");
  QProcess unz;
  unz.setStandardOutputFile(xmlPath);
  unz.start("unzip", {"-p", doc, "main.xml"});
  ASSERT_TRUE(unz.waitForFinished(60000));
  QByteArray xml;
  ASSERT_TRUE(ReadWholeFile(xmlPath, 1 << 24, xml));
  ASSERT_GT(xml.size(), 4);
  EXPECT_EQ(uchar(xml[0]), 0xFF);
  EXPECT_EQ(uchar(xml[1]), 0xFE);
  EXPECT_TRUE(xml.contains(QByteArray("\r\0\n\0", 4)));
  EXPECT_FALSE(QString::fromUtf16(reinterpret_cast<const char16_t*>(xml.constData() + 2), (xml.size() - 2) / 2)
                   .contains(QRegularExpression("[^\r]\n")));
  const QString lint = Tool("xmllint", {"--xpath", "string(/QVPage/@Version)", xmlPath}, &code);
  EXPECT_EQ(code, 0) << lint.toStdString();
  EXPECT_EQ(lint.trimmed(), "1");
  EXPECT_EQ(Tool("xmllint", {"--xpath", "string(/QVPage/Pages/@SCT)", xmlPath}).trimmed(), "2");
  EXPECT_EQ(Tool("xmllint", {"--xpath", "count(/QVPage/Pages/Page)", xmlPath}).trimmed(), "3");
  EXPECT_EQ(Tool("xmllint", {"--xpath", "string(/QVPage/Pages/Page[3]/@Update)", xmlPath}).trimmed(), "0");
  CKXHitTest o;
  d.pages.GetPageOutline(1, o);
  EXPECT_EQ(Tool("xmllint", {"--xpath", "string(/QVPage/Pages/Page[2]/@x2)", xmlPath}).trimmed(),
            QString::number(int(o.GetPoints()[2].x)));
}

TEST(PageDocument, AFreeSceneHasNoTemplateEntry) {
  Doc d(false);
  d.AddPhotos(2);
  ASSERT_TRUE(d.pages.SavePageDocument(U(d.dir.filePath("free.QNpage")).c_str(), d.owner.canvas));
  const QStringList names = Tool("unzip", {"-Z1", d.dir.filePath("free.QNpage")}).split('\n', Qt::SkipEmptyParts);
  EXPECT_FALSE(names.contains("Image0.xml"));
  EXPECT_TRUE(names.contains("page1.webp"));
  EXPECT_TRUE(names.contains("~preview.webp"));
}

TEST(PageDocument, ARoundTripGivesEverythingBack) {
  Doc d(true);
  d.AddPhotos(2);
  {
    // A crop the user made on page 0.
    d.pages.m_nCurPage = 0;
    CKXHitTest o;
    const POINT pts[5] = {{60, 70}, {200, 70}, {200, 180}, {60, 180}, {0, 0}};
    o.CreateHitPoints(pts, 5);
    d.pages.SetCurrentPageOutline(o);
  }
  ASSERT_TRUE(d.Render());
  const QString doc = d.dir.filePath("trip.QNpage");
  ASSERT_TRUE(d.pages.SavePageDocument(U(doc).c_str(), d.owner.canvas));
  const QString before = d.Merged("before.png");

  Doc back(false);
  back.AddPhotos(1);
  ASSERT_TRUE(back.pages.LoadPageDocument(U(doc).c_str(), back.owner.canvas));
  ASSERT_TRUE(WaitFor([&] { return !back.pages.IsRendering(); }));
  std::vector<ST_PageResult> r;
  back.pages.TakeRenderResults(r);
  EXPECT_EQ(CPagesManage::ApplyLayerResults(back.owner.canvas, r), 3);
  EXPECT_EQ(back.pages.m_nSCT, 2);
  ASSERT_EQ(back.pages.GetPageCount(), 3);
  EXPECT_EQ(back.owner.canvas.LayerListCount(), d.owner.canvas.LayerListCount());
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(back.pages.GetPageUpdate(i), d.pages.GetPageUpdate(i));
    CKXHitTest a, b;
    d.pages.GetPageOutline(i, a);
    back.pages.GetPageOutline(i, b);
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(int(a.GetPoints()[k].x), int(b.GetPoints()[k].x));
      EXPECT_EQ(int(a.GetPoints()[k].y), int(b.GetPoints()[k].y));
    }
    CQVCanvasLock lock(back.owner.canvas);
    const CLayerInfo* l = back.owner.canvas.GetLayeredManage().FindById(back.pages.GetPageLayer(i));
    ASSERT_TRUE(l);
    EXPECT_EQ(l->GetType(), LAYER_SLOT);
    EXPECT_EQ(back.owner.canvas.GetLayeredManage().IndexOf(l), back.pages.GetParser().m_arrItem[size_t(i)].layer);
  }
  const QString after = back.Merged("after.png");
  int code = 0;
  const QString ae = Tool("compare", {"-metric", "AE", "-fuzz", "6%", before, after, "null:"}, &code);
  EXPECT_LT(ae.trimmed().toDouble(), 900 * 400 * 0.005) << ae.toStdString();
}

TEST(PageDocument, RefusedDocumentsChangeNothing) {
  Doc good(true);
  good.AddPhotos(3);
  ASSERT_TRUE(good.Render());
  const QString doc = good.dir.filePath("good.QNpage");
  ASSERT_TRUE(good.pages.SavePageDocument(U(doc).c_str(), good.owner.canvas));

  // Version: missing reads as 1, "2" is refused.
  Doc target(false);
  target.AddPhotos(2);
  const QString state = target.State();
  const QString v2 = target.dir.filePath("v2.QNpage"), none = target.dir.filePath("none.QNpage");
  WriteFile(v2, Rewritten(doc, [](slim::XmlNode* root) { root->setAttribute(u"Version", 2); }));
  WriteFile(none, Rewritten(doc, [](slim::XmlNode* root) { root->removeAttribute(u"Version"); }));
  EXPECT_FALSE(target.pages.LoadPageDocument(U(v2).c_str(), target.owner.canvas));
  EXPECT_EQ(target.State(), state);

  // Hostile archives, made by Python's zipfile.
  const QString script = R"(
import sys, zipfile, zlib
src, out = sys.argv[1], sys.argv[2]
entries = {i.filename: zipfile.ZipFile(src).read(i.filename) for i in zipfile.ZipFile(src).infolist()}
def write(name, items):
    with zipfile.ZipFile(out + '/' + name, 'w') as z:
        for n, b in items:
            z.writestr(n, b)
write('dotdot.QNpage', list(entries.items()) + [('../evil.webp', b'x')])
write('absolute.QNpage', list(entries.items()) + [('/tmp/evil.webp', b'x')])
import warnings; warnings.simplefilter('ignore')
write('twice.QNpage', list(entries.items()) + [('main.xml', entries['main.xml'])])
with zipfile.ZipFile(out + '/bomb.QNpage', 'w', zipfile.ZIP_DEFLATED) as z:
    for n, b in entries.items():
        z.writestr(n, b)
    z.writestr('page9.webp', bytes(300 << 20))
# A header that claims a 4 GB picture.
data = bytearray(open(out + '/dotdot.QNpage', 'rb').read())
with zipfile.ZipFile(out + '/claim.QNpage', 'w') as z:
    for n, b in entries.items():
        z.writestr(n, b)
data = bytearray(open(out + '/claim.QNpage', 'rb').read())
cd = data.rfind(b'PK\x01\x02' , 0, len(data))
lh = data.find(b'PK\x03\x04' + b'', 0)
import struct
for sig, off in ((b'PK\x01\x02', 24), (b'PK\x03\x04', 22)):
    pos = data.find(sig)
    while pos >= 0:
        struct.pack_into('<I', data, pos + off, 0xFFFFFFF0)
        pos = data.find(sig, pos + 4)
open(out + '/claim.QNpage', 'wb').write(data)
)";
  const QString py = target.dir.filePath("hostile.py");
  WriteFile(py, script.toUtf8());
  int code = 0;
  const QString out = Tool("python3", {py, doc, target.dir.path()}, &code);
  ASSERT_EQ(code, 0) << out.toStdString();
  for (const char* name : {"dotdot", "absolute", "twice", "bomb", "claim"}) {
    SCOPED_TRACE(name);
    const QString path = target.dir.filePath(QString("%1.QNpage").arg(name));
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_FALSE(target.pages.LoadPageDocument(U(path).c_str(), target.owner.canvas));
    EXPECT_EQ(target.State(), state);
  }
  EXPECT_FALSE(QFile::exists(target.dir.filePath("evil.webp")));
  EXPECT_FALSE(target.pages.LoadPageDocument(U(target.dir.filePath("nothing.QNpage")).c_str(), target.owner.canvas));
  WriteFile(target.dir.filePath("text.QNpage"), "not a zip");
  EXPECT_FALSE(target.pages.LoadPageDocument(U(target.dir.filePath("text.QNpage")).c_str(), target.owner.canvas));
  EXPECT_EQ(target.State(), state);

  EXPECT_TRUE(target.pages.LoadPageDocument(U(none).c_str(), target.owner.canvas));
  EXPECT_EQ(target.pages.GetPageCount(), 3);
}

TEST(PageDocument, ASaveThatCannotBeWrittenKeepsTheOldDocument) {
  Doc d(true);
  d.AddPhotos(1);
  ASSERT_TRUE(d.Render());
  QDir(d.dir.path()).mkdir("locked");
  const QString doc = d.dir.filePath("locked/page.QNpage");
  ASSERT_TRUE(d.pages.SavePageDocument(U(doc).c_str(), d.owner.canvas));
  QByteArray old;
  ASSERT_TRUE(ReadWholeFile(doc, 1 << 30, old));
  d.AddPhotos(2);
  const QString folder = d.dir.filePath("locked");
  bool ok = true;
  if (geteuid() != 0) {
    // A folder that cannot be written.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    ok = d.pages.SavePageDocument(U(doc).c_str(), d.owner.canvas);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  } else {
    // Permissions do not stop root: a disk that takes no more than a few bytes does.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit was{};
    getrlimit(RLIMIT_FSIZE, &was);
    rlimit small = was;
    small.rlim_cur = rlim_t(old.size() / 2);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    ok = d.pages.SavePageDocument(U(doc).c_str(), d.owner.canvas);
    setrlimit(RLIMIT_FSIZE, &was);
  }
  EXPECT_FALSE(ok);
  QByteArray now;
  ASSERT_TRUE(ReadWholeFile(doc, 1 << 30, now));
  EXPECT_EQ(now, old);
  EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 1);
}
