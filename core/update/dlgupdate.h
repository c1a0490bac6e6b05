// CDlgUpdate: the new-version dialog. Shows the version and its description
// (or the update log), switches the start-up check, downloads the installer
// over HTTP or BitTorrent on a thread of its own and starts it only when its
// signature verifies. Workers reach the window only through queued signals.
#pragma once

#include <QString>
#include <atomic>
#include <thread>

#include "core/rzdialog.h"
#include "core/update/kxtorrent.h"
#include "foundation/httpdownload.h"
#include "foundation/tstring.h"

class CNRQuery;
class QCheckBox;
class QCommandLinkButton;
class QLabel;
class QProgressBar;
class QPushButton;
class QTextBrowser;

class Ui_CDlgUpdate {
 public:
  void setupUi(QDialog* dialog);
  void retranslateUi(QDialog* dialog);

  QProgressBar* progressBar = nullptr;
  QPushButton* pbtDownload = nullptr;
  QCheckBox* CheckBoxStartup = nullptr;
  QTextBrowser* textDescr = nullptr;
  QCommandLinkButton* cmdLinkBTHomepage = nullptr;
  QPushButton* pbtCancel = nullptr;
  QLabel* labelLeft = nullptr;
  QLabel* labelReport = nullptr;
  QPushButton* pbtHomepage = nullptr;
  QLabel* label = nullptr;
};

class CDlgUpdate : public RZDialog {
  Q_OBJECT
 public:
  // Opens an address with the desktop's handler; replaceable for tests.
  typedef bool (*UrlOpener)(const QString& url);
  static void SetUrlOpener(UrlOpener opener);

  CDlgUpdate(CNRQuery* query, QWidget* parent = nullptr);
  ~CDlgUpdate() override;

  void StopThreads();
  static bool OnDownloadProgress(CHttpDownload* client, int code, int64_t value);
  // Reduces an address's last part to a plain file name; empty when none is left.
  static TStringW DownloadFileName(const WCHAR* url);
  // The pattern becomes the first matching file's path; false when none.
  static bool ResolveFirstMatch(TStringW& pattern);

  CKXTorrentDownloader& Torrent() { return m_torrent; }
  Ui_CDlgUpdate* Ui() const { return ui; }

 signals:
  void SignalSetProgress(int position, const QString& szMsg);
  void SignalSetRange(int minimum, int maximum);
  void SignalFail(const QString& text);  // empty: the download failed
  void SignUpdateLogDownloadFinish();
  void SignalFinished();

 private slots:
  void on_cmdLinkBTHomepage_clicked();
  void on_pbtHomepage_clicked();
  void on_pbtCancel_clicked();
  void on_pbtDownload_clicked();
  void on_UpdateLogDownloadFinish();
  void on_SetProgress(int position, const QString& text);
  void on_SetRange(int minimum, int maximum);
  void on_Fail(const QString& text);
  void on_CheckBoxStartup_stateChanged(int state);

 private:
  void DownloadThreadProc();
  void LogThreadProc();
  void StartDownload();
  // Verifies and starts the installer; false (with the reason emitted) when it does not verify.
  bool VerifyAndStart(const TStringW& path);
  void OpenHomepage();

  CNRQuery* m_pQuery;
  bool m_bTorrent = false;
  std::atomic<BYTE> m_bCancel{0};
  bool m_bCheckStartup = true;
  int32_t m_nTotalSize = 0;
  WCHAR m_szTotalSize[32] = {0};
  WCHAR m_szReceivedSize[32] = {0};
  TStringW m_strProgress;
  TStringW m_strLogText;
  std::thread* m_pDownloadThread = nullptr;
  std::thread* m_pLogThread = nullptr;
  CHttpDownload m_logDownload;
  CHttpDownload m_exeDownload;
  CKXTorrentDownloader m_torrent;
  Ui_CDlgUpdate* ui;
};
