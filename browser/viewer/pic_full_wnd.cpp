#include "browser/viewer/pic_full_wnd.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDrag>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTouchEvent>
#include <QUrl>
#include <QWheelEvent>

#include <cmath>

#include "browser/gallery/shows_download_list.h"
#include "browser/main_frame.h"
#include "browser/picture_list.h"
#include "browser/quorvane_shows_app.h"
#include "browser/viewer/ani_ctrl_bar.h"
#include "browser/viewer/mci_control.h"
#include "browser/viewer/navigation_bar.h"
#include "browser/viewer/pic_full_frame.h"
#include "core/nrcore.h"
#include "foundation/cfg.h"
#include "foundation/convert.h"
#include "foundation/pathfunc.h"
#include "kxuilib/lists/clipboard_files.h"
#include "kxuilib/lists/list_items.h"
#include "kxuilib/lists/time_text.h"
#include "kxuilib/notices/popup_notify.h"
#include "kxuilib/notices/qv_msgbox.h"
#include "platform/ui/skin.h"

CPicFullWnd* gpPicFullWnd = nullptr;

namespace {

// Frames step on their own timer (the platform's timers start at 1).
constexpr UINT_PTR kFrameTimer = 3;
constexpr UINT_PTR kSlideTimer = 1;
constexpr UINT_PTR kGrowTimer = 2;
constexpr UINT kSwitchMs = 30;
// Thumbnail columns: the space between a column and the window edge, and between two cells.
constexpr int kStripMargin = 15;
constexpr int kStripGap = 22;

CQVImageCache* Cache() { return theShowsApp ? &theShowsApp->m_imageCache : nullptr; }
CPictureListView* List() { return gpPictureList; }
CQuorvaneShowsDownloadFileList* Downloads() { return theShowsApp ? &theShowsApp->m_downloadList : nullptr; }
const ST_BrowseSetting& Browse() {
  static ST_BrowseSetting defaults;
  return theShowsApp ? theShowsApp->m_setting.browse : defaults;
}

int NormRotation(int r) {
  r %= 360;
  return r < 0 ? r + 360 : r;
}

bool HasTifExtension(const TStringW& path) {
  const WCHAR* ext = GetFileExtPtr(path.c_str());
  if (!ext || !*ext) return false;
  if (*ext == u'.') ++ext;
  return QString::fromUtf16(ext).startsWith(QLatin1String("tif"), Qt::CaseInsensitive);
}

}  // namespace

// ---- slots

void ST_PicSlot::Drop() {
  if (cached) cached->Release();
  cached = nullptr;
  delete rendered;
  rendered = nullptr;
  shown = QImage();
}

void ST_PicSlot::SetCached(CKXCacheImage* image) {
  if (cached && cached != image) cached->Release();
  cached = image;
}

void ST_PicSlot::Reset() {
  Drop();
  rendered = new CKXImage;
  rendered->SetRetreiveAllFrames(true);
  left = top = 0;
  anchorX = anchorY = -1;
  dispWidth = dispHeight = 0;
}

// ---- window

CPicFullWnd::CPicFullWnd(CPicFullScreenFrame* frame, QWidget* parent)
    : QWidget(parent), qv::CWnd(this), m_frame(frame), m_animate(this) {
  setObjectName(QStringLiteral("QuorvaneViewerFullWnd"));
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  setAttribute(Qt::WA_AcceptTouchEvents);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setAcceptDrops(false);
  m_slots[0].other = &m_slots[1];
  m_slots[1].other = &m_slots[0];
  m_cur = &m_slots[1];
  if (QScreen* s = QGuiApplication::primaryScreen()) m_reanchor = s->availableGeometry().width() / 20;
  m_clock.start();
  m_modeRead = m_mode = qBound(0, theCfg.GetInt(nullptr, u"ShowMode", 0), 3);
  m_modeBefore = m_mode;
  m_lockZoomRead = m_lockZoom = qBound(0.2f, theCfg.GetInt(nullptr, u"fLockZoom", 100) / 100.0f, 10.0f);
  m_previewRead = m_previewVisible = theCfg.GetInt(nullptr, u"ShowPreviewList", 1) != 0;
  {
    // Cells grow with very wide screens only (twice from 3840 pixels on).
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int x = std::max(1, (screen ? screen->availableGeometry().width() : 1920) / 1920);
    m_cellW = x * 120;
    m_cellH = x * 100;
  }
  m_checker = QImage(16, 16, QImage::Format_RGB32);
  m_checker.fill(QColor(255, 255, 255));
  {
    QPainter cp(&m_checker);
    cp.fillRect(0, 0, 8, 8, QColor(204, 204, 204));
    cp.fillRect(8, 8, 8, 8, QColor(204, 204, 204));
  }
  BeginNewPicture();
  if (frame) m_aniBar = new CAniCtrlToolbar(frame, frame);
  if (Cache()) Cache()->SetCB(this);
  if (Downloads()) Downloads()->SetViewer(this);
  gpPicFullWnd = this;
}

CPicFullWnd::~CPicFullWnd() {
  if (Downloads()) Downloads()->SetViewer(nullptr);
  if (Cache()) {
    Cache()->SetCB(nullptr);
    Cache()->ResetRef();
  }
  KillTimer(kFrameTimer);
  m_slots[0].Drop();
  m_slots[1].Drop();
  if (m_mode != m_modeRead) theCfg.SetInt(nullptr, u"ShowMode", m_mode);
  if (m_lockZoom != m_lockZoomRead) theCfg.SetInt(nullptr, u"fLockZoom", static_cast<int>(m_lockZoom * 100));
  if (gpPicFullWnd == this) gpPicFullWnd = nullptr;
}

bool CPicFullWnd::IsFullScreen() const { return m_frame && m_frame->IsViewerFullScreen(); }

int CPicFullWnd::GetNormRotation() const { return NormRotation(m_rotation); }

