/*
 * Builds the new-version dialog and runs its downloads. The constructor fills the form from the
 * query and, when there is a log address, starts a thread that fetches the update log. The
 * download button either hands the address to the desktop or starts a second thread, which fetches
 * the installer directly or through a torrent and has its signature checked before it is run. Both
 * threads report by emitting signals, which Qt queues to the window's thread, where the slots
 * update the widgets. One atomic cancel flag is shared by the dialog, the installer's HTTP client
 * and the torrent client.
 */
#include "core/update/dlgupdate.h"

#include <sys/stat.h>

#include <QCheckBox>
#include <QCommandLinkButton>
#include <QCoreApplication>
#include <QDate>
#include <QDesktopServices>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QUrl>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/nrcore.h"
#include "core/update/nrquery.h"
#include "core/update/signature.h"
#include "foundation/convert.h"
#include "foundation/pathfunc.h"
#include "foundation/process.h"
#include "foundation/sysfunc.h"
#include "platform/win/text.h"

namespace {

// 300 * 1024 bytes; LogThreadProc allocates one more for the terminating zero.
constexpr int kLogBytes = 307200;
const char kHomepage[] = "https://www.nortaven.com/quorvane/";
const char kHomepageDomain[] = "www.nortaven.com";

bool DesktopOpen(const QString& url) { return QDesktopServices::openUrl(QUrl(url)); }
// One opener for the whole process, so SetUrlOpener also affects dialogs already open; a null
// argument there puts DesktopOpen back.
CDlgUpdate::UrlOpener gOpenUrl = &DesktopOpen;

QString Q(const WCHAR* s) { return s ? QString::fromUtf16(s) : QString(); }
QString Tr(const WCHAR* text) { return Q(gMultiLanguage.TranslateString(text)); }

// The scheme is matched case-sensitively on its 7 characters; a null or shorter address is no
// magnet link.
bool IsMagnet(const WCHAR* url) { return url && std::u16string(url).compare(0, 7, u"magnet:") == 0; }

// The part after the last "/", else after the last "="; npos-free: whole text when neither.
bool LastPart(const std::u16string& url, std::u16string& part) {
  size_t at = url.rfind(u'/');
  if (at == std::u16string::npos) at = url.rfind(u'=');
  if (at == std::u16string::npos) return false;
  part = url.substr(at + 1);
  return true;
}

bool HasExtension(const std::u16string& name, const char16_t* ext) {
  // The last dot counts and case does not: "setup.EXE" matches "exe", "setup.exe.zip" does not,
  // and a name without a dot matches nothing.
  size_t dot = name.rfind(u'.');
  return dot != std::u16string::npos && StrCmpNoCaseW(name.c_str() + dot + 1, ext) == 0;
}

}  // namespace

// ---- Form

