// The gallery client against a real HTTP server on the loopback (python's
// http.server): the folder tree and its local mirror, pages in their order,
// cached pages while the server is away, ages of local copies, and names
// from the server that must not reach outside the cache.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>
#include <memory>
#include <vector>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utime.h>

#include "browser/folder_tree.h"
#include "browser/gallery/quorvane_client.h"
#include "browser/main_frame.h"
#include "browser/picture_list.h"
#include "browser/tests/browser_fixture.h"
#include "browser/viewer/pic_full_frame.h"
#include "foundation/regpath.h"
#include "browser/viewer/pic_full_wnd.h"
#include "kxuilib/notices/popup_notify.h"
#include "kxuilib/lists/list_items.h"

namespace {

using browsertest::Q;
using browsertest::W;
using browsertest::Pump;
using browsertest::WaitUntil;

bool Write(const QString& path, const QByteArray& data) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// A page of n entries named <prefix><i>.jpg.
QByteArray Page(const QString& prefix, int n, const QString& extra = QString()) {
  QString xml = "<FileList>";
  for (int i = 0; i < n; ++i)
    xml += QStringLiteral("<F Path=\"Nature/%1%2.jpg\" Name=\"%1%2\" Width=\"640\" Height=\"480\" SizeS=\"100\" "
                          "SizeM=\"200\" SizeL=\"300\" SizeF=\"400\"/>")
               .arg(prefix)
               .arg(i);
  return (xml + extra + "</FileList>").toUtf8();
}

// http.server's handler with picture bodies of the viewer's sizes (L, F) sent
// in small steps while <root>/slow exists, and cut half-way while <root>/cut does.
const char kPacedServer[] = R"(
import functools, http.server, os, sys, time
root = sys.argv[1]
class Paced(http.server.SimpleHTTPRequestHandler):
    def copyfile(self, src, dst):
        big = '/L/' in self.path or '/F/' in self.path
        data = src.read()
        if big and os.path.exists(os.path.join(root, 'cut')):
            dst.write(data[:len(data) // 2])
            return
        slow = big and os.path.exists(os.path.join(root, 'slow'))
        for i in range(0, len(data), 4096):
            dst.write(data[i:i + 4096])
            dst.flush()
            if slow:
                time.sleep(0.1)
http.server.test(HandlerClass=functools.partial(Paced, directory=root), port=0, bind='127.0.0.1')
)";

class Server {
 public:
  explicit Server(const QString& root, bool paced = false) : root_(root), paced_(paced) {}
  ~Server() { Stop(); }
  bool Start() {
    proc_ = std::make_unique<QProcess>();
    proc_->setProcessChannelMode(QProcess::MergedChannels);
    if (paced_) proc_->start("python3", {"-u", "-c", kPacedServer, root_});
    else proc_->start("python3", {"-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", root_});
    if (!proc_->waitForStarted(20000)) return false;
    // "Serving HTTP on 127.0.0.1 port 41234 (http://127.0.0.1:41234/) ..."
    QByteArray out;
    for (int i = 0; i < 300 && !out.contains(") ..."); ++i) {
      proc_->waitForReadyRead(100);
      out += proc_->readAll();
    }
    const int at = out.indexOf(" port ");
    if (at < 0) return false;
    port_ = out.mid(at + 6).split(' ').value(0).toInt();
    return port_ > 0;
  }
  void Stop() {
    if (!proc_) return;
    proc_->kill();
    proc_->waitForFinished(10000);
    proc_.reset();
  }
  // What the server logged so far (one line a request).
  QString Log() {
    if (proc_) log_ += QString::fromUtf8(proc_->readAll());
    return log_;
  }
  QString Url() const { return QStringLiteral("http://127.0.0.1:%1/gallery/").arg(port_); }

 private:
  QString root_, log_;
  bool paced_;
  std::unique_ptr<QProcess> proc_;
  int port_ = 0;
};

class GalleryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp.isValid());
    site = tmp.path() + "/site/gallery";
    cache = tmp.path() + "/cache";
    // Nature has three pages, Single one, Empty none; the bad names must be refused.
    ASSERT_TRUE(Write(site + "/PicDir.xml",
                      "<Root Name=\"\" FLC=\"1\">"
                      "<D Name=\"Nature\" Date=\"20240102\" Attr=\"P\" FLC=\"3\"><D Name=\"Birds\" FLC=\"0\"/></D>"
                      "<D Name=\"Single\" FLC=\"1\"/><D Name=\"Empty\" FLC=\"0\"/>"
                      "<D Name=\"..\" FLC=\"1\"/><D Name=\".\" FLC=\"1\"/><D Name=\"a/b\" FLC=\"1\"/>"
                      "<D Name=\"c:d\" FLC=\"1\"/><D Name=\"e\\f\" FLC=\"1\"/></Root>"));
    ASSERT_TRUE(Write(site + "/FileList.xml", Page("root", 1)));
    ASSERT_TRUE(Write(site + "/Nature/FileList2.xml", Page("first", 2)));
    ASSERT_TRUE(Write(site + "/Nature/FileList1.xml",
                      Page("second", 2, "<F Path=\"../../evil.jpg\" Name=\"evil\"/><F Path=\"Nature/x.jpg\" Name=\"a/b\"/>")));
    ASSERT_TRUE(Write(site + "/Nature/FileList.xml", Page("third", 1)));
    ASSERT_TRUE(Write(site + "/Single/FileList.xml", Page("single", 3)));
    server = std::make_unique<Server>(tmp.path() + "/site");
    ASSERT_TRUE(server->Start());
    ASSERT_TRUE(client.SetBaseURL(W(server->Url()).c_str()));
    ASSERT_TRUE(client.SetLocalFolder(W(cache).c_str()));
  }
  QString Dir() const { return Q(client.GetDirRoot()); }
  std::vector<QString> Names() {
    std::vector<QString> out;
    if (client.GetCurrentFolder())
      for (const auto& kv : client.GetCurrentFolder()->entries) out.push_back(Q(kv.second.strName));
    return out;
  }
  QTemporaryDir tmp;
  QString site, cache;
  std::unique_ptr<Server> server;
  CQuorvaneClient client;
};

