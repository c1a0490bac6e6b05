/*
 * Keeps a local mirror of the online gallery and the records read from it. Refresh loads the
 * folder tree, replaces the records below m_root and makes the local folders match; ListFolder
 * then selects one folder and reads its picture pages, refreshing first when there is no tree yet.
 * Both get their files through DownloadFile, which contacts the server only when the local copy is
 * too old. m_lock covers the records, m_threadMutex the start and stop of the refresh thread, and
 * m_cancel ends running transfers. SetLocalFolder has to come first, since an empty dir root makes
 * both fail.
 */
#include "browser/gallery/quorvane_client.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <vector>

#include "foundation/pathfunc.h"
#include "kxuilib/lists/server_name.h"
#include "platform/slimxml/slimxml.h"
#include "platform/win/text.h"

using slim::XmlDocument;
using slim::XmlNode;

namespace {

QString Q(const TStringW& s) { return QString::fromUtf16(s.c_str()); }
TStringW W(const QString& s) { return TStringW(reinterpret_cast<const WCHAR*>(s.utf16())); }

// Server paths may come with "\" or "/": ours are "/".
TStringW Slashes(TStringW s) {
  QString q = Q(s);
  q.replace(QLatin1Char('\\'), QLatin1Char('/'));
  return W(q);
}

TStringW Join(const TStringW& a, const TStringW& b) {
  // An empty side adds no slash, so a page of the root folder stays "FileList.xml" and not
  // "/FileList.xml".
  if (a.IsEmpty()) return b;
  if (b.IsEmpty()) return a;
  return W(Q(a) + QLatin1Char('/') + Q(b));
}

bool LastWrite(const WCHAR* path, int64_t* seconds) {
  struct stat st;
  if (stat(qv::ToUtf8(path).c_str(), &st) != 0) return false;
  *seconds = static_cast<int64_t>(st.st_mtim.tv_sec);
  return true;
}

// 00:00 UTC of yyyymmdd, in seconds since 1970.
int64_t DateStart(int yyyymmdd) {
  struct tm t = {};
  // 20240315 gives year 124, month 2 and day 15, as tm counts years from 1900 and months from 0.
  // timegm reads them as UTC, so the local time zone has no effect.
  t.tm_year = yyyymmdd / 10000 - 1900;
  t.tm_mon = (yyyymmdd / 100) % 100 - 1;
  t.tm_mday = yyyymmdd % 100;
  return static_cast<int64_t>(timegm(&t));
}

}  // namespace

CQuorvaneClient::CQuorvaneClient() {
  // The program's name and version tell the server who asks.
  QString agent = QCoreApplication::applicationName();
  if (agent.isEmpty()) agent = QStringLiteral("QuorvaneShowsX64");
  const QString version = QCoreApplication::applicationVersion();
  if (!version.isEmpty()) agent += QLatin1Char('/') + version;
  m_agent = agent.left(CHttpDownload::kMaxUserAgent).toUtf8().constData();
}

// The refresh thread uses the members, so it has to end before they are destroyed.
CQuorvaneClient::~CQuorvaneClient() { StopAll(); }

bool CQuorvaneClient::SetBaseURL(const WCHAR* url) {
  QString u = url ? QString::fromUtf16(url).trimmed() : QString();
  if (u.isEmpty() || !u.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) || u.size() <= 7) {
    m_base = TStringW();
    return u.isEmpty();
  }
  if (!u.endsWith(QLatin1Char('/'))) u += QLatin1Char('/');
  m_base = W(u);
  return true;
}

bool CQuorvaneClient::SetLocalFolder(const WCHAR* root) {
  if (!root || !*root) return false;
  QString r = QString::fromUtf16(root);
  while (r.size() > 1 && r.endsWith(QLatin1Char('/'))) r.chop(1);
  m_fileRoot = W(r + QStringLiteral("/File"));
  m_dirRoot = W(r + QStringLiteral("/Dir"));
  // Both folders are tried before the results are combined, so a failure of the first does not
  // skip the second.
  const bool a = CreateFolderPath(m_fileRoot.c_str());
  const bool b = CreateFolderPath(m_dirRoot.c_str());
  return a && b;
}