void Ui_CDlgUpdate::setupUi(QDialog* dialog) {
  dialog->setObjectName("CDlgUpdate");
  dialog->resize(775, 531);
  progressBar = new QProgressBar(dialog);
  progressBar->setObjectName("progressBar");
  progressBar->setGeometry(260, 350, 511, 21);
  progressBar->setValue(0);
  progressBar->setTextVisible(true);
  progressBar->setInvertedAppearance(false);
  progressBar->setTextDirection(QProgressBar::TopToBottom);
  pbtDownload = new QPushButton(dialog);
  pbtDownload->setObjectName("pbtDownload");
  pbtDownload->setGeometry(600, 470, 151, 31);
  pbtDownload->setIcon(QIcon(":/res/Icon/DLArrow64.png"));
  pbtDownload->setIconSize(QSize(16, 16));
  pbtDownload->setAutoDefault(false);
  pbtDownload->setDefault(true);
  CheckBoxStartup = new QCheckBox(dialog);
  CheckBoxStartup->setObjectName("CheckBoxStartup");
  CheckBoxStartup->setGeometry(270, 400, 321, 20);
  CheckBoxStartup->setLayoutDirection(Qt::LeftToRight);
  CheckBoxStartup->setTristate(false);
  textDescr = new QTextBrowser(dialog);
  textDescr->setObjectName("textDescr");
  textDescr->setGeometry(260, 80, 501, 231);
  cmdLinkBTHomepage = new QCommandLinkButton(dialog);
  cmdLinkBTHomepage->setObjectName("cmdLinkBTHomepage");
  cmdLinkBTHomepage->setGeometry(260, 30, 331, 41);
  cmdLinkBTHomepage->setAutoDefault(true);
  pbtCancel = new QPushButton(dialog);
  pbtCancel->setObjectName("pbtCancel");
  pbtCancel->setGeometry(270, 470, 150, 31);
  pbtCancel->setAutoDefault(false);
  labelLeft = new QLabel(dialog);
  labelLeft->setObjectName("labelLeft");
  labelLeft->setGeometry(0, 30, 241, 501);
  labelLeft->setPixmap(QPixmap(":/res/UpdateLeft.png"));
  labelLeft->setScaledContents(true);
  labelReport = new QLabel(dialog);
  labelReport->setObjectName("labelReport");
  labelReport->setGeometry(260, 320, 501, 16);
  pbtHomepage = new QPushButton(dialog);
  pbtHomepage->setObjectName("pbtHomepage");
  pbtHomepage->setGeometry(600, 400, 151, 31);
  pbtHomepage->setIconSize(QSize(30, 16));
  pbtHomepage->setAutoDefault(false);
  pbtHomepage->setFlat(false);
  label = new QLabel(dialog);
  label->setObjectName("label");
  label->setGeometry(480, 470, 61, 31);
  label->setPixmap(QPixmap(":/res/Icon/NRLogo.png"));
  label->setScaledContents(true);
  retranslateUi(dialog);
  // Wires slots by name: on_pbtCancel_clicked goes to the child whose object name is pbtCancel.
  // The widgets and their names must exist by now, and renaming an object or a slot alone drops
  // the connection without a compile error.
  QMetaObject::connectSlotsByName(dialog);
}

// Sets the default texts through Qt's translator. setupUi calls it before the constructor puts the
// gMultiLanguage texts on the same buttons, so the later texts win.
void Ui_CDlgUpdate::retranslateUi(QDialog* dialog) {
  dialog->setWindowTitle(QCoreApplication::translate("CDlgUpdate", "Dialog"));
  pbtDownload->setText(QCoreApplication::translate("CDlgUpdate", "Download"));
  CheckBoxStartup->setText(QCoreApplication::translate("CDlgUpdate", "Check new version on startup"));
  cmdLinkBTHomepage->setText(QCoreApplication::translate("CDlgUpdate", kHomepageDomain));
  pbtCancel->setText(QCoreApplication::translate("CDlgUpdate", "Cancel"));
  labelLeft->setText(QString());
  labelReport->setText(QString());
  pbtHomepage->setText(QCoreApplication::translate("CDlgUpdate", "Homepage"));
  pbtHomepage->setShortcut(QKeySequence());
  label->setText(QString());
}

// ---- Dialog

void CDlgUpdate::SetUrlOpener(UrlOpener opener) { gOpenUrl = opener ? opener : &DesktopOpen; }

