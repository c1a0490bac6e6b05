// Downloads of a list's pictures and resources over the foundation's HTTP
// client. With no server address (the default) nothing is fetched: the lists
// show local data only. Every name that came from a server is checked before
// it becomes part of a local path.
//
// CDownloadFileList fetches the pictures of an online gallery's items into
// the size folders of its local folder ("<folder>/<S|M|L|F>/<name>") on two
// workers, the viewer's current item first, in the size the owner prefers
// (the viewer's: L, or F on very wide screens). Server layout:
// "<server><size letter>/<path>".
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "foundation/httpdownload.h"
#include "foundation/tstring.h"

class CQVListFile;
class CQVPicListView;

// What an online gallery item is on the server; the owner derives its
// record from it and sets CQVListFile::m_pOnline.
class CQVOnlineFile {
 public:
  virtual ~CQVOnlineFile() = default;
  TStringW strPath;   // the server path, "/" or "\" separated
  TStringW strName;   // display name
  int32_t nWidth = 0, nHeight = 0;
  int64_t nSize[4] = {0, 0, 0, 0};  // bytes of the S, M, L and F variants; 0 where absent
};

// The size folders, smallest first.
constexpr WCHAR kOnlineSizeLetters[4] = {u'S', u'M', u'L', u'F'};

class CDownloadFileList {
 public:
  CDownloadFileList();
  virtual ~CDownloadFileList();
  CDownloadFileList(const CDownloadFileList&) = delete;
  CDownloadFileList& operator=(const CDownloadFileList&) = delete;

  // The list whose items are fetched, the progress callback each download
  // reports to, and the local folder of the pictures.
  bool Init(CQVPicListView* list, HttpProgressCallback progress, const WCHAR* folder);
  // "http://host/path/" (ending in "/"); empty: nothing is fetched.
  void SetServer(const WCHAR* baseUrl) { server_ = baseUrl; }
  const TStringW& GetServer() const { return server_; }
  const TStringW& GetFolder() const { return folder_; }
  // Cancels the running downloads and forgets the queued ones.
  void StopAll();
  // Stops the workers and forgets the list (before the list goes); Init starts again.
  void Release();
  // The variant fetched when the server has it (index into kOnlineSizeLetters).
  void SetPreferredSize(int size) { preferred_ = size >= 0 && size < 4 ? size : 2; }
  int GetPreferredSize() const { return preferred_; }

  // The local file of an item's picture in folder: the variant this list
  // fetches; empty for an item without an online record or with an unsafe name.
  TStringW GetRelatedPicFileName(const WCHAR* folder, const CQVListFile* item) const;
  // Fetches the files of items current..last (file indexes; last may lie
  // before current), current first; files already here are reported at once.
  bool StartDownloadPicFile(int current, int last);
  bool IsDownloading();

  // ---- in the order subclasses see them
  // One item's picture; true when the file is here afterwards.
  virtual bool DownloadPicFile(CQVListFile* item, int index);
  // One file of the server (relative name) into local; the HTTP client's result.
  virtual int DownloadResFile(const WCHAR* relative, const WCHAR* local);
  // Queues the items; the number queued.
  virtual int AddDownloadFiles(int current, int last);
  // On the worker: error 0 when the file is here, else the HTTP status.
  virtual void OnPicFileDownloaded(CQVListFile* item, int error) {}
  virtual void OnDownloadListChanged() {}

 protected:
  // Which variant a record is fetched in: the preferred one, else L, F, M, S.
  int ChooseSize(const CQVOnlineFile& file) const;
  // The calling worker's HTTP client (the first one off the workers).
  CHttpDownload& GetHttp();

 private:
  static constexpr int kWorkers = 2;
  void Run(int worker);

  CQVPicListView* list_ = nullptr;
  TStringW folder_;
  TStringW server_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<int> queue_;
  std::thread threads_[kWorkers];
  std::atomic<BYTE> cancel_{0};
  std::atomic<int> preferred_{2};
  bool stop_ = false;
  int busy_ = 0;  // workers inside a download
  std::unique_ptr<CHttpDownload> http_[kWorkers];
};