QColor CPicFullWnd::BackColor() const {
  const DWORD c = Browse().clrBackground;
  if (c == 0xFFFFFFFF) return palette().color(QPalette::Window);
  return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

void CPicFullWnd::EstimateFitBox() {
  CQVImageCache* cache = Cache();
  if (!cache || (m_width > 0 && m_height > 0)) return;
  // Not laid out yet (the first picture is asked for before the frame shows):
  // the size the frame is about to give, so the first decode can be reduced.
  const QScreen* screen = QGuiApplication::primaryScreen();
  QSize area = m_frame ? m_frame->size() : QSize();
  if (screen && (IsFullScreen() || (theShowsApp && theShowsApp->m_bShowMaxFullPic)))
    area = IsFullScreen() ? screen->geometry().size() : screen->availableGeometry().size();
  if (area.isEmpty()) return;
  int w = area.width(), h = area.height();
  if (!IsFullScreen() && m_frame && m_frame->GetNavigationBar()) h -= m_frame->GetNavigationBar()->sizeHint().height();
  const int side = m_cellW + 2 * kStripMargin;
  if (m_previewVisible && !IsFullScreen() && w > 2 * side) w -= 2 * side;
  cache->SetFitBox(w, std::max(1, h));
}

void CPicFullWnd::UpdateFitRect() {
  m_fitRect = QRect(0, 0, m_width, m_height);
  // Windowed, fitted pictures leave room for the columns; in full screen they lie over it.
  const int side = m_cellW + 2 * kStripMargin;
  if (m_previewVisible && !IsFullScreen() && m_width > 2 * side) m_fitRect.adjust(side, 0, -side, 0);
  if (Cache()) Cache()->SetFitBox(m_fitRect.width(), m_fitRect.height());
}

// ---- thumbnail columns

void CPicFullWnd::ShowPreviewStrip(bool on, bool store) {
  m_previewVisible = on;
  if (store) {
    theCfg.SetInt(nullptr, u"ShowPreviewList", on ? 1 : 0);
    m_previewRead = on;
  }
  m_stripDirty = true;
  m_hover = -1;
  UpdateFitRect();
  if (m_mode == MODE_AUTO && !m_manualView) m_cur->scale = 1.0f;
  LayoutPreviewStrip();
  RenderPicture(false);
  Redraw();
}

void CPicFullWnd::LayoutPreviewStrip() {
  CPictureListView* list = List();
  const int files = list && list->GetListFolder() ? list->GetFileCount() : 0;
  int avail = m_height;
  CNavigationBar* bar = m_frame ? m_frame->GetNavigationBar() : nullptr;
  if (IsFullScreen() && m_previewVisible && bar) avail -= bar->GetRowHeight();
  const int c = std::max(0, avail / (kStripGap + m_cellH));
  m_perColumn = c;
  if (m_index < m_stripFirst || m_index >= m_stripLast) m_stripDirty = true;
  const int oldFirst = m_stripFirst, oldLast = m_stripLast;
  if (m_index < 0 || files == 0 || !m_previewVisible) {
    // Nothing of the list is shown (a picture opened by path that is not in it).
    m_stripFirst = m_stripLast = m_stripSplit = 0;
    m_stripDirty = true;
    m_cellCount = 0;
    LayoutPicture();
    return;
  }
  if (m_stripDirty) {
    const int n = 2 * c;
    if (m_direction > 0) {
      m_stripLast = std::min(m_index + n, files);
      m_stripFirst = std::max(0, m_stripLast - n);
    } else {
      m_stripFirst = std::max(0, m_index - n + 1);
      m_stripLast = std::min(m_stripFirst + n, files);
    }
    m_stripDirty = false;
    m_stripSplit = m_stripFirst + (m_stripLast - m_stripFirst) / 2;
  }
  m_stripLast = std::min(m_stripLast, files);
  m_stripFirst = std::min(m_stripFirst, m_stripLast);
  m_stripSplit = qBound(m_stripFirst, m_stripSplit, m_stripLast);
  const int folders = list->GetFolderCount();
  std::lock_guard<CQVPicListView::ListMutex> hold(list->GetListMutex());
  if (m_stripFirst != oldFirst || m_stripLast != oldLast) {
    for (int i = m_stripFirst; i < m_stripLast; ++i) {
      const CQVListFile* item = list->GetListFile(i + folders);
      if (item && !item->m_pImage && item->m_nLoadState != QVLOAD_FAILED) {
        list->UpdatePreviewImageList(m_stripFirst, m_stripLast - m_stripFirst, true);
        break;
      }
    }
  }
  m_cellCount = m_stripLast - m_stripFirst;
  if (static_cast<int>(m_cells.size()) < m_cellCount) m_cells.resize(m_cellCount);
  const int step = kStripGap + m_cellH;
  const int y0 = (kStripGap + avail - step * c) / 2;
  for (int i = m_stripFirst; i < m_stripLast; ++i) {
    PreviewCell& cell = m_cells[i - m_stripFirst];
    const bool left = i < m_stripSplit;
    const int k = left ? i - m_stripFirst : i - m_stripSplit;
    const int x = left ? kStripMargin : m_width - kStripMargin - m_cellW;
    cell.index = i;
    cell.rect = QRect(x, y0 + k * step, m_cellW, m_cellH);
    if (i == m_index) {
      // The current picture's cell stands out toward the picture.
      cell.rect.adjust(0, -(m_cellH / 8), 0, m_cellH / 8);
      if (left) cell.rect.setRight(cell.rect.right() + m_cellW / 4);
      else cell.rect.setLeft(cell.rect.left() - m_cellW / 4);
    }
  }
  LayoutPicture();
}

void CPicFullWnd::OnThumbnailReady(int index) {
  if (m_previewVisible && index >= m_stripFirst && index < m_stripLast) PostMessage(WM_QV_FULLWND_REFRESH, 0, 0);
}

std::vector<CPicFullWnd::PreviewCell> CPicFullWnd::GetPreviewCells() const {
  return std::vector<PreviewCell>(m_cells.begin(), m_cells.begin() + std::min<size_t>(m_cellCount, m_cells.size()));
}

int CPicFullWnd::HitTestPreviewStrip(const QPoint& pt) const {
  if (!m_previewVisible || m_cellCount <= 0) return -1;
  const int x = pt.x();
  if (x < kStripMargin || x > m_width - kStripMargin) return -1;
  if (x >= kStripMargin + m_cellW && x <= m_width - kStripMargin - m_cellW) return -1;
  for (int i = 0; i < m_cellCount; ++i)
    if (m_cells[i].rect.contains(pt)) return m_cells[i].index;
  return -1;
}

void CPicFullWnd::DrawPreviewCell(QPainter& p, const PreviewCell& cell) {
  CPictureListView* list = List();
  if (!list || cell.index < 0 || cell.index >= list->GetFileCount()) return;
  CQVListFile* item = list->GetListFile(cell.index + list->GetFolderCount());
  if (!item) return;
  const QRect& r = cell.rect;
  const RECT rc{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
  QRect framed;
  if (item->m_pImage && item->m_pImage->IsValid()) {
    const RECT fit = item->m_pImage->GetAutoFitRect(rc);
    framed = QRect(fit.left, fit.top, fit.right - fit.left, fit.bottom - fit.top).adjusted(-5, -5, 5, 5);
    if (item->m_pImage->IsTransparent()) p.drawTiledPixmap(framed, QPixmap::fromImage(m_checker));
    else p.fillRect(framed, Qt::white);
    item->m_pImage->DrawAutoFit(&p, rc);
    // A soft shadow to the right and below.
    for (int i = 1; i <= 5; ++i) {
      const QColor shade(0, 0, 0, 90 - i * 15);
      p.fillRect(framed.right() + i, framed.top() + i, 1, framed.height(), shade);
      p.fillRect(framed.left() + i, framed.bottom() + i, framed.width() - 1, 1, shade);
    }
  } else {
    static const QImage placeholder(QStringLiteral(":/bitmap/181.png"));
    if (!placeholder.isNull()) {
      const QSize sz = placeholder.size().scaled(r.size(), Qt::KeepAspectRatio).boundedTo(placeholder.size());
      p.drawImage(QRect(r.center() - QPoint(sz.width() / 2, sz.height() / 2), sz), placeholder);
    }
  }
  if (!framed.isEmpty()) {
    const int d = static_cast<int>(std::lround(std::hypot(framed.width(), framed.height())));
    QRect edge = framed;
    p.setBrush(Qt::NoBrush);
    auto ring = [&](const QColor& colour, int n) {
      p.setPen(colour);
      for (int i = 0; i < n && edge.width() > 2 && edge.height() > 2; ++i) {
        p.drawRect(edge.adjusted(0, 0, -1, -1));
        edge.adjust(1, 1, -1, -1);
      }
    };
    if (cell.index == m_index) {
      ring(QColor(255, 128, 0), d / 50);
    } else if (cell.index == m_hover) {
      const int m = d / 60;
      ring(palette().color(QPalette::Highlight), m);
      ring(palette().color(QPalette::Dark), m / 2);
    }
  }
  if (item->m_nState & QVLS_SHELL_THUMB) {
    static const QImage mark(QStringLiteral(":/bitmap/396.png"));
    p.drawImage(QPoint(r.right() + 1 - mark.width(), r.top()), mark);
  }
  if (item->m_nState & QVLS_NOT_LOCAL) {
    static const QImage cloud(QStringLiteral(":/bitmap/strip-cloud.png"));
    p.drawImage(QPoint(r.left(), r.top()), cloud);
  }
}

void CPicFullWnd::UpdateAnchor(const QPoint* point) {
  const QPoint p = point ? *point : QPoint(m_width / 2, m_height / 2);
  ST_PicSlot& s = *m_cur;
  if (s.scale == 0) {
    s.anchorX = p.x() - s.left;
    s.anchorY = p.y() - s.top;
    return;
  }
  s.anchorX = static_cast<int>((p.x() - s.left) / s.scale);
  s.anchorY = static_cast<int>((p.y() - s.top) / s.scale);
}

void CPicFullWnd::LayoutPicture() {
  ST_PicSlot& s = *m_cur;
  if (!s.cached || !s.cached->IsValid()) return;
  m_exactFit = false;
  int srcW = static_cast<int>(s.cached->FullWidth()), srcH = static_cast<int>(s.cached->FullHeight());
  s.dispWidth = static_cast<int>(srcW * s.scale);
  s.dispHeight = static_cast<int>(srcH * s.scale);
  const int rot = NormRotation(m_rotation);
  if (rot == 90 || rot == 270) {
    std::swap(s.dispWidth, s.dispHeight);
    std::swap(srcW, srcH);
  }
  if (m_manualView) return;
  // Measured against the fit rectangle: beside the columns when they are shown.
  const bool fits = s.dispWidth <= m_fitRect.width() && s.dispHeight <= m_fitRect.height();
  if ((m_mode == MODE_AUTO && (fits || m_rotating)) || m_mode == MODE_LOCK || m_mode == MODE_TILE) {
    s.left = (m_width - s.dispWidth) / 2;
    s.top = (m_height - s.dispHeight) / 2;
    if (m_mode != MODE_AUTO) return;
    if (m_pointZoom) {
      UpdateAnchor(&m_lastZoomPoint);
    } else {
      s.anchorX = srcW / 2;
      s.anchorY = srcH / 2;
    }
    m_exactFit = s.dispWidth == m_fitRect.width() || s.dispHeight == m_fitRect.height();
    return;
  }
  // Fitted into the fit rectangle (as the cache fits pictures while they load).
  const QSize fit = CQVImageCache::FitInBox(srcW, srcH, m_fitRect.width(), m_fitRect.height());
  if (fit.isEmpty()) return;
  s.dispWidth = fit.width();
  s.dispHeight = fit.height();
  s.left = (m_fitRect.width() - s.dispWidth) / 2;
  s.top = (m_fitRect.height() - s.dispHeight) / 2;
  s.left += m_fitRect.left();
  s.top += m_fitRect.top();
  m_manualView = false;
  s.scale = srcW ? static_cast<float>(s.dispWidth) / srcW : 1.0f;
  m_exactFit = true;
}

void CPicFullWnd::RenderPicture(bool forceLayout) {
  ST_PicSlot& s = *m_cur;
  if (!s.cached || !s.cached->IsValid() || s.scale == 0) return;
  const int rot = NormRotation(m_rotation);
  if (s.scale < 1.0f && rot == 0 && !s.cached->m_fitted.isNull()) {
    // Shrunk already on the loading thread: only drawn here.
    const QSize size = CQVImageCache::ScaledSize(static_cast<int>(s.cached->FullWidth()),
                                                 static_cast<int>(s.cached->FullHeight()), s.scale);
    if (s.cached->m_fitted.size() == size) {
      delete s.rendered;
      s.rendered = nullptr;
      s.shown = s.cached->m_fitted;
      LayoutPicture();
      return;
    }
  }
  bool interim = false;
  if (s.cached->IsReduced()) {
    // Larger than the reduced decode holds: the whole picture is asked for, and
    // until it comes the reduced one is drawn enlarged (never enlarged here).
    const QSize want = CQVImageCache::ScaledSize(static_cast<int>(s.cached->FullWidth()),
                                                 static_cast<int>(s.cached->FullHeight()), s.scale);
    if (want.width() > static_cast<int>(s.cached->GetWidth()) ||
        want.height() > static_cast<int>(s.cached->GetHeight())) {
      RequestWholePicture();
      interim = true;
      if (rot == 0 && s.cached->GetNumFrames() <= 1) {
        // Drawn as it is, enlarged at paint: nothing more to make here.
        delete s.rendered;
        s.rendered = nullptr;
        s.shown = s.cached->ToQImage();
        if (forceLayout || s.scale < 1.0f) LayoutPicture();
        return;
      }
    }
  }
  if (!s.rendered) {
    s.rendered = new CKXImage;
    s.rendered->SetRetreiveAllFrames(true);
  }
  const CxImage* source = s.cached;
  if (s.cached->GetNumFrames() > 1) {
    if (s.cached->m_nFrameIndex >= s.cached->GetNumFrames()) s.cached->m_nFrameIndex = 0;
    source = s.cached->GetFrame(s.cached->m_nFrameIndex);
    if (!source) source = s.cached;
  }
  s.rendered->Copy(*source, true, true, true);
  const CKXCacheImage* c = s.cached;
  const bool whole = source != c || !c->IsReduced();
  if (interim) {
    forceLayout = forceLayout || s.scale < 1.0f;
  } else if (s.scale < 1.0f || !whole) {
    const QSize size =
        CQVImageCache::ScaledSize(static_cast<int>(whole ? source->GetWidth() : c->FullWidth()),
                                  static_cast<int>(whole ? source->GetHeight() : c->FullHeight()), s.scale);
    if (size != QSize(static_cast<int>(source->GetWidth()), static_cast<int>(source->GetHeight())))
      s.rendered->Zoom(size.width(), size.height());
    forceLayout = true;
  }
  if (rot == 90) s.rendered->RotateRight();
  else if (rot == 180) s.rendered->Rotate180();
  else if (rot == 270) s.rendered->RotateLeft();
  s.shown = s.rendered->ToQImage();
  if (forceLayout || rot == 90 || rot == 270) LayoutPicture();
}

void CPicFullWnd::Relayout() {
  LayoutPicture();
  RenderPicture(false);
  Redraw();
}

void CPicFullWnd::Redraw() {
  // Before the first resize the window has no size and the memory picture none either.
  if (m_width <= 0 || m_height <= 0) return;
  if (m_memDC.GetWidth() != m_width || m_memDC.GetHeight() != m_height) {
    if (!m_memDC.AdjustGDIBitmap(m_width, m_height, 32)) return;
  }
  QImage& img = m_memDC.GetImage();
  QPainter p(&img);
  p.fillRect(0, 0, m_width, m_height, BackColor());
  const ST_PicSlot& s = *m_cur;
  if (m_animate.IsVisible() || m_animate.IsSplashVisible()) {
    if (m_animate.IsVisible() && !m_placeholder.isNull()) {
      const QSize size = m_placeholder.size().scaled(m_fitRect.size(), Qt::KeepAspectRatio);
      p.setRenderHint(QPainter::SmoothPixmapTransform);
      p.drawImage(QRect(m_fitRect.center() - QPoint(size.width() / 2, size.height() / 2), size), m_placeholder);
    }
    m_animate.Draw(p, QRect(0, 0, m_width, m_height), palette().color(QPalette::WindowText));
  } else if (!s.shown.isNull()) {
    if (m_mode == MODE_TILE) {
      p.drawTiledPixmap(QRect(0, 0, m_width, m_height), QPixmap::fromImage(s.shown));
    } else if (s.dispWidth > 0 && s.dispHeight > 0) {
      const QRect to(s.left, s.top, s.dispWidth, s.dispHeight);
      // Drawn 1:1 when rendered at the shown size (the usual fitted case).
      if (to.size() == s.shown.size()) {
        p.drawImage(to.topLeft(), s.shown);
      } else {
        p.setRenderHint(QPainter::SmoothPixmapTransform, s.scale < 4.0f);
        p.drawImage(to, s.shown);
      }
    }
  }
  if (m_previewVisible && m_cellCount > 0 && List()) {
    std::lock_guard<CQVPicListView::ListMutex> hold(List()->GetListMutex());
    for (int i = 0; i < m_cellCount; ++i) DrawPreviewCell(p, m_cells[i]);
  }
  p.end();
  if (m_frame) m_frame->ShowFirstTime();
  update();
}

void CPicFullWnd::SetZoom(float scale) {
  ST_PicSlot& s = *m_cur;
  s.scale = scale;
  s.left = static_cast<int>(m_width / 2 - s.anchorX * scale);
  s.top = static_cast<int>(m_height / 2 - s.anchorY * scale);
  Relayout();
}

void CPicFullWnd::ZoomIn(const QPoint* point) {
  ST_PicSlot& s = *m_cur;
  if (!s.cached) return;
  if (s.scale >= 100.0f) return;
  QPoint ref(m_width / 2, m_height / 2);
  if (point) {
    const QPoint d = *point - m_lastZoomPoint;
    if (!m_pointZoom || std::hypot(d.x(), d.y()) > m_reanchor) UpdateAnchor(point);
    m_lastZoomPoint = *point;
    ref = *point;
  }
  m_pointZoom = point != nullptr;
  const float next = static_cast<float>(static_cast<double>(s.scale) * 1.1);
  s.scale = (s.scale < 1.0f && next > 1.0f) ? 1.0f : next;
  s.left = static_cast<int>(ref.x() - s.anchorX * s.scale);
  s.top = static_cast<int>(ref.y() - s.anchorY * s.scale);
  m_manualView = true;
  UpdateTitle();
  Relayout();
}

void CPicFullWnd::ZoomOut(const QPoint* point) {
  ST_PicSlot& s = *m_cur;
  if (!s.cached) return;
  const double smaller = static_cast<double>(s.scale) - 0.1;
  if (static_cast<int>(smaller * s.cached->FullWidth()) < 10 || static_cast<int>(smaller * s.cached->FullHeight()) < 10)
    return;
  QPoint ref(m_width / 2, m_height / 2);
  if (point) {
    const QPoint d = *point - m_lastZoomPoint;
    if (!m_pointZoom || std::hypot(d.x(), d.y()) > m_reanchor) UpdateAnchor(point);
    m_lastZoomPoint = *point;
    ref = *point;
  }
  m_pointZoom = point != nullptr;
  const float next = static_cast<float>(static_cast<double>(s.scale) / 1.1);
  s.scale = (s.scale > 1.0f && next < 1.0f) ? 1.0f : next;
  s.left = static_cast<int>(ref.x() - s.anchorX * s.scale);
  s.top = static_cast<int>(ref.y() - s.anchorY * s.scale);
  m_manualView = true;
  UpdateTitle();
  Relayout();
}

void CPicFullWnd::RotateLeft() { Turn(-90); }

void CPicFullWnd::RotateRight() { Turn(90); }

void CPicFullWnd::Turn(int degrees) {
  m_rotation += degrees;
  if (m_rotation % 360 == 0) m_rotation = 0;
  m_rotating = true;
  Relayout();
  m_rotating = false;
  if (m_frame) m_frame->SetRotationUnsaved(m_rotation != 0);
}

void CPicFullWnd::SetModeAutomatic() {
  m_cur->scale = 1.0f;
  m_lockZoom = 1.0f;
  m_mode = MODE_AUTO;
  m_manualView = false;
  Relayout();
  UpdateTitle();
}

void CPicFullWnd::SetModeFullExtent() {
  m_mode = MODE_FULL_EXTENT;
  m_manualView = false;
  Relayout();
  UpdateTitle();
}

void CPicFullWnd::ToggleTile() {
  if (m_mode == MODE_TILE) {
    m_mode = m_modeBefore;
  } else {
    m_modeBefore = m_mode;
    m_mode = MODE_TILE;
  }
  Redraw();
}

void CPicFullWnd::ToggleLock() {
  if (m_mode == MODE_LOCK) {
    m_mode = m_modeBefore == MODE_LOCK ? MODE_AUTO : m_modeBefore;
    m_lockZoom = 1.0f;
  } else {
    m_modeBefore = m_mode;
    m_mode = MODE_LOCK;
    m_lockZoom = m_cur->scale;
  }
}

void CPicFullWnd::SetFixedZoom(int percent) {
  m_mode = MODE_LOCK;
  m_lockZoom = percent / 100.0f;
  m_manualView = false;
  SetZoom(m_lockZoom);
  UpdateTitle();
}

QString CPicFullWnd::GetLockItemText() const {
  if (m_mode == MODE_LOCK) return ShowsTr(u"Unlock Zoom");
  return QStringLiteral("%1 %2%").arg(ShowsTr(u"Lock")).arg(static_cast<int>(m_cur->scale * 100));
}

QRect CPicFullWnd::PrevZone() const {
  if (m_panning) return QRect();
  // With the columns shown the zones begin beside them.
  const int skip = m_previewVisible && m_cellCount > 0 ? m_cellW + kStripMargin : 0;
  return QRect(skip, 0, m_width / 5, m_height);
}

QRect CPicFullWnd::NextZone() const {
  if (m_panning) return QRect();
  const int skip = m_previewVisible && m_cellCount > 0 ? m_cellW + kStripMargin : 0;
  return QRect(m_width - skip - m_width / 5, 0, m_width / 5, m_height);
}

// ---- loading

void CPicFullWnd::BeginNewPicture() {
  m_placeholder = QImage();
  m_wholeAsked = false;
  m_cur->other->Drop();
  m_cur = m_cur->other;
  m_cur->Reset();
  m_manualView = false;
  m_rotation = 0;
  m_animated = false;
  m_framePlaying = false;
  m_frameDir = 0;
  m_growAllowed = false;
  m_pointZoom = false;
  m_lastZoomPoint = QPoint(-1, -1);
  if (m_aniBar) m_aniBar->hide();
  if (m_frame) m_frame->SetRotationUnsaved(false);
}

void CPicFullWnd::ShowNotice(const WCHAR* text) {
  PopupNotifyWnd(ShowsTr(text), 2, theShowsApp ? theShowsApp->m_hIcon : QIcon());
  PlayNoticeSound();
}

bool CPicFullWnd::ShowPicture(int index, int flags) {
  std::lock_guard<std::mutex> hold(m_lock);
  CPictureListView* list = List();
  if (!list || !list->GetListFolder()) return false;
  CQVListFolder* seq = list->GetListFolder();
  const int count = seq->GetFileCount();
  if (index < -2 || index >= count) return false;
  const bool asked = index >= 0;
  const bool back = index == kShowPrev;
  const bool loop = Browse().bLoop;
  if (m_index < 0 && index < 0 && !m_path.IsEmpty()) {
    // Opened by path: steps start from its place in the listed folder.
    for (int i = 0; i < count; ++i)
      if (list->GetItemFullFileName(i + list->GetFolderCount()) == m_path) {
        m_index = i;
        break;
      }
  }
  const int old = m_index;
  if (index == kShowNext) {
    index = seq->GetNextIndex(m_index, 1, loop);
    if (index == m_index && !loop) {
      ShowNotice(u"This is the last one");
      return false;
    }
    m_direction = 1;
  } else if (index == kShowPrev) {
    index = seq->GetPrevIndex(m_index, loop);
    if (index == m_index && !loop) {
      ShowNotice(u"This is the first one");
      return false;
    }
    m_direction = -1;
  }
  if (index < 0 || index >= list->GetFileCount()) return false;
  m_index = index;
  BeginNewPicture();
  const int itemIndex = index + list->GetFolderCount();
  m_item = list->GetListFile(itemIndex);
  // A gallery item is shown from its copy in the viewer's size, downloaded when missing.
  CQuorvaneShowsDownloadFileList* downloads = Downloads();
  const bool gallery = m_item && m_item->m_pOnline && downloads;
  TStringW path = gallery ? downloads->GetRelatedPicFileName(downloads->GetFolder().c_str(), m_item)
                          : list->GetItemFullFileName(itemIndex);
  {
    std::lock_guard<std::mutex> p(m_pathMutex);
    m_path = path;
  }
  if (path.IsEmpty()) return false;
  if (m_firstPicture && m_frame) m_frame->setWindowTitle(QString::fromUtf16(path.c_str()));
  const qint64 now = m_clock.elapsed();
  m_noSwitchAni = (m_index == old) || (now - m_lastSwitch < 600);
  m_lastSwitch = now;
  m_growAllowed = asked;
  if (!Browse().bSwitchAni || (flags & kShowNoAnimation)) {
    m_growAllowed = false;
    m_noSwitchAni = true;
  }
  KillTimer(kFrameTimer);
  m_framePlaying = false;
  StopSwitch();
  m_animate.HideSplash();
  if (gallery) {
    ShowGalleryItem(back);
    return true;
  }
  if (!RequestCurrent()) {
    m_animate.SetLoadingText(ShowsTr(u"Loading"));
    m_animate.Show(true);
    Redraw();
  }
  PrefetchNeighbours(m_index);
  return true;
}

void CPicFullWnd::ShowGalleryItem(bool back) {
  m_downloadProgress = -1;
  m_animate.SetProgress(-1);
  if (IsFile(m_path.c_str())) {
    if (!RequestCurrent()) {
      m_animate.SetLoadingText(ShowsTr(u"Loading"));
      m_animate.Show(true);
      Redraw();
    }
    return;
  }
  {
    // Its thumbnail stands in while the picture comes.
    std::lock_guard<CQVPicListView::ListMutex> hold(List()->GetListMutex());
    if (m_item->m_pImage && m_item->m_pImage->IsValid()) m_placeholder = m_item->m_pImage->ToQImage();
  }
  m_animate.SetLoadingText(ShowsTr(u"Downloading"));
  m_animate.Show(true);
  Redraw();
  // Up to nine pictures from this one in the travel direction, this one first.
  const int files = List() ? List()->GetFileCount() : 0;
  const int last = back ? std::max(0, m_index - 8) : std::min(m_index + 8, files - 1);
  Downloads()->StartDownloadPicFile(m_index, last);
}

void CPicFullWnd::OnGalleryDownloaded(int error, CQVListFile* item) {
  // Only the picture still shown; the record is not touched otherwise.
  if (!item || item != m_item) return;
  KillTimer(kFrameTimer);
  m_framePlaying = false;
  StopSwitch();
  m_animate.Show(false);
  m_animate.HideSplash();
  m_downloadProgress = -1;
  m_animate.SetProgress(-1);
  const QImage splash(QStringLiteral(":/bitmap/1030.png"));
  if (error != 0) {
    m_animate.ShowSplash(QStringLiteral("%1:%2").arg(ShowsTr(u"Error Code")).arg(error), splash);
    Redraw();
    return;
  }
  const TStringW file = m_path;
  if (!IsFile(file.c_str())) {
    m_animate.ShowSplash(QStringLiteral("File missing"), splash);
    Redraw();
    return;
  }
  BeginNewPicture();
  m_noSwitchAni = true;
  CQVImageCache* cache = Cache();
  EstimateFitBox();
  if (!cache || !cache->LoadRealImage(nullptr, file.c_str())) {
    m_animate.SetLoadingText(ShowsTr(u"Loading"));
    m_animate.Show(true);
    Redraw();
  }
}

bool CPicFullWnd::IsCurrentFile(const WCHAR* path) const {
  std::lock_guard<std::mutex> p(m_pathMutex);
  return path && m_path == TStringW(path);
}

bool CPicFullWnd::LoadWholePicture() {
  ST_PicSlot& s = *m_cur;
  if (!s.cached) return false;
  if (!s.cached->IsReduced()) return true;
  CQVImageCache* cache = Cache();
  CKXCacheImage* whole = cache ? cache->LoadImageW(s.cached->m_strPath.c_str(), 0, 0) : nullptr;
  if (!whole || whole->IsReduced()) return false;
  whole->AddRef();
  s.SetCached(whole);
  return true;
}

void CPicFullWnd::RequestWholePicture() {
  if (m_wholeAsked || !m_cur->cached || !Cache()) return;
  m_wholeAsked = true;
  Cache()->LoadWholeImage(m_item, m_cur->cached->m_strPath.c_str());
}

bool CPicFullWnd::RequestCurrent() {
  CQVImageCache* cache = Cache();
  if (!cache) return false;
  EstimateFitBox();
  if (m_item && m_item->IsShellItem()) return cache->LoadShellImage(m_item, m_path.c_str());
  return cache->LoadRealImage(m_item, m_path.c_str());
}

bool CPicFullWnd::ShowFile(const WCHAR* path) {
  if (!path || !*path) return false;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    m_index = -1;
    m_item = nullptr;
    BeginNewPicture();
    std::lock_guard<std::mutex> p(m_pathMutex);
    m_path = path;
  }
  if (m_firstPicture && m_frame) m_frame->setWindowTitle(QString::fromUtf16(path));
  KillTimer(kFrameTimer);
  m_framePlaying = false;
  m_noSwitchAni = true;
  m_animate.HideSplash();
  if (!RequestCurrent()) {
    m_animate.SetLoadingText(ShowsTr(u"Loading"));
    m_animate.Show(true);
    Redraw();
  }
  return true;
}

void CPicFullWnd::PrefetchNeighbours(int index) {
  CPictureListView* list = List();
  if (!list || !list->GetListFolder()) return;
  CQVListFolder* seq = list->GetListFolder();
  const bool loop = Browse().bLoop;
  if (m_firstPicture) {
    m_firstPicture = false;
    const int behind = seq->GetNextIndex(index, -m_direction, loop);
    if (behind != index) PrefetchPicture(behind);
  }
  int j = index;
  for (int n = 0; n < 3; ++n) {
    const int next = seq->GetNextIndex(j, m_direction, loop);
    if (next == j || next == index) break;
    PrefetchPicture(next);
    j = next;
  }
}

bool CPicFullWnd::PrefetchPicture(int index) {
  CPictureListView* list = List();
  CQVImageCache* cache = Cache();
  if (!list || !cache || index < 0 || index >= list->GetFileCount()) return false;
  const int itemIndex = index + list->GetFolderCount();
  CQVListFile* item = list->GetListFile(itemIndex);
  const TStringW path = list->GetItemFullFileName(itemIndex);
  if (path.IsEmpty()) return false;
  const int64_t size = item ? item->m_nSize : 0, time = item ? item->m_nModifyTime : 0;
  if (cache->GetImage(path.c_str(), size, time) || cache->IsImageTaskExist(path.c_str(), size, time, true))
    return false;
  if (item && item->IsShellItem()) return cache->LoadShellImage(item, path.c_str());
  return cache->LoadRealImage(item, path.c_str());
}

bool CPicFullWnd::OnImageReady(CKXCacheImage* image, const WCHAR* path) {
  {
    std::lock_guard<std::mutex> p(m_pathMutex);
    if (m_path != TStringW(path ? path : u"")) return false;
  }
  image->AddRef();
  if (!PostMessage(WM_QV_IMAGE_READY, 0, reinterpret_cast<LPARAM>(image))) image->Release();
  return true;
}

bool CPicFullWnd::OnImageFailed(const WCHAR* path, const WCHAR* message) {
  std::lock_guard<std::mutex> p(m_pathMutex);
  if (m_path != TStringW(path ? path : u"")) return false;
  m_failure = message ? message : u"";
  PostMessage(WM_QV_IMAGE_FAILED, 0, 0);
  return true;
}

void CPicFullWnd::OnPictureReady(CKXCacheImage* image) {
  {
    // A picture that stopped being current while the message travelled.
    std::lock_guard<std::mutex> p(m_pathMutex);
    if (image->m_strPath != m_path) {
      image->Release();
      return;
    }
  }
  ST_PicSlot& now = *m_cur;
  if (m_wholeAsked && now.cached == image && !image->IsReduced()) {
    // Loaded whole meanwhile (a copy or a save needed it at once).
    image->Release();
    return;
  }
  if (now.cached && now.cached != image && now.cached->IsReduced() && !image->IsReduced() &&
      now.cached->m_strPath == image->m_strPath) {
    // The whole picture for a reduced one shown enlarged: the view stays as it is.
    now.SetCached(image);
    RenderPicture(false);
    Redraw();
    return;
  }
  if (m_item) {
    m_item->m_info.nWidth = static_cast<int32_t>(image->FullWidth());
    m_item->m_info.nHeight = static_cast<int32_t>(image->FullHeight());
    m_item->m_info.nBpp = image->GetBpp();
  }
  KillTimer(kFrameTimer);
  m_framePlaying = false;
  ST_PicSlot& s = *m_cur;
  s.SetCached(image);
  s.anchorX = static_cast<int>(image->FullWidth()) / 2;
  s.anchorY = static_cast<int>(image->FullHeight()) / 2;
  m_animate.Show(false);
  m_animate.HideSplash();
  if (m_mode == MODE_LOCK) {
    s.scale = m_lockZoom;
    m_noSwitchAni = true;
  } else {
    s.scale = 1.0f;
  }
  if (image->GetNumFrames() > 1) {
    if (image->GetType() == 6 || HasTifExtension(m_path)) {
      image->SetFrameDelay(static_cast<DWORD>(Browse().iPlaySpeedTime * 100));
    } else {
      StartFrameTimer();
    }
    m_animated = true;
  }
  // Laid out first, so a fitted picture is reduced once here and not at every paint.
  StopSwitch();
  LayoutPreviewStrip();
  UpdateAnimationBar();
  RenderPicture(true);
  UpdateTitle();
  if (image->m_bDamaged) ShowNotice(u"The file is damaged: part of the picture is missing");
  const bool previous = m_cur->other->cached && !m_cur->other->shown.isNull();
  if (m_animated || !previous) Redraw();
  else if (m_growAllowed && !m_noSwitchAni) StartSwitch(kGrowTimer);
  else if (!m_noSwitchAni) StartSwitch(kSlideTimer);
  else Redraw();
}

void CPicFullWnd::UpdateAnimationBar() {
  if (!m_aniBar) return;
  const CKXCacheImage* c = m_cur->cached;
  if (!m_animated || !c) {
    m_aniBar->hide();
    return;
  }
  m_aniBar->SetCaption(static_cast<int>(c->GetNumFrames()), static_cast<int>(c->GetFrameDelay()));
  if (!m_aniBar->IsPlaced()) {
    // First time: centred over the window, its top a few bar heights above the bottom edge.
    m_aniBar->adjustSize();
    const int lift = (IsFullScreen() ? 2 : 3) * m_aniBar->height();
    const QPoint at = mapToGlobal(QPoint((m_width - m_aniBar->width()) / 2, m_height - lift));
    m_aniBar->move(at);
    m_aniBar->SetPlaced();
  }
  m_aniBar->show();
}

bool CPicFullWnd::IsZoomHeld() const {
  return m_frame && m_frame->GetNavigationBar() && m_frame->GetNavigationBar()->IsZoomHeld();
}

void CPicFullWnd::StartSwitch(UINT_PTR timer) {
  m_aniStep = 0;
  m_sliding = timer == kSlideTimer;
  m_growing = timer == kGrowTimer;
  SetTimer(timer, kSwitchMs);
}

void CPicFullWnd::StopSwitch() {
  KillTimer(kSlideTimer);
  KillTimer(kGrowTimer);
  m_sliding = m_growing = false;
  m_aniStep = 0;
}

void CPicFullWnd::SwitchStep(UINT_PTR timer) {
  if (timer == kSlideTimer && IsZoomHeld()) return;
  if (m_aniStep >= 13) {
    StopSwitch();
    return;
  }
  const int n = m_aniStep++;
  if (n > 11) {
    Redraw();
    return;
  }
  if (m_memDC.GetImage().isNull()) return;
  const ST_PicSlot& now = *m_cur;
  const ST_PicSlot& before = *m_cur->other;
  QPainter p(&m_memDC.GetImage());
  p.fillRect(0, 0, m_width, m_height, BackColor());
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  if (timer == kSlideTimer) {
    const int s = n * m_width / 12;
    p.drawImage(QRect(before.left - m_direction * s, before.top, before.dispWidth, before.dispHeight), before.shown);
    p.drawImage(QRect(m_direction * (m_width - s) + now.left, now.top, now.dispWidth, now.dispHeight), now.shown);
  } else {
    p.drawImage(QRect(now.left, now.top, n * (now.dispWidth / 12), n * (now.dispHeight / 12)), now.shown);
    const int b = (before.dispWidth / 12) * (12 - n), c = (before.dispHeight / 12) * (12 - n);
    p.drawImage(QRect(before.left + before.dispWidth - b, before.top + before.dispHeight - c, b, c), before.shown);
  }
  p.end();
  repaint();
}

void CPicFullWnd::OnPictureFailed() {
  QImage splash(QStringLiteral(":/bitmap/1030.png"));
  m_animate.Show(false);
  m_animate.ShowSplash(QString::fromUtf16(m_failure.c_str()), splash);
  if (m_frame) m_frame->setWindowTitle(QString::fromUtf16(m_path.c_str()));
  Redraw();
}

void CPicFullWnd::ReloadCurrent() {
  if (Cache()) Cache()->ClearCache();
  if (m_item && List()) {
    // A tool has rewritten the file: the cache knows a picture by the list's
    // stamp of it, which must be the file's new one.
    QFileInfo info(QString::fromUtf16(m_path.c_str()));
    std::lock_guard<CQVPicListView::ListMutex> hold(List()->GetListMutex());
    if (info.exists()) {
      m_item->m_nSize = info.size();
      m_item->m_nModifyTime = info.lastModified().toSecsSinceEpoch();
    }
  }
  if (m_index < 0) {
    const TStringW path = m_path;
    ShowFile(path.c_str());
  } else {
    ShowPicture(m_index, kShowNoAnimation);
  }
}

void CPicFullWnd::UpdateTitle() {
  const ST_PicSlot& s = *m_cur;
  if (s.scale == 0 || !m_frame) return;
  int32_t w = 0, h = 0, bpp = 0;
  int64_t size = 0, time = 0;
  if (m_item) {
    w = m_item->m_info.nWidth;
    h = m_item->m_info.nHeight;
    bpp = m_item->m_info.nBpp;
    size = m_item->m_nSize;
    time = m_item->m_nModifyTime;
  } else if (s.cached && s.cached->IsValid()) {
    w = static_cast<int32_t>(s.cached->FullWidth());
    h = static_cast<int32_t>(s.cached->FullHeight());
    bpp = s.cached->GetBpp();
    const QFileInfo fi(QString::fromUtf16(m_path.c_str()));
    size = fi.size();
    time = fi.lastModified().toSecsSinceEpoch();
  } else {
    return;
  }
  const auto* online = m_item ? static_cast<const CQVOnlineFile*>(m_item->m_pOnline) : nullptr;
  // A gallery picture: its name and the size of the copy shown; just its name while it comes.
  if (online && !(s.cached && s.cached->IsValid())) {
    m_frame->setWindowTitle(QString::fromUtf16(online->strName.c_str()));
    return;
  }
  if (online) size = QFileInfo(QString::fromUtf16(m_path.c_str())).size();
  WCHAR sizeText[64] = {0};
  FormatByteSize(size, sizeText, 64, false);
  if (online) {
    m_frame->setWindowTitle(QStringLiteral("%1        %2       %3 x %4 x %5       %6%")
                               .arg(QString::fromUtf16(online->strName.c_str()), QString::fromUtf16(sizeText))
                               .arg(w)
                               .arg(h)
                               .arg(bpp)
                               .arg(static_cast<int>(s.scale * 100)));
    return;
  }
  const TStringW timeText = TimeToStr(time);
  const QString title = QStringLiteral("%1        %2        %3       %4 x %5 x %6       %7%")
                            .arg(QString::fromUtf16(m_path.c_str()), QString::fromUtf16(timeText.c_str()),
                                 QString::fromUtf16(sizeText))
                            .arg(w)
                            .arg(h)
                            .arg(bpp)
                            .arg(static_cast<int>(s.scale * 100));
  m_frame->setWindowTitle(title);
}

void CPicFullWnd::StartFrameTimer() {
  const CKXCacheImage* c = m_cur->cached;
  DWORD delay = c ? c->GetFrameDelay() : 0;
  if (c && c->GetNumFrames() > 1) {
    if (const CxImage* f = c->GetFrame(c->m_nFrameIndex)) delay = f->GetFrameDelay() ? f->GetFrameDelay() : delay;
  }
  SetTimer(kFrameTimer, (delay ? delay : 10) * 10);
  m_framePlaying = true;
}

void CPicFullWnd::StepFrame(bool backward) {
  CKXCacheImage* c = m_cur->cached;
  if (!c || c->GetNumFrames() < 2) return;
  const int n = static_cast<int>(c->GetNumFrames());
  c->m_nFrameIndex = backward ? (c->m_nFrameIndex + n - 1) % n : (c->m_nFrameIndex + 1) % n;
  RenderPicture(false);
  Redraw();
}

void CPicFullWnd::FrameCommand(UINT id) {
  CKXCacheImage* c = m_cur->cached;
  switch (id) {
    case ID_VIEW_ANI_RESTART:
      if (m_framePlaying) {
        m_frameDir = 0;
        if (c) c->m_nFrameIndex = 0;
      } else {
        StartFrameTimer();
      }
      break;
    case ID_VIEW_ANI_PLAY:
      if (m_framePlaying) StopFrameTimer();
      else StartFrameTimer();
      break;
    case ID_VIEW_ANI_NEXT:
    case ID_VIEW_ANI_PREV:
      StopFrameTimer();
      m_frameDir = id == ID_VIEW_ANI_PREV ? 1 : 0;
      StepFrame(id == ID_VIEW_ANI_PREV);
      break;
    default:
      break;
  }
}

void CPicFullWnd::OnTimer(UINT_PTR id) {
  if (id == kAnimateTimerId) {
    const int progress = m_downloadProgress;
    if (progress >= 0) m_animate.SetProgress(progress);
    if (m_animate.OnTimer()) Redraw();
    return;
  }
  if (m_animate.IsVisible()) return;
  if (id == kSlideTimer || id == kGrowTimer) {
    SwitchStep(id);
    return;
  }
  if (id == kFrameTimer && m_framePlaying && !IsZoomHeld()) {
    StepFrame(m_frameDir == 1);
    StartFrameTimer();  // each frame keeps its own delay
  }
}

LRESULT CPicFullWnd::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_TIMER:
      OnTimer(wParam);
      return 0;
    case WM_QV_IMAGE_READY:
      OnPictureReady(reinterpret_cast<CKXCacheImage*>(lParam));
      return 0;
    case WM_QV_IMAGE_FAILED:
      OnPictureFailed();
      return 0;
    case WM_QV_FULLWND_REFRESH:
      if (lParam) ShowPicture(m_index, static_cast<int>(lParam));
      else Redraw();
      return 0;
    case WM_QV_GALLERY_DOWNLOADED:
      OnGalleryDownloaded(static_cast<int>(wParam), reinterpret_cast<CQVListFile*>(lParam));
      return 0;
    case WM_QV_LOADING:
      m_animate.Show(wParam != 0);
      Redraw();
      return 0;
    default:
      return qv::CWnd::WindowProc(msg, wParam, lParam);
  }
}

