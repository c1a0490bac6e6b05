/*
 * Drives the update dialog through HTTP and torrent downloads that stay on the loopback interface.
 * A test writes an address and a signature into the query with Offer, shows a dialog on that query
 * with Open, starts the download with Click and runs the event loop with PumpUntil. Success is
 * seen by the dialog deleting itself, which clears the QPointer, and failure by the download
 * button becoming enabled again. The installer is a shell script, so the mark file it writes tells
 * whether it was started. Addresses the dialog opens are recorded in gOpened instead of reaching a
 * browser.
 */
#include "core/update/dlgupdate.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>

#include <QApplication>
#include <QCheckBox>
#include <QCommandLinkButton>
#include <QDate>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>
#include <fstream>
#include <sstream>

#include <libtorrent/magnet_uri.hpp>

#include "core/nrcore.h"
#include "core/tests/core_fixture.h"
#include "core/tests/update_fixture.h"
#include "core/tests/update_torrent_fixture.h"
#include "core/update/nrquery.h"
#include "foundation/convert.h"
#include "foundation/pathfunc.h"

using coretest::U8;
using coretest::W;
using updatetest::PumpUntil;

namespace {

// An Ed25519 key pair made for the test, and signatures by it.
class MakerKey {
 public:
  // Generates the key and keeps its public half as PEM text, the form the configuration takes. The
  // PEM is written to a memory BIO first, because OpenSSL writes to a BIO.
  MakerKey() {
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    EVP_PKEY_keygen_init(ctx);
    EVP_PKEY_keygen(ctx, &key);
    EVP_PKEY_CTX_free(ctx);
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PUBKEY(bio, key);
    char* data = nullptr;
    long n = BIO_get_mem_data(bio, &data);
    // data points into the BIO's own buffer, so the text is copied out before BIO_free.
    pem.assign(data, static_cast<size_t>(n));
    BIO_free(bio);
  }
  ~MakerKey() { EVP_PKEY_free(key); }
  // Returns the signature of the bytes as base64 text. Ed25519 takes the whole message in one call
  // and does its own hashing, which is why no digest is named.
  std::string Sign(const std::string& bytes) const {
    unsigned char sig[64];
    size_t len = sizeof(sig);
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    EVP_DigestSignInit(md, nullptr, nullptr, nullptr, key);
    EVP_DigestSign(md, sig, &len, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    EVP_MD_CTX_free(md);
    // 64 signature bytes make 22 groups of four characters, 88 in all, and EVP_EncodeBlock adds a
    // terminating zero, so 100 is enough.
    unsigned char b64[100];
    int m = EVP_EncodeBlock(b64, sig, static_cast<int>(len));
    return std::string(reinterpret_cast<char*>(b64), static_cast<size_t>(m));
  }
  // Must start as null: EVP_PKEY_keygen allocates a key only then. The destructor frees it.
  EVP_PKEY* key = nullptr;
  std::string pem;
};

// Outlives the single test, so SetUp empties it.
std::vector<std::string> gOpened;
bool RecordOpen(const QString& url) {
  gOpened.push_back(url.toStdString());
  return true;
}

std::string ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// Gives each test its own home folder, key pair, server and query. The query works on the address
// of config, so a test can change config after Init and the next download sees it.
class UpdateDialog : public coretest::PrivateHome {
 protected:
  void SetUp() override {
    PrivateHome::SetUp();
    coretest::App();
    gOpened.clear();
    CDlgUpdate::SetUrlOpener(RecordOpen);
    // The configuration takes pointers into base and maker.pem, so both are members and must not
    // be changed while the query is in use.
    base = web.Url("");
    config = ST_NRQueryConfig{u"Quorvane Shows", u"1.0", base.c_str(), "/update.ini", "/update.ini",
                              u"Nortaven\\Quorvane", u"", u"", u"", 24, nullptr, maker.pem.c_str()};
    query.Init(&config);
    query.LoadSetting();
    // A shell script stands in for the installer: it leaves a mark where it runs.
    installer = "#!/bin/sh\necho started > started.txt\n" + std::string(200000, '#') + "\n";
    downloads = home + "/Down/";
  }
  void TearDown() override {
    // The opener is a static setting of the dialog class and would otherwise stay in force for
    // later tests.
    CDlgUpdate::SetUrlOpener(nullptr);
    PrivateHome::TearDown();
  }
  // Puts the offer straight into the query's fields, as if a check had found it, so no update file
  // is needed. A failed ASSERT leaves only this helper, not the test that called it.
  void Offer(const std::string& exeUrl, const std::string& signature) {
    std::u16string u = W(exeUrl);
    // The bound is strict because the terminating zero is copied as well.
    ASSERT_LT(u.size(), static_cast<size_t>(CNRQuery::kUrlChars));
    std::copy(u.begin(), u.end() + 1, query.m_szLatestEXE);
    std::snprintf(query.m_szLatestSignature, sizeof(query.m_szLatestSignature), "%s", signature.c_str());
  }
  // The QPointer turns null when the dialog is deleted. A test whose dialog stays open has to
  // delete it itself.
  QPointer<CDlgUpdate> Open() {
    CDlgUpdate* dlg = new CDlgUpdate(&query);
    dlg->show();
    return dlg;
  }
  void Click(CDlgUpdate* dlg) { dlg->Ui()->pbtDownload->click(); }
  std::string Report(CDlgUpdate* dlg) { return U8(dlg->Ui()->labelReport->text()); }