// The query is kept as a raw pointer and read by both threads, so it must outlive the dialog.
// m_bCancel is declared before m_exeDownload, which takes its address during construction.
CDlgUpdate::CDlgUpdate(CNRQuery* query, QWidget* parent)
    : RZDialog(parent), m_pQuery(query), m_exeDownload(&m_bCancel), m_torrent(this), ui(new Ui_CDlgUpdate) {
  // Closing deletes the dialog, so it has to be created with new, as ShowUpdateDialog does, and
  // must not be deleted again by its creator.
  setAttribute(Qt::WA_DeleteOnClose);
  m_torrent.SetStopFlag(&m_bCancel);
  // OnDownloadProgress is static and finds its way back to this dialog through the owner pointer.
  m_exeDownload.SetOwnerData(this);
  m_exeDownload.SetProgressCallback(&CDlgUpdate::OnDownloadProgress);
  char agent[CHttpDownload::kMaxUserAgent + 1];
  m_pQuery->GetUserAgent(agent, sizeof(agent));
  m_exeDownload.SetUserAgent(agent);
  m_logDownload.SetUserAgent(agent);
  m_torrent.SetUserAgent(agent);
  ui->setupUi(this);
  initTitleBar();
  if (m_pTitleBar) {
    m_pTitleBar->setText(Tr(u"Download latest version"));
    m_pTitleBar->setIcon(":/res/Icon/Download32.png");
  }
  ui->CheckBoxStartup->setText(Tr(u"Check new version on startup"));
  ui->pbtHomepage->setText(Tr(u"Homepage"));
  ui->pbtDownload->setText(Tr(u"Download"));
  ui->pbtCancel->setText(Tr(u"Cancel"));
  // A "|" in the description stands for a line break. As plain text, any markup in it is shown
  // literally.
  ui->textDescr->setPlainText(Q(m_pQuery->m_szLatestInfo).replace('|', "\r\n"));
  const ST_NRQueryConfig* cfg = m_pQuery->GetConfig();
  ui->cmdLinkBTHomepage->setText(
      QString("%1 %2").arg(Tr(cfg && cfg->szAppName ? cfg->szAppName : u""), Q(m_pQuery->m_szLatestVersion)));
  ui->cmdLinkBTHomepage->adjustSize();
  m_bCheckStartup = m_pQuery->Cfg().GetInt(nullptr, u"iCheckNewVersion", 1) != 0;
  // setupUi has already connected stateChanged; without the block, showing the stored setting
  // would run the slot and write it straight back to the configuration.
  ui->CheckBoxStartup->blockSignals(true);
  ui->CheckBoxStartup->setChecked(m_bCheckStartup);
  ui->CheckBoxStartup->blockSignals(false);

  // The workers emit from their own threads while the dialog lives on the window's thread, so
  // these default connections are queued and the slots run in its event loop.
  connect(this, &CDlgUpdate::SignalSetRange, this, &CDlgUpdate::on_SetRange);
  connect(this, &CDlgUpdate::SignalSetProgress, this, &CDlgUpdate::on_SetProgress);
  connect(this, &CDlgUpdate::SignalFail, this, &CDlgUpdate::on_Fail);
  connect(this, &CDlgUpdate::SignUpdateLogDownloadFinish, this, &CDlgUpdate::on_UpdateLogDownloadFinish);
  connect(this, &CDlgUpdate::SignalFinished, this, &QDialog::accept);
  // Started last, when the finish signal has its slot and the description is in place in case the
  // log cannot be fetched.
  if (!m_pQuery->m_strUpdateLog.IsEmpty()) m_pLogThread = new std::thread([this] { LogThreadProc(); });
}

// The threads go first because they use this object's members and signals. Deleting ui frees only
// the struct of pointers; the widgets are children of the dialog and go with it.
CDlgUpdate::~CDlgUpdate() {
  StopThreads();
  delete ui;
}

// Blocks until both workers have returned. Each is told to stop before its join, since a join
// alone would wait for the whole transfer. Clearing the pointers lets a second call do nothing, as
// happens when Cancel is followed by the destructor.
void CDlgUpdate::StopThreads() {
  if (m_pDownloadThread) {
    m_bCancel.store(1);
    m_pDownloadThread->join();
    delete m_pDownloadThread;
    m_pDownloadThread = nullptr;
  }
  if (m_pLogThread) {
    m_logDownload.Cancel();
    m_pLogThread->join();
    delete m_pLogThread;
    m_pLogThread = nullptr;
  }
}

void CDlgUpdate::LogThreadProc() {
  std::unique_ptr<BYTE[]> buffer(new BYTE[kLogBytes + 1]);
  int length = 0;
  // A log of kLogBytes or more is refused by the client; the description stays.
  if (m_logDownload.DownloadToBufferW(m_pQuery->m_strUpdateLog, buffer.get(), kLogBytes, &length) != 0) return;
  // FromUtf8 is given no length and needs this zero; the clamp keeps the index inside the
  // kLogBytes + 1 bytes allocated.
  buffer[length < kLogBytes ? length : kLogBytes] = 0;
  // Written before the emit and read in the slot afterwards, so the queued signal orders the two
  // threads' access.
  m_strLogText = qv::FromUtf8(reinterpret_cast<const char*>(buffer.get())).c_str();
  emit SignUpdateLogDownloadFinish();
}

