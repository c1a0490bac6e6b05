/*
 * Keeps the view of the current picture (scale, turn, position, mode) and paints it. There are two
 * slots: m_cur is the current picture, its other the one before, kept for the transition.
 * ShowPicture or ShowFile picks a file through m_loader and BeginNewPicture swaps the slots; the
 * decoded picture arrives in OnPictureReady through WM_QV_IMAGE_READY. LayoutPicture then sets
 * size and place, RenderPicture makes the slot's shown image, and Redraw composes it into m_memDC,
 * which paintEvent copies out. That order matters, because layout can change the scale that
 * rendering reads.
 */
#include "browser/viewer/pic_full_wnd.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QScreen>

#include <cmath>

#include "browser/main_frame.h"
#include "browser/viewer/ani_ctrl_bar.h"
#include "browser/viewer/mci_control.h"
#include "browser/viewer/navigation_bar.h"
#include "browser/viewer/pic_full_frame.h"
#include "browser/viewer/viewer_shared.h"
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

// Set by the constructor. The destructor clears it only if it still points to the window being
// destroyed, so a newer window is not lost.
CPicFullWnd* gpPicFullWnd = nullptr;

namespace {

using qvviewer::Browse;
using qvviewer::Cache;
using qvviewer::Downloads;
using qvviewer::List;
using qvviewer::NormRotation;
constexpr UINT_PTR kFrameTimer = CPicTransition::kFrameTimer;
constexpr UINT_PTR kSlideTimer = CPicTransition::kSlideTimer;
constexpr UINT_PTR kGrowTimer = CPicTransition::kGrowTimer;

// Compares only the start of the extension, so tif, TIF and tiff all match. A leading dot is
// skipped, and a path without an extension gives false.
bool HasTifExtension(const TStringW& path) {
  const WCHAR* ext = GetFileExtPtr(path.c_str());
  if (!ext || !*ext) return false;
  if (*ext == u'.') ++ext;
  return QString::fromUtf16(ext).startsWith(QLatin1String("tif"), Qt::CaseInsensitive);
}

}  // namespace

// ---- slots

void ST_PicSlot::Drop() {
  // The cached picture is counted and gets released, while the rendered copy belongs to the slot
  // and is deleted. Both pointers are cleared, so a second Drop does nothing.
  if (cached) cached->Release();
  cached = nullptr;
  delete rendered;
  rendered = nullptr;
  shown = QImage();
}

// Takes over the caller's reference and adds none. Setting the picture already held releases
// nothing.
void ST_PicSlot::SetCached(CKXCacheImage* image) {
  if (cached && cached != image) cached->Release();
  cached = image;
}

// The scale keeps its old value here. OnPictureReady sets it when the picture arrives, and until
// then the missing cached picture stops layout and rendering.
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
    : QWidget(parent), qv::CWnd(this), m_frame(frame), m_animate(this), m_loader(this), m_transition(this) {
  setObjectName(QStringLiteral("QuorvaneViewerFullWnd"));
  // paintEvent must cover the whole window, because with these attributes Qt does not clear it
  // first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  setAttribute(Qt::WA_AcceptTouchEvents);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setAcceptDrops(false);
  m_slots[0].other = &m_slots[1];
  m_slots[1].other = &m_slots[0];
  // BeginNewPicture below swaps the slots, so the first picture lands in slot 0.
  m_cur = &m_slots[1];
  // The distance the pointer may move between zoom steps before a new anchor is taken: a twentieth
  // of the screen width, 96 pixels on a screen 1920 wide.
  if (QScreen* s = QGuiApplication::primaryScreen()) m_reanchor = s->availableGeometry().width() / 20;
  m_clock.start();
  // The value read is kept beside the working one, and the destructor writes the setting back only
  // when the two differ.
  m_modeRead = m_mode = qBound(0, theCfg.GetInt(nullptr, u"ShowMode", 0), 3);
  m_modeBefore = m_mode;
  // Stored in percent and used as a factor: 250 becomes 2.5. Values are held between 0.2 and 10.
  m_lockZoomRead = m_lockZoom = qBound(0.2f, theCfg.GetInt(nullptr, u"fLockZoom", 100) / 100.0f, 10.0f);
  BeginNewPicture();
  if (frame) m_aniBar = new CAniCtrlToolbar(frame, frame);
  if (Cache()) Cache()->SetCB(this);
  if (Downloads()) Downloads()->SetViewer(this);
  gpPicFullWnd = this;
}