TEST_F(GalleryTest, RefreshMirrorsTheTreeAndRefusesBadNames) {
  // Beside the dir root, and linked from inside it: neither may be touched.
  const QString outside = cache + "/Outside";
  ASSERT_TRUE(Write(outside + "/keep.txt", "keep"));
  ASSERT_TRUE(QFile::link(outside, Dir() + "/Gone"));  // a link out: only the link may go
  ASSERT_TRUE(Write(Dir() + "/Old/FileList.xml", Page("old", 1)));  // no longer on the server
  ASSERT_TRUE(client.Refresh(0, 0));
  const ST_GalleryFolder& root = client.GetRootFolder();
  std::vector<QString> names;
  for (const auto& kv : root.folders) names.push_back(Q(TStringW(kv.first.c_str())));
  EXPECT_EQ(names, (std::vector<QString>{"Empty", "Nature", "Single"}));
  EXPECT_EQ(root.folders.at(u"Nature")->nPageCount, 3);
  EXPECT_EQ(Q(root.folders.at(u"Nature")->strAttr), "P");
  EXPECT_EQ(root.folders.at(u"Nature")->nDate, 20240102);
  EXPECT_TRUE(QFileInfo(Dir() + "/Nature/Birds").isDir());
  EXPECT_TRUE(QFileInfo(Dir() + "/Single").isDir());
  EXPECT_FALSE(QFileInfo::exists(Dir() + "/Old"));
  EXPECT_TRUE(QFileInfo::exists(outside + "/keep.txt"));
  EXPECT_FALSE(QFileInfo::exists(Dir() + "/a"));
  EXPECT_FALSE(QFileInfo::exists(Dir() + "/c:d"));
  // A folder the server dropped loses its cached pages at the next refresh.
  ASSERT_TRUE(Write(site + "/PicDir.xml", "<Root FLC=\"0\"><D Name=\"Nature\" FLC=\"3\"/></Root>"));
  ASSERT_TRUE(client.Refresh(0, 0));
  EXPECT_FALSE(QFileInfo::exists(Dir() + "/Single"));
  EXPECT_TRUE(QFileInfo::exists(Dir() + "/Nature"));
  EXPECT_FALSE(QFileInfo::exists(Dir() + "/Nature/Birds"));
}

TEST_F(GalleryTest, PagesInTheirOrderAndWithoutUnsafeEntries) {
  ASSERT_TRUE(client.ListFolder(W(Dir() + "/Nature").c_str(), 1000000, 0, 0));
  EXPECT_EQ(client.GetPagesLoaded(), 3);
  EXPECT_EQ(Names(), (std::vector<QString>{"first0", "first1", "second0", "second1", "third0"}));
  const ST_GalleryFile& f = client.GetCurrentFolder()->entries.at(0);
  EXPECT_EQ(Q(f.strPath), "Nature/first0.jpg");
  EXPECT_EQ(f.nWidth, 640);
  EXPECT_EQ(f.nSize[3], 400);
  // One page at a time, then the next without a path.
  ASSERT_TRUE(client.ListFolder(W(Dir() + "/Nature/").c_str(), 1, 0, 0));
  EXPECT_EQ(Names().size(), 2u);
  ASSERT_TRUE(client.ListFolder(nullptr, 2, 0, 0));
  EXPECT_EQ(Names().size(), 4u);
  // One page: "FileList.xml"; none: nothing fetched and still fine.
  ASSERT_TRUE(client.ListFolder(W(Dir() + "/Single").c_str(), 1000000, 0, 0));
  EXPECT_EQ(Names(), (std::vector<QString>{"single0", "single1", "single2"}));
  ASSERT_TRUE(client.ListFolder(W(Dir() + "/Empty").c_str(), 1000000, 0, 0));
  EXPECT_TRUE(Names().empty());
  EXPECT_TRUE(QDir(Dir() + "/Empty").entryList(QDir::Files).isEmpty());
  // The root's own page sits in the dir root.
  ASSERT_TRUE(client.ListFolder(W(Dir()).c_str(), 1000000, 0, 0));
  EXPECT_EQ(Names(), (std::vector<QString>{"root0"}));
  // Paths that are not the dir root or below it, and folders the server does not have.
  for (const QString& bad : {Dir() + "x", Dir() + "/../Dir/Nature", Dir() + "/Nowhere", tmp.path()})
    EXPECT_FALSE(client.ListFolder(W(bad).c_str(), 1, 0, 0)) << qPrintable(bad);
}

TEST_F(GalleryTest, CachedPagesServeWhenTheServerIsGone) {
  ASSERT_TRUE(client.ListFolder(W(Dir() + "/Nature").c_str(), 1000000, 0, 0));
  server->Stop();
  // Always download: fails, and the copies serve.
  ASSERT_TRUE(client.ListFolder(W(Dir() + "/Nature").c_str(), 1000000, 0, 0));
  EXPECT_EQ(Names().size(), 5u);
  // A page that never came stays missing.
  EXPECT_FALSE(client.ListFolder(W(Dir() + "/Single").c_str(), 1000000, 0, 0));
}

