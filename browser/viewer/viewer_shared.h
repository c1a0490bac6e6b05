// What the viewer's parts reach in the browser: its picture cache, list,
// gallery downloads and browse settings (any of them may be missing in a
// window made without the application).
#pragma once

#include "browser/gallery/shows_download_list.h"
#include "browser/picture_list.h"
#include "browser/quorvane_shows_app.h"

namespace qvviewer {

inline CQVImageCache* Cache() { return theShowsApp ? &theShowsApp->m_imageCache : nullptr; }
inline CPictureListView* List() { return gpPictureList; }
inline CQuorvaneShowsDownloadFileList* Downloads() { return theShowsApp ? &theShowsApp->m_downloadList : nullptr; }
inline const ST_BrowseSetting& Browse() {
  static ST_BrowseSetting defaults;
  return theShowsApp ? theShowsApp->m_setting.browse : defaults;
}

inline int NormRotation(int r) {
  r %= 360;
  return r < 0 ? r + 360 : r;
}

}  // namespace qvviewer