CPicFullWnd::~CPicFullWnd() {
  // The downloads and the cache hold a pointer to this window, so they are detached before the
  // slots and members go.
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

// 0xFFFFFFFF stands for the palette's window colour. Other values carry red in the low byte:
// 0x00336699 gives red 0x99, green 0x66 and blue 0x33.
QColor CPicFullWnd::BackColor() const {
  const DWORD c = Browse().clrBackground;
  if (c == 0xFFFFFFFF) return palette().color(QPalette::Window);
  return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// Works only until the first resize, after which UpdateFitRect supplies the real box. For a
// maximised window on a 1920 x 1040 area, with a bar 60 high and columns 150 wide, the box is 1620
// x 980.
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
  const int side = m_strip.GetSideWidth();
  if (m_strip.IsVisible() && !IsFullScreen() && w > 2 * side) w -= 2 * side;
  cache->SetFitBox(w, std::max(1, h));
}

// Must run after a change of window size, full screen or column visibility and before layout. A
// window 1000 wide with columns of 150 gets a rectangle 700 wide starting at 150. The cache
// receives the same box, so what it fits while loading can match the size RenderPicture looks for.
void CPicFullWnd::UpdateFitRect() {
  m_fitRect = QRect(0, 0, m_width, m_height);
  // Windowed, fitted pictures leave room for the columns; in full screen they lie over it.
  const int side = m_strip.GetSideWidth();
  if (m_strip.IsVisible() && !IsFullScreen() && m_width > 2 * side) m_fitRect.adjust(side, 0, -side, 0);
  if (Cache()) Cache()->SetFitBox(m_fitRect.width(), m_fitRect.height());
}

// ---- thumbnail columns

void CPicFullWnd::ShowPreviewStrip(bool on, bool store) {
  // Visibility is set first because the fit rectangle depends on it, and the layout below depends
  // on that rectangle.
  m_strip.SetVisible(on, store);
  UpdateFitRect();
  // The scale starts again from 1, or a picture shrunk to fit beside the columns would stay small
  // after they are hidden. A view placed by hand is left alone.
  if (m_mode == MODE_AUTO && !m_manualView) m_cur->scale = 1.0f;
  LayoutPreviewStrip();
  RenderPicture(false);
  Redraw();
}

// In full screen the bar lies over this window, so the columns end one bar row above the bottom
// edge.
int CPicFullWnd::StripHeight() const {
  int avail = m_height;
  CNavigationBar* bar = m_frame ? m_frame->GetNavigationBar() : nullptr;
  if (IsFullScreen() && m_strip.IsVisible() && bar) avail -= bar->GetRowHeight();
  return avail;
}

void CPicFullWnd::LayoutPreviewStrip() {
  m_strip.Layout(List(), m_width, StripHeight(), m_loader.GetIndex(), m_loader.GetDirection());
  LayoutPicture();
}

void CPicFullWnd::OnThumbnailReady(int index) {
  if (m_strip.Shows(index)) PostMessage(WM_QV_FULLWND_REFRESH, 0, 0);
}

std::vector<CPicFullWnd::PreviewCell> CPicFullWnd::GetPreviewCells() const { return m_strip.GetCells(); }

int CPicFullWnd::HitTestPreviewStrip(const QPoint& pt) const { return m_strip.HitTest(pt, m_width); }

void CPicFullWnd::DrawPreviewCell(QPainter& p, const PreviewCell& cell) {
  m_strip.DrawCell(p, List(), cell, m_loader.GetIndex(), palette());
}

// Stores the picture point under a window point, the centre by default, in unscaled pixels of the
// picture as turned. With left 100 and scale 2, window x 300 gives anchor 100; the zoom steps then
// place left at the point minus anchor times scale. A zero scale would divide by zero and is
// handled apart.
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

// Computes the shown size from the full size, even for a reduced decode, and then the position. In
// the fitted case it also writes the scale back, so callers must not assume that the scale they
// set survives.
void CPicFullWnd::LayoutPicture() {
  ST_PicSlot& s = *m_cur;
  if (!s.cached || !s.cached->IsValid()) return;
  m_exactFit = false;
  int srcW = static_cast<int>(s.cached->FullWidth()), srcH = static_cast<int>(s.cached->FullHeight());
  s.dispWidth = static_cast<int>(srcW * s.scale);
  s.dispHeight = static_cast<int>(srcH * s.scale);
  const int rot = NormRotation(m_rotation);
  // A quarter turn swaps width and height. The source size is swapped too, since the fit and the
  // scale below compare it with the turned shown size.
  if (rot == 90 || rot == 270) {
    std::swap(s.dispWidth, s.dispHeight);
    std::swap(srcW, srcH);
  }
  // A view moved or zoomed by hand gets only its new size; position and scale stay as the user
  // left them.
  if (m_manualView) return;
  // Measured against the fit rectangle: beside the columns when they are shown.
  const bool fits = s.dispWidth <= m_fitRect.width() && s.dispHeight <= m_fitRect.height();
  // Automatic mode stays at the present scale while the picture fits, or during a turn, and
  // otherwise goes on to the fit below. Lock and tile keep their scale even when the picture is
  // larger than the window.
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
    // Set when a side exactly fills the fit rectangle. The mouse handlers then do not pan, so a
    // drag over the picture can count as a swipe.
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
  // The scale follows from the fitted size: 4000 source pixels shown 1000 wide give 0.25. The
  // title, the zoom steps and RenderPicture go on from this value.
  s.scale = srcW ? static_cast<float>(s.dispWidth) / srcW : 1.0f;
  m_exactFit = true;
}

// Makes the image Redraw paints, by the cheapest route that applies: the loading thread's fitted
// copy, the reduced decode as it is, or a private copy that is scaled and turned.
void CPicFullWnd::RenderPicture(bool forceLayout) {
  ST_PicSlot& s = *m_cur;
  if (!s.cached || !s.cached->IsValid() || s.scale == 0) return;
  const int rot = NormRotation(m_rotation);
  if (s.scale < 1.0f && rot == 0 && !s.cached->m_fitted.isNull()) {
    // Shrunk already on the loading thread: only drawn here.
    const QSize size = CQVImageCache::ScaledSize(static_cast<int>(s.cached->FullWidth()),
                                                 static_cast<int>(s.cached->FullHeight()), s.scale);
    // The prepared copy is usable only at exactly the wanted size. After a zoom or a change of the
    // fit box the sizes differ and the picture is scaled below.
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
  // For a picture with several frames the current one is the source. An index past the end starts
  // again at 0, and a frame that cannot be had is replaced by the picture itself.
  const CxImage* source = s.cached;
  if (s.cached->GetNumFrames() > 1) {
    if (s.cached->m_nFrameIndex >= s.cached->GetNumFrames()) s.cached->m_nFrameIndex = 0;
    source = s.cached->GetFrame(s.cached->m_nFrameIndex);
    if (!source) source = s.cached;
  }
  // Zoom and the rotations work in place, so they are done on a copy. The cached picture must stay
  // unscaled and unturned for the next rendering.
  s.rendered->Copy(*source, true, true, true);
  const CKXCacheImage* c = s.cached;
  // Tells whether the source's own width is the true one. A reduced decode must be measured by its
  // full size: 8000 pixels held as 2000 at scale 0.25 need 2000, where its own width would give
  // 500.
  const bool whole = source != c || !c->IsReduced();
  if (interim) {
    forceLayout = forceLayout || s.scale < 1.0f;
  } else if (s.scale < 1.0f || !whole) {
    const QSize size =
        CQVImageCache::ScaledSize(static_cast<int>(whole ? source->GetWidth() : c->FullWidth()),
                                  static_cast<int>(whole ? source->GetHeight() : c->FullHeight()), s.scale);
    // At scale 1 and above a whole picture is not enlarged here. It stays at its own size and
    // Redraw stretches it while painting.
    if (size != QSize(static_cast<int>(source->GetWidth()), static_cast<int>(source->GetHeight())))
      s.rendered->Zoom(size.width(), size.height());
    forceLayout = true;
  }
  // Turned after scaling, because the size above was computed in the axes of the unturned picture.
  if (rot == 90) s.rendered->RotateRight();
  else if (rot == 180) s.rendered->Rotate180();
  else if (rot == 270) s.rendered->RotateLeft();
  s.shown = s.rendered->ToQImage();
  if (forceLayout || rot == 90 || rot == 270) LayoutPicture();
}

// Layout comes first because it may change the scale that RenderPicture uses. The image is then
// made for the size Redraw expects.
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
  // The loading animation and the failure splash take the place of the picture. A placeholder, if
  // there is one, is drawn under the animation, fitted into the fit rectangle with its proportions
  // kept.
  if (m_animate.IsVisible() || m_animate.IsSplashVisible()) {
    const QImage& placeholder = m_loader.GetPlaceholder();
    if (m_animate.IsVisible() && !placeholder.isNull()) {
      const QSize size = placeholder.size().scaled(m_fitRect.size(), Qt::KeepAspectRatio);
      p.setRenderHint(QPainter::SmoothPixmapTransform);
      p.drawImage(QRect(m_fitRect.center() - QPoint(size.width() / 2, size.height() / 2), size), placeholder);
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
        // Smoothing stops at scale 4, so from 400 % up single pixels show as sharp blocks.
        p.setRenderHint(QPainter::SmoothPixmapTransform, s.scale < 4.0f);
        p.drawImage(to, s.shown);
      }
    }
  }
  // Painted after the picture, because in full screen the columns lie over it.
  m_strip.Draw(p, List(), m_loader.GetIndex(), palette());
  // The painter is closed before the frame is shown: showing it can resize this window, and
  // resizeEvent works on the same image.
  p.end();
  if (m_frame) m_frame->ShowFirstTime();
  update();
}