TEST_F(GalleryTest, ANewRefreshCancelsAStalledOneInsteadOfWaitingForIt) {
  // A server that takes connections (the kernel's backlog) and never answers:
  // each transfer would wait out its timeouts, seconds long.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof(addr);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), len), 0);
  ASSERT_EQ(::listen(fd, 8), 0);
  ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  ASSERT_TRUE(client.SetBaseURL(W(QStringLiteral("http://127.0.0.1:%1/gallery/").arg(ntohs(addr.sin_port))).c_str()));
  std::vector<int> accepted;
  auto connected = [fd, &accepted](size_t count) {
    return [fd, &accepted, count] {
      pollfd p{fd, POLLIN, 0};
      if (accepted.size() < count && ::poll(&p, 1, 20) == 1) {
        const int c = ::accept(fd, nullptr, nullptr);  // taken, still never answered
        if (c >= 0) accepted.push_back(c);
      }
      return accepted.size() >= count;
    };
  };
  client.StartRefreshThread(24);
  ASSERT_TRUE(WaitUntil(connected(1), 20000));
  QElapsedTimer t;
  t.start();
  client.StartRefreshThread(24);  // on the window thread: must not wait the first one out
  const qint64 restart = t.elapsed();
  ASSERT_TRUE(WaitUntil(connected(2), 20000));
  t.restart();
  client.StopAll();
  const qint64 stop = t.elapsed();
  EXPECT_LT(restart, 5000);
  EXPECT_LT(stop, 5000);
  EXPECT_FALSE(client.GetLastResult());
  for (int c : accepted) ::close(c);
  accepted.clear();
  ::close(fd);
}

TEST_F(GalleryTest, MissingPagesAndReadingEverythingStopsAtTheFirstUncached) {
  ASSERT_TRUE(Write(site + "/PicDir.xml", "<Root><D Name=\"Big\" FLC=\"5\"/><D Name=\"Holes\" FLC=\"2\"/></Root>"));
  ASSERT_TRUE(Write(site + "/Big/FileList4.xml", Page("a", 60)));
  ASSERT_TRUE(Write(site + "/Big/FileList3.xml", Page("b", 60)));
  ASSERT_TRUE(Write(site + "/Holes/FileList1.xml", Page("h", 1)));
  ASSERT_TRUE(client.ListFolder(W(Dir() + "/Big").c_str(), 2, 0, 0));
  // 404 for the missing page of Holes.
  EXPECT_FALSE(client.ListFolder(W(Dir() + "/Holes").c_str(), 1000000, 0, 0));
  EXPECT_EQ(client.DownloadFile(u"Holes/FileList.xml", 0, W(Dir() + "/Holes/FileList.xml").c_str()), 404);
  // Without the server: pages 1 and 2 from the cache, the third is not there.
  client.SetBaseURL(u"");
  EXPECT_FALSE(client.ListFolder(W(Dir() + "/Big").c_str(), 1000000, 5, 0));
  EXPECT_EQ(client.GetPagesLoaded(), 2);
  EXPECT_EQ(Names().size(), 120u);
}

TEST(GalleryAges, LocalCopiesAgeByHoursOrByDate) {
  QTemporaryDir tmp;
  const QString path = tmp.path() + "/p.xml";
  ASSERT_TRUE(Write(path, "x"));
  auto age = [&](int64_t seconds) {
    struct utimbuf t;
    t.actime = t.modtime = static_cast<time_t>(std::time(nullptr) - seconds);
    utime(path.toUtf8().constData(), &t);
  };
  const TStringW p = W(path);
  age(24 * 3600 + 59 * 60);
  EXPECT_FALSE(CQuorvaneClient::IsLocalCopyStale(p.c_str(), 24));
  age(25 * 3600);
  EXPECT_TRUE(CQuorvaneClient::IsLocalCopyStale(p.c_str(), 24));
  EXPECT_FALSE(CQuorvaneClient::IsLocalCopyStale(p.c_str(), -1));
  EXPECT_TRUE(CQuorvaneClient::IsLocalCopyStale(p.c_str(), 0));
  // A date one day after the copy's day makes it stale; its own day does not.
  age(0);
  const QDate today = QDateTime::currentDateTimeUtc().date();
  auto ymd = [](const QDate& d) { return d.year() * 10000 + d.month() * 100 + d.day(); };
  EXPECT_TRUE(CQuorvaneClient::IsLocalCopyStale(p.c_str(), ymd(today.addDays(1))));
  EXPECT_FALSE(CQuorvaneClient::IsLocalCopyStale(p.c_str(), ymd(today)));
  EXPECT_TRUE(CQuorvaneClient::IsLocalCopyStale(W(tmp.path() + "/none").c_str(), -1));
  EXPECT_EQ(Q(CQuorvaneClient::PageName(0)), "FileList.xml");
  EXPECT_EQ(Q(CQuorvaneClient::PageName(2)), "FileList2.xml");
}

TEST(GalleryAges, OnlyPlainHttpAddressesAreTaken) {
  CQuorvaneClient c;
  EXPECT_TRUE(c.SetBaseURL(u"http://127.0.0.1:8000/g"));
  EXPECT_EQ(Q(c.GetBaseURL()), "http://127.0.0.1:8000/g/");
  for (const WCHAR* bad : {u"https://example.org/", u"ftp://x/", u"127.0.0.1/", u"http://"}) {
    EXPECT_FALSE(c.SetBaseURL(bad));
    EXPECT_TRUE(c.GetBaseURL().IsEmpty());
  }
  // No server: nothing is fetched.
  QTemporaryDir tmp;
  EXPECT_EQ(c.DownloadFile(u"PicDir.xml", 0, W(tmp.path() + "/PicDir.xml").c_str()), -1);
  EXPECT_FALSE(c.Refresh(0, 0));
}

