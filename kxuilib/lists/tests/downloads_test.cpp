// Downloads of resource lists and gallery pictures from Python's
// http.server on 127.0.0.1: server-only items, previews, a click that
// fetches an item, names from the server that would leave the folder, and
// the local-only behaviour without a server.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <mutex>

#include "kxuilib/lists/download_list.h"
#include "kxuilib/lists/res_listview.h"
#include "kxuilib/lists/server_name.h"
#include "kxuilib/lists/tests/lists_fixture.h"

using namespace liststest;

namespace {

// python3 -m http.server on a free port of 127.0.0.1, serving root.
class HttpServer {
 public:
  // Starts the server in a child process and reads its output until the port appears, so the
  // constructor returns once the server has announced itself. When the pipe, the fork or Python
  // fails, the port stays 0, which the tests assert against before using an address.
  explicit HttpServer(const std::string& root) {
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      dup2(out[1], 2);
      close(out[0]);
      // Port 0 lets the system pick a free one. Without -u, Python would keep the announcing line
      // in its buffer, as its output is a pipe, and the parent would wait for it.
      execlp("python3", "python3", "-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", root.c_str(),
             static_cast<char*>(nullptr));
      // Reached only when python3 could not be started; _exit leaves without running the exit
      // handlers copied from the test process.
      _exit(127);
    }
    // With the parent's own write end closed, the read below meets the end of the file if the
    // child dies, instead of blocking forever.
    close(out[1]);
    FILE* f = fdopen(out[0], "r");
    char line[512];
    // "Serving HTTP on 127.0.0.1 port 40123 (http://127.0.0.1:40123/) ..."
    while (f && fgets(line, sizeof(line), f)) {
      const char* p = strstr(line, " port ");
      if (p) {
        // Skips the six characters of " port "; atoi then stops at the blank after the digits,
        // giving 40123 for the line above.
        port_ = atoi(p + 6);
        break;
      }
    }
    // The read end stays open as long as the server runs, because its request log goes into the
    // same pipe and writing it would fail once nobody could read.
    reader_ = f;
  }
  // Ends the child and waits for it, so that no zombie stays behind, and only then closes the pipe
  // it writes to.
  ~HttpServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (reader_) fclose(reader_);
  }
  int port() const { return port_; }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + "/" + path; }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  FILE* reader_ = nullptr;
};

// Notes the list's callbacks in the order they come. There is no lock, so this holds only while
// they arrive on the test's own thread.
class ResList : public CQVResListView {
 public:
  std::vector<std::pair<int, bool>> shown;
  std::vector<int> progress;
  void ShowResContent(int index, bool available) override { shown.emplace_back(index, available); }
  void OnResDownloadProgress(int, int percent) override { progress.push_back(percent); }
};

// Finds an item by its shown text, -1 when there is none, so the tests need not assume where a
// server item joins the list.
int IndexOf(CQVPicListView& list, const std::string& name) {
  for (int i = 0; i < list.GetItemCount(); ++i) {
    QV_PIC_LIST_ITEM item;
    list.GetItem(i, &item);
    if (U8(item.strText.c_str()) == name) return i;
  }
  return -1;
}

TEST(ServerNames, OnlyPlainNamesPass) {
  // Dots are refused only as the whole name, so "..hidden" and "x.." pass.
  for (const char16_t* ok : {u"cat.jpg", u"Ünïcödé.png", u"a b.webp", u"..hidden", u"x.."}) EXPECT_TRUE(IsSafeServerName(ok)) << U8(ok);
  for (const char16_t* bad : {u"", u".", u"..", u"../x", u"a/b", u"a\\b", u"c:x", u"tab\there", u"line\n"})
    EXPECT_FALSE(IsSafeServerName(bad)) << U8(bad);
  EXPECT_FALSE(IsSafeServerName(nullptr));
  // Needs the form with a length: the other one would stop at the NUL, see just "a" and accept it.
  const char16_t withNul[] = {u'a', 0, u'b'};
  EXPECT_FALSE(IsSafeServerName(withNul, 3));
  EXPECT_TRUE(IsSafeServerPath(u"Animals/Cats\\cat.jpg"));
  for (const char16_t* bad : {u"a//b", u"../a", u"a/../b", u"/abs", u"a/", u"x:/y"}) EXPECT_FALSE(IsSafeServerPath(bad)) << U8(bad);
}