  MakerKey maker;
  updatetest::UpdateServer web;
  std::string base, installer, downloads;
  ST_NRQueryConfig config;
  // Declared last so that it is destroyed first, while config and the strings behind it still
  // exist.
  CNRQuery query;
};

// The query and fragment are cut off before the last part is taken, so "get?file=setup.exe" gives
// "get". Slash, backslash and equals sign all separate parts: "a\..\b.exe" gives "b.exe". A last
// part of ".." or one with percent escapes gives an empty name, which the dialog reports instead
// of saving.
TEST(UpdateDialogNames, DownloadFileNameIsAPlainName) {
  struct Case { const char16_t* url; const char* name; } cases[] = {
      {u"http://h/dl/setup.exe", "setup.exe"},
      {u"http://h/get?file=setup.exe", "get"},
      {u"http://h/a/setup.exe?x=1#top", "setup.exe"},
      {u"http://h/dl/", ""},
      {u"http://h/dl/..", ""},
      {u"http://h/dl/..%2f..%2fbashrc", ""},
      {u"http://h/dl/a\\..\\b.exe", "b.exe"},
      {u"http://h/dl/x\\setup.exe", "setup.exe"},
      {u"nothing", ""},
      {u"id=setup.exe", "setup.exe"},
  };
  for (const Case& c : cases) EXPECT_EQ(U8(CDlgUpdate::DownloadFileName(c.url)), c.name) << U8(c.url);
}

TEST_F(UpdateDialog, ShowsTheOfferAndWritesTheStartupSwitch) {
  // The counts include the terminating zero: three characters and one here, fifteen and one for
  // the description.
  std::copy_n(u"1.5", 4, query.m_szLatestVersion);
  std::copy_n(u"New look|Faster", 16, query.m_szLatestInfo);
  QPointer<CDlgUpdate> dlg = Open();
  EXPECT_EQ(U8(dlg->Ui()->textDescr->toPlainText()), "New look\nFaster");  // the bar became a line break
  EXPECT_EQ(U8(dlg->Ui()->cmdLinkBTHomepage->text()), "Quorvane Shows 1.5");
  EXPECT_TRUE(dlg->Ui()->CheckBoxStartup->isChecked());
  dlg->Ui()->CheckBoxStartup->setChecked(false);
  // The default of 1 makes the 0 proof that the switch was stored, and this happens at the click,
  // with the dialog still open.
  EXPECT_EQ(query.Cfg().GetInt(nullptr, u"iCheckNewVersion", 1), 0);
  EXPECT_TRUE(dlg->isVisible());
  dlg->Ui()->pbtHomepage->click();
  ASSERT_EQ(gOpened.size(), 1u);
  dlg->Ui()->pbtCancel->click();  // no download: closes at once
  EXPECT_TRUE(PumpUntil([&] { return dlg.isNull(); }, 2000));
}

TEST_F(UpdateDialog, UpdateLogReplacesTheDescription) {
  web.Put("/log.txt", "Version 1.5\nfixes");
  query.m_strUpdateLog = W(web.Url("/log.txt")).c_str();
  QPointer<CDlgUpdate> dlg = Open();
  // The log arrives over HTTP after the dialog is shown, so the text is polled.
  EXPECT_TRUE(PumpUntil([&] { return dlg->Ui()->textDescr->toPlainText() == "Version 1.5\nfixes"; }, 5000));
  delete dlg.data();
}

TEST_F(UpdateDialog, VerifiedDownloadResumesAndStartsTheInstaller) {
  web.Put("/dl/Setup.EXE", installer);
  web.chunkPauseMs = 2;
  // Half of it arrived in an earlier run.
  ASSERT_TRUE(CreateFolderPath(W(downloads).c_str()));
  // The temporary stream closes at the end of the statement, so the partial file is complete on
  // disk before the dialog looks for it. The installer has 200038 bytes, which leaves 100038 to
  // fetch.
  std::ofstream(downloads + "Setup.EXE.tmp", std::ios::binary) << installer.substr(0, 100000);
  Offer(web.Url("/dl/Setup.EXE"), maker.Sign(installer));
  QPointer<CDlgUpdate> dlg = Open();
  std::vector<int> values;
  QObject::connect(dlg->Ui()->progressBar, &QProgressBar::valueChanged, [&](int v) { values.push_back(v); });
  Click(dlg);
  EXPECT_FALSE(dlg->Ui()->pbtDownload->isEnabled());
  // The report is read only if the wait fails, and in that case the dialog still exists.
  ASSERT_TRUE(PumpUntil([&] { return dlg.isNull(); }, 20000)) << Report(dlg);
  EXPECT_EQ(ReadAll(downloads + "Setup.EXE"), installer);
  // The script runs as a process of its own and may write its mark after the dialog has gone.
  EXPECT_TRUE(PumpUntil([&] { return Exists(downloads + "started.txt"); }, 5000));
  EXPECT_FALSE(query.m_bDownloading);
  ASSERT_FALSE(values.empty());
  // The bar counts bytes of the whole file, the resumed half included, so it ends at 200038 and
  // not at 100038.
  EXPECT_EQ(values.back(), static_cast<int>(installer.size()));
  auto requests = web.server.Requests();
  // A single request shows that the download was continued and not begun again from the start.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_NE(requests[0].find("Range: bytes=100000-"), std::string::npos);
}

TEST_F(UpdateDialog, UnverifiedDownloadIsKeptShownAndNotStarted) {
  web.Put("/dl/setup.exe", installer);
  struct Case { const char* name; std::string signature; const char* key; } cases[] = {
      {"signature of other bytes", maker.Sign("other bytes"), nullptr},
      {"no signature", "", nullptr},
      {"no maker key", maker.Sign(installer), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gOpened.clear();
    // A null key in the table means the matching key; an empty string means that no key is
    // configured.
    config.szPublicKey = c.key ? c.key : maker.pem.c_str();
    Offer(web.Url("/dl/setup.exe"), c.signature);
    QPointer<CDlgUpdate> dlg = Open();
    Click(dlg);
    ASSERT_TRUE(PumpUntil([&] { return dlg->Ui()->pbtDownload->isEnabled(); }, 20000));
    EXPECT_EQ(Report(dlg), "The download could not be verified and was not started.");
    EXPECT_EQ(U8(dlg->Ui()->pbtDownload->text()), "Retry");
    EXPECT_EQ(ReadAll(downloads + "setup.exe"), installer);
    // The folder is opened in place of starting the file, so the user can still find it.
    ASSERT_EQ(gOpened.size(), 1u);
    EXPECT_EQ(gOpened[0], "file://" + home + "/Down");
    // The condition never holds, so this waits the full 200 ms and gives a wrongly started script
    // time to leave its mark.
    PumpUntil([] { return false; }, 200);
    EXPECT_FALSE(Exists(downloads + "started.txt"));
    delete dlg.data();
  }
}

TEST_F(UpdateDialog, FailuresOfferRetryAndOtherAddressesOpenInTheBrowser) {
  // Not there yet: the failure text, then Retry fetches it afresh.
  Offer(web.Url("/dl/late.exe"), maker.Sign(installer));
  QPointer<CDlgUpdate> dlg = Open();
  Click(dlg);
  // The button is disabled during a download, so its return marks the failure.
  ASSERT_TRUE(PumpUntil([&] { return dlg->Ui()->pbtDownload->isEnabled(); }, 20000));
  EXPECT_EQ(Report(dlg), "Fail to download from Server!   ");
  EXPECT_EQ(U8(dlg->Ui()->pbtDownload->text()), "Retry");
  web.Put("/dl/late.exe", installer);
  Click(dlg);
  ASSERT_TRUE(PumpUntil([&] { return dlg.isNull(); }, 20000));
  EXPECT_TRUE(PumpUntil([&] { return Exists(downloads + "started.txt"); }, 5000));

  // An address that leaves no plain file name: reported, not left hanging.
  Offer(web.Url("/dl/..exe"), "");
  dlg = Open();
  Click(dlg);
  ASSERT_TRUE(PumpUntil([&] { return dlg->Ui()->pbtDownload->isEnabled(); }, 5000));
  EXPECT_EQ(Report(dlg), "The download address names no file.");
  delete dlg.data();

  // A page or another kind of file opens in the browser and the dialog closes.
  for (const char* path : {"/news/", "/dl/setup.zip"}) {
    gOpened.clear();
    Offer(web.Url(path), "");
    // Neither path was put on the server: the choice rests on the address alone.
    dlg = Open();
    Click(dlg);
    ASSERT_TRUE(PumpUntil([&] { return dlg.isNull(); }, 2000)) << path;
    ASSERT_EQ(gOpened.size(), 1u);
    EXPECT_EQ(gOpened[0], web.Url(path));
  }
}

TEST_F(UpdateDialog, CancelAskedWhileDownloading) {
  web.Put("/dl/slow.exe", installer);
  web.chunkPauseMs = 50;  // some 2.5 seconds in all
  Offer(web.Url("/dl/slow.exe"), maker.Sign(installer));
  QPointer<CDlgUpdate> dlg = Open();
  Click(dlg);
  ASSERT_TRUE(PumpUntil([&] { return dlg->Ui()->progressBar->value() > 0; }, 5000));
  for (auto answer : {QMessageBox::No, QMessageBox::Yes}) {
    // The answer is scheduled before the click, because the click may not return until the
    // question is answered. The timer then fires inside the message box's own event loop.
    QTimer::singleShot(100, [answer] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w)) box->button(answer)->click();
    });
    // After No the download goes on, so the second round meets it still running and is asked
    // again.
    dlg->Ui()->pbtCancel->click();
    if (answer == QMessageBox::No) {
      EXPECT_FALSE(dlg.isNull());
    }
  }
  ASSERT_TRUE(PumpUntil([&] { return dlg.isNull(); }, 5000));
  // Data collects under the .tmp name, so the final name must not appear for a stopped download.
  EXPECT_FALSE(Exists(downloads + "slow.exe"));  // stopped before the end
  EXPECT_FALSE(query.m_bDownloading);
}