// The list in gallery mode, on the same kind of server: folders and files
// of every page, thumbnails downloaded, Download More for the pages left,
// and the gallery's own view values.
class GalleryListTest : public browsertest::BrowserTest {
 protected:
  void SetUp() override {
    BrowserTest::SetUp();
    ASSERT_TRUE(tmp.isValid());
    const QString site = tmp.path() + "/gallery";
    ASSERT_TRUE(Write(site + "/PicDir.xml",
                      "<Root FLC=\"0\"><D Name=\"Nature\" Attr=\"P\" FLC=\"3\"><D Name=\"Birds\" FLC=\"0\"/></D>"
                      "<D Name=\"Plain\" FLC=\"0\"/></Root>"));
    // Nature's preview picture (it says so with "P"); Plain has none and says nothing.
    QDir().mkpath(site + "/Nature");
    ASSERT_TRUE(browsertest::MakePicture(site + "/Nature/Nature.webp", 80, 60, "WEBP"));
    ASSERT_TRUE(Write(site + "/Nature/FileList2.xml", Page("first", 2)));
    ASSERT_TRUE(Write(site + "/Nature/FileList1.xml", Page("second", 2)));
    ASSERT_TRUE(Write(site + "/Nature/FileList.xml", Page("third", 1)));
    // Small variants of all but the last picture.
    QDir().mkpath(site + "/S/Nature");
    for (const char* n : {"first0", "first1", "second0", "second1"})
      ASSERT_TRUE(browsertest::MakePicture(site + "/S/Nature/" + n + ".jpg", 64, 48));
    server = std::make_unique<Server>(tmp.path());
    ASSERT_TRUE(server->Start());
    browsertest::SetShowsString(u"Gallery", u"BaseURL", server->Url());
    browsertest::SetShowsInt(nullptr, u"IconSize", 3);
    browsertest::SetShowsInt(nullptr, u"Online_IconSize", 1);
  }
  void TearDown() override {
    server.reset();
    BrowserTest::TearDown();
  }
  CPictureListView* L() { return gpPictureList; }
  bool Listed(int files) {
    return WaitUntil([&] { return !L()->IsGalleryListing() && L()->GetFileCount() == files; }, 30000);
  }
  QTemporaryDir tmp;
  std::unique_ptr<Server> server;
};

TEST_F(GalleryListTest, FoldersPagesThumbnailsAndDownloadMore) {
  ASSERT_TRUE(Start());
  gpMainFrame->resize(1000, 700);
  // The refresh the folder tree starts runs on its own thread; the list then shows the gallery's root.
  L()->GetGalleryClient().StartRefreshThread(24);
  ASSERT_TRUE(WaitUntil([&] { return L()->GetBrowseMode() == QVBM_ONLINE && !L()->IsGalleryListing() &&
                                     L()->GetFolderCount() == 2; }, 30000));
  EXPECT_TRUE(L()->GetGalleryClient().GetLastResult());
  EXPECT_EQ(Q(L()->GetListFolderItem(0)->m_strName), "Nature");
  // The folder preview comes down for Nature only.
  const QString dirRoot = Q(CQVShellTree::GalleryDirRoot());
  EXPECT_TRUE(WaitUntil([&] { return QFileInfo::exists(dirRoot + "/Nature/Nature.webp"); }, 30000));
  Pump(300);
  EXPECT_TRUE(server->Log().contains("GET /gallery/Nature/Nature.webp"));
  EXPECT_FALSE(server->Log().contains("Plain.webp"));
  const QString nature = Q(CQVShellTree::GalleryDirRoot()) + "/Nature";
  ASSERT_TRUE(QFileInfo(nature).isDir());
  ASSERT_TRUE(L()->GoToFolder(W(nature).c_str(), 0));
  ASSERT_TRUE(Listed(5));
  EXPECT_EQ(L()->GetBrowseMode(), QVBM_ONLINE);
  EXPECT_EQ(L()->GetIconSize(), 1);
  ASSERT_EQ(L()->GetFolderCount(), 1);
  EXPECT_EQ(Q(L()->GetListFolderItem(0)->m_strName), "Birds");
  // Every page at once: no Download More.
  EXPECT_EQ(L()->GetDownloadMoreIndex(), -1);
  EXPECT_EQ(L()->GetItemCount(), 6);
  // Thumbnails come down as the small variants; the one the server lacks keeps its mark.
  auto file = [&](int i) { return L()->GetListFile(L()->GetFolderCount() + i); };
  ASSERT_TRUE(WaitUntil([&] {
    std::lock_guard<CQVPicListView::ListMutex> lk(L()->GetListMutex());
    return file(0)->m_pImage && file(3)->m_pImage && file(4)->m_nLoadState == QVLOAD_FAILED;
  }, 30000));
  EXPECT_EQ(Q(file(0)->m_strText), "first0");
  EXPECT_FALSE(file(0)->m_nState & QVLS_NOT_LOCAL);
  EXPECT_TRUE(file(4)->m_nState & QVLS_NOT_LOCAL);
  EXPECT_TRUE(QFileInfo::exists(Q(L()->GetGalleryClient().GetFileRoot()) + "/S/first0.jpg"));
  EXPECT_TRUE(Q(L()->GetItemFullFileName(L()->GetFolderCount())).endsWith("/S/first0.jpg"));

  // Part of the pages: Download More after the files, each click one page more.
  L()->RemoveAllItem();
  L()->RequestGalleryListing(W(nature).c_str(), 1, 0);
  ASSERT_TRUE(Listed(2));
  EXPECT_EQ(L()->GetDownloadMoreIndex(), L()->GetFolderCount() + 2);
  L()->OnSpecialItemClicked(L()->GetDownloadMoreIndex(), nullptr);
  ASSERT_TRUE(Listed(4));
  EXPECT_EQ(Q(file(2)->m_strText), "second0");
  EXPECT_EQ(L()->GetDownloadMoreIndex(), L()->GetFolderCount() + 4);
  L()->OnSpecialItemClicked(L()->GetDownloadMoreIndex(), nullptr);
  ASSERT_TRUE(Listed(5));
  EXPECT_EQ(L()->GetDownloadMoreIndex(), -1);
  EXPECT_EQ(L()->GetItemCount(), L()->GetFolderCount() + 5);

  // A local folder brings the local view values back, the gallery its own.
  ASSERT_TRUE(L()->GoToFolder(W(browsertest::Pictures()).c_str(), 0));
  EXPECT_NE(L()->GetBrowseMode(), QVBM_ONLINE);
  EXPECT_EQ(L()->GetIconSize(), 3);
  server->Stop();
  // With the server gone the cached pages still show.
  ASSERT_TRUE(L()->GoToFolder(W(nature).c_str(), 0));
  ASSERT_TRUE(Listed(5));
  EXPECT_EQ(L()->GetIconSize(), 1);
}