// A missing file is stale whatever the age, even a negative one. With maxAge 24, a copy 24 h 59
// min old is still fresh because the division drops the minutes, and at 25 h it is stale. 20240315
// is above 10,000,000, so it is a date: copies written before that day began in UTC are stale.
bool CQuorvaneClient::IsLocalCopyStale(const WCHAR* path, int maxAge) {
  if (!path || !IsFile(path)) return true;
  if (maxAge < 0) return false;
  int64_t written = 0;
  if (maxAge == 0 || !LastWrite(path, &written)) return true;
  if (maxAge <= 10000000) return (static_cast<int64_t>(std::time(nullptr)) - written) / 3600 > maxAge;
  return written < DateStart(maxAge);
}

int CQuorvaneClient::DownloadFile(const WCHAR* relative, int maxAge, const WCHAR* local, int64_t maxBytes) {
  if (!relative || !local || !*local) return -1;
  const TStringW rel = Slashes(relative);
  const TStringW target = Slashes(local);
  // Tested before the server address, so a fresh copy serves even with no server set.
  if (!IsLocalCopyStale(target.c_str(), maxAge)) return 0;
  // Only names that stay below the server's root and the local folder.
  QString r = Q(rel);
  while (r.startsWith(QLatin1Char('/'))) r.remove(0, 1);
  if (m_base.IsEmpty() || !IsSafeServerPath(W(r).c_str())) return -1;
  const TStringW url = W(Q(m_base) + r);
  // Only a file that is new takes up room; replacing an old copy is allowed even when the cache is
  // full.
  const bool existed = IsFile(target.c_str());
  if (!existed && !RoomForFile()) return HTTP_STATE_TOO_LARGE;
  CreateFolderPath(W(QFileInfo(Q(target)).absolutePath()).c_str());
  // One transfer object a call: thumbnail workers fetch side by side; StopAll cancels them all.
  CHttpDownload http(&m_cancel);
  http.SetUserAgent(m_agent.c_str());
  http.SetAttempts(2);
  http.SetMaxBodyLength(maxBytes);
  if (http.DownloadToFile(url.c_str(), target.c_str()) >= 0) {
    // The count cannot still be -1 here: for a new file RoomForFile ran above and did the
    // counting.
    if (!existed) ++m_cacheFiles;
    TouchFile(target.c_str(), true);  // its age counts from now
    return 0;
  }
  const int status = http.GetStatus();
  // A file the server does not have is asked for again only after the age.
  if (status == 404 && IsFile(target.c_str())) TouchFile(target.c_str(), true);
  // 0 means success to the callers, so a failure that has no status is turned into -1.
  return status == 0 ? -1 : status;
}

void CQuorvaneClient::StartRefreshThread(int maxAge) {
  {
    std::lock_guard<std::mutex> lk(m_threadMutex);
    // A refresh under way is cancelled, not waited out.
    m_refresh.Start([this, maxAge](qvwork::CWorkRun& run) {
      // Stopping the run sets m_cancel, which the transfer watches; otherwise the thread would end
      // only after its download.
      run.SetStopHook([this] { m_cancel = 1; });
      RefreshThreadProc(maxAge, DWORD(kShowDirRoot));
    });
  }
  // The thread may be running already, so OnRefreshBegin can reach the UI before OnBegin does.
  if (m_ui) m_ui->OnBegin(u"Download Picture Material");
}

void CQuorvaneClient::RefreshThreadProc(int maxAge, DWORD flags) {
  if (m_ui) m_ui->OnRefreshBegin(0, 0, 0);
  m_lastResult = Refresh(maxAge, flags);
  if (m_ui) m_ui->OnRefreshEnd();
}

void CQuorvaneClient::StopAll() {
  // Set before waiting for the mutex and the thread, so running transfers are already ending while
  // this waits.
  m_cancel = 1;
  std::lock_guard<std::mutex> lk(m_threadMutex);
  m_refresh.Stop();
}

bool CQuorvaneClient::Refresh(int maxAge, DWORD flags) {
  // The lock is recursive because ListFolder calls Refresh while holding it. The UI calls below
  // are made under it too: they may list a folder on this thread, but another thread has to wait.
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  m_cancel = 0;
  m_lastError = 0;
  if (!LoadDirList(maxAge, flags)) {
    // A refused tree is shown as the error it is where the root would be.
    if (m_lastError != 0 && (flags & kShowDirRoot) && m_ui) m_ui->OnShowFolder(m_dirRoot.c_str());
    return false;
  }
  // The local folders are made before the UI is told, so it finds them on disk when it shows them.
  SyncLocalFolders(m_dirRoot, m_root);
  if (m_ui) m_ui->OnFoldersReady();
  if ((flags & kShowDirRoot) && m_ui) m_ui->OnShowFolder(m_dirRoot.c_str());
  return true;
}

