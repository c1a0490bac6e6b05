// CQuorvaneClient: the online gallery's client. It mirrors the server's
// folder tree ("PicDir.xml") as local folders below its dir root, fetches a
// folder's file-list pages ("FileList<n>.xml") over HTTP, keeps the files for
// a maximum age and holds what they say as folder records with their
// picture entries. Every name from the server is checked before it becomes
// part of a local path; the mirror never deletes anything outside its dir
// root. Refresh and ListFolder take one lock, so a refresh never replaces
// the records a listing walks.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "foundation/httpdownload.h"
#include "foundation/tstring.h"
#include "kxuilib/lists/work_runner.h"

namespace slim {
class XmlNode;
}

struct ST_GalleryFile {
  TStringW strPath;  // the server path, "/" separated
  TStringW strName;  // display name
  int32_t nWidth = 0, nHeight = 0;
  int64_t nSize[4] = {0, 0, 0, 0};  // bytes of the S, M, L and F variants
};

struct ST_GalleryFolder {
  ST_GalleryFolder* pParent = nullptr;
  int32_t nDate = 0;
  TStringW strName;
  TStringW strAttr;
  // Sub-folders by name (code-unit order) and the entries in page order.
  std::map<std::u16string, std::unique_ptr<ST_GalleryFolder>> folders;
  std::map<int32_t, ST_GalleryFile> entries;
  int32_t nPageCount = 0;  // file-list pages on the server
};

// Progress and results of the client; the refresh calls come on its thread.
class CQuorvaneClientUI {
 public:
  virtual ~CQuorvaneClientUI() = default;
  virtual bool OnBegin(const WCHAR* title) { return true; }
  virtual void OnRefreshBegin(int a, int b, int c) {}
  virtual void OnRefreshEnd() {}
  virtual bool OnShowFolder(const WCHAR* localFolder) { return true; }
  virtual void OnFoldersReady() {}
};

class CQuorvaneClient {
 public:
  // Flags of Refresh and ListFolder.
  enum : DWORD { kShowDirRoot = 1, kRefreshNow = 2 };
  // ListFolder's wanted pages beyond this read every page there is.
  static constexpr int kAllPages = 999999;
  // Bounds of what a server may send. An answer over one is refused (and not
  // kept) with the error HTTP_STATE_TOO_LARGE.
  static constexpr int64_t kMaxListingBytes = 4 << 20;  // the folder tree, a page
  static constexpr int kMaxDepth = 64;                   // folder levels of the tree
  static constexpr int kMaxFolders = 20000;              // folders in the tree
  static constexpr int kMaxPages = 1000;                 // pages of one folder
  static constexpr int kMaxEntries = 100000;             // pictures of one folder
  static constexpr int kMaxCacheFiles = 50000;           // files below the local root

  CQuorvaneClient();
  ~CQuorvaneClient();
  CQuorvaneClient(const CQuorvaneClient&) = delete;
  CQuorvaneClient& operator=(const CQuorvaneClient&) = delete;

  // "http://host[:port]/path/"; anything else (https, no scheme) is refused and
  // leaves no server, so only cached files serve. A missing final "/" is added.
  bool SetBaseURL(const WCHAR* url);
  const TStringW& GetBaseURL() const { return m_base; }
  // File root = root/File, dir root = root/Dir, both made when missing.
  bool SetLocalFolder(const WCHAR* root);
  const TStringW& GetFileRoot() const { return m_fileRoot; }
  const TStringW& GetDirRoot() const { return m_dirRoot; }
  void SetUI(CQuorvaneClientUI* ui) { m_ui = ui; }

  // 0 when the local copy is fresh enough or was just fetched; otherwise the
  // HTTP status (404...) or the downloader's state; -1 without a server or
  // for a name that would leave the folder.
  // maxBytes bounds the body (the default: a picture's).
  int DownloadFile(const WCHAR* relative, int maxAge, const WCHAR* local,
                   int64_t maxBytes = CHttpDownload::kDefaultMaxBodyLength);
  // maxAge < 0: never replaced; 0: always; up to 10,000,000: hours; above: a date yyyymmdd.
  static bool IsLocalCopyStale(const WCHAR* path, int maxAge);

  // Refresh on a thread of its own (joined by StopAll or the destructor).
  void StartRefreshThread(int maxAge);
  void RefreshThreadProc(int maxAge, DWORD flags);
  bool Refresh(int maxAge, DWORD flags);
  bool GetLastResult() const { return m_lastResult.load(); }
  // Why the last Refresh or ListFolder failed when an answer was refused
  // (HTTP_STATE_TOO_LARGE); 0 otherwise.
  int GetLastError() const { return m_lastError.load(); }
  // Selects the folder of a local path below the dir root (null: the current
  // one, reading further pages) and reads up to wantedPages of its pages.
  bool ListFolder(const WCHAR* path, int wantedPages, int maxAge, DWORD flags);
  // Whether the picture's file is in one of the size folders S, M, L, F.
  bool LocalPictureExists(const WCHAR* picturePath) const;
  // Cancels the transfers under way and waits for the refresh thread; the
  // next Refresh or ListFolder lets transfers run again.
  void StopAll();

  // The name of a folder's page with file index i ("FileList.xml" for 0).
  static TStringW PageName(int index);
  // Under GetLock() while another thread may list or refresh.
  std::recursive_mutex& GetLock() { return m_lock; }
  const ST_GalleryFolder& GetRootFolder() const { return m_root; }
  ST_GalleryFolder* GetCurrentFolder() const { return m_current; }
  const TStringW& GetCurrentPath() const { return m_curPath; }
  int GetPagesLoaded() const { return m_pagesLoaded; }

 private:
  bool LoadDirList(int maxAge, DWORD flags);
  // False (the tree incomplete) past kMaxDepth levels or kMaxFolders folders.
  bool ReadDirNode(const slim::XmlNode* node, ST_GalleryFolder* folder, int depth, int* folders);
  // A local copy over kMaxListingBytes, or refused by its reader, goes.
  bool Refuse(const TStringW& local);
  // Whether one more file may be made below the local root.
  bool RoomForFile();
  bool SyncLocalFolders(const TStringW& local, const ST_GalleryFolder& folder);
  ST_GalleryFolder* FindFolder(const TStringW& path);
  bool LoadFileListPage(const TStringW& relative, ST_GalleryFolder* folder, int maxAge);
  bool ParseFileListPage(const TStringW& local, ST_GalleryFolder* folder);
  static bool ReadFileItem(const slim::XmlNode* node, ST_GalleryFile* file);
  // Whether path lies strictly below the dir root (after resolving links).
  bool IsBelowDirRoot(const TStringW& path) const;

  TStringW m_base, m_fileRoot, m_dirRoot;
  int m_pagesLoaded = 0;
  ST_GalleryFolder* m_current = nullptr;
  CQuorvaneClientUI* m_ui = nullptr;
  ST_GalleryFolder m_root;
  std::atomic<BYTE> m_cancel{0};
  std::string m_agent;
  TStringW m_curPath;
  std::atomic<bool> m_lastResult{false};
  std::atomic<int> m_lastError{0};
  std::atomic<int> m_cacheFiles{-1};  // counted when first needed
  std::recursive_mutex m_lock;
  qvwork::CWorkRunner m_refresh;
  std::mutex m_threadMutex;
};