// The sample gallery of data/gallery, copied and served by the paced server:
// its folders with previews, every page of the three-page folder, and the
// viewer downloading its pictures in the viewer's size with progress.
class SampleGalleryTest : public browsertest::BrowserTest {
 protected:
  void SetUp() override {
    BrowserTest::SetUp();
    ASSERT_TRUE(tmp.isValid());
    site = tmp.path() + "/gallery";
    ASSERT_TRUE(QFileInfo::exists(QStringLiteral(QV_SAMPLE_GALLERY_DIR "/PicDir.xml")));
    ASSERT_EQ(QProcess::execute("cp", {"-r", QStringLiteral(QV_SAMPLE_GALLERY_DIR), site}), 0);
    server = std::make_unique<Server>(tmp.path(), true);
    ASSERT_TRUE(server->Start());
    browsertest::SetShowsString(u"Gallery", u"BaseURL", server->Url());
    // Screenshots are looked at in more than one skin.
    const QString skin = qEnvironmentVariable("QV_GALLERY_SKIN");
    if (!skin.isEmpty()) RegSetDWordByPath(u"HKCU\\Software\\Nortaven\\Quorvane\\QuorvaneShows\\Skin", skin.toInt());
  }
  void TearDown() override {
    if (gpFullScreenFrame) {
      gpFullScreenFrame->close();
      Pump(50);
    }
    CloseAllPopupWnd();
    server.reset();
    BrowserTest::TearDown();
  }
  CPictureListView* L() { return gpPictureList; }
  CPicFullWnd* V() { return gpPicFullWnd; }
  QString FileRoot() { return Q(L()->GetGalleryClient().GetFileRoot()); }
  QString DirRoot() { return Q(L()->GetGalleryClient().GetDirRoot()); }
  bool Listed(int files) {
    return WaitUntil([&] { return !L()->IsGalleryListing() && L()->GetFileCount() == files; }, 30000);
  }
  bool StartAtRoot(int folders = 4) {
    if (!Start()) return false;
    gpMainFrame->resize(1000, 700);
    // The cache starts empty (it outlives a test).
    for (const QString& root : {FileRoot(), DirRoot()})
      for (const QFileInfo& e : QDir(root).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot))
        e.isDir() ? QDir(e.filePath()).removeRecursively() : QFile::remove(e.filePath());
    L()->GetGalleryClient().StartRefreshThread(24);
    return WaitUntil([&] { return L()->GetBrowseMode() == QVBM_ONLINE && !L()->IsGalleryListing() &&
                                  L()->GetFolderCount() == folders; }, 30000);
  }
  bool Enter(const QString& folder, int files) {
    return L()->GoToFolder(W(DirRoot() + "/" + folder).c_str(), 0) && Listed(files);
  }
  // Opens file i of the list in the viewer as a double click does.
  bool Open(int i) {
    L()->OnFileItemClicked(i, false);
    if (!gpFullScreenFrame || !V()) return false;
    gpFullScreenFrame->resize(1000, 700);
    return true;
  }
  // The viewer shows the picture of file (below the file root) from that file.
  bool Shows(const QString& file) {
    return WaitUntil([&] {
      return V() && V()->GetCachedImage() && Q(V()->GetCachedImage()->m_strPath) == FileRoot() + "/" + file &&
             !V()->GetAnimate().IsVisible();
    }, 30000);
  }
  bool SplashSays(const QString& text) {
    return WaitUntil([&] { return V() && V()->GetAnimate().IsSplashVisible() &&
                                  V()->GetAnimate().GetSplashText() == text; }, 60000);
  }
  // With QV_GALLERY_SHOTS set, the viewer as drawn goes there (to be looked at, never kept).
  void Shot(const QString& name) {
    const QString dir = qEnvironmentVariable("QV_GALLERY_SHOTS");
    if (!dir.isEmpty() && gpFullScreenFrame) gpFullScreenFrame->grab().save(dir + "/" + name + ".png");
  }
  QTemporaryDir tmp;
  QString site;
  std::unique_ptr<Server> server;
};