// Puts the anchor at the window centre: width 1000, anchor 400 and scale 2 give left -300.
// LayoutPicture keeps that position only for a view placed by hand and otherwise computes its own.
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
    // While the pointer stays near the last zoom point the anchor is reused, so rounding it to
    // whole pixels does not add up over many steps. A longer move, or a previous zoom without a
    // point, takes a new anchor.
    if (!m_pointZoom || std::hypot(d.x(), d.y()) > m_reanchor) UpdateAnchor(point);
    m_lastZoomPoint = *point;
    ref = *point;
  }
  m_pointZoom = point != nullptr;
  const float next = static_cast<float>(static_cast<double>(s.scale) * 1.1);
  // A step that would pass 100 % stops there: 0.95 times 1.1 is 1.045 and becomes 1.
  s.scale = (s.scale < 1.0f && next > 1.0f) ? 1.0f : next;
  s.left = static_cast<int>(ref.x() - s.anchorX * s.scale);
  s.top = static_cast<int>(ref.y() - s.anchorY * s.scale);
  // Without this LayoutPicture would centre or refit the picture and undo the step.
  m_manualView = true;
  UpdateTitle();
  Relayout();
}

void CPicFullWnd::ZoomOut(const QPoint* point) {
  ST_PicSlot& s = *m_cur;
  if (!s.cached) return;
  // The limit looks 0.1 of scale ahead and refuses when either side would fall below 10 pixels. A
  // picture 80 high may be zoomed out at scale 0.3 (16 pixels) but not at 0.2 (8 pixels).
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
  // Stops at 100 % on the way down as well: 1.05 divided by 1.1 is about 0.95 and becomes 1.
  s.scale = (s.scale > 1.0f && next < 1.0f) ? 1.0f : next;
  s.left = static_cast<int>(ref.x() - s.anchorX * s.scale);
  s.top = static_cast<int>(ref.y() - s.anchorY * s.scale);
  m_manualView = true;
  UpdateTitle();
  Relayout();
}