// ---- operations

bool CPicFullWnd::CopyToClipboard() {
  LoadWholePicture();
  const CKXCacheImage* c = m_cur->cached;
  if (!c || !c->IsValid()) return false;
  const QImage img = c->ToQImage();
  if (img.isNull()) {
    MyMessageBox(ShowsTr(u"Unable to set clipboard data"), m_frame, QVMB_ERROR);
    return false;
  }
  if (!m_path.IsEmpty()) {
    TStringSet set;
    set.Insert(m_path);
    CopyFilesToClipboard(set, true);
  }
  // The picture joins the file list on the same clipboard entry.
  QMimeData* data = new QMimeData;
  if (const QMimeData* cur = QApplication::clipboard()->mimeData())
    for (const QString& f : cur->formats()) data->setData(f, cur->data(f));
  data->setImageData(img);
  QApplication::clipboard()->setMimeData(data);
  const QPoint centre = mapToGlobal(rect().center());
  PopupNotifyWnd(ShowsTr(u"Copy to clipboard"), 1, theShowsApp ? theShowsApp->m_hIcon : QIcon(), &centre);
  return true;
}

bool CPicFullWnd::SaveCurrentAs(const WCHAR* format, TStringW* targetOut) {
  if (m_path.IsEmpty() || !format) return false;
  const QString f = QString::fromUtf16(format);
  DWORD type = 0;
  if (f.compare(QLatin1String("JPG"), Qt::CaseInsensitive) == 0) type = 3;
  else if (f.compare(QLatin1String("WebP"), Qt::CaseInsensitive) == 0) type = 21;
  else if (f.compare(QLatin1String("PNG"), Qt::CaseInsensitive) == 0) type = 4;
  else if (f.compare(QLatin1String("BMP"), Qt::CaseInsensitive) == 0) type = 1;
  else return false;
  CKXImage image;
  if (!image.LoadFile(m_path.c_str())) return false;
  QString target = QString::fromUtf16(m_path.c_str());
  const int slash = target.lastIndexOf(QLatin1Char('/'));
  const int dot = target.lastIndexOf(QLatin1Char('.'));
  if (dot > slash) target.truncate(dot);
  target += QLatin1Char('.') + f.toLower();
  WCHAR buffer[kMaxPathChars] = {0};
  const TStringW t = TStringW(reinterpret_cast<const WCHAR*>(target.utf16()));
  if (t.GetLength() >= kMaxPathChars) return false;
  std::copy(t.c_str(), t.c_str() + t.GetLength() + 1, buffer);
  MakeUniqueFileName(buffer, nullptr, u'~');
  if (!buffer[0]) return false;
  const bool ok = image.SaveFile(buffer, type);
  image.Destroy();
  if (targetOut) *targetOut = buffer;
  const QString text = QStringLiteral("%1\r\n%2").arg(ShowsTr(ok ? u"Save as" : u"Fail to save this file!"),
                                                      QString::fromUtf16(buffer));
  const QPoint at = m_frame ? m_frame->mapToGlobal(QPoint(0, 0)) : QPoint();
  PopupNotifyWnd(text, 1, theShowsApp ? theShowsApp->m_hIcon : QIcon(), &at);
  if (gpPictureList) gpPictureList->PostMessage(3073, 1, 0);
  return ok;
}

