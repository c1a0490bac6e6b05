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
    : QWidget(parent), qv::CWnd(this), frame_(frame), animate_(this) {
  setObjectName(QStringLiteral("QuorvaneViewerFullWnd"));
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  setAttribute(Qt::WA_AcceptTouchEvents);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setAcceptDrops(false);
  slots_[0].other = &slots_[1];
  slots_[1].other = &slots_[0];
  cur_ = &slots_[1];
  if (QScreen* s = QGuiApplication::primaryScreen()) reanchor_ = s->availableGeometry().width() / 20;
  clock_.start();
  modeRead_ = mode_ = qBound(0, theCfg.GetInt(nullptr, u"ShowMode", 0), 3);
  modeBefore_ = mode_;
  lockZoomRead_ = lockZoom_ = qBound(0.2f, theCfg.GetInt(nullptr, u"fLockZoom", 100) / 100.0f, 10.0f);
  previewRead_ = previewVisible_ = theCfg.GetInt(nullptr, u"ShowPreviewList", 1) != 0;
  {
    // Cells grow with very wide screens only (twice from 3840 pixels on).
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int x = std::max(1, (screen ? screen->availableGeometry().width() : 1920) / 1920);
    cellW_ = x * 120;
    cellH_ = x * 100;
  }
  checker_ = QImage(16, 16, QImage::Format_RGB32);
  checker_.fill(QColor(255, 255, 255));
  {
    QPainter cp(&checker_);
    cp.fillRect(0, 0, 8, 8, QColor(204, 204, 204));
    cp.fillRect(8, 8, 8, 8, QColor(204, 204, 204));
  }
  BeginNewPicture();
  if (frame) aniBar_ = new CAniCtrlToolbar(frame, frame);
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
  slots_[0].Drop();
  slots_[1].Drop();
  if (mode_ != modeRead_) theCfg.SetInt(nullptr, u"ShowMode", mode_);
  if (lockZoom_ != lockZoomRead_) theCfg.SetInt(nullptr, u"fLockZoom", static_cast<int>(lockZoom_ * 100));
  if (gpPicFullWnd == this) gpPicFullWnd = nullptr;
}

bool CPicFullWnd::IsFullScreen() const { return frame_ && frame_->IsViewerFullScreen(); }

int CPicFullWnd::GetNormRotation() const { return NormRotation(rotation_); }