class DownloadTest : public qvtest::AppTest {
 protected:
  // Builds both sides: srv is what the server offers, data is the local data folder. local.webp
  // starts out on disk, while remote.png, its description and its preview exist only under srv.
  void SetUp() override {
    ThumbFolder();
    frames = srv / "res/Data/Frame/Frame";
    ASSERT_EQ(RunTool({"mkdir", "-p", frames, data / "Data/Frame/Frame"}), 0);
    ASSERT_TRUE(WritePicture(frames + "/remote.png", 120, 90, 1));
    // Half the size of remote.png, so a thumbnail's width tells which of the two files it was made
    // from.
    ASSERT_TRUE(WritePicture(frames + "/_Preview_remote.png", 60, 45, 2));
    ASSERT_TRUE(WriteBytes(frames + "/remote.xml", "<Frame Type=\"2\"/>"));
    ASSERT_TRUE(WritePicture(frames + "/evil.png", 10, 10));
    ASSERT_TRUE(WritePicture(data / "Data/Frame/Frame/local.webp", 100, 80, 3));
    // local.webp is listed too, to check that an item already here does not appear twice.
    ASSERT_TRUE(WriteBytes(frames + "/FileList.xml",
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<FileList>"
                           "<File Name=\"local.webp\" Size=\"10\"/><File Name=\"remote.png\" Size=\"999\"/>"
                           "<File Name=\"../evil.png\"/><File Name=\"sub/evil.png\"/><File Name=\"c:evil.png\"/>"
                           "<File Name=\"..\"/><File Name=\"\"/></FileList>"));
    ASSERT_EQ(mkdir((srv / "gallery").c_str(), 0755), 0);
    ASSERT_EQ(RunTool({"mkdir", "-p", srv / "gallery/L/Animals"}), 0);
    ASSERT_TRUE(WritePicture(srv / "gallery/L/Animals/cat.jpg", 300, 200, 4));
  }
  TempFolder srv, data;
  std::string frames;
};

TEST_F(DownloadTest, ResourceListFetchesServerItemsPreviewsAndOnClickTheItem) {
  HttpServer server(srv.path());
  ASSERT_GT(server.port(), 0);
  ResList list;
  list.m_strDataFolder = W(data.path());
  list.SetServer(W(server.url("res/")).c_str());
  list.resize(600, 300);
  ASSERT_TRUE(list.Create(nullptr));
  EXPECT_TRUE(list.HasButton(kResButtonRefresh));
  ASSERT_TRUE(list.UpdateResFolder(u"Data\\Frame\\Frame", 0));
  // The server's list arrives: its item that is not here joins, marked.
  ASSERT_TRUE(qvtest::WaitUntil([&] { return IndexOf(list, "remote.png") >= 0; }, 10000));
  // local.webp and remote.png; the five bad names in the list added nothing.
  EXPECT_EQ(list.GetItemCount(), 2);
  int remote = IndexOf(list, "remote.png"), local = IndexOf(list, "local.webp");
  ASSERT_GE(local, 0);
  EXPECT_TRUE(list.GetItemState(remote) & QVLS_NOT_LOCAL);
  EXPECT_FALSE(list.GetItemState(local) & QVLS_NOT_LOCAL);
  // Its preview came too and made the thumbnail.
  ASSERT_TRUE(qvtest::WaitUntil([&] {
    CQVListFile* f = list.GetListFile(remote);
    return f && f->m_nLoadState == QVLOAD_DONE;
  }, 10000));
  // 60 is the preview's width; the picture itself is 120 wide.
  EXPECT_EQ(list.GetListFile(remote)->m_pImage->GetWidth(), 60u);
  // Nothing the hostile names asked for was written anywhere.
  std::string found;
  RunTool({"find", data.path(), "-name", "*evil*"}, &found);
  EXPECT_EQ(found, "");
  // A click fetches the item, then opens it.
  EXPECT_TRUE(list.OnItemClicked(remote, 0));
  // No events are pumped since the click, so the first call, with false, is expected from
  // OnItemClicked itself.
  ASSERT_FALSE(list.shown.empty());
  EXPECT_EQ(list.shown[0], std::make_pair(remote, false));
  ASSERT_TRUE(qvtest::WaitUntil([&] { return list.shown.size() == 2; }, 10000));
  EXPECT_EQ(list.shown[1], std::make_pair(remote, true));
  // The call with true promises that the files are there, so picture and description are compared
  // without another wait.
  EXPECT_EQ(ReadBytes(data / "Data/Frame/Frame/remote.png"), ReadBytes(frames + "/remote.png"));
  EXPECT_EQ(ReadBytes(data / "Data/Frame/Frame/remote.xml"), "<Frame Type=\"2\"/>");
  EXPECT_FALSE(list.GetItemState(remote) & QVLS_NOT_LOCAL);
  EXPECT_FALSE(list.progress.empty());
  EXPECT_EQ(list.progress.back(), 100);
  EXPECT_EQ(U8(CQVResListView::FileNameToXmlFileName(u"/a/b/title.webp").c_str()), "/a/b/title.xml");
}

TEST_F(DownloadTest, WithoutAServerOnlyLocalDataShows) {
  ResList list;
  list.m_strDataFolder = W(data.path());
  list.SetServer(nullptr);
  ASSERT_TRUE(list.Create(nullptr));
  ASSERT_TRUE(list.UpdateResFolder(u"Data/Frame/Frame", 0));
  // Gives a fetch that should not happen time to change the list before the items are counted.
  qvtest::Pump(300);
  EXPECT_EQ(list.GetItemCount(), 1);
  EXPECT_TRUE(list.OnItemClicked(0, 0));
  // A local item opens at once: a single call with true and none with false before it.
  ASSERT_EQ(list.shown.size(), 1u);
  EXPECT_EQ(list.shown[0], std::make_pair(0, true));
}