bool CPicFullWnd::SaveRotation() {
  // Never a reduced decode written over the file.
  if (!LoadWholePicture()) return false;
  CKXCacheImage* c = m_cur->cached;
  if (!c || !c->IsValid() || m_path.IsEmpty()) return false;
  const int rot = NormRotation(m_rotation);
  if (rot == 90) c->RotateRight();
  else if (rot == 180) c->Rotate180();
  else if (rot == 270) c->RotateLeft();
  m_rotation = 0;
  ClearReadOnlyAttr(m_path.c_str());
  const int type = CQuorvaneShowsApp::ImageTypeFromExtension(m_path.c_str());
  // The picture is upright now: what it says of its orientation no longer holds.
  c->SetExifOrientation(1);
  const bool ok = c->SaveFile(m_path.c_str(), type > 0 ? static_cast<DWORD>(type) : 0);
  if (!ok) {
    ShowFailtoSaveFile(m_path.c_str(), m_frame);
    // The shown picture stays as it was: turn it back and keep the turn unsaved.
    if (rot == 90) c->RotateLeft();
    else if (rot == 180) c->Rotate180();
    else if (rot == 270) c->RotateRight();
    m_rotation = rot;
  } else {
    // The file's facts changed with it: the title and the list show the new ones.
    const QFileInfo fi(QString::fromUtf16(m_path.c_str()));
    if (m_item) {
      std::unique_lock<CPictureListView::ListMutex> lk;
      if (CPictureListView* list = List()) lk = std::unique_lock<CPictureListView::ListMutex>(list->GetListMutex());
      m_item->m_info.nWidth = static_cast<int32_t>(c->GetWidth());
      m_item->m_info.nHeight = static_cast<int32_t>(c->GetHeight());
      m_item->m_info.nBpp = c->GetBpp();
      m_item->m_nSize = m_item->m_info.nSize = fi.size();
      m_item->m_nModifyTime = m_item->m_info.nModifyTime = fi.lastModified().toSecsSinceEpoch();
    }
    if (m_index >= 0 && gpPictureList) gpPictureList->UpdateItemIcon(m_index + gpPictureList->GetFolderCount(), true);
  }
  LayoutPicture();
  RenderPicture(true);
  UpdateTitle();
  Redraw();
  return ok;
}