QColor CPicFullWnd::BackColor() const {
  const DWORD c = Browse().clrBackground;
  if (c == 0xFFFFFFFF) return palette().color(QPalette::Window);
  return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

void CPicFullWnd::EstimateFitBox() {
  CQVImageCache* cache = Cache();
  if (!cache || (width_ > 0 && height_ > 0)) return;
  // Not laid out yet (the first picture is asked for before the frame shows):
  // the size the frame is about to give, so the first decode can be reduced.
  const QScreen* screen = QGuiApplication::primaryScreen();
  QSize area = frame_ ? frame_->size() : QSize();
  if (screen && (IsFullScreen() || (theShowsApp && theShowsApp->m_bShowMaxFullPic)))
    area = IsFullScreen() ? screen->geometry().size() : screen->availableGeometry().size();
  if (area.isEmpty()) return;
  int w = area.width(), h = area.height();
  if (!IsFullScreen() && frame_ && frame_->GetNavigationBar()) h -= frame_->GetNavigationBar()->sizeHint().height();
  const int side = cellW_ + 2 * kStripMargin;
  if (previewVisible_ && !IsFullScreen() && w > 2 * side) w -= 2 * side;
  cache->SetFitBox(w, std::max(1, h));
}

void CPicFullWnd::UpdateFitRect() {
  fitRect_ = QRect(0, 0, width_, height_);
  // Windowed, fitted pictures leave room for the columns; in full screen they lie over it.
  const int side = cellW_ + 2 * kStripMargin;
  if (previewVisible_ && !IsFullScreen() && width_ > 2 * side) fitRect_.adjust(side, 0, -side, 0);
  if (Cache()) Cache()->SetFitBox(fitRect_.width(), fitRect_.height());
}

// ---- thumbnail columns

void CPicFullWnd::ShowPreviewStrip(bool on, bool store) {
  previewVisible_ = on;
  if (store) {
    theCfg.SetInt(nullptr, u"ShowPreviewList", on ? 1 : 0);
    previewRead_ = on;
  }
  stripDirty_ = true;
  hover_ = -1;
  UpdateFitRect();
  if (mode_ == MODE_AUTO && !manualView_) cur_->scale = 1.0f;
  LayoutPreviewStrip();
  RenderPicture(false);
  Redraw();
}

void CPicFullWnd::LayoutPreviewStrip() {
  CPictureListView* list = List();
  const int files = list && list->GetListFolder() ? list->GetFileCount() : 0;
  int avail = height_;
  CNavigationBar* bar = frame_ ? frame_->GetNavigationBar() : nullptr;
  if (IsFullScreen() && previewVisible_ && bar) avail -= bar->GetRowHeight();
  const int c = std::max(0, avail / (kStripGap + cellH_));
  perColumn_ = c;
  if (index_ < stripFirst_ || index_ >= stripLast_) stripDirty_ = true;
  const int oldFirst = stripFirst_, oldLast = stripLast_;
  if (index_ < 0 || files == 0 || !previewVisible_) {
    // Nothing of the list is shown (a picture opened by path that is not in it).
    stripFirst_ = stripLast_ = stripSplit_ = 0;
    stripDirty_ = true;
    cellCount_ = 0;
    LayoutPicture();
    return;
  }
  if (stripDirty_) {
    const int n = 2 * c;
    if (direction_ > 0) {
      stripLast_ = std::min(index_ + n, files);
      stripFirst_ = std::max(0, stripLast_ - n);
    } else {
      stripFirst_ = std::max(0, index_ - n + 1);
      stripLast_ = std::min(stripFirst_ + n, files);
    }
    stripDirty_ = false;
    stripSplit_ = stripFirst_ + (stripLast_ - stripFirst_) / 2;
  }
  stripLast_ = std::min(stripLast_, files);
  stripFirst_ = std::min(stripFirst_, stripLast_);
  stripSplit_ = qBound(stripFirst_, stripSplit_, stripLast_);
  const int folders = list->GetFolderCount();
  std::lock_guard<CQVPicListView::ListMutex> hold(list->GetListMutex());
  if (stripFirst_ != oldFirst || stripLast_ != oldLast) {
    for (int i = stripFirst_; i < stripLast_; ++i) {
      const CQVListFile* item = list->GetListFile(i + folders);
      if (item && !item->m_pImage && item->m_nLoadState != QVLOAD_FAILED) {
        list->UpdatePreviewImageList(stripFirst_, stripLast_ - stripFirst_, true);
        break;
      }
    }
  }
  cellCount_ = stripLast_ - stripFirst_;
  if (static_cast<int>(cells_.size()) < cellCount_) cells_.resize(cellCount_);
  const int step = kStripGap + cellH_;
  const int y0 = (kStripGap + avail - step * c) / 2;
  for (int i = stripFirst_; i < stripLast_; ++i) {
    PreviewCell& cell = cells_[i - stripFirst_];
    const bool left = i < stripSplit_;
    const int k = left ? i - stripFirst_ : i - stripSplit_;
    const int x = left ? kStripMargin : width_ - kStripMargin - cellW_;
    cell.index = i;
    cell.rect = QRect(x, y0 + k * step, cellW_, cellH_);
    if (i == index_) {
      // The current picture's cell stands out toward the picture.
      cell.rect.adjust(0, -(cellH_ / 8), 0, cellH_ / 8);
      if (left) cell.rect.setRight(cell.rect.right() + cellW_ / 4);
      else cell.rect.setLeft(cell.rect.left() - cellW_ / 4);
    }
  }
  LayoutPicture();
}

void CPicFullWnd::OnThumbnailReady(int index) {
  if (previewVisible_ && index >= stripFirst_ && index < stripLast_) PostMessage(WM_QV_FULLWND_REFRESH, 0, 0);
}

std::vector<CPicFullWnd::PreviewCell> CPicFullWnd::GetPreviewCells() const {
  return std::vector<PreviewCell>(cells_.begin(), cells_.begin() + std::min<size_t>(cellCount_, cells_.size()));
}

int CPicFullWnd::HitTestPreviewStrip(const QPoint& pt) const {
  if (!previewVisible_ || cellCount_ <= 0) return -1;
  const int x = pt.x();
  if (x < kStripMargin || x > width_ - kStripMargin) return -1;
  if (x >= kStripMargin + cellW_ && x <= width_ - kStripMargin - cellW_) return -1;
  for (int i = 0; i < cellCount_; ++i)
    if (cells_[i].rect.contains(pt)) return cells_[i].index;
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
    if (item->m_pImage->IsTransparent()) p.drawTiledPixmap(framed, QPixmap::fromImage(checker_));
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
    if (cell.index == index_) {
      ring(QColor(255, 128, 0), d / 50);
    } else if (cell.index == hover_) {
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
  const QPoint p = point ? *point : QPoint(width_ / 2, height_ / 2);
  ST_PicSlot& s = *cur_;
  if (s.scale == 0) {
    s.anchorX = p.x() - s.left;
    s.anchorY = p.y() - s.top;
    return;
  }
  s.anchorX = static_cast<int>((p.x() - s.left) / s.scale);
  s.anchorY = static_cast<int>((p.y() - s.top) / s.scale);
}

void CPicFullWnd::LayoutPicture() {
  ST_PicSlot& s = *cur_;
  if (!s.cached || !s.cached->IsValid()) return;
  exactFit_ = false;
  int srcW = static_cast<int>(s.cached->FullWidth()), srcH = static_cast<int>(s.cached->FullHeight());
  s.dispWidth = static_cast<int>(srcW * s.scale);
  s.dispHeight = static_cast<int>(srcH * s.scale);
  const int rot = NormRotation(rotation_);
  if (rot == 90 || rot == 270) {
    std::swap(s.dispWidth, s.dispHeight);
    std::swap(srcW, srcH);
  }
  if (manualView_) return;
  // Measured against the fit rectangle: beside the columns when they are shown.
  const bool fits = s.dispWidth <= fitRect_.width() && s.dispHeight <= fitRect_.height();
  if ((mode_ == MODE_AUTO && (fits || rotating_)) || mode_ == MODE_LOCK || mode_ == MODE_TILE) {
    s.left = (width_ - s.dispWidth) / 2;
    s.top = (height_ - s.dispHeight) / 2;
    if (mode_ != MODE_AUTO) return;
    if (pointZoom_) {
      UpdateAnchor(&lastZoomPoint_);
    } else {
      s.anchorX = srcW / 2;
      s.anchorY = srcH / 2;
    }
    exactFit_ = s.dispWidth == fitRect_.width() || s.dispHeight == fitRect_.height();
    return;
  }
  // Fitted into the fit rectangle (as the cache fits pictures while they load).
  const QSize fit = CQVImageCache::FitInBox(srcW, srcH, fitRect_.width(), fitRect_.height());
  if (fit.isEmpty()) return;
  s.dispWidth = fit.width();
  s.dispHeight = fit.height();
  s.left = (fitRect_.width() - s.dispWidth) / 2;
  s.top = (fitRect_.height() - s.dispHeight) / 2;
  s.left += fitRect_.left();
  s.top += fitRect_.top();
  manualView_ = false;
  s.scale = srcW ? static_cast<float>(s.dispWidth) / srcW : 1.0f;
  exactFit_ = true;
}

void CPicFullWnd::RenderPicture(bool forceLayout) {
  ST_PicSlot& s = *cur_;
  if (!s.cached || !s.cached->IsValid() || s.scale == 0) return;
  const int rot = NormRotation(rotation_);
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
  if (width_ <= 0 || height_ <= 0) return;
  if (memDC_.GetWidth() != width_ || memDC_.GetHeight() != height_) {
    if (!memDC_.AdjustGDIBitmap(width_, height_, 32)) return;
  }
  QImage& img = memDC_.GetImage();
  QPainter p(&img);
  p.fillRect(0, 0, width_, height_, BackColor());
  const ST_PicSlot& s = *cur_;
  if (animate_.IsVisible() || animate_.IsSplashVisible()) {
    if (animate_.IsVisible() && !placeholder_.isNull()) {
      const QSize size = placeholder_.size().scaled(fitRect_.size(), Qt::KeepAspectRatio);
      p.setRenderHint(QPainter::SmoothPixmapTransform);
      p.drawImage(QRect(fitRect_.center() - QPoint(size.width() / 2, size.height() / 2), size), placeholder_);
    }
    animate_.Draw(p, QRect(0, 0, width_, height_), palette().color(QPalette::WindowText));
  } else if (!s.shown.isNull()) {
    if (mode_ == MODE_TILE) {
      p.drawTiledPixmap(QRect(0, 0, width_, height_), QPixmap::fromImage(s.shown));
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
  if (previewVisible_ && cellCount_ > 0 && List()) {
    std::lock_guard<CQVPicListView::ListMutex> hold(List()->GetListMutex());
    for (int i = 0; i < cellCount_; ++i) DrawPreviewCell(p, cells_[i]);
  }
  p.end();
  if (frame_) frame_->ShowFirstTime();
  update();
}

void CPicFullWnd::SetZoom(float scale) {
  ST_PicSlot& s = *cur_;
  s.scale = scale;
  s.left = static_cast<int>(width_ / 2 - s.anchorX * scale);
  s.top = static_cast<int>(height_ / 2 - s.anchorY * scale);
  Relayout();
}

void CPicFullWnd::ZoomIn(const QPoint* point) {
  ST_PicSlot& s = *cur_;
  if (!s.cached) return;
  if (s.scale >= 100.0f) return;
  QPoint ref(width_ / 2, height_ / 2);
  if (point) {
    const QPoint d = *point - lastZoomPoint_;
    if (!pointZoom_ || std::hypot(d.x(), d.y()) > reanchor_) UpdateAnchor(point);
    lastZoomPoint_ = *point;
    ref = *point;
  }
  pointZoom_ = point != nullptr;
  const float next = static_cast<float>(static_cast<double>(s.scale) * 1.1);
  s.scale = (s.scale < 1.0f && next > 1.0f) ? 1.0f : next;
  s.left = static_cast<int>(ref.x() - s.anchorX * s.scale);
  s.top = static_cast<int>(ref.y() - s.anchorY * s.scale);
  manualView_ = true;
  UpdateTitle();
  Relayout();
}

void CPicFullWnd::ZoomOut(const QPoint* point) {
  ST_PicSlot& s = *cur_;
  if (!s.cached) return;
  const double smaller = static_cast<double>(s.scale) - 0.1;
  if (static_cast<int>(smaller * s.cached->FullWidth()) < 10 || static_cast<int>(smaller * s.cached->FullHeight()) < 10)
    return;
  QPoint ref(width_ / 2, height_ / 2);
  if (point) {
    const QPoint d = *point - lastZoomPoint_;
    if (!pointZoom_ || std::hypot(d.x(), d.y()) > reanchor_) UpdateAnchor(point);
    lastZoomPoint_ = *point;
    ref = *point;
  }
  pointZoom_ = point != nullptr;
  const float next = static_cast<float>(static_cast<double>(s.scale) / 1.1);
  s.scale = (s.scale > 1.0f && next < 1.0f) ? 1.0f : next;
  s.left = static_cast<int>(ref.x() - s.anchorX * s.scale);
  s.top = static_cast<int>(ref.y() - s.anchorY * s.scale);
  manualView_ = true;
  UpdateTitle();
  Relayout();
}

void CPicFullWnd::RotateLeft() { Turn(-90); }

void CPicFullWnd::RotateRight() { Turn(90); }

void CPicFullWnd::Turn(int degrees) {
  rotation_ += degrees;
  if (rotation_ % 360 == 0) rotation_ = 0;
  rotating_ = true;
  Relayout();
  rotating_ = false;
  if (frame_) frame_->SetRotationUnsaved(rotation_ != 0);
}

void CPicFullWnd::SetModeAutomatic() {
  cur_->scale = 1.0f;
  lockZoom_ = 1.0f;
  mode_ = MODE_AUTO;
  manualView_ = false;
  Relayout();
  UpdateTitle();
}

void CPicFullWnd::SetModeFullExtent() {
  mode_ = MODE_FULL_EXTENT;
  manualView_ = false;
  Relayout();
  UpdateTitle();
}

void CPicFullWnd::ToggleTile() {
  if (mode_ == MODE_TILE) {
    mode_ = modeBefore_;
  } else {
    modeBefore_ = mode_;
    mode_ = MODE_TILE;
  }
  Redraw();
}

void CPicFullWnd::ToggleLock() {
  if (mode_ == MODE_LOCK) {
    mode_ = modeBefore_ == MODE_LOCK ? MODE_AUTO : modeBefore_;
    lockZoom_ = 1.0f;
  } else {
    modeBefore_ = mode_;
    mode_ = MODE_LOCK;
    lockZoom_ = cur_->scale;
  }
}

void CPicFullWnd::SetFixedZoom(int percent) {
  mode_ = MODE_LOCK;
  lockZoom_ = percent / 100.0f;
  manualView_ = false;
  SetZoom(lockZoom_);
  UpdateTitle();
}

QString CPicFullWnd::GetLockItemText() const {
  if (mode_ == MODE_LOCK) return ShowsTr(u"Unlock Zoom");
  return QStringLiteral("%1 %2%").arg(ShowsTr(u"Lock")).arg(static_cast<int>(cur_->scale * 100));
}

QRect CPicFullWnd::PrevZone() const {
  if (panning_) return QRect();
  // With the columns shown the zones begin beside them.
  const int skip = previewVisible_ && cellCount_ > 0 ? cellW_ + kStripMargin : 0;
  return QRect(skip, 0, width_ / 5, height_);
}

QRect CPicFullWnd::NextZone() const {
  if (panning_) return QRect();
  const int skip = previewVisible_ && cellCount_ > 0 ? cellW_ + kStripMargin : 0;
  return QRect(width_ - skip - width_ / 5, 0, width_ / 5, height_);
}

// ---- loading

void CPicFullWnd::BeginNewPicture() {
  placeholder_ = QImage();
  wholeAsked_ = false;
  cur_->other->Drop();
  cur_ = cur_->other;
  cur_->Reset();
  manualView_ = false;
  rotation_ = 0;
  animated_ = false;
  framePlaying_ = false;
  frameDir_ = 0;
  growAllowed_ = false;
  pointZoom_ = false;
  lastZoomPoint_ = QPoint(-1, -1);
  if (aniBar_) aniBar_->hide();
  if (frame_) frame_->SetRotationUnsaved(false);
}

void CPicFullWnd::ShowNotice(const WCHAR* text) {
  PopupNotifyWnd(ShowsTr(text), 2, theShowsApp ? theShowsApp->m_hIcon : QIcon());
  PlayNoticeSound();
}

bool CPicFullWnd::ShowPicture(int index, int flags) {
  std::lock_guard<std::mutex> hold(lock_);
  CPictureListView* list = List();
  if (!list || !list->GetListFolder()) return false;
  CQVListFolder* seq = list->GetListFolder();
  const int count = seq->GetFileCount();
  if (index < -2 || index >= count) return false;
  const bool asked = index >= 0;
  const bool back = index == kShowPrev;
  const bool loop = Browse().bLoop;
  if (index_ < 0 && index < 0 && !path_.IsEmpty()) {
    // Opened by path: steps start from its place in the listed folder.
    for (int i = 0; i < count; ++i)
      if (list->GetItemFullFileName(i + list->GetFolderCount()) == path_) {
        index_ = i;
        break;
      }
  }
  const int old = index_;
  if (index == kShowNext) {
    index = seq->GetNextIndex(index_, 1, loop);
    if (index == index_ && !loop) {
      ShowNotice(u"This is the last one");
      return false;
    }
    direction_ = 1;
  } else if (index == kShowPrev) {
    index = seq->GetPrevIndex(index_, loop);
    if (index == index_ && !loop) {
      ShowNotice(u"This is the first one");
      return false;
    }
    direction_ = -1;
  }
  if (index < 0 || index >= list->GetFileCount()) return false;
  index_ = index;
  BeginNewPicture();
  const int itemIndex = index + list->GetFolderCount();
  item_ = list->GetListFile(itemIndex);
  // A gallery item is shown from its copy in the viewer's size, downloaded when missing.
  CQuorvaneShowsDownloadFileList* downloads = Downloads();
  const bool gallery = item_ && item_->m_pOnline && downloads;
  TStringW path = gallery ? downloads->GetRelatedPicFileName(downloads->GetFolder().c_str(), item_)
                          : list->GetItemFullFileName(itemIndex);
  {
    std::lock_guard<std::mutex> p(pathMutex_);
    path_ = path;
  }
  if (path.IsEmpty()) return false;
  if (firstPicture_ && frame_) frame_->setWindowTitle(QString::fromUtf16(path.c_str()));
  const qint64 now = clock_.elapsed();
  noSwitchAni_ = (index_ == old) || (now - lastSwitch_ < 600);
  lastSwitch_ = now;
  growAllowed_ = asked;
  if (!Browse().bSwitchAni || (flags & kShowNoAnimation)) {
    growAllowed_ = false;
    noSwitchAni_ = true;
  }
  KillTimer(kFrameTimer);
  framePlaying_ = false;
  StopSwitch();
  animate_.HideSplash();
  if (gallery) {
    ShowGalleryItem(back);
    return true;
  }
  if (!RequestCurrent()) {
    animate_.SetLoadingText(ShowsTr(u"Loading"));
    animate_.Show(true);
    Redraw();
  }
  PrefetchNeighbours(index_);
  return true;
}

void CPicFullWnd::ShowGalleryItem(bool back) {
  downloadProgress_ = -1;
  animate_.SetProgress(-1);
  if (IsFile(path_.c_str())) {
    if (!RequestCurrent()) {
      animate_.SetLoadingText(ShowsTr(u"Loading"));
      animate_.Show(true);
      Redraw();
    }
    return;
  }
  {
    // Its thumbnail stands in while the picture comes.
    std::lock_guard<CQVPicListView::ListMutex> hold(List()->GetListMutex());
    if (item_->m_pImage && item_->m_pImage->IsValid()) placeholder_ = item_->m_pImage->ToQImage();
  }
  animate_.SetLoadingText(ShowsTr(u"Downloading"));
  animate_.Show(true);
  Redraw();
  // Up to nine pictures from this one in the travel direction, this one first.
  const int files = List() ? List()->GetFileCount() : 0;
  const int last = back ? std::max(0, index_ - 8) : std::min(index_ + 8, files - 1);
  Downloads()->StartDownloadPicFile(index_, last);
}

void CPicFullWnd::OnGalleryDownloaded(int error, CQVListFile* item) {
  // Only the picture still shown; the record is not touched otherwise.
  if (!item || item != item_) return;
  KillTimer(kFrameTimer);
  framePlaying_ = false;
  StopSwitch();
  animate_.Show(false);
  animate_.HideSplash();
  downloadProgress_ = -1;
  animate_.SetProgress(-1);
  const QImage splash(QStringLiteral(":/bitmap/1030.png"));
  if (error != 0) {
    animate_.ShowSplash(QStringLiteral("%1:%2").arg(ShowsTr(u"Error Code")).arg(error), splash);
    Redraw();
    return;
  }
  const TStringW file = path_;
  if (!IsFile(file.c_str())) {
    animate_.ShowSplash(QStringLiteral("File missing"), splash);
    Redraw();
    return;
  }
  BeginNewPicture();
  noSwitchAni_ = true;
  CQVImageCache* cache = Cache();
  EstimateFitBox();
  if (!cache || !cache->LoadRealImage(nullptr, file.c_str())) {
    animate_.SetLoadingText(ShowsTr(u"Loading"));
    animate_.Show(true);
    Redraw();
  }
}

bool CPicFullWnd::IsCurrentFile(const WCHAR* path) const {
  std::lock_guard<std::mutex> p(pathMutex_);
  return path && path_ == TStringW(path);
}

bool CPicFullWnd::LoadWholePicture() {
  ST_PicSlot& s = *cur_;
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
  if (wholeAsked_ || !cur_->cached || !Cache()) return;
  wholeAsked_ = true;
  Cache()->LoadWholeImage(item_, cur_->cached->m_strPath.c_str());
}

bool CPicFullWnd::RequestCurrent() {
  CQVImageCache* cache = Cache();
  if (!cache) return false;
  EstimateFitBox();
  if (item_ && item_->IsShellItem()) return cache->LoadShellImage(item_, path_.c_str());
  return cache->LoadRealImage(item_, path_.c_str());
}

bool CPicFullWnd::ShowFile(const WCHAR* path) {
  if (!path || !*path) return false;
  {
    std::lock_guard<std::mutex> hold(lock_);
    index_ = -1;
    item_ = nullptr;
    BeginNewPicture();
    std::lock_guard<std::mutex> p(pathMutex_);
    path_ = path;
  }
  if (firstPicture_ && frame_) frame_->setWindowTitle(QString::fromUtf16(path));
  KillTimer(kFrameTimer);
  framePlaying_ = false;
  noSwitchAni_ = true;
  animate_.HideSplash();
  if (!RequestCurrent()) {
    animate_.SetLoadingText(ShowsTr(u"Loading"));
    animate_.Show(true);
    Redraw();
  }
  return true;
}

void CPicFullWnd::PrefetchNeighbours(int index) {
  CPictureListView* list = List();
  if (!list || !list->GetListFolder()) return;
  CQVListFolder* seq = list->GetListFolder();
  const bool loop = Browse().bLoop;
  if (firstPicture_) {
    firstPicture_ = false;
    const int behind = seq->GetNextIndex(index, -direction_, loop);
    if (behind != index) PrefetchPicture(behind);
  }
  int j = index;
  for (int n = 0; n < 3; ++n) {
    const int next = seq->GetNextIndex(j, direction_, loop);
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
    std::lock_guard<std::mutex> p(pathMutex_);
    if (path_ != TStringW(path ? path : u"")) return false;
  }
  image->AddRef();
  if (!PostMessage(WM_QV_IMAGE_READY, 0, reinterpret_cast<LPARAM>(image))) image->Release();
  return true;
}

bool CPicFullWnd::OnImageFailed(const WCHAR* path, const WCHAR* message) {
  std::lock_guard<std::mutex> p(pathMutex_);
  if (path_ != TStringW(path ? path : u"")) return false;
  failure_ = message ? message : u"";
  PostMessage(WM_QV_IMAGE_FAILED, 0, 0);
  return true;
}

void CPicFullWnd::OnPictureReady(CKXCacheImage* image) {
  {
    // A picture that stopped being current while the message travelled.
    std::lock_guard<std::mutex> p(pathMutex_);
    if (image->m_strPath != path_) {
      image->Release();
      return;
    }
  }
  ST_PicSlot& now = *cur_;
  if (wholeAsked_ && now.cached == image && !image->IsReduced()) {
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
  if (item_) {
    item_->m_info.nWidth = static_cast<int32_t>(image->FullWidth());
    item_->m_info.nHeight = static_cast<int32_t>(image->FullHeight());
    item_->m_info.nBpp = image->GetBpp();
  }
  KillTimer(kFrameTimer);
  framePlaying_ = false;
  ST_PicSlot& s = *cur_;
  s.SetCached(image);
  s.anchorX = static_cast<int>(image->FullWidth()) / 2;
  s.anchorY = static_cast<int>(image->FullHeight()) / 2;
  animate_.Show(false);
  animate_.HideSplash();
  if (mode_ == MODE_LOCK) {
    s.scale = lockZoom_;
    noSwitchAni_ = true;
  } else {
    s.scale = 1.0f;
  }
  if (image->GetNumFrames() > 1) {
    if (image->GetType() == 6 || HasTifExtension(path_)) {
      image->SetFrameDelay(static_cast<DWORD>(Browse().iPlaySpeedTime * 100));
    } else {
      StartFrameTimer();
    }
    animated_ = true;
  }
  // Laid out first, so a fitted picture is reduced once here and not at every paint.
  StopSwitch();
  LayoutPreviewStrip();
  UpdateAnimationBar();
  RenderPicture(true);
  UpdateTitle();
  if (image->m_bDamaged) ShowNotice(u"The file is damaged: part of the picture is missing");
  const bool previous = cur_->other->cached && !cur_->other->shown.isNull();
  if (animated_ || !previous) Redraw();
  else if (growAllowed_ && !noSwitchAni_) StartSwitch(kGrowTimer);
  else if (!noSwitchAni_) StartSwitch(kSlideTimer);
  else Redraw();
}

void CPicFullWnd::UpdateAnimationBar() {
  if (!aniBar_) return;
  const CKXCacheImage* c = cur_->cached;
  if (!animated_ || !c) {
    aniBar_->hide();
    return;
  }
  aniBar_->SetCaption(static_cast<int>(c->GetNumFrames()), static_cast<int>(c->GetFrameDelay()));
  if (!aniBar_->IsPlaced()) {
    // First time: centred over the window, its top a few bar heights above the bottom edge.
    aniBar_->adjustSize();
    const int lift = (IsFullScreen() ? 2 : 3) * aniBar_->height();
    const QPoint at = mapToGlobal(QPoint((width_ - aniBar_->width()) / 2, height_ - lift));
    aniBar_->move(at);
    aniBar_->SetPlaced();
  }
  aniBar_->show();
}

bool CPicFullWnd::IsZoomHeld() const {
  return frame_ && frame_->GetNavigationBar() && frame_->GetNavigationBar()->IsZoomHeld();
}

void CPicFullWnd::StartSwitch(UINT_PTR timer) {
  aniStep_ = 0;
  sliding_ = timer == kSlideTimer;
  growing_ = timer == kGrowTimer;
  SetTimer(timer, kSwitchMs);
}

void CPicFullWnd::StopSwitch() {
  KillTimer(kSlideTimer);
  KillTimer(kGrowTimer);
  sliding_ = growing_ = false;
  aniStep_ = 0;
}

void CPicFullWnd::SwitchStep(UINT_PTR timer) {
  if (timer == kSlideTimer && IsZoomHeld()) return;
  if (aniStep_ >= 13) {
    StopSwitch();
    return;
  }
  const int n = aniStep_++;
  if (n > 11) {
    Redraw();
    return;
  }
  if (memDC_.GetImage().isNull()) return;
  const ST_PicSlot& now = *cur_;
  const ST_PicSlot& before = *cur_->other;
  QPainter p(&memDC_.GetImage());
  p.fillRect(0, 0, width_, height_, BackColor());
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  if (timer == kSlideTimer) {
    const int s = n * width_ / 12;
    p.drawImage(QRect(before.left - direction_ * s, before.top, before.dispWidth, before.dispHeight), before.shown);
    p.drawImage(QRect(direction_ * (width_ - s) + now.left, now.top, now.dispWidth, now.dispHeight), now.shown);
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
  animate_.Show(false);
  animate_.ShowSplash(QString::fromUtf16(failure_.c_str()), splash);
  if (frame_) frame_->setWindowTitle(QString::fromUtf16(path_.c_str()));
  Redraw();
}

void CPicFullWnd::ReloadCurrent() {
  if (Cache()) Cache()->ClearCache();
  if (item_ && List()) {
    // A tool has rewritten the file: the cache knows a picture by the list's
    // stamp of it, which must be the file's new one.
    QFileInfo info(QString::fromUtf16(path_.c_str()));
    std::lock_guard<CQVPicListView::ListMutex> hold(List()->GetListMutex());
    if (info.exists()) {
      item_->m_nSize = info.size();
      item_->m_nModifyTime = info.lastModified().toSecsSinceEpoch();
    }
  }
  if (index_ < 0) {
    const TStringW path = path_;
    ShowFile(path.c_str());
  } else {
    ShowPicture(index_, kShowNoAnimation);
  }
}

void CPicFullWnd::UpdateTitle() {
  const ST_PicSlot& s = *cur_;
  if (s.scale == 0 || !frame_) return;
  int32_t w = 0, h = 0, bpp = 0;
  int64_t size = 0, time = 0;
  if (item_) {
    w = item_->m_info.nWidth;
    h = item_->m_info.nHeight;
    bpp = item_->m_info.nBpp;
    size = item_->m_nSize;
    time = item_->m_nModifyTime;
  } else if (s.cached && s.cached->IsValid()) {
    w = static_cast<int32_t>(s.cached->FullWidth());
    h = static_cast<int32_t>(s.cached->FullHeight());
    bpp = s.cached->GetBpp();
    const QFileInfo fi(QString::fromUtf16(path_.c_str()));
    size = fi.size();
    time = fi.lastModified().toSecsSinceEpoch();
  } else {
    return;
  }
  const auto* online = item_ ? static_cast<const CQVOnlineFile*>(item_->m_pOnline) : nullptr;
  // A gallery picture: its name and the size of the copy shown; just its name while it comes.
  if (online && !(s.cached && s.cached->IsValid())) {
    frame_->setWindowTitle(QString::fromUtf16(online->strName.c_str()));
    return;
  }
  if (online) size = QFileInfo(QString::fromUtf16(path_.c_str())).size();
  WCHAR sizeText[64] = {0};
  FormatByteSize(size, sizeText, 64, false);
  if (online) {
    frame_->setWindowTitle(QStringLiteral("%1        %2       %3 x %4 x %5       %6%")
                               .arg(QString::fromUtf16(online->strName.c_str()), QString::fromUtf16(sizeText))
                               .arg(w)
                               .arg(h)
                               .arg(bpp)
                               .arg(static_cast<int>(s.scale * 100)));
    return;
  }
  const TStringW timeText = TimeToStr(time);
  const QString title = QStringLiteral("%1        %2        %3       %4 x %5 x %6       %7%")
                            .arg(QString::fromUtf16(path_.c_str()), QString::fromUtf16(timeText.c_str()),
                                 QString::fromUtf16(sizeText))
                            .arg(w)
                            .arg(h)
                            .arg(bpp)
                            .arg(static_cast<int>(s.scale * 100));
  frame_->setWindowTitle(title);
}

void CPicFullWnd::StartFrameTimer() {
  const CKXCacheImage* c = cur_->cached;
  DWORD delay = c ? c->GetFrameDelay() : 0;
  if (c && c->GetNumFrames() > 1) {
    if (const CxImage* f = c->GetFrame(c->m_nFrameIndex)) delay = f->GetFrameDelay() ? f->GetFrameDelay() : delay;
  }
  SetTimer(kFrameTimer, (delay ? delay : 10) * 10);
  framePlaying_ = true;
}

void CPicFullWnd::StepFrame(bool backward) {
  CKXCacheImage* c = cur_->cached;
  if (!c || c->GetNumFrames() < 2) return;
  const int n = static_cast<int>(c->GetNumFrames());
  c->m_nFrameIndex = backward ? (c->m_nFrameIndex + n - 1) % n : (c->m_nFrameIndex + 1) % n;
  RenderPicture(false);
  Redraw();
}

void CPicFullWnd::FrameCommand(UINT id) {
  CKXCacheImage* c = cur_->cached;
  switch (id) {
    case ID_VIEW_ANI_RESTART:
      if (framePlaying_) {
        frameDir_ = 0;
        if (c) c->m_nFrameIndex = 0;
      } else {
        StartFrameTimer();
      }
      break;
    case ID_VIEW_ANI_PLAY:
      if (framePlaying_) StopFrameTimer();
      else StartFrameTimer();
      break;
    case ID_VIEW_ANI_NEXT:
    case ID_VIEW_ANI_PREV:
      StopFrameTimer();
      frameDir_ = id == ID_VIEW_ANI_PREV ? 1 : 0;
      StepFrame(id == ID_VIEW_ANI_PREV);
      break;
    default:
      break;
  }
}

void CPicFullWnd::OnTimer(UINT_PTR id) {
  if (id == kAnimateTimerId) {
    const int progress = downloadProgress_;
    if (progress >= 0) animate_.SetProgress(progress);
    if (animate_.OnTimer()) Redraw();
    return;
  }
  if (animate_.IsVisible()) return;
  if (id == kSlideTimer || id == kGrowTimer) {
    SwitchStep(id);
    return;
  }
  if (id == kFrameTimer && framePlaying_ && !IsZoomHeld()) {
    StepFrame(frameDir_ == 1);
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
      if (lParam) ShowPicture(index_, static_cast<int>(lParam));
      else Redraw();
      return 0;
    case WM_QV_GALLERY_DOWNLOADED:
      OnGalleryDownloaded(static_cast<int>(wParam), reinterpret_cast<CQVListFile*>(lParam));
      return 0;
    case WM_QV_LOADING:
      animate_.Show(wParam != 0);
      Redraw();
      return 0;
    default:
      return qv::CWnd::WindowProc(msg, wParam, lParam);
  }
}

// ---- operations

bool CPicFullWnd::CopyToClipboard() {
  LoadWholePicture();
  const CKXCacheImage* c = cur_->cached;
  if (!c || !c->IsValid()) return false;
  const QImage img = c->ToQImage();
  if (img.isNull()) {
    MyMessageBox(ShowsTr(u"Unable to set clipboard data"), frame_, QVMB_ERROR);
    return false;
  }
  if (!path_.IsEmpty()) {
    TStringSet set;
    set.Insert(path_);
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
  if (path_.IsEmpty() || !format) return false;
  const QString f = QString::fromUtf16(format);
  DWORD type = 0;
  if (f.compare(QLatin1String("JPG"), Qt::CaseInsensitive) == 0) type = 3;
  else if (f.compare(QLatin1String("WebP"), Qt::CaseInsensitive) == 0) type = 21;
  else if (f.compare(QLatin1String("PNG"), Qt::CaseInsensitive) == 0) type = 4;
  else if (f.compare(QLatin1String("BMP"), Qt::CaseInsensitive) == 0) type = 1;
  else return false;
  CKXImage image;
  if (!image.LoadFile(path_.c_str())) return false;
  QString target = QString::fromUtf16(path_.c_str());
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
  const QPoint at = frame_ ? frame_->mapToGlobal(QPoint(0, 0)) : QPoint();
  PopupNotifyWnd(text, 1, theShowsApp ? theShowsApp->m_hIcon : QIcon(), &at);
  if (gpPictureList) gpPictureList->PostMessage(3073, 1, 0);
  return ok;
}

bool CPicFullWnd::SaveRotation() {
  // Never a reduced decode written over the file.
  if (!LoadWholePicture()) return false;
  CKXCacheImage* c = cur_->cached;
  if (!c || !c->IsValid() || path_.IsEmpty()) return false;
  const int rot = NormRotation(rotation_);
  if (rot == 90) c->RotateRight();
  else if (rot == 180) c->Rotate180();
  else if (rot == 270) c->RotateLeft();
  rotation_ = 0;
  ClearReadOnlyAttr(path_.c_str());
  const int type = CQuorvaneShowsApp::ImageTypeFromExtension(path_.c_str());
  // The picture is upright now: what it says of its orientation no longer holds.
  c->SetExifOrientation(1);
  const bool ok = c->SaveFile(path_.c_str(), type > 0 ? static_cast<DWORD>(type) : 0);
  if (!ok) {
    ShowFailtoSaveFile(path_.c_str(), frame_);
    // The shown picture stays as it was: turn it back and keep the turn unsaved.
    if (rot == 90) c->RotateLeft();
    else if (rot == 180) c->Rotate180();
    else if (rot == 270) c->RotateRight();
    rotation_ = rot;
  } else {
    // The file's facts changed with it: the title and the list show the new ones.
    const QFileInfo fi(QString::fromUtf16(path_.c_str()));
    if (item_) {
      std::unique_lock<CPictureListView::ListMutex> lk;
      if (CPictureListView* list = List()) lk = std::unique_lock<CPictureListView::ListMutex>(list->GetListMutex());
      item_->m_info.nWidth = static_cast<int32_t>(c->GetWidth());
      item_->m_info.nHeight = static_cast<int32_t>(c->GetHeight());
      item_->m_info.nBpp = c->GetBpp();
      item_->m_nSize = item_->m_info.nSize = fi.size();
      item_->m_nModifyTime = item_->m_info.nModifyTime = fi.lastModified().toSecsSinceEpoch();
    }
    if (index_ >= 0 && gpPictureList) gpPictureList->UpdateItemIcon(index_ + gpPictureList->GetFolderCount(), true);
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
  stripDirty_ = true;
  if (index == index_) {
    const int count = list->GetFileCount();
    if (count == 0) return;
    index_ = -1;
    ShowPicture(std::min(index, count - 1), kShowNoAnimation);
  } else if (index < index_) {
    --index_;
  }
  LayoutPreviewStrip();
  Redraw();
}

// ---- events

void CPicFullWnd::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (memDC_.GetImage().isNull()) {
    p.fillRect(rect(), BackColor());
    return;
  }
  p.drawImage(0, 0, memDC_.GetImage());
}

void CPicFullWnd::resizeEvent(QResizeEvent*) {
  const int w = width(), h = height();
  if (w <= 0 || h <= 0 || (w == width_ && h == height_)) return;
  width_ = w;
  height_ = h;
  UpdateFitRect();
  stripDirty_ = true;
  memDC_.AdjustGDIBitmap(w, h, 32);
  memDC_.GetImage().fill(BackColor());
  if (mode_ == MODE_AUTO) cur_->scale = 1.0f;
  LayoutPreviewStrip();
  RenderPicture(false);
  UpdateTitle();
  Redraw();
}

void CPicFullWnd::ApplyCursor() {
  switch (cursorKind_) {
    case CURSOR_PREV: setCursor(Qt::PointingHandCursor); break;
    case CURSOR_NEXT: setCursor(Qt::PointingHandCursor); break;
    case CURSOR_HAND: setCursor(panning_ ? Qt::ClosedHandCursor : Qt::OpenHandCursor); break;
    default: unsetCursor(); break;
  }
}

void CPicFullWnd::mouseMoveEvent(QMouseEvent* e) {
  if (multiContact_) return;
  const QPoint pt = e->pos();
  ST_PicSlot& s = *cur_;
  if (!(e->buttons() & Qt::LeftButton)) {
    buttonDown_ = false;
    // In full screen the hidden bar comes back at the edge the pointer reaches.
    CNavigationBar* bar = frame_ ? frame_->GetNavigationBar() : nullptr;
    if (IsFullScreen() && bar && !bar->isVisible()) {
      if (pt.y() >= height_ - bar->GetRowHeight()) frame_->PlaceNavigationBar(false);
      else if (pt.y() < bar->GetRowHeight()) frame_->PlaceNavigationBar(true);
    }
    const int hit = HitTestPreviewStrip(pt);
    if (hit != hover_) {
      hover_ = hit;
      PostMessage(WM_QV_FULLWND_REFRESH, 0, 0);
    }
    const QRect pic(s.left, s.top, s.dispWidth, s.dispHeight);
    if (hit >= 0) {
      cursorKind_ = CURSOR_DEFAULT;
    } else if (s.dispWidth > width_ || s.dispHeight > height_ || (!exactFit_ && pic.contains(pt) && manualView_)) {
      cursorKind_ = CURSOR_HAND;
    } else if (PrevZone().contains(pt)) {
      cursorKind_ = CURSOR_PREV;
    } else if (NextZone().contains(pt)) {
      cursorKind_ = CURSOR_NEXT;
    } else {
      cursorKind_ = CURSOR_DEFAULT;
    }
    manualView_ = false;
  } else if (panning_) {
    cursorKind_ = CURSOR_HAND;
    if (!exactFit_) {
      s.left += pt.x() - lastPoint_.x();
      s.top += pt.y() - lastPoint_.y();
      manualView_ = true;
      UpdateAnchor(nullptr);
      LayoutPicture();
      Redraw();
    }
  } else if (buttonDown_ && downPoint_.x() >= 0 && !dragStarted_ && !rect().contains(pt)) {
    StartDrag();
  }
  ApplyCursor();
  lastPoint_ = pt;
}

void CPicFullWnd::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(e);
    return;
  }
  setFocus();
  buttonDown_ = true;
  dragStarted_ = false;
  const QPoint pt = e->pos();
  lastPoint_ = pt;
  downPoint_ = animate_.IsVisible() ? QPoint(-1, -1) : pt;
  ST_PicSlot& s = *cur_;
  const bool fits = s.dispWidth <= width_ && s.dispHeight <= height_;
  const int cell = HitTestPreviewStrip(pt);
  if (cell >= 0) {
    // The columns keep their files: the clicked one is inside them.
    if (cell != index_) ShowPicture(cell, kShowNoAnimation);
    stripDirty_ = false;
    downPoint_ = QPoint(-1, -1);
  } else if (!touchInProgress_ && fits && PrevZone().contains(pt)) {
    ShowPicture(kShowPrev, kShowNoAnimation);
    downPoint_ = QPoint(-1, -1);
  } else if (!touchInProgress_ && fits && NextZone().contains(pt)) {
    ShowPicture(kShowNext, kShowNoAnimation);
    downPoint_ = QPoint(-1, -1);
  } else if (!exactFit_ && QRect(s.left, s.top, s.dispWidth, s.dispHeight).contains(pt)) {
    panning_ = true;
    manualView_ = true;
    cursorKind_ = CURSOR_HAND;
    ApplyCursor();
  }
}

void CPicFullWnd::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  if (!buttonDown_ || multiContact_) {
    buttonDown_ = multiContact_ = false;
    return;
  }
  if (!panning_ && downPoint_.x() >= 0) {
    const int dx = downPoint_.x() - e->pos().x(), dy = downPoint_.y() - e->pos().y();
    if (dx > width_ / 16 && std::abs(dy) < std::abs(dx)) {
      ShowPicture(kShowNext, 0);
    } else if (dx < -(width_ / 16) && std::abs(dy) < std::abs(dx)) {
      ShowPicture(kShowPrev, 0);
    } else if (IsFullScreen() && frame_) {
      // A click in full screen hides the bar, or brings it back at the bottom.
      CNavigationBar* bar = frame_->GetNavigationBar();
      const bool show = !(bar && bar->isVisible());
      if (!show) bar->hide();
      else frame_->PlaceNavigationBar(false);
      ShowPreviewStrip(show, false);
    }
  }
  downPoint_ = QPoint(-1, -1);
  buttonDown_ = manualView_ = multiContact_ = panning_ = false;
}

void CPicFullWnd::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || touchInProgress_) return;
  const QPoint pt = e->pos();
  if (PrevZone().contains(pt)) {
    ShowPicture(kShowPrev, kShowNoAnimation);
  } else if (NextZone().contains(pt)) {
    ShowPicture(kShowNext, kShowNoAnimation);
  } else if (frame_ && !IsFullScreen()) {
    frame_->RunCommand(ID_VIEW_FULL_SCREEN);
  }
  downPoint_ = QPoint(-1, -1);
}

void CPicFullWnd::leaveEvent(QEvent*) {
  if (buttonDown_ && !panning_ && downPoint_.x() >= 0 && !dragStarted_) StartDrag();
}

void CPicFullWnd::StartDrag() {
  if (path_.IsEmpty()) return;
  dragStarted_ = true;
  auto* drag = new QDrag(this);
  auto* data = new QMimeData;
  data->setUrls({QUrl::fromLocalFile(QString::fromUtf16(path_.c_str()))});
  drag->setMimeData(data);
  drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
  buttonDown_ = false;
  downPoint_ = QPoint(-1, -1);
}

void CPicFullWnd::wheelEvent(QWheelEvent* e) {
  const qint64 now = clock_.elapsed();
  const int delta = e->angleDelta().y();
  const bool zoom = theShowsApp && theShowsApp->m_setting.bMouseWheelZoom;
  const qint64 since = now - lastWheel_;
  lastWheel_ = now;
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
      if (frame_) frame_->ToggleFullScreen();
      return;
    case Qt::Key_Delete:
      if (frame_) frame_->DeleteCurrent(false);
      return;
    case Qt::Key_F1:
      if (frame_) frame_->ShowFileInfo();
      return;
    case Qt::Key_F2:
      if (frame_) frame_->RenameCurrent();
      return;
    case Qt::Key_Space:
      if (frame_) frame_->ToggleSlideshow(true);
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
  if (ctrl && e->key() == Qt::Key_P && frame_) {
    frame_->ExecuteCommand(ID_PRINT);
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
  multiContact_ = points.size() > 1;
  for (const auto& tp : points) {
    const int id = tp.id() % 10;
    if (id < 0) continue;
    if (tp.state() == Qt::TouchPointPressed) {
      touchInProgress_ = true;
      touchStart_[id] = touchNow_[id] = tp.pos();
      touchDown_[id] = true;
    } else if (tp.state() == Qt::TouchPointReleased) {
      touchDown_[id] = false;
    } else {
      if (!touchDown_[id]) {
        touchStart_[id] = tp.pos();
        touchDown_[id] = true;
      }
      touchNow_[id] = tp.pos();
    }
  }
  if (e->type() == QEvent::TouchUpdate && multiContact_) manualView_ = false;
  if (touchDown_[0] && touchDown_[1] && e->type() == QEvent::TouchUpdate) {
    const double d0 = QLineF(touchStart_[0], touchStart_[1]).length();
    const double d1 = QLineF(touchNow_[0], touchNow_[1]).length();
    if (d0 != d1 && std::abs(d0 - d1) > 10) {
      for (int i = 0; i < 10; ++i) touchStart_[i] = touchNow_[i];
      const QPoint mid = ((touchNow_[0] + touchNow_[1]) / 2).toPoint();
      if (d0 < d1) ZoomIn(&mid);
      else ZoomOut(&mid);
    }
  }
  if (e->type() == QEvent::TouchEnd || e->type() == QEvent::TouchCancel) {
    touchInProgress_ = false;
    for (bool& d : touchDown_) d = false;
    multiContact_ = false;
  }
}