void CDlgUpdate::on_UpdateLogDownloadFinish() { ui->textDescr->setPlainText(Q(m_strLogText)); }

TStringW CDlgUpdate::DownloadFileName(const WCHAR* url) {
  std::u16string part;
  if (!url || !LastPart(url, part)) return TStringW();
  size_t cut = part.find_first_of(u"?#");
  if (cut != std::u16string::npos) part.erase(cut);
  size_t slash = part.rfind(u'\\');
  if (slash != std::u16string::npos) part.erase(0, slash + 1);
  // Nothing that could leave the Downloads folder or name it.
  if (part.empty() || part == u"." || part.find(u"..") != std::u16string::npos) return TStringW();
  // Control characters and colons refuse the whole name instead of being removed, so "C:setup.exe"
  // gives an empty result.
  for (char16_t c : part)
    if (c < 0x20 || c == u':') return TStringW();
  return TStringW(part.c_str());
}

// Takes the first match that is not a folder and joins its name to the pattern's folder, so a
// pattern for exe files in "/d/app" may become "/d/app/setup.exe". On false the pattern keeps its
// old value. With several matches, the order of the file search decides.
bool CDlgUpdate::ResolveFirstMatch(TStringW& pattern) {
  ST_FindFile find;
  if (!FileFindFirst(pattern, &find)) return false;
  bool found = false;
  TStringW name;
  do {
    if (!(find.dwAttr & QV_ATTR_FOLDER)) {
      name = find.szName;
      found = true;
    }
  } while (!found && FileFindNext(&find));
  FileFindClose(&find);
  if (!found) return false;
  std::u16string p = pattern.c_str();
  size_t at = p.rfind(u'\\');
  if (at == std::u16string::npos) at = p.rfind(u'/');
  TStringW folder(at == std::u16string::npos ? u"" : p.substr(0, at).c_str());
  while (folder.TrimRight(u'\\') || folder.TrimRight(u'/')) {
  }
  pattern = folder + u"/" + name;
  return true;
}

// Magnet links, torrents and exe files are fetched by this dialog; other addresses, such as a web
// page, go to the desktop and the dialog closes. An address without a last part also goes to
// StartDownload, whose thread then reports that it names no file.
void CDlgUpdate::on_pbtDownload_clicked() {
  const WCHAR* url = m_pQuery->m_szLatestEXE;
  std::u16string part;
  if (IsMagnet(url) || !LastPart(url, part) || HasExtension(part, u"torrent") || HasExtension(part, u"exe")) {
    StartDownload();
    return;
  }
  gOpenUrl(Q(url));
  accept();
}

void CDlgUpdate::StartDownload() {
  // After a failed attempt the ended thread is still held here and has to be joined and deleted
  // before its pointer is reused.
  if (m_pDownloadThread) StopThreads();
  ui->labelReport->setText(QString());
  ui->pbtDownload->setEnabled(false);
  m_pDownloadThread = new std::thread([this] { DownloadThreadProc(); });
}