void CPicFullWnd::RemoveListItem(int index) {
  CPictureListView* list = List();
  if (!list) return;
  list->DeleteItem(index + list->GetFolderCount(), true, true);
  list->Recalclayout();
  m_stripDirty = true;
  if (index == m_index) {
    const int count = list->GetFileCount();
    if (count == 0) return;
    m_index = -1;
    ShowPicture(std::min(index, count - 1), kShowNoAnimation);
  } else if (index < m_index) {
    --m_index;
  }
  LayoutPreviewStrip();
  Redraw();
}

// ---- events

void CPicFullWnd::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (m_memDC.GetImage().isNull()) {
    p.fillRect(rect(), BackColor());
    return;
  }
  p.drawImage(0, 0, m_memDC.GetImage());
}

void CPicFullWnd::resizeEvent(QResizeEvent*) {
  const int w = width(), h = height();
  if (w <= 0 || h <= 0 || (w == m_width && h == m_height)) return;
  m_width = w;
  m_height = h;
  UpdateFitRect();
  m_stripDirty = true;
  m_memDC.AdjustGDIBitmap(w, h, 32);
  m_memDC.GetImage().fill(BackColor());
  if (m_mode == MODE_AUTO) m_cur->scale = 1.0f;
  LayoutPreviewStrip();
  RenderPicture(false);
  UpdateTitle();
  Redraw();
}

