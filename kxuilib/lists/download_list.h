// Downloads of a list's pictures and resources over the foundation's HTTP
// client. With no server address (the default) nothing is fetched: the lists
// show local data only. Every name that came from a server is checked before
// it becomes part of a local path.
//
// CDownloadFileList fetches the pictures of an online gallery's items into
// the size folders of its local folder ("<folder>/<S|M|L|F>/<name>") on one
// worker, the viewer's current item first. Server layout:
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
  // Cancels the running download and forgets the queued ones.
  void StopAll();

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
  // Which variant a record is fetched in: L, else F, else M, else S.
  static int ChooseSize(const CQVOnlineFile& file);
  CHttpDownload& GetHttp() { return http_; }

 private:
  void Run();

  CQVPicListView* list_ = nullptr;
  TStringW folder_;
  TStringW server_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<int> queue_;
  std::thread thread_;
  std::atomic<BYTE> cancel_{0};
  bool stop_ = false;
  bool busy_ = false;
  CHttpDownload http_;
};