TEST_F(SampleGalleryTest, FoldersPagesAndTheViewersDownloadWithProgress) {
  ASSERT_TRUE(StartAtRoot());
  std::vector<QString> folders;
  for (int i = 0; i < L()->GetFolderCount(); ++i) folders.push_back(Q(L()->GetListFolderItem(i)->m_strName));
  EXPECT_EQ(folders, (std::vector<QString>{"Abstract", "Flowers", "Landscapes", "Night Sky"}));
  // Every folder says it has a preview: each comes down and is shown.
  ASSERT_TRUE(WaitUntil([&] {
    std::lock_guard<CQVPicListView::ListMutex> lk(L()->GetListMutex());
    for (int i = 0; i < 4; ++i)
      if (!L()->GetListFolderItem(i)->m_pPreview) return false;
    return true;
  }, 30000));
  EXPECT_TRUE(QFileInfo::exists(DirRoot() + "/Night Sky/Night Sky.webp"));

  // The three-page folder: every page, in page order.
  ASSERT_TRUE(Enter("Landscapes", 11));
  EXPECT_EQ(L()->GetDownloadMoreIndex(), -1);
  for (int i = 0; i < 11; ++i)
    EXPECT_EQ(Q(L()->GetListFile(L()->GetFolderCount() + i)->m_strText), QStringLiteral("Landscape %1").arg(i + 1));

  // Slowly served: the viewer shows the download's progress over the enlarged
  // thumbnail, then the large variant's pixels.
  ASSERT_TRUE(WaitUntil([&] {
    std::lock_guard<CQVPicListView::ListMutex> lk(L()->GetListMutex());
    return L()->GetListFile(L()->GetFolderCount())->m_pImage != nullptr;
  }, 30000));
  ASSERT_TRUE(Write(tmp.path() + "/slow", ""));
  ASSERT_TRUE(Open(0));
  ASSERT_TRUE(WaitUntil([&] {
    const CAnimateImage& a = V()->GetAnimate();
    return a.IsVisible() && a.GetProgress() > 0 && a.GetProgress() < 100;
  }, 30000));
  EXPECT_EQ(V()->GetAnimate().GetLoadingText(), ShowsTr(u"Downloading"));
  EXPECT_FALSE(V()->GetPlaceholder().isNull());
  EXPECT_EQ(gpFullScreenFrame->windowTitle(), "Landscape 1");
  // Drawn across the fit box: its edge is not the background.
  const QImage& drawn = V()->GetMemImage();
  const QRect fit = V()->GetFitRect();
  EXPECT_NE(drawn.pixel(fit.center().x(), fit.center().y() - fit.height() / 4),
            drawn.pixel(fit.left() + 2, fit.top() + 2));
  Shot("downloading");
  QFile::remove(tmp.path() + "/slow");
  ASSERT_TRUE(Shows("L/landscape-01.jpg"));
  const QSize large = QImageReader(site + "/L/Landscapes/landscape-01.jpg").size();
  ASSERT_EQ(large.width(), 1600);
  EXPECT_EQ(V()->GetCachedImage()->FullWidth(), 1600u);
  EXPECT_EQ(V()->GetCachedImage()->FullHeight(), static_cast<uint32_t>(large.height()));
  QFile got(FileRoot() + "/L/landscape-01.jpg"), sent(site + "/L/Landscapes/landscape-01.jpg");
  ASSERT_TRUE(got.open(QIODevice::ReadOnly) && sent.open(QIODevice::ReadOnly));
  EXPECT_EQ(got.readAll(), sent.readAll());
  EXPECT_FALSE(V()->GetAnimate().IsSplashVisible());
  EXPECT_TRUE(gpFullScreenFrame->windowTitle().startsWith("Landscape 1 "));
  EXPECT_TRUE(gpFullScreenFrame->windowTitle().contains(QStringLiteral("1600 x %1").arg(large.height())));
  Shot("downloaded");
  // Nine pictures from the current one came down, not the tenth.
  ASSERT_TRUE(WaitUntil([&] { return QFileInfo::exists(FileRoot() + "/L/landscape-09.jpg") &&
                                     !theShowsApp->m_downloadList.IsDownloading(); }, 30000));
  EXPECT_FALSE(QFileInfo::exists(FileRoot() + "/L/landscape-10.jpg"));
  // The next one shows from its copy.
  QTest::keyClick(V(), Qt::Key_Right);
  ASSERT_TRUE(Shows("L/landscape-02.jpg"));
  // Stepping back from the last one brings down the one before it.
  ASSERT_TRUE(V()->ShowPicture(10, kShowNoAnimation));
  ASSERT_TRUE(Shows("L/landscape-11.jpg"));
  ASSERT_FALSE(QFileInfo::exists(FileRoot() + "/L/landscape-10.jpg"));
  QTest::keyClick(V(), Qt::Key_Left);
  ASSERT_TRUE(Shows("L/landscape-10.jpg"));
}