// Collects each result as name and error, 0 for success. The lock is needed because the download
// workers report while the test thread polls the vector.
class GalleryDownloads : public CDownloadFileList {
 public:
  std::mutex m;
  std::vector<std::pair<std::string, int>> done;
  void OnPicFileDownloaded(CQVListFile* item, int error) override {
    std::lock_guard<std::mutex> lk(m);
    done.emplace_back(U8(item->m_strName.c_str()), error);
  }
};

TEST_F(DownloadTest, GalleryPicturesIntoTheirSizeFolderCurrentFirst) {
  HttpServer server(srv.path());
  ASSERT_GT(server.port(), 0);
  TempFolder files;
  CQVPicListView list;
  ASSERT_TRUE(list.Create(nullptr));
  CQVOnlineFile cat, missing, evil, none;
  // The path leaves out the size folder. An entry in nSize[2] goes with folder L, so this picture
  // is fetched from gallery/L/Animals/cat.jpg.
  cat.strPath = u"Animals/cat.jpg";
  cat.nSize[2] = 1000;
  missing.strPath = u"Animals/dog.jpg";
  missing.nSize[2] = 1000;
  // From gallery/L/Animals, three steps up lead out of the gallery folder altogether.
  evil.strPath = u"Animals/../../../downloads-test-escape.jpg";
  evil.nSize[2] = 1000;
  const std::pair<const char16_t*, CQVOnlineFile*> items[] = {
      {u"cat", &cat}, {u"dog", &missing}, {u"evil", &evil}, {u"plain", nullptr}};
  // The records point at the local variables above, which therefore have to outlive the downloads;
  // "plain" gets no online entry.
  for (auto& it : items) list.AppendFileRecord(it.first, 0, 0)->m_pOnline = it.second;
  GalleryDownloads dl;
  ASSERT_TRUE(dl.Init(&list, nullptr, W(files.path()).c_str()));
  dl.SetServer(W(server.url("gallery/")).c_str());
  // The local name keeps the size folder and drops "Animals": L/cat.jpg.
  EXPECT_EQ(U8(dl.GetRelatedPicFileName(W(files.path()).c_str(), list.GetListFile(0)).c_str()), files / "L/cat.jpg");
  EXPECT_TRUE(dl.GetRelatedPicFileName(W(files.path()).c_str(), list.GetListFile(3)).IsEmpty());
  ASSERT_TRUE(dl.StartDownloadPicFile(0, 3));
  ASSERT_TRUE(qvtest::WaitUntil([&] {
    std::lock_guard<std::mutex> lk(dl.m);
    // Three answers for four records, since "plain" has nothing to download and is not reported.
    return dl.done.size() == 3;
  }, 10000));
  // Two workers: the results come in any order.
  std::map<std::string, int> result(dl.done.begin(), dl.done.end());
  EXPECT_EQ(result["cat"], 0);
  EXPECT_EQ(result["dog"], 404);
  // Checked before the lookup below, because operator[] would add a missing "evil" with 0. The
  // exact error is left open; it only must not be success.
  ASSERT_EQ(result.count("evil"), 1u);
  EXPECT_NE(result["evil"], 0);
  EXPECT_EQ(ReadBytes(files / "L/cat.jpg"), ReadBytes(srv / "gallery/L/Animals/cat.jpg"));
  std::string found;
  // The name is this test's own: other tests use the same temporary folder.
  RunTool({"find", files.path(), srv.path() + "/..", "-maxdepth", "2", "-name", "downloads-test-escape*"}, &found);
  EXPECT_EQ(found, "");
  // Asked again, a picture that is here is reported at once, without the server.
  dl.SetServer(nullptr);
  ASSERT_TRUE(dl.StartDownloadPicFile(0, 0));
  ASSERT_TRUE(qvtest::WaitUntil([&] {
    std::lock_guard<std::mutex> lk(dl.m);
    // The new answer is appended to the three earlier ones, so it is done[3].
    return dl.done.size() == 4;
  }, 5000));
  EXPECT_EQ(dl.done[3], std::make_pair(std::string("cat"), 0));
  // Stops the workers before the preferred size and cat, which the records point to, are changed.
  dl.StopAll();
  // A wide screen's viewer takes F where the server has it, L where it has not.
  dl.SetPreferredSize(3);
  cat.nSize[3] = 5000;
  EXPECT_EQ(U8(dl.GetRelatedPicFileName(W(files.path()).c_str(), list.GetListFile(0)).c_str()), files / "F/cat.jpg");
  // dog has no entry in nSize[3], so its name falls back to folder L.
  EXPECT_EQ(U8(dl.GetRelatedPicFileName(W(files.path()).c_str(), list.GetListFile(1)).c_str()), files / "L/dog.jpg");
}

}  // namespace
