/*
 * Passes the results and progress of gallery downloads on to the viewer's picture window and the
 * main frame. The pointer to the viewer's window is shared state: SetViewer changes it and the
 * callbacks use it, each under the same mutex. Attach must run first, as it sets the size and
 * server before Init gets the progress callback.
 */
#include "browser/gallery/shows_download_list.h"

#include <QGuiApplication>
#include <QScreen>

#include "browser/main_frame.h"
#include "browser/viewer/pic_full_wnd.h"

bool CQuorvaneShowsDownloadFileList::Attach(CQVPicListView* list, const WCHAR* fileRoot, const WCHAR* server) {
  int widest = 0;
  // The widest of the attached screens decides, not the one the viewer is on: 1920 beside 3840
  // gives size 3, while exactly 2560 still gives 2.
  for (const QScreen* s : QGuiApplication::screens()) widest = std::max(widest, s->geometry().width());
  SetPreferredSize(widest > 2560 ? 3 : 2);
  SetServer(server ? server : u"");
  return Init(list, &CQuorvaneShowsDownloadFileList::OnGalleryDownloadProgress, fileRoot);
}

void CQuorvaneShowsDownloadFileList::SetViewer(CPicFullWnd* viewer) {
  // The callbacks keep this lock while they use the pointer, so once SetViewer(nullptr) returns
  // none of them still holds the old window.
  std::lock_guard<std::mutex> lk(m_viewerMutex);
  m_pViewer = viewer;
}

void CQuorvaneShowsDownloadFileList::OnPicFileDownloaded(CQVListFile* item, int error) {
  {
    std::lock_guard<std::mutex> lk(m_viewerMutex);
    if (m_pViewer) {
      const TStringW file = GetRelatedPicFileName(GetFolder().c_str(), item);
      if (!file.IsEmpty() && m_pViewer->IsCurrentFile(file.c_str()))
        m_pViewer->PostMessage(WM_QV_GALLERY_DOWNLOADED, static_cast<WPARAM>(error), reinterpret_cast<LPARAM>(item));
      else
        m_pViewer->PostMessage(WM_QV_FULLWND_REFRESH, 0, 0);
    }
  }
  // The list's download marks change.
  if (gpMainFrame && gpMainFrame->isVisible()) gpMainFrame->PostMessage(WM_QV_REFRESH, 0, 0);
}

void CQuorvaneShowsDownloadFileList::OnDownloadListChanged() {
  std::lock_guard<std::mutex> lk(m_viewerMutex);
  if (m_pViewer) m_pViewer->PostMessage(WM_QV_FULLWND_REFRESH, 0, 0);
}

bool CQuorvaneShowsDownloadFileList::OnGalleryDownloadProgress(CHttpDownload* download, int code, int64_t value) {
  auto* self = download ? static_cast<CQuorvaneShowsDownloadFileList*>(
                              static_cast<CDownloadFileList*>(download->GetOwnerData()))
                        : nullptr;
  if (!self) return true;
  int percent = -1;
  // 512 of 2048 bytes gives 25. With an unknown length percent stays -1 and nothing is shown until
  // the done step gives 100.
  if (code == HTTP_PROGRESS_BYTES && download->GetContentLength() > 0)
    percent = static_cast<int>(value * 100 / download->GetContentLength());
  else if (code == HTTP_PROGRESS_STEP && value == HTTP_STEP_DONE)
    percent = 100;
  if (percent < 0) return true;
  std::lock_guard<std::mutex> lk(self->m_viewerMutex);
  if (self->m_pViewer && self->m_pViewer->IsCurrentFile(download->GetTargetName().c_str()))
    self->m_pViewer->SetDownloadProgress(percent);
  return true;
}
