// CQuorvaneShowsDownloadFileList: the browser's download list of gallery
// pictures (one, owned by the application object). Its workers only post:
// 3093 to the viewer's picture window when the picture it shows is here (or
// failed), 3072 to it for any other picture and when the queue changes, 3072
// to the main frame while it is shown; the progress of the viewer's picture
// goes to the viewer's loading animation.
#pragma once

#include <mutex>

#include "kxuilib/lists/download_list.h"

class CPicFullWnd;

constexpr UINT WM_QV_GALLERY_DOWNLOADED = 3093;

class CQuorvaneShowsDownloadFileList : public CDownloadFileList {
 public:
  // Starts the workers for the list's gallery items: pictures into
  // fileRoot/<size>/, from server (empty: none). The viewer's size is L, or F
  // on a screen wider than 2560 pixels.
  bool Attach(CQVPicListView* list, const WCHAR* fileRoot, const WCHAR* server);
  // The viewer's picture window while it exists; null when it goes.
  void SetViewer(CPicFullWnd* viewer);

  void OnPicFileDownloaded(CQVListFile* item, int error) override;
  void OnDownloadListChanged() override;
  // The progress callback of every download; always true (go on).
  static bool OnGalleryDownloadProgress(CHttpDownload* download, int code, int64_t value);

 private:
  std::mutex m_viewerMutex;
  CPicFullWnd* m_pViewer = nullptr;
};