void CPicFullWnd::ApplyCursor() {
  switch (m_cursorKind) {
    case CURSOR_PREV: setCursor(Qt::PointingHandCursor); break;
    case CURSOR_NEXT: setCursor(Qt::PointingHandCursor); break;
    case CURSOR_HAND: setCursor(m_panning ? Qt::ClosedHandCursor : Qt::OpenHandCursor); break;
    default: unsetCursor(); break;
  }
}

void CPicFullWnd::mouseMoveEvent(QMouseEvent* e) {
  if (m_multiContact) return;
  const QPoint pt = e->pos();
  ST_PicSlot& s = *m_cur;
  if (!(e->buttons() & Qt::LeftButton)) {
    m_buttonDown = false;
    // In full screen the hidden bar comes back at the edge the pointer reaches.
    CNavigationBar* bar = m_frame ? m_frame->GetNavigationBar() : nullptr;
    if (IsFullScreen() && bar && !bar->isVisible()) {
      if (pt.y() >= m_height - bar->GetRowHeight()) m_frame->PlaceNavigationBar(false);
      else if (pt.y() < bar->GetRowHeight()) m_frame->PlaceNavigationBar(true);
    }
    const int hit = HitTestPreviewStrip(pt);
    if (hit != m_hover) {
      m_hover = hit;
      PostMessage(WM_QV_FULLWND_REFRESH, 0, 0);
    }
    const QRect pic(s.left, s.top, s.dispWidth, s.dispHeight);
    if (hit >= 0) {
      m_cursorKind = CURSOR_DEFAULT;
    } else if (s.dispWidth > m_width || s.dispHeight > m_height || (!m_exactFit && pic.contains(pt) && m_manualView)) {
      m_cursorKind = CURSOR_HAND;
    } else if (PrevZone().contains(pt)) {
      m_cursorKind = CURSOR_PREV;
    } else if (NextZone().contains(pt)) {
      m_cursorKind = CURSOR_NEXT;
    } else {
      m_cursorKind = CURSOR_DEFAULT;
    }
    m_manualView = false;
  } else if (m_panning) {
    m_cursorKind = CURSOR_HAND;
    if (!m_exactFit) {
      s.left += pt.x() - m_lastPoint.x();
      s.top += pt.y() - m_lastPoint.y();
      m_manualView = true;
      UpdateAnchor(nullptr);
      LayoutPicture();
      Redraw();
    }
  } else if (m_buttonDown && m_downPoint.x() >= 0 && !m_dragStarted && !rect().contains(pt)) {
    StartDrag();
  }
  ApplyCursor();
  m_lastPoint = pt;
}