void CPicFullWnd::RotateLeft() { Turn(-90); }

void CPicFullWnd::RotateRight() { Turn(90); }

// The angle adds up with its sign, so left turns give -90, -180 and -270; a full circle returns to
// 0 and leaves nothing to save. Readers go through NormRotation to get 0, 90, 180 or 270.
void CPicFullWnd::Turn(int degrees) {
  m_rotation += degrees;
  if (m_rotation % 360 == 0) m_rotation = 0;
  // Lets automatic mode keep the zoom for this one layout, even if the turned picture no longer
  // fits. A later layout fits it again.
  m_rotating = true;
  Relayout();
  m_rotating = false;
  if (m_frame) m_frame->SetRotationUnsaved(m_rotation != 0);
}

void CPicFullWnd::SetModeAutomatic() {
  // The scale of 1 is a starting point: LayoutPicture keeps it when the picture fits and otherwise
  // computes the fit. That is why the title is updated after the layout.
  m_cur->scale = 1.0f;
  m_lockZoom = 1.0f;
  m_mode = MODE_AUTO;
  m_manualView = false;
  Relayout();
  UpdateTitle();
}

// In this mode LayoutPicture takes its fit branch for any picture size, unless the view was placed
// by hand, so that flag is cleared first.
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
  // Tiling repeats the image already rendered, so switching needs a repaint but no layout.
  Redraw();
}

void CPicFullWnd::ToggleLock() {
  if (m_mode == MODE_LOCK) {
    // ToggleTile shares m_modeBefore. Lock, tile on and tile off leave it at MODE_LOCK, and going
    // back to that would never unlock, so automatic mode is used then.
    m_mode = m_modeBefore == MODE_LOCK ? MODE_AUTO : m_modeBefore;
    m_lockZoom = 1.0f;
  } else {
    m_modeBefore = m_mode;
    m_mode = MODE_LOCK;
    m_lockZoom = m_cur->scale;
  }
}