TEST_F(UpdateDialog, TorrentDownloadsGoToADatedFolder) {
  std::string seed = home + "/seed";
  ASSERT_TRUE(CreateFolderPath(W(seed).c_str()));
  std::ofstream(seed + "/setup.exe", std::ios::binary) << installer;
  auto withInstaller = updatetest::MakeTorrent(seed, "setup.exe", home + "/setup.torrent");
  std::ofstream(seed + "/readme.txt", std::ios::binary) << std::string(50000, 'r');
  auto withoutInstaller = updatetest::MakeTorrent(seed, "readme.txt", home + "/readme.torrent");
  // Each seeder holds one of the two torrents, both served from the same folder.
  updatetest::LoopbackSeeder seeder1(withInstaller, seed), seeder2(withoutInstaller, seed);
  // Product name and date are joined without a separator, as in "Quorvane Shows2026_03_14".
  std::string dated = downloads + "Quorvane Shows" + QDate::currentDate().toString("yyyy_MM_dd").toStdString();
  // The peers are named before Click, so the transfer finds its data on this machine. Both are
  // given each time, although just one has the wanted torrent.
  auto Prepare = [&](QPointer<CDlgUpdate>& dlg) {
    dlg = Open();
    dlg->Torrent().SetLoopbackOnly(true);
    dlg->Torrent().AddKnownPeer("127.0.0.1", seeder1.Port());
    dlg->Torrent().AddKnownPeer("127.0.0.1", seeder2.Port());
  };

  // A magnet link: no HTTP request; the verified installer starts in the dated folder.
  Offer(lt::make_magnet_uri(*withInstaller), maker.Sign(installer));
  QPointer<CDlgUpdate> dlg;
  Prepare(dlg);
  Click(dlg);
  ASSERT_TRUE(PumpUntil([&] { return dlg.isNull(); }, 60000)) << Report(dlg);
  // The signature covers the installer's bytes, not the torrent or the link.
  EXPECT_EQ(ReadAll(dated + "/setup.exe"), installer);
  EXPECT_TRUE(PumpUntil([&] { return Exists(dated + "/started.txt"); }, 5000));
  EXPECT_TRUE(web.server.Requests().empty());

  // A .TORRENT address is fetched over HTTP, then deleted; without an installer
  // in it the dialog says so and offers Retry.
  web.Put("/dl/Readme.TORRENT", ReadAll(home + "/readme.torrent"));
  Offer(web.Url("/dl/Readme.TORRENT"), "");
  Prepare(dlg);
  // Both downloads share the dated folder, so the earlier installer is removed; the result must
  // rest on the second torrent alone.
  std::remove((dated + "/setup.exe").c_str());
  Click(dlg);
  ASSERT_TRUE(PumpUntil([&] { return dlg->Ui()->pbtDownload->isEnabled(); }, 60000));
  EXPECT_EQ(Report(dlg), "The download holds no installer.");
  EXPECT_EQ(ReadAll(dated + "/readme.txt"), std::string(50000, 'r'));
  EXPECT_FALSE(Exists(dated + "/Readme.TORRENT"));
  delete dlg.data();

  // An invalid magnet link fails at once.
  Offer("magnet:?xt=urn:btih:zz", "");
  Prepare(dlg);
  Click(dlg);
  ASSERT_TRUE(PumpUntil([&] { return dlg->Ui()->pbtDownload->isEnabled(); }, 10000));
  EXPECT_EQ(Report(dlg), "Fail to download from Server!   ");
  delete dlg.data();
}