void CPicFullWnd::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(e);
    return;
  }
  setFocus();
  m_buttonDown = true;
  m_dragStarted = false;
  const QPoint pt = e->pos();
  m_lastPoint = pt;
  m_downPoint = m_animate.IsVisible() ? QPoint(-1, -1) : pt;
  ST_PicSlot& s = *m_cur;
  const bool fits = s.dispWidth <= m_width && s.dispHeight <= m_height;
  const int cell = HitTestPreviewStrip(pt);
  if (cell >= 0) {
    // The columns keep their files: the clicked one is inside them.
    if (cell != m_index) ShowPicture(cell, kShowNoAnimation);
    m_stripDirty = false;
    m_downPoint = QPoint(-1, -1);
  } else if (!m_touchInProgress && fits && PrevZone().contains(pt)) {
    ShowPicture(kShowPrev, kShowNoAnimation);
    m_downPoint = QPoint(-1, -1);
  } else if (!m_touchInProgress && fits && NextZone().contains(pt)) {
    ShowPicture(kShowNext, kShowNoAnimation);
    m_downPoint = QPoint(-1, -1);
  } else if (!m_exactFit && QRect(s.left, s.top, s.dispWidth, s.dispHeight).contains(pt)) {
    m_panning = true;
    m_manualView = true;
    m_cursorKind = CURSOR_HAND;
    ApplyCursor();
  }
}

