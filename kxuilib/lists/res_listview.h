// CQVResListView: the list of a resource folder of the suite's data (frames,
// page templates and scenes, materials): the picture files of the folder,
// each described by an XML file of the same title beside it, with the
// thumbnail taken from a preview file ("_Preview_" + name) when there is one.
// With a server (CDownloadResFileList), the folder's list on the server
// ("<folder>/FileList.xml": <FileList><File Name= Size= Date=/>…) adds the
// items that are not here yet; a click downloads them (picture, description
// and preview) before ShowResContent opens them.
#pragma once

#include <atomic>
#include <thread>

#include "foundation/httpdownload.h"
#include "foundation/tstring.h"
#include "kxuilib/lists/image_listview.h"
#include "kxuilib/lists/pic_listview.h"
#include "kxuilib/lists/plv_toolbar.h"

// Base buttons of the resource lists' toolbar.
constexpr UINT kResButtonRefresh = 7002;    // fetch the folder's list from the server again
constexpr UINT kResButtonOpenFolder = 7006;  // show the folder in the file manager

// The server side of a resource list. Downloads may run on several threads
// at once (thumbnail loaders, an item's download): each has its own
// connection, all share the owner's cancel flag.
class CDownloadResFileList {
 public:
  CDownloadResFileList() = default;
  virtual ~CDownloadResFileList() = default;
  // "http://host/res/" (ending in "/"); empty (the default) fetches nothing.
  void SetServer(const WCHAR* baseUrl) { m_strServer = baseUrl; }
  const TStringW& GetServer() const { return m_strServer; }
  // The server's file relative (with "/" or "\") into local; 0 downloaded,
  // 1 up to date, -1 failed or refused (no server, an unsafe name). With a
  // callback, progress reaches it with owner as the download's owner data;
  // status gets the server's answer (0 when none came).
  int DownloadFromServer(const WCHAR* relative, const WCHAR* local, HttpProgressCallback progress = nullptr,
                         void* owner = nullptr, int* status = nullptr);
  // As DownloadFromServer, only when local is older than maxAge (hours, or
  // a yyyymmdd date above 10,000,000; below 0 never). 0 when it is current.
  int RefreshFile(const WCHAR* relative, const WCHAR* local, int maxAge);

 protected:
  // Set while the owner stops its downloads; the owner clears it.
  void SetCancelFlag(std::atomic<BYTE>* flag) { m_pCancel = flag; }

  TStringW m_strServer;

 private:
  std::atomic<BYTE>* m_pCancel = nullptr;
};

// Whether a local copy is older than maxAge (see RefreshFile); true for a missing file.
bool IsFileOlderThan(const WCHAR* path, int maxAge);

class CQVResListView : public CQVPicListView, public CQVPLVToolBar, public CDownloadResFileList {
  Q_OBJECT
 public:
  explicit CQVResListView(QWidget* parent = nullptr);
  ~CQVResListView() override;

  int OnCreate() override;
  // Shows folder (relative to the data folder, "Data\Page\Scene" or with "/");
  // maxAge is how old its server list may be (-1: the latest server date).
  bool UpdateResFolder(const WCHAR* folder, int maxAge);
  const TStringW& GetResFolder() const { return m_strResFolder; }
  TStringW GetLocalFolder() const;
  bool IsUpdated() const { return m_bUpdated; }
  // Reads the folder again (after files were added).
  bool RefreshLocal();
  // The item's file on disk (whether it is there yet or not).
  TStringW GetResItemFileName(int index);
  bool IsItemLocal(int index);
  // "x/title.webp" -> "x/title.xml".
  static TStringW FileNameToXmlFileName(const WCHAR* path);

  // Fills the store from the folder (and the server list); false when the folder cannot be read.
  virtual bool LoadFileList(const WCHAR* folder);
  // For each picture file found: appends its record; true when taken.
  virtual bool OnUserPageFileFound(const WCHAR* path);
  // More entries of the server's list when it holds more than is shown.
  virtual bool LoadMoreFromFileList() { return false; }
  // An item was chosen: available is false while its files are fetched,
  // then it comes again with true.
  virtual void ShowResContent(int index, bool available) {}
  virtual void OnResDownloadProgress(int index, int percent) {}
  virtual bool IsRoot(const WCHAR* folder) { return true; }

  bool OnItemClicked(int index, UINT keyFlags) override;
  bool OnToolBarItemClicked(UINT id) override;
  bool LoadImageIcon(CQVListFile* item, const WCHAR* path, int index) override;
  void StopAll() override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // Where "Data\…" folders are; set once by the program (its user data folder).
  static void SetDefaultDataFolder(const WCHAR* folder);
  static const TStringW& GetDefaultDataFolder();
  static void SetDefaultServer(const WCHAR* baseUrl);
  TStringW m_strDataFolder;
  TStringW m_strPreviewPattern = u"_Preview_*";
  int m_nServerDate = -1;       // the resource root's latest update, yyyymmdd; -1 unknown
  BYTE m_bFileFound = 0;        // set by OnUserPageFileFound overrides
  DWORD m_nOptions = 0;

 protected:
  // The preview of a file, when there is one.
  TStringW PreviewOf(const WCHAR* path) const;

 private:
  void DownloadItem(int index);
  bool ReadServerList(const TStringW& local, std::vector<std::pair<TStringW, int64_t>>& out);

  TStringW m_strResFolder;
  bool m_bUpdated = false;
  std::thread m_download;
  std::atomic<bool> m_bDownloading{false};
  std::atomic<BYTE> m_bCancel{0};
};