// The call hands back no pointer, so the dialog is looked up among the top-level windows. Closing
// it must be enough to delete it.
TEST_F(UpdateDialog, ShownModelessByTheClient) {
  query.ShowUpdateDialog(nullptr);
  CDlgUpdate* shown = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<CDlgUpdate*>(w)) shown = d;
  ASSERT_NE(shown, nullptr);
  QPointer<CDlgUpdate> dlg = shown;
  EXPECT_TRUE(dlg->isVisible());
  dlg->close();
  EXPECT_TRUE(PumpUntil([&] { return dlg.isNull(); }, 2000));
}

TEST_F(UpdateDialog, TorrentProgressText) {
  QPointer<CDlgUpdate> dlg = Open();
  CKXTorrentDownloader& t = dlg->Torrent();
  // The counters are set by hand and OnProgress is called directly, so no transfer runs.
  t.m_nTotalDone = 805306368;             // 0.75 GB
  t.m_nTotalWanted = 1610612736;          // 1.5 GB
  t.m_nDownloadRate = 2 * 1024 * 1024;
  t.m_nPeers = 3;
  t.m_nSeeds = 1;
  t.OnProgress(50);
  PumpUntil([&] { return !dlg->Ui()->labelReport->text().isEmpty(); }, 1000);
  WCHAR done[32], wanted[32], rate[32];
  // The expected sizes come from the same formatter, so the test fixes the layout of the line and
  // not the rounding; the search for "G" below checks the unit.
  FormatByteSize(t.m_nTotalDone, done, 32, false);
  FormatByteSize(t.m_nTotalWanted, wanted, 32, false);
  FormatByteSize(t.m_nDownloadRate, rate, 32, false);
  EXPECT_EQ(Report(dlg), U8(done) + " / " + U8(wanted) + ", Download Rate[" + U8(rate) + "], Peers/Seeds[3/1]");
  EXPECT_NE(U8(wanted).find("G"), std::string::npos);
  // For a torrent the bar holds a percentage, while an HTTP download fills it in bytes.
  EXPECT_EQ(dlg->Ui()->progressBar->value(), 50);
  t.OnProgress(100);
  PumpUntil([&] { return Report(dlg) == "Download completed"; }, 1000);
  EXPECT_EQ(Report(dlg), "Download completed");
  delete dlg.data();
}

}  // namespace