void CPicFullWnd::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  if (!m_buttonDown || m_multiContact) {
    m_buttonDown = m_multiContact = false;
    return;
  }
  if (!m_panning && m_downPoint.x() >= 0) {
    const int dx = m_downPoint.x() - e->pos().x(), dy = m_downPoint.y() - e->pos().y();
    if (dx > m_width / 16 && std::abs(dy) < std::abs(dx)) {
      ShowPicture(kShowNext, 0);
    } else if (dx < -(m_width / 16) && std::abs(dy) < std::abs(dx)) {
      ShowPicture(kShowPrev, 0);
    } else if (IsFullScreen() && m_frame) {
      // A click in full screen hides the bar, or brings it back at the bottom.
      CNavigationBar* bar = m_frame->GetNavigationBar();
      const bool show = !(bar && bar->isVisible());
      if (!show) bar->hide();
      else m_frame->PlaceNavigationBar(false);
      ShowPreviewStrip(show, false);
    }
  }
  m_downPoint = QPoint(-1, -1);
  m_buttonDown = m_manualView = m_multiContact = m_panning = false;
}

void CPicFullWnd::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || m_touchInProgress) return;
  const QPoint pt = e->pos();
  if (PrevZone().contains(pt)) {
    ShowPicture(kShowPrev, kShowNoAnimation);
  } else if (NextZone().contains(pt)) {
    ShowPicture(kShowNext, kShowNoAnimation);
  } else if (m_frame && !IsFullScreen()) {
    m_frame->RunCommand(ID_VIEW_FULL_SCREEN);
  }
  m_downPoint = QPoint(-1, -1);
}

void CPicFullWnd::leaveEvent(QEvent*) {
  if (m_buttonDown && !m_panning && m_downPoint.x() >= 0 && !m_dragStarted) StartDrag();
}

void CPicFullWnd::StartDrag() {
  if (m_path.IsEmpty()) return;
  m_dragStarted = true;
  auto* drag = new QDrag(this);
  auto* data = new QMimeData;
  data->setUrls({QUrl::fromLocalFile(QString::fromUtf16(m_path.c_str()))});
  drag->setMimeData(data);
  drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
  m_buttonDown = false;
  m_downPoint = QPoint(-1, -1);
}

void CPicFullWnd::wheelEvent(QWheelEvent* e) {
  const qint64 now = m_clock.elapsed();
  const int delta = e->angleDelta().y();
  const bool zoom = theShowsApp && theShowsApp->m_setting.bMouseWheelZoom;
  const qint64 since = now - m_lastWheel;
  m_lastWheel = now;
  if (delta == 0) return;
  if (zoom) {
    if (since <= 50) return;
    const QPoint pt = e->position().toPoint();
    if (delta < 0) ZoomIn(&pt);
    else ZoomOut(&pt);
  } else {
    if (since <= 150) return;
    ShowPicture(delta < 0 ? kShowNext : kShowPrev, kShowNoAnimation);
  }
}

void CPicFullWnd::keyPressEvent(QKeyEvent* e) {
  const bool ctrl = e->modifiers() & Qt::ControlModifier;
  switch (e->key()) {
    case Qt::Key_Left:
      if (ctrl) RotateLeft();
      else ShowPicture(kShowPrev, kShowNoAnimation);
      return;
    case Qt::Key_Right:
      if (ctrl) RotateRight();
      else ShowPicture(kShowNext, kShowNoAnimation);
      return;
    case Qt::Key_Up:
      if (ctrl) ZoomIn();
      else ShowPicture(kShowPrev, kShowNoAnimation);
      return;
    case Qt::Key_Down:
      if (ctrl) ZoomOut();
      else ShowPicture(kShowNext, kShowNoAnimation);
      return;
    case Qt::Key_PageUp:
      ShowPicture(kShowPrev, kShowNoAnimation);
      return;
    case Qt::Key_PageDown:
      ShowPicture(kShowNext, kShowNoAnimation);
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
      if (m_frame) m_frame->ToggleFullScreen();
      return;
    case Qt::Key_Delete:
      if (m_frame) m_frame->DeleteCurrent(false);
      return;
    case Qt::Key_F1:
      if (m_frame) m_frame->ShowFileInfo();
      return;
    case Qt::Key_F2:
      if (m_frame) m_frame->RenameCurrent();
      return;
    case Qt::Key_Space:
      if (m_frame) m_frame->ToggleSlideshow(true);
      return;
    case Qt::Key_Minus:
      ZoomOut();
      return;
    case Qt::Key_Equal:
      ZoomIn();
      return;
    default:
      break;
  }
  if (ctrl && e->key() == Qt::Key_P && m_frame) {
    m_frame->ExecuteCommand(ID_PRINT);
    return;
  }
  QWidget::keyPressEvent(e);
}

bool CPicFullWnd::event(QEvent* e) {
  switch (e->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
      OnTouch(static_cast<QTouchEvent*>(e));
      return true;
    default:
      return QWidget::event(e);
  }
}

void CPicFullWnd::OnTouch(QTouchEvent* e) {
  const auto& points = e->touchPoints();
  m_multiContact = points.size() > 1;
  for (const auto& tp : points) {
    const int id = tp.id() % 10;
    if (id < 0) continue;
    if (tp.state() == Qt::TouchPointPressed) {
      m_touchInProgress = true;
      m_touchStart[id] = m_touchNow[id] = tp.pos();
      m_touchDown[id] = true;
    } else if (tp.state() == Qt::TouchPointReleased) {
      m_touchDown[id] = false;
    } else {
      if (!m_touchDown[id]) {
        m_touchStart[id] = tp.pos();
        m_touchDown[id] = true;
      }
      m_touchNow[id] = tp.pos();
    }
  }
  if (e->type() == QEvent::TouchUpdate && m_multiContact) m_manualView = false;
  if (m_touchDown[0] && m_touchDown[1] && e->type() == QEvent::TouchUpdate) {
    const double d0 = QLineF(m_touchStart[0], m_touchStart[1]).length();
    const double d1 = QLineF(m_touchNow[0], m_touchNow[1]).length();
    if (d0 != d1 && std::abs(d0 - d1) > 10) {
      for (int i = 0; i < 10; ++i) m_touchStart[i] = m_touchNow[i];
      const QPoint mid = ((m_touchNow[0] + m_touchNow[1]) / 2).toPoint();
      if (d0 < d1) ZoomIn(&mid);
      else ZoomOut(&mid);
    }
  }
  if (e->type() == QEvent::TouchEnd || e->type() == QEvent::TouchCancel) {
    m_touchInProgress = false;
    for (bool& d : m_touchDown) d = false;
    m_multiContact = false;
  }
}