// The first call counts the files on disk and later calls use the running count. With 49,999 files
// there is room for one more, with 50,000 there is none.
bool CQuorvaneClient::RoomForFile() {
  if (m_cacheFiles.load() < 0) {
    int n = 0;
    for (const TStringW& root : {m_fileRoot, m_dirRoot}) {
      QDirIterator it(Q(root), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
      // Counting stops just past the limit, since a larger number would not change the answer.
      while (n <= kMaxCacheFiles && it.hasNext()) {
        it.next();
        ++n;
      }
    }
    int unknown = -1;
    // Stored only if the count is still unknown. When two workers count at once, the slower one
    // must not overwrite a number that has been raised since.
    m_cacheFiles.compare_exchange_strong(unknown, n);
  }
  return m_cacheFiles.load() < kMaxCacheFiles;
}

bool CQuorvaneClient::Refuse(const TStringW& local) {
  // Kept, it would be read again at every visit.
  QFile::remove(Q(local));
  m_lastError = HTTP_STATE_TOO_LARGE;
  return false;
}

// Unlike a page, the tree is not read from an older copy when the download fails; the records in
// memory then stay as they are.
bool CQuorvaneClient::LoadDirList(int maxAge, DWORD flags) {
  if (m_dirRoot.IsEmpty()) return false;
  const TStringW local = Join(m_dirRoot, u"PicDir.xml");
  const int rc = DownloadFile(u"PicDir.xml", (flags & kRefreshNow) ? 0 : maxAge, local.c_str(), kMaxListingBytes);
  if (rc != 0) {
    if (rc == HTTP_STATE_TOO_LARGE) m_lastError = rc;
    return false;
  }
  // The download limit does not cover a copy that was already on disk, so the size is tested again
  // before parsing.
  if (QFileInfo(Q(local)).size() > kMaxListingBytes) return Refuse(local);
  XmlDocument doc;
  if (!doc.loadFromFile(local.c_str())) return false;
  const XmlNode* top = doc.getRootElement();
  if (!top || Q(top->getName()) != QLatin1String("Root")) return false;
  // Read into a separate tree first, so a refused document leaves m_root untouched.
  ST_GalleryFolder tree;
  int folders = 0;
  if (!ReadDirNode(top, &tree, 0, &folders)) return Refuse(local);
  // The whole tree is replaced, and with it the pages read so far.
  m_current = nullptr;
  m_pagesLoaded = 0;
  m_root.entries.clear();
  m_root.folders = std::move(tree.folders);
  // The top folders still point to the local tree as their parent, which is gone on return. Deeper
  // folders need no change: their parents live on the heap and moved along with their pointers.
  for (auto& kv : m_root.folders) kv.second->pParent = &m_root;
  m_root.nDate = tree.nDate;
  m_root.strName = tree.strName;
  m_root.strAttr = tree.strAttr;
  m_root.nPageCount = tree.nPageCount;
  return true;
}

bool CQuorvaneClient::ReadDirNode(const slim::XmlNode* node, ST_GalleryFolder* folder, int depth, int* folders) {
  folder->nDate = node->readAttributeAsInt(u"Date", 0);
  folder->strName = node->readAttributeAsString(u"Name", u"");
  folder->strAttr = node->readAttributeAsString(u"Attr", u"");
  folder->nPageCount = std::max(0, node->readAttributeAsInt(u"FLC", 0));
  for (const XmlNode* c = node->getFirstChild(); c; c = c->getNextSibling()) {
    if (c->getType() != slim::ELEMENT) continue;
    const WCHAR* name = c->readAttributeAsString(u"Name", u"");
    // A name becomes a local folder: a plain name or nothing.
    if (!IsSafeServerName(name)) continue;
    // The root is read at depth 0, so 64 levels below it are accepted and a 65th is refused. The
    // folder counter is shared by the whole recursion, and the 20,001st folder ends it.
    if (depth >= kMaxDepth || ++*folders > kMaxFolders) return false;
    // A name that occurs twice under one parent ends up in a single record: the sub-folders are
    // merged and the later attributes win.
    std::unique_ptr<ST_GalleryFolder>& sub = folder->folders[std::u16string(name)];
    if (!sub) sub = std::make_unique<ST_GalleryFolder>();
    sub->pParent = folder;
    if (!ReadDirNode(c, sub.get(), depth + 1, folders)) return false;
  }
  return true;
}

bool CQuorvaneClient::IsBelowDirRoot(const TStringW& path) const {
  const QString root = QFileInfo(Q(m_dirRoot)).canonicalFilePath();
  const QFileInfo fi(Q(path));
  // A link is judged where it lies, not where it points.
  const QString where = fi.isSymLink() ? QFileInfo(fi.absolutePath()).canonicalFilePath() + QLatin1Char('/') + fi.fileName()
                                       : fi.canonicalFilePath();
  // The added slash keeps a neighbour such as "/c/Dir2" from passing as below "/c/Dir". A path
  // that does not exist resolves to an empty string and fails.
  return !root.isEmpty() && where.startsWith(root + QLatin1Char('/'));
}

bool CQuorvaneClient::SyncLocalFolders(const TStringW& local, const ST_GalleryFolder& folder) {
  // The dir root is not below itself, so it is let in by comparison.
  if (!IsBelowDirRoot(local) && local != m_dirRoot) return false;
  // Starts with the folders on disk; each name the tree confirms is struck out, and what remains
  // is no longer on the server.
  TStringSet left;
  ListSubFolderNames(local.c_str(), left);
  for (const auto& kv : folder.folders) {
    const TStringW name(kv.first.c_str());
    const TStringW sub = Join(local, name);
    if (sub.GetLength() >= kMaxPathChars) continue;
    CreateFolderPath(sub.c_str());
    // Always walked, so a folder dropped deeper down goes too.
    SyncLocalFolders(sub, *kv.second);
    left.Remove(name);
  }
  // Folders the server dropped go, with their cached pages; a link only loses itself.
  for (TMapIter it : left) {
    const TStringW& name = TStringSet::Key(it);
    if (!IsSafeServerName(name.c_str())) continue;
    const TStringW sub = Join(local, name);
    if (!IsBelowDirRoot(sub)) continue;
    if (QFileInfo(Q(sub)).isSymLink()) QFile::remove(Q(sub));
    else DeleteFolder(sub.c_str(), false);
  }
  return true;
}

ST_GalleryFolder* CQuorvaneClient::FindFolder(const TStringW& path) {
  ST_GalleryFolder* f = &m_root;
  // An empty path is the root. "Nature/Sea" takes two lookups, and the first unknown part ends the
  // search with null.
  if (path.IsEmpty()) return f;
  for (const QString& part : Q(path).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    auto it = f->folders.find(std::u16string(reinterpret_cast<const char16_t*>(part.utf16())));
    if (it == f->folders.end()) return nullptr;
    f = it->second.get();
  }
  return f;
}

TStringW CQuorvaneClient::PageName(int index) {
  if (index == 0) return TStringW(u"FileList.xml");
  return W(QStringLiteral("FileList%1.xml").arg(index));
}

bool CQuorvaneClient::ListFolder(const WCHAR* path, int wantedPages, int maxAge, DWORD flags) {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  m_cancel = 0;  // a new listing after StopAll
  m_lastError = 0;
  if (path && *path) {
    // A given path starts again at the folder's first page to read; a null path keeps the count
    // and carries on from there.
    m_pagesLoaded = 0;
    QString p = QString::fromUtf16(path);
    const QString root = Q(m_dirRoot);
    while (p.size() > root.size() && p.endsWith(QLatin1Char('/'))) p.chop(1);
    if (root.isEmpty() || !p.startsWith(root)) return false;
    if (p.size() == root.size()) {
      m_curPath = TStringW();
    } else {
      // With the root "/c/Dir", "/c/Dir2/x" passes the prefix test above but has "2" where the
      // slash must be.
      if (p.at(root.size()) != QLatin1Char('/')) return false;
      const TStringW rest = W(p.mid(root.size() + 1));
      if (!IsSafeServerPath(rest.c_str())) return false;
      m_curPath = rest;
    }
  }
  if (m_root.folders.empty() || (flags & kRefreshNow)) {
    if (!Refresh(maxAge, flags)) return false;
  }
  // Looked up by path each time, because a refresh deletes the old records and resets m_current.
  m_current = FindFolder(m_curPath);
  if (!m_current) return false;
  if (m_current->nPageCount == 0) return true;
  if (m_current->nPageCount > kMaxPages) {
    m_lastError = HTTP_STATE_TOO_LARGE;
    return false;
  }
  while (m_pagesLoaded < wantedPages) {
    // Pages are read from the highest index down. With 5 pages the first is "FileList4.xml" and
    // the last "FileList.xml"; below 0 all have been read.
    const int index = m_current->nPageCount - m_pagesLoaded - 1;
    if (index < 0) return true;
    const TStringW page = PageName(index);
    const TStringW relative = Join(m_curPath, page);
    // Reading everything stops at the first page not here yet once a screenful is.
    if (wantedPages > kAllPages && m_pagesLoaded > 0 && m_current->entries.size() > 99 &&
        !IsFile(Join(m_dirRoot, relative).c_str()))
      return false;
    // A page counts only once it has loaded, so after a failure a call with a null path tries the
    // same page again.
    if (!LoadFileListPage(relative, m_current, maxAge)) return false;
    if (++m_pagesLoaded >= wantedPages) return true;
  }
  return true;
}

bool CQuorvaneClient::LoadFileListPage(const TStringW& relative, ST_GalleryFolder* folder, int maxAge) {
  const TStringW local = Join(m_dirRoot, relative);
  const int rc = DownloadFile(relative.c_str(), maxAge, local.c_str(), kMaxListingBytes);
  // Too large fails at once, even if an older copy exists. DownloadFile also returns this when the
  // cache is full.
  if (rc == HTTP_STATE_TOO_LARGE) {
    m_lastError = rc;
    return false;
  }
  // An older copy serves while the server cannot be reached.
  if (rc != 0 && !IsFile(local.c_str())) return false;
  if (QFileInfo(Q(local)).size() > kMaxListingBytes) return Refuse(local);
  return ParseFileListPage(local, folder);
}

bool CQuorvaneClient::ParseFileListPage(const TStringW& local, ST_GalleryFolder* folder) {
  // The page with the highest index is read first: "FileList4.xml" for 5 pages, "FileList.xml" for
  // one. Reading it again starts the list over, while any other page adds to it.
  const TStringW first = PageName(folder->nPageCount < 2 ? 0 : folder->nPageCount - 1);
  if (Q(first) == QFileInfo(Q(local)).fileName() && !folder->entries.empty()) folder->entries.clear();
  XmlDocument doc;
  if (!doc.loadFromFile(local.c_str())) return false;
  const XmlNode* top = doc.getRootElement();
  if (!top || Q(top->getName()) != QLatin1String("FileList")) return false;
  // Numbering goes on where the last page ended: after 100 entries (0 to 99) the next is 100.
  // Skipped items use no number, so the keys have no gaps.
  int32_t next = static_cast<int32_t>(folder->entries.size());
  for (const XmlNode* c = top->getFirstChild(); c; c = c->getNextSibling()) {
    if (c->getType() != slim::ELEMENT) continue;
    ST_GalleryFile file;
    if (!ReadFileItem(c, &file)) continue;
    if (next >= kMaxEntries) return Refuse(local);
    folder->entries[next++] = file;
  }
  return true;
}

bool CQuorvaneClient::ReadFileItem(const XmlNode* node, ST_GalleryFile* file) {
  file->strPath = Slashes(node->readAttributeAsString(u"Path", u""));
  file->strName = node->readAttributeAsString(u"Name", u"");
  // Both end up in local paths: entries that would leave their folder are dropped.
  if (!IsSafeServerPath(file->strPath.c_str()) || !IsSafeServerName(file->strName.c_str())) return false;
  file->nWidth = node->readAttributeAsInt(u"Width", 0);
  file->nHeight = node->readAttributeAsInt(u"Height", 0);
  // The order must match nSize: S, M, L, F. A missing or negative size is stored as 0.
  static const WCHAR* const kSizes[4] = {u"SizeS", u"SizeM", u"SizeL", u"SizeF"};
  for (int i = 0; i < 4; ++i) file->nSize[i] = std::max(0, node->readAttributeAsInt(kSizes[i], 0));
  return true;
}

bool CQuorvaneClient::LocalPictureExists(const WCHAR* picturePath) const {
  if (!picturePath || m_fileRoot.IsEmpty()) return false;
  // Only the last part of the server path is used, as the size folders are searched directly:
  // "Nature/Sea/a.jpg" is looked for as "S/a.jpg", then in M, L and F. The first hit is enough.
  const QString name = QFileInfo(Q(Slashes(picturePath))).fileName();
  if (!IsSafeServerName(W(name).c_str())) return false;
  for (const char* size : {"S", "M", "L", "F"})
    if (QFileInfo::exists(Q(m_fileRoot) + QLatin1Char('/') + QLatin1String(size) + QLatin1Char('/') + name))
      return true;
  return false;
}