// Worker body for one attempt: pick the folder, fetch, verify, start. It touches no widget and
// reports through signals. m_bDownloading is set just before the transfer and cleared on each way
// out after it.
void CDlgUpdate::DownloadThreadProc() {
  // StopThreads leaves the flag at 1 after joining an earlier attempt; a retry would end at once
  // if it stayed set.
  m_bCancel.store(0);
  const WCHAR* url = m_pQuery->m_szLatestEXE;
  TStringW name = DownloadFileName(url);
  bool magnet = IsMagnet(url);
  if (name.IsEmpty() && !magnet) {
    emit SignalFail(Tr(u"The download address names no file."));
    return;
  }
  QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
  TStringW folder(reinterpret_cast<const WCHAR*>(downloads.utf16()));
  if (folder.IsEmpty()) GetTempFolder(folder);
  while (folder.TrimRight(u'\\') || folder.TrimRight(u'/')) {
  }
  folder += u"/";
  m_bTorrent = magnet || HasExtension(name.c_str() ? name.c_str() : u"", u"torrent");
  m_pQuery->m_bDownloading = true;
  bool ok = false;
  TStringW installer;
  if (m_bTorrent) {
    const ST_NRQueryConfig* cfg = m_pQuery->GetConfig();
    // A torrent gets its own folder, named by the application and the day. A retry on the same day
    // meets the same folder and with it the resume files the earlier session saved there.
    folder += cfg && cfg->szAppName ? cfg->szAppName : u"";
    QString day = QDate::currentDate().toString("yyyy_MM_dd");
    folder += reinterpret_cast<const WCHAR*>(day.utf16());
    emit SignalSetRange(0, 100);
    CreateFolderPath(folder);
    if (magnet) {
      ok = m_torrent.Download(url, folder);
    } else {
      TStringW torrentFile = folder + u"/" + name;
      m_exeDownload.ClearCancel();
      ok = m_exeDownload.DownloadToFile(url, torrentFile) >= 0 && m_torrent.Download(torrentFile, folder);
      // Deleted only now because the torrent session reads the file twice, once to probe it and
      // once to add it.
      std::remove(qv::ToUtf8(torrentFile.c_str()).c_str());
    }
    // A torrent brings its own file names, so the installer is looked up by pattern.
    installer = folder + u"/*.exe";
    if (ok && !ResolveFirstMatch(installer)) {
      m_pQuery->m_bDownloading = false;
      emit SignalFail(Tr(u"The download holds no installer."));
      return;
    }
  } else {
    CreateFolderPath(folder);
    installer = folder + name;
    m_exeDownload.ClearCancel();
    int r = m_exeDownload.DownloadToFile(url, installer);
    ok = r == 0 || r == 1;
  }
  m_pQuery->m_bDownloading = false;
  if (!ok) {
    // A cancel comes from the dialog itself and is not reported as a failure. The empty text makes
    // on_Fail show its general message.
    if (!m_bCancel.load()) emit SignalFail(QString());
    return;
  }
  if (VerifyAndStart(installer)) emit SignalFinished();
}

// The order matters: the signature is checked before the execute permission is set and the program
// run, so a file that fails gets neither here. DownloadThreadProc builds paths that contain "/",
// so the folder can be cut at the last one.
bool CDlgUpdate::VerifyAndStart(const TStringW& path) {
  std::u16string p = path.c_str();
  TStringW folder(p.substr(0, p.rfind(u'/')).c_str());
  if (!VerifyFileSignature(m_pQuery->GetPublicKey(), m_pQuery->m_szLatestSignature, path)) {
    // Kept for the user to judge, never started.
    gOpenUrl(QUrl::fromLocalFile(Q(folder)).toString());
    emit SignalFail(Tr(u"The download could not be verified and was not started."));
    return false;
  }
  chmod(qv::ToUtf8(path.c_str()).c_str(), 0755);
  if (!RunProgram(path, u"", false, false, folder)) {
    emit SignalFail(Tr(u"The installer could not be started."));
    return false;
  }
  return true;
}

// Runs on the download thread, so it formats text and emits but leaves the widgets alone. The
// total arrives in a report of its own and is kept as text, because byte reports carry just the
// amount received. Returns false without an owner, once the client has finished, or after a
// cancel.
bool CDlgUpdate::OnDownloadProgress(CHttpDownload* client, int code, int64_t value) {
  CDlgUpdate* self = static_cast<CDlgUpdate*>(client->GetOwnerData());
  if (!self || client->IsFinished() || self->m_bCancel.load()) return false;
  if (code == HTTP_PROGRESS_TOTAL) {
    self->m_nTotalSize = static_cast<int32_t>(value);
    FormatByteSize(value, self->m_szTotalSize, 32, false);
    emit self->SignalSetRange(0, self->m_nTotalSize);
  } else if (code == HTTP_PROGRESS_BYTES) {
    FormatByteSize(value, self->m_szReceivedSize, 32, false);
    self->m_strProgress.Format(u"%s / %s , %s", self->m_szReceivedSize, self->m_szTotalSize, client->GetSpeedText());
    emit self->SignalSetProgress(static_cast<int>(value), Q(self->m_strProgress));
  } else if (code == HTTP_PROGRESS_STEP && value == HTTP_STEP_DONE) {
    // The empty text moves the bar to its end and keeps the last label, because on_SetProgress
    // skips empty texts.
    emit self->SignalSetProgress(static_cast<int>(client->GetTotalLength()), QString());
  }
  return true;
}