void CPicFullWnd::SetFixedZoom(int percent) {
  // Fixed zoom is a lock at the given percentage, 150 giving 1.5, so the pictures opened next keep
  // it too.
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

// While panning the zone is empty and contains no point. Otherwise it is a fifth of the width: 200
// pixels in a window 1000 wide, starting where the columns end.
QRect CPicFullWnd::PrevZone() const {
  if (m_panning) return QRect();
  // With the columns shown the zones begin beside them.
  const int skip = m_strip.GetZoneSkip();
  return QRect(skip, 0, m_width / 5, m_height);
}

QRect CPicFullWnd::NextZone() const {
  if (m_panning) return QRect();
  const int skip = m_strip.GetZoneSkip();
  return QRect(m_width - skip - m_width / 5, 0, m_width / 5, m_height);
}

// ---- loading

void CPicFullWnd::BeginNewPicture() {
  m_loader.DropPlaceholder();
  m_loader.ResetWholePicture();
  // The older slot is emptied and becomes current, while the picture just shown stays in the other
  // slot for the transition. A call therefore discards the picture before last.
  m_cur->other->Drop();
  m_cur = m_cur->other;
  m_cur->Reset();
  m_manualView = false;
  m_rotation = 0;
  m_transition.Reset();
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

void CPicFullWnd::ShowLoading(const WCHAR* text) {
  m_animate.SetLoadingText(ShowsTr(text));
  m_animate.Show(true);
  Redraw();
}

// A value of 0 or more names a file, and the negative kShowPrev and kShowNext are turned into an
// index by the loader. Returns false when there is nothing to show; true means only that the
// picture was asked for, as it may still be loading.
bool CPicFullWnd::ShowPicture(int index, int flags) {
  std::lock_guard<std::mutex> hold(m_loader.GetLock());
  const bool asked = index >= 0;
  const bool back = index == kShowPrev;
  int old = -1;
  const WCHAR* notice = nullptr;
  index = m_loader.Resolve(index, &old, &notice);
  if (notice) ShowNotice(notice);
  if (index < 0) return false;
  m_loader.SetIndex(index);
  BeginNewPicture();
  bool gallery = false;
  if (!m_loader.SelectItem(index, &gallery)) return false;
  if (m_loader.IsFirstPicture() && m_frame) m_frame->setWindowTitle(QString::fromUtf16(m_loader.GetPath().c_str()));
  const qint64 now = m_clock.elapsed();
  // No transition for the same file again, or within 600 ms of the last switch, so a held arrow
  // key does not queue animations.
  m_noSwitchAni = (index == old) || (now - m_lastSwitch < 600);
  m_lastSwitch = now;
  // Set after BeginNewPicture, which clears it. OnPictureReady reads this and m_noSwitchAni later
  // to choose the transition, so both must be settled before the request.
  m_growAllowed = asked;
  if (!Browse().bSwitchAni || (flags & kShowNoAnimation)) {
    m_growAllowed = false;
    m_noSwitchAni = true;
  }
  // Timers of the previous picture are stopped now, or they would step the new, still empty slot.
  m_transition.StopFrames();
  m_transition.StopSwitch();
  m_animate.HideSplash();
  if (gallery) {
    ShowGalleryItem(back);
    return true;
  }
  // The loading animation stays up until OnPictureReady or OnPictureFailed takes it down.
  if (!RequestCurrent()) ShowLoading(u"Loading");
  m_loader.PrefetchNeighbours(index);
  return true;
}
// A gallery picture already on disk is requested like a local file. Otherwise the placeholder is
// shown while the download runs, and the end arrives in OnGalleryDownloaded. A progress of -1
// means none is known, and OnTimer passes on only values from 0 up.
void CPicFullWnd::ShowGalleryItem(bool back) {
  m_loader.SetDownloadProgress(-1);
  m_animate.SetProgress(-1);
  if (IsFile(m_loader.GetPath().c_str())) {
    if (!RequestCurrent()) ShowLoading(u"Loading");
    return;
  }
  m_loader.TakePlaceholder();
  ShowLoading(u"Downloading");
  m_loader.StartDownloads(back);
}
void CPicFullWnd::OnGalleryDownloaded(int error, CQVListFile* item) {
  // Only the picture still shown; the record is not touched otherwise.
  if (!item || item != m_loader.GetItem()) return;
  m_transition.StopFrames();
  m_transition.StopSwitch();
  m_animate.Show(false);
  m_animate.HideSplash();
  m_loader.SetDownloadProgress(-1);
  m_animate.SetProgress(-1);
  const QImage splash(QStringLiteral(":/bitmap/1030.png"));
  if (error != 0) {
    m_animate.ShowSplash(QStringLiteral("%1:%2").arg(ShowsTr(u"Error Code")).arg(error), splash);
    Redraw();
    return;
  }
  // A download can end without an error code and still leave no file, so the path is checked
  // before decoding is asked for.
  if (!IsFile(m_loader.GetPath().c_str())) {
    m_animate.ShowSplash(QStringLiteral("File missing"), splash);
    Redraw();
    return;
  }
  // The slots swap a second time, so the other one is now the empty slot of the wait and not the
  // previous picture.
  BeginNewPicture();
  m_noSwitchAni = true;
  EstimateFitBox();
  if (!m_loader.RequestDownloaded()) ShowLoading(u"Loading");
}
bool CPicFullWnd::IsCurrentFile(const WCHAR* path) const { return m_loader.IsCurrentFile(path); }
bool CPicFullWnd::LoadWholePicture() { return m_loader.LoadWholePicture(*m_cur); }
void CPicFullWnd::RequestWholePicture() { m_loader.RequestWholePicture(*m_cur); }
bool CPicFullWnd::RequestCurrent() {
  if (!Cache()) return false;
  EstimateFitBox();
  return m_loader.RequestCurrent();
}
bool CPicFullWnd::ShowFile(const WCHAR* path) {
  if (!path || !*path) return false;
  {
    // The lock covers the slot swap together with the change of path, so whoever takes it sees
    // both or neither.
    std::lock_guard<std::mutex> hold(m_loader.GetLock());
    BeginNewPicture();
    m_loader.SetFile(path);
  }
  if (m_loader.IsFirstPicture() && m_frame) m_frame->setWindowTitle(QString::fromUtf16(path));
  m_transition.StopFrames();
  m_noSwitchAni = true;
  m_animate.HideSplash();
  if (!RequestCurrent()) ShowLoading(u"Loading");
  return true;
}
void CPicFullWnd::PrefetchNeighbours(int index) { m_loader.PrefetchNeighbours(index); }
bool CPicFullWnd::PrefetchPicture(int index) { return m_loader.PrefetchPicture(index); }
bool CPicFullWnd::OnImageReady(CKXCacheImage* image, const WCHAR* path) { return m_loader.OnImageReady(image, path); }
bool CPicFullWnd::OnImageFailed(const WCHAR* path, const WCHAR* message) {
  return m_loader.OnImageFailed(path, message);
}
// The picture comes with a reference that this method must either release or hand to the slot
// through SetCached.
void CPicFullWnd::OnPictureReady(CKXCacheImage* image) {
  // A picture that stopped being current while the message travelled.
  if (!m_loader.KeepIfCurrent(image)) return;
  ST_PicSlot& now = *m_cur;
  if (m_loader.IsWholePictureAsked() && now.cached == image && !image->IsReduced()) {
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
  // Full dimensions are written to the list record before UpdateTitle reads them; the reduced size
  // would be wrong there.
  if (CQVListFile* item = m_loader.GetItem()) {
    item->m_info.nWidth = static_cast<int32_t>(image->FullWidth());
    item->m_info.nHeight = static_cast<int32_t>(image->FullHeight());
    item->m_info.nBpp = image->GetBpp();
  }
  m_transition.StopFrames();
  ST_PicSlot& s = *m_cur;
  s.SetCached(image);
  s.anchorX = static_cast<int>(image->FullWidth()) / 2;
  s.anchorY = static_cast<int>(image->FullHeight()) / 2;
  m_animate.Show(false);
  m_animate.HideSplash();
  // A locked zoom is carried over to the new picture. Otherwise the scale starts at 1 and the
  // layout below shrinks it where needed.
  if (m_mode == MODE_LOCK) {
    s.scale = m_lockZoom;
    m_noSwitchAni = true;
  } else {
    s.scale = 1.0f;
  }
  if (image->GetNumFrames() > 1) {
    // Frames of these pictures do not play by themselves. They get a delay from the play speed, 3
    // giving 300, and wait for the animation bar, while other multi-frame pictures start at once.
    if (image->GetType() == 6 || HasTifExtension(m_loader.GetPath())) {
      image->SetFrameDelay(static_cast<DWORD>(Browse().iPlaySpeedTime * 100));
    } else {
      StartFrameTimer();
    }
    m_transition.SetAnimated(true);
  }
  // Laid out first, so a fitted picture is reduced once here and not at every paint.
  m_transition.StopSwitch();
  // Follows the slot, scale and anchor set above and precedes rendering, which needs the final
  // scale. The forced layout in RenderPicture then agrees with the image made.
  LayoutPreviewStrip();
  UpdateAnimationBar();
  RenderPicture(true);
  UpdateTitle();
  if (image->m_bDamaged) ShowNotice(u"The file is damaged: part of the picture is missing");
  const bool previous = m_cur->other->cached && !m_cur->other->shown.isNull();
  // A transition needs a previous image and a picture without frames. A file asked for by its
  // index grows, previous and next slide, and with m_noSwitchAni set the picture is simply drawn.
  if (m_transition.IsAnimated() || !previous) Redraw();
  else if (m_growAllowed && !m_noSwitchAni) m_transition.StartSwitch(kGrowTimer);
  else if (!m_noSwitchAni) m_transition.StartSwitch(kSlideTimer);
  else Redraw();
}

void CPicFullWnd::UpdateAnimationBar() {
  if (!m_aniBar) return;
  const CKXCacheImage* c = m_cur->cached;
  if (!m_transition.IsAnimated() || !c) {
    m_aniBar->hide();
    return;
  }
  m_aniBar->SetCaption(static_cast<int>(c->GetNumFrames()), static_cast<int>(c->GetFrameDelay()));
  // Placed once and then left where it is. With a bar 40 high its top lies 120 pixels above the
  // bottom edge in a window and 80 in full screen.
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

// The transition paints into m_memDC itself, so an ordinary step needs only a repaint. The redraw
// result composes the whole view again. A slide waits while the zoom control is held.
void CPicFullWnd::SwitchStep(UINT_PTR timer) {
  if (timer == kSlideTimer && IsZoomHeld()) return;
  const CPicTransition::Step step = m_transition.SwitchStep(timer, m_memDC.GetImage(), *m_cur, *m_cur->other,
                                                            m_width, m_height, m_loader.GetDirection(), BackColor());
  if (step == CPicTransition::STEP_REDRAW) Redraw();
  else if (step == CPicTransition::STEP_REPAINT) repaint();
}
void CPicFullWnd::OnPictureFailed() {
  QImage splash(QStringLiteral(":/bitmap/1030.png"));
  m_animate.Show(false);
  m_animate.ShowSplash(QString::fromUtf16(m_loader.GetFailure().c_str()), splash);
  if (m_frame) m_frame->setWindowTitle(QString::fromUtf16(m_loader.GetPath().c_str()));
  Redraw();
}

void CPicFullWnd::ReloadCurrent() {
  m_loader.Restamp();
  if (m_loader.GetIndex() < 0) {
    // A copy, because GetPath returns a reference into the loader and ShowFile gives the loader a
    // new path while still using its argument.
    const TStringW path = m_loader.GetPath();
    ShowFile(path.c_str());
  } else {
    ShowPicture(m_loader.GetIndex(), kShowNoAnimation);
  }
}
// A listed file's facts come from its record, those of a file outside the list from the decoded
// picture and the disk. Nothing is written while neither is there or the scale is 0.
void CPicFullWnd::UpdateTitle() {
  const ST_PicSlot& s = *m_cur;
  if (s.scale == 0 || !m_frame) return;
  const CQVListFile* item = m_loader.GetItem();
  const TStringW& path = m_loader.GetPath();
  int32_t w = 0, h = 0, bpp = 0;
  int64_t size = 0, time = 0;
  if (item) {
    w = item->m_info.nWidth;
    h = item->m_info.nHeight;
    bpp = item->m_info.nBpp;
    size = item->m_nSize;
    time = item->m_nModifyTime;
  } else if (s.cached && s.cached->IsValid()) {
    w = static_cast<int32_t>(s.cached->FullWidth());
    h = static_cast<int32_t>(s.cached->FullHeight());
    bpp = s.cached->GetBpp();
    const QFileInfo fi(QString::fromUtf16(path.c_str()));
    size = fi.size();
    time = fi.lastModified().toSecsSinceEpoch();
  } else {
    return;
  }
  const auto* online = item ? static_cast<const CQVOnlineFile*>(item->m_pOnline) : nullptr;
  // A gallery picture: its name and the size of the copy shown; just its name while it comes.
  if (online && !(s.cached && s.cached->IsValid())) {
    m_frame->setWindowTitle(QString::fromUtf16(online->strName.c_str()));
    return;
  }
  if (online) size = QFileInfo(QString::fromUtf16(path.c_str())).size();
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
                            .arg(QString::fromUtf16(path.c_str()), QString::fromUtf16(timeText.c_str()),
                                 QString::fromUtf16(sizeText))
                            .arg(w)
                            .arg(h)
                            .arg(bpp)
                            .arg(static_cast<int>(s.scale * 100));
  m_frame->setWindowTitle(title);
}

void CPicFullWnd::StartFrameTimer() { m_transition.StartFrames(m_cur->cached); }
void CPicFullWnd::StepFrame(bool backward) {
  if (!CPicTransition::NextFrame(m_cur->cached, backward)) return;
  RenderPicture(false);
  Redraw();
}
void CPicFullWnd::FrameCommand(UINT id) {
  CKXCacheImage* c = m_cur->cached;
  switch (id) {
    case ID_VIEW_ANI_RESTART:
      // Restart during play only resets the direction and the frame index, and the running timer
      // carries on from there. When stopped it starts the timer.
      if (m_transition.IsPlaying()) {
        m_transition.SetFrameDirection(0);
        if (c) c->m_nFrameIndex = 0;
      } else {
        StartFrameTimer();
      }
      break;
    case ID_VIEW_ANI_PLAY:
      if (m_transition.IsPlaying()) StopFrameTimer();
      else StartFrameTimer();
      break;
    case ID_VIEW_ANI_NEXT:
    case ID_VIEW_ANI_PREV:
      // Stepping by hand stops the play first, or the timer would move on from the chosen frame.
      // The direction is remembered, so play started later goes the same way.
      StopFrameTimer();
      m_transition.SetFrameDirection(id == ID_VIEW_ANI_PREV ? 1 : 0);
      StepFrame(id == ID_VIEW_ANI_PREV);
      break;
    default:
      break;
  }
}

void CPicFullWnd::OnTimer(UINT_PTR id) {
  if (id == kAnimateTimerId) {
    const int progress = m_loader.GetDownloadProgress();
    if (progress >= 0) m_animate.SetProgress(progress);
    if (m_animate.OnTimer()) Redraw();
    return;
  }
  // While the loading animation shows there is no finished picture, so frame and transition ticks
  // are dropped.
  if (m_animate.IsVisible()) return;
  if (id == kSlideTimer || id == kGrowTimer) {
    SwitchStep(id);
    return;
  }
  if (id == kFrameTimer && m_transition.IsPlaying() && !IsZoomHeld()) {
    StepFrame(m_transition.GetFrameDirection() == 1);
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
      // A nonzero lParam holds ShowPicture flags and loads the current file again; zero only
      // repaints.
      if (lParam) ShowPicture(m_loader.GetIndex(), static_cast<int>(lParam));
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
  const TStringW& path = m_loader.GetPath();
  // Asks for the whole picture first, since a reduced decode would put a smaller image on the
  // clipboard.
  LoadWholePicture();
  const CKXCacheImage* c = m_cur->cached;
  if (!c || !c->IsValid()) return false;
  const QImage img = c->ToQImage();
  if (img.isNull()) {
    MyMessageBox(ShowsTr(u"Unable to set clipboard data"), m_frame, QVMB_ERROR);
    return false;
  }
  if (!path.IsEmpty()) {
    TStringSet set;
    set.Insert(path);
    CopyFilesToClipboard(set, true);
  }
  // The picture joins the file list on the same clipboard entry.
  QMimeData* data = new QMimeData;
  // Setting new data replaces the clipboard's content, so the formats of the file list just copied
  // are carried over first.
  if (const QMimeData* cur = QApplication::clipboard()->mimeData())
    for (const QString& f : cur->formats()) data->setData(f, cur->data(f));
  data->setImageData(img);
  QApplication::clipboard()->setMimeData(data);
  const QPoint centre = mapToGlobal(rect().center());
  PopupNotifyWnd(ShowsTr(u"Copy to clipboard"), 1, theShowsApp ? theShowsApp->m_hIcon : QIcon(), &centre);
  return true;
}

bool CPicFullWnd::SaveCurrentAs(const WCHAR* format, TStringW* targetOut) {
  const TStringW& path = m_loader.GetPath();
  if (path.IsEmpty() || !format) return false;
  const QString f = QString::fromUtf16(format);
  DWORD type = 0;
  if (f.compare(QLatin1String("JPG"), Qt::CaseInsensitive) == 0) type = 3;
  else if (f.compare(QLatin1String("WebP"), Qt::CaseInsensitive) == 0) type = 21;
  else if (f.compare(QLatin1String("PNG"), Qt::CaseInsensitive) == 0) type = 4;
  else if (f.compare(QLatin1String("BMP"), Qt::CaseInsensitive) == 0) type = 1;
  else return false;
  // Read again from disk, so an unsaved turn on the screen is not part of the new file.
  CKXImage image;
  if (!image.LoadFile(path.c_str())) return false;
  QString target = QString::fromUtf16(path.c_str());
  const int slash = target.lastIndexOf(QLatin1Char('/'));
  const int dot = target.lastIndexOf(QLatin1Char('.'));
  // Only a dot after the last slash starts an extension: /a/b.tif as JPG becomes /a/b.jpg, while
  // /a.b/c keeps its folder and becomes /a.b/c.jpg.
  if (dot > slash) target.truncate(dot);
  target += QLatin1Char('.') + f.toLower();
  WCHAR buffer[kMaxPathChars] = {0};
  const TStringW t = TStringW(reinterpret_cast<const WCHAR*>(target.utf16()));
  // The length leaves room for the terminating zero that the copy below includes.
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

// Turns the cached pixels themselves and writes them over the file, so the view angle goes back to
// 0. If writing fails, both the pixels and the angle are restored.
bool CPicFullWnd::SaveRotation() {
  const TStringW& path = m_loader.GetPath();
  // Never a reduced decode written over the file.
  if (!LoadWholePicture()) return false;
  CKXCacheImage* c = m_cur->cached;
  if (!c || !c->IsValid() || path.IsEmpty()) return false;
  const int rot = NormRotation(m_rotation);
  if (rot == 90) c->RotateRight();
  else if (rot == 180) c->Rotate180();
  else if (rot == 270) c->RotateLeft();
  m_rotation = 0;
  ClearReadOnlyAttr(path.c_str());
  const int type = CQuorvaneShowsApp::ImageTypeFromExtension(path.c_str());
  // The picture is upright now: what it says of its orientation no longer holds.
  c->SetExifOrientation(1);
  const bool ok = c->SaveFile(path.c_str(), type > 0 ? static_cast<DWORD>(type) : 0);
  if (!ok) {
    ShowFailtoSaveFile(path.c_str(), m_frame);
    // The shown picture stays as it was: turn it back and keep the turn unsaved.
    if (rot == 90) c->RotateLeft();
    else if (rot == 180) c->Rotate180();
    else if (rot == 270) c->RotateRight();
    m_rotation = rot;
  } else {
    // The file's facts changed with it: the title and the list show the new ones.
    const QFileInfo fi(QString::fromUtf16(path.c_str()));
    if (CQVListFile* item = m_loader.GetItem()) {
      // The record belongs to the list, so its lock is held while the facts change. Without a list
      // the empty lock holds nothing.
      std::unique_lock<CPictureListView::ListMutex> lk;
      if (CPictureListView* list = List()) lk = std::unique_lock<CPictureListView::ListMutex>(list->GetListMutex());
      item->m_info.nWidth = static_cast<int32_t>(c->GetWidth());
      item->m_info.nHeight = static_cast<int32_t>(c->GetHeight());
      item->m_info.nBpp = c->GetBpp();
      item->m_nSize = item->m_info.nSize = fi.size();
      item->m_nModifyTime = item->m_info.nModifyTime = fi.lastModified().toSecsSinceEpoch();
    }
    const int index = m_loader.GetIndex();
    // The view counts folders before files: file 3 behind 2 folders is item 5.
    if (index >= 0 && gpPictureList) gpPictureList->UpdateItemIcon(index + gpPictureList->GetFolderCount(), true);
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
  m_strip.SetDirty(true);
  if (index == m_loader.GetIndex()) {
    const int count = list->GetFileCount();
    if (count == 0) return;
    m_loader.SetIndex(-1);
    // The file after the removed one has moved into its index. When the last was removed the new
    // last is shown: removing index 4 of 5 leaves a count of 4 and shows index 3.
    ShowPicture(std::min(index, count - 1), kShowNoAnimation);
  } else if (index < m_loader.GetIndex()) {
    // Files behind the removed one move up: with 5 shown and 2 removed, the same picture is now 4.
    m_loader.SetIndex(m_loader.GetIndex() - 1);
  }
  LayoutPreviewStrip();
  Redraw();
}

// ---- events

void CPicFullWnd::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Before the first resize there is no memory picture, but the window must still be filled
  // because Qt does not clear it.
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
  m_strip.SetDirty(true);
  m_memDC.AdjustGDIBitmap(w, h, 32);
  m_memDC.GetImage().fill(BackColor());
  // Automatic mode starts again from 1, or a picture shrunk for a small window would stay small
  // when the window grows. The other modes keep their scale.
  if (m_mode == MODE_AUTO) m_cur->scale = 1.0f;
  LayoutPreviewStrip();
  RenderPicture(false);
  UpdateTitle();
  Redraw();
}