TEST_F(SampleGalleryTest, FailuresOnTheSplashNothingOutsideTheCacheAndCopiesWithoutTheServer) {
  // A picture the server lacks, and a folder whose entries point out of every folder.
  ASSERT_TRUE(QFile::remove(site + "/L/Flowers/flower-02.jpg"));
  QFile dir(site + "/PicDir.xml");
  ASSERT_TRUE(dir.open(QIODevice::ReadOnly));
  QByteArray tree = dir.readAll();
  dir.close();
  tree.replace("</Root>", "<Folder Name=\"Hostile\" FLC=\"1\"/></Root>");
  ASSERT_TRUE(Write(site + "/PicDir.xml", tree));
  ASSERT_TRUE(Write(site + "/Hostile/FileList.xml",
                    "<FileList><F Path=\"../../escape.jpg\" Name=\"up\" SizeL=\"9\"/>"
                    "<F Path=\"Hostile/..\\..\\escape2.jpg\" Name=\"back\" SizeL=\"9\"/></FileList>"));
  // What those names would reach, were they followed.
  for (const QString& bait : {tmp.path() + "/escape.jpg", site + "/escape2.jpg", site + "/L/escape.jpg"})
    ASSERT_TRUE(QFile::copy(site + "/L/Flowers/flower-01.jpg", bait));
  ASSERT_TRUE(StartAtRoot(5));

  ASSERT_TRUE(Enter("Flowers", 5));
  // Bodies cut short, every time they are asked for, from here on.
  ASSERT_TRUE(Write(tmp.path() + "/cut", ""));
  ASSERT_TRUE(Open(1));
  ASSERT_TRUE(SplashSays(ShowsTr(u"Error Code") + ":404"));
  Shot("error404");
  EXPECT_FALSE(QFileInfo::exists(FileRoot() + "/L/flower-02.jpg"));
  // A cut body is an error too and leaves no picture.
  QTest::keyClick(V(), Qt::Key_Right);
  ASSERT_TRUE(WaitUntil([&] { return V()->GetCurrentIndex() == 2; }, 10000));
  ASSERT_TRUE(WaitUntil([&] { return V()->GetAnimate().IsSplashVisible() &&
                                     V()->GetAnimate().GetSplashText().startsWith(ShowsTr(u"Error Code") + ":"); },
                        120000));
  EXPECT_FALSE(QFileInfo::exists(FileRoot() + "/L/flower-03.jpg"));
  QFile::remove(tmp.path() + "/cut");
  QTest::keyClick(V(), Qt::Key_Left);
  QTest::keyClick(V(), Qt::Key_Left);
  ASSERT_TRUE(Shows("L/flower-01.jpg"));
  gpFullScreenFrame->close();
  Pump(50);

  ASSERT_TRUE(L()->GoToFolder(W(DirRoot()).c_str(), 0));
  ASSERT_TRUE(WaitUntil([&] { return !L()->IsGalleryListing() && L()->GetFolderCount() == 5; }, 30000));
  // Entries that would leave their folder never become items.
  ASSERT_TRUE(L()->GoToFolder(W(DirRoot() + "/Hostile").c_str(), 0));
  ASSERT_TRUE(WaitUntil([&] { return !L()->IsGalleryListing() && L()->GetFolderCount() == 0; }, 30000));
  Pump(200);
  EXPECT_EQ(L()->GetFileCount(), 0);
  // Nothing was written beside the cache, nor any file of those names inside it.
  QStringList escaped;
  for (QDirIterator it(tmp.path(), {"escape*"}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) escaped << it.next();
  for (QDirIterator it(browsertest::Home(), {"escape*"}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) escaped << it.next();
  escaped.sort();
  QStringList baits{site + "/L/escape.jpg", site + "/escape2.jpg", tmp.path() + "/escape.jpg"};
  baits.sort();
  EXPECT_EQ(escaped, baits);

  // The server gone: the cached pages list and the downloaded picture shows from its copy.
  server->Stop();
  ASSERT_TRUE(L()->GoToFolder(W(browsertest::Pictures()).c_str(), 0));
  ASSERT_TRUE(Enter("Flowers", 5));
  ASSERT_TRUE(Open(0));
  ASSERT_TRUE(Shows("L/flower-01.jpg"));
}

}  // namespace

namespace {

// A tree of levels folders, each inside the one before.
QByteArray DeepTree(int levels) {
  QByteArray xml = "<Root FLC=\"0\">";
  for (int i = 0; i < levels; ++i) xml += "<D Name=\"d\" FLC=\"0\">";
  for (int i = 0; i < levels; ++i) xml += "</D>";
  return xml + "</Root>";
}

}  // namespace

// Answers over the client's bounds are refused with an error, never kept
// (a later visit fetches again), and nothing is asked for past them.
TEST_F(GalleryTest, AnswersOverTheBoundsAreRefusedAndNotKept) {
  ASSERT_TRUE(client.Refresh(0, 0));
  ASSERT_EQ(client.GetRootFolder().folders.size(), 3u);
  const QString picDir = Dir() + "/PicDir.xml";
  struct Case {
    const char* what;
    QByteArray tree;
  };
  const std::vector<Case> refused = {
      {"60000 levels", DeepTree(60000)},
      {"65 levels", DeepTree(CQuorvaneClient::kMaxDepth + 1)},
      {"over 4 MB", "<Root FLC=\"0\"><D Name=\"a\"/><!--" + QByteArray(CQuorvaneClient::kMaxListingBytes, 'x') + "--></Root>"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(Write(site + "/PicDir.xml", c.tree));
    EXPECT_FALSE(client.Refresh(0, CQuorvaneClient::kRefreshNow));
    EXPECT_EQ(client.GetLastError(), HTTP_STATE_TOO_LARGE);
    EXPECT_FALSE(QFileInfo::exists(picDir));
    // The tree read before stays.
    EXPECT_EQ(client.GetRootFolder().folders.size(), 3u);
  }
  // As deep as allowed is read whole.
  ASSERT_TRUE(Write(site + "/PicDir.xml", DeepTree(CQuorvaneClient::kMaxDepth)));
  ASSERT_TRUE(client.Refresh(0, CQuorvaneClient::kRefreshNow));
  EXPECT_EQ(client.GetLastError(), 0);
  int depth = 0;
  for (const ST_GalleryFolder* f = &client.GetRootFolder(); !f->folders.empty(); f = f->folders.begin()->second.get())
    ++depth;
  EXPECT_EQ(depth, CQuorvaneClient::kMaxDepth);

  // A folder declaring more pages than a folder may have: no page is asked for.
  ASSERT_TRUE(Write(site + "/PicDir.xml", "<Root><D Name=\"Huge\" FLC=\"2000000000\"/><D Name=\"Many\" FLC=\"1\"/>"
                                          "<D Name=\"Fat\" FLC=\"1\"/></Root>"));
  ASSERT_TRUE(client.Refresh(0, CQuorvaneClient::kRefreshNow));
  server->Log();
  EXPECT_FALSE(client.ListFolder(W(Dir() + "/Huge").c_str(), 1000000, 0, 0));
  EXPECT_EQ(client.GetLastError(), HTTP_STATE_TOO_LARGE);
  Pump(200);
  EXPECT_FALSE(server->Log().contains("Huge/FileList"));
  // A page with more entries than a folder may hold, and one over 4 MB.
  QByteArray many = "<FileList>";
  for (int i = 0; i <= CQuorvaneClient::kMaxEntries; ++i) many += "<F Path=\"a.jpg\" Name=\"a\"/>";
  ASSERT_TRUE(Write(site + "/Many/FileList.xml", many + "</FileList>"));
  ASSERT_TRUE(Write(site + "/Fat/FileList.xml", "<FileList>" + QByteArray(CQuorvaneClient::kMaxListingBytes, ' ') + "</FileList>"));
  for (const char* folder : {"Many", "Fat"}) {
    SCOPED_TRACE(folder);
    EXPECT_FALSE(client.ListFolder(W(Dir() + "/" + folder).c_str(), 1000000, 0, 0));
    EXPECT_EQ(client.GetLastError(), HTTP_STATE_TOO_LARGE);
    EXPECT_FALSE(QFileInfo::exists(Dir() + "/" + folder + "/FileList.xml"));
  }
  // A picture over what the caller allows is not written either.
  EXPECT_EQ(client.DownloadFile(u"Fat/FileList.xml", 0, W(cache + "/File/S/fat.jpg").c_str(), 1000), HTTP_STATE_TOO_LARGE);
  EXPECT_FALSE(QFileInfo::exists(cache + "/File/S/fat.jpg"));
}

// A cache holding as many files as it may: a new page is refused, one already
// there is read.
TEST_F(GalleryTest, AFullCacheTakesNoNewFiles) {
  ASSERT_TRUE(client.Refresh(0, 0));  // PicDir.xml is one of them
  const QString filler = cache + "/File/S";
  ASSERT_TRUE(QDir().mkpath(filler));
  for (int i = 1; i < CQuorvaneClient::kMaxCacheFiles; ++i) {
    QFile f(filler + QStringLiteral("/%1.jpg").arg(i));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  CQuorvaneClient full;
  ASSERT_TRUE(full.SetBaseURL(W(server->Url()).c_str()));
  ASSERT_TRUE(full.SetLocalFolder(W(cache).c_str()));
  ASSERT_TRUE(full.Refresh(0, CQuorvaneClient::kRefreshNow));  // replaces a file it has
  EXPECT_FALSE(full.ListFolder(W(Dir() + "/Single").c_str(), 1000000, 0, 0));
  EXPECT_EQ(full.GetLastError(), HTTP_STATE_TOO_LARGE);
  EXPECT_FALSE(QFileInfo::exists(Dir() + "/Single/FileList.xml"));
}

// The list shows a refused tree as its error, and entering it again asks the
// server again (nothing of it was kept).
TEST_F(GalleryListTest, ARefusedTreeShowsItsErrorCode) {
  ASSERT_TRUE(Write(tmp.path() + "/gallery/PicDir.xml", DeepTree(60000)));
  ASSERT_TRUE(Start());
  // The cache outlives a test: an earlier tree there would answer without the server.
  for (const TStringW& root : {L()->GetGalleryClient().GetFileRoot(), L()->GetGalleryClient().GetDirRoot()})
    for (const QFileInfo& e : QDir(Q(root)).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot))
      e.isDir() ? QDir(e.filePath()).removeRecursively() : QFile::remove(e.filePath());
  L()->GetGalleryClient().StartRefreshThread(24);
  const QString error = ShowsTr(u"Error Code") + QStringLiteral(":%1").arg(HTTP_STATE_TOO_LARGE);
  ASSERT_TRUE(WaitUntil([&] { return L()->GetBrowseMode() == QVBM_ONLINE && !L()->IsGalleryListing() &&
                                     L()->GetSplashText() == error; }, 30000))
      << L()->GetBrowseMode() << " " << qPrintable(L()->GetSplashText()) << " " << qPrintable(server->Log());
  EXPECT_EQ(L()->GetFolderCount() + L()->GetFileCount(), 0);
  const QString dirRoot = Q(CQVShellTree::GalleryDirRoot());
  EXPECT_FALSE(QFileInfo::exists(dirRoot + "/PicDir.xml"));
  const int asked = server->Log().count("GET /gallery/PicDir.xml");
  ASSERT_TRUE(L()->GoToFolder(W(dirRoot).c_str(), 0));
  ASSERT_TRUE(WaitUntil([&] { return server->Log().count("GET /gallery/PicDir.xml") > asked && !L()->IsGalleryListing() &&
                                     L()->GetSplashText() == error; }, 30000));
}