void CDlgUpdate::on_SetProgress(int position, const QString& text) {
  ui->progressBar->setValue(position);
  if (!text.isEmpty()) ui->labelReport->setText(text);
}

void CDlgUpdate::on_SetRange(int minimum, int maximum) { ui->progressBar->setRange(minimum, maximum); }

// Ends a failed attempt. The download button is enabled again only here, so a worker path that
// gives up without SignalFail leaves it disabled.
void CDlgUpdate::on_Fail(const QString& text) {
  ui->labelReport->setText(text.isEmpty() ? Tr(u"Fail to download from Server!   ") : text);
  ui->pbtDownload->setText(Tr(u"Retry"));
  ui->pbtDownload->setEnabled(true);
}

void CDlgUpdate::on_CheckBoxStartup_stateChanged(int state) {
  // The state is a Qt::CheckState, 0 for unchecked and 2 for checked; it is stored as 0 or 1.
  m_bCheckStartup = state != 0;
  m_pQuery->Cfg().SetInt(nullptr, u"iCheckNewVersion", m_bCheckStartup ? 1 : 0);
}

// Answering no leaves the dialog and the download as they were. StopThreads blocks the window
// until the worker returns, which for a torrent includes saving its resume data.
void CDlgUpdate::on_pbtCancel_clicked() {
  if (m_pDownloadThread) {
    if (QMessageBox::question(this, Tr(u"Check new version"), Tr(u"Do you want to exit ?"),
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
      return;
    StopThreads();
  }
  reject();
}

void CDlgUpdate::on_cmdLinkBTHomepage_clicked() { OpenHomepage(); }
void CDlgUpdate::on_pbtHomepage_clicked() { OpenHomepage(); }
void CDlgUpdate::OpenHomepage() { gOpenUrl(kHomepage); }

// ---- Torrent progress into the dialog

CKXTorrentDownloader::CKXTorrentDownloader(CDlgUpdate* dialog) : m_pDialog(dialog) {}

// Called on the download thread. For a torrent file this turns the bar back to percent, since
// fetching that file had set its range in bytes.
void CKXTorrentDownloader::OnRange(int maximum) {
  if (!StopRequested()) emit m_pDialog->SignalSetRange(0, maximum);
}

void CKXTorrentDownloader::OnProgress(int percent) {
  if (StopRequested()) return;
  if (percent >= 100) {
    m_strText = gMultiLanguage.TranslateString(u"Download completed");
  } else {
    // RunTorrentSession stores the amounts, rate and peer counts just before it calls OnProgress,
    // on the same thread.
    WCHAR done[32], wanted[32], rate[32];
    FormatByteSize(m_nTotalDone, done, 32, false);
    FormatByteSize(m_nTotalWanted, wanted, 32, false);
    FormatByteSize(m_nDownloadRate, rate, 32, false);
    m_strText.Format(u"%s / %s, Download Rate[%s], Peers/Seeds[%d/%d]", done, wanted, rate, m_nPeers, m_nSeeds);
  }
  emit m_pDialog->SignalSetProgress(percent, Q(m_strText));
}

// ---- Client entry

void CNRQuery::ShowUpdateDialog(QWidget* owner) {
  // Nothing is deleted here because WA_DeleteOnClose does it. Without an owner, show returns at
  // once, and this query must live on until the window is closed.
  CDlgUpdate* dlg = new CDlgUpdate(this);
  if (owner) {
    dlg->DoModal(owner);
    return;
  }
  dlg->show();
}
