/*
 * Gives effect dialogs two windows to work on: one composites its canvas with a plain
 * nearest-pixel loop, the other hands the canvas to the library's layered view. In both, OnCreate
 * makes the view, OpenPicture fills the canvas, and repaint requests follow. In the first window a
 * request sets an atomic flag and queues an update; the next paint takes the flag, rebuilds the
 * cached picture and reports through a callback. The second window passes requests on to the
 * view's recompose. Rebuild and DropLayerCache hold the canvas lock while they use layers.
 */
#include "tools/effects/tests/test_host.h"

#include <QMetaObject>
#include <QPainter>

#include <algorithm>

#include "platform/ui/win_app.h"

CTestCanvasView::CTestCanvasView(CTestHostFrame* host) : QWidget(host), m_host(host) {
  // Qt no longer clears the background with this attribute, so paintEvent has to cover the whole
  // widget; its grey fill does that.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(320, 240);
}

// Nearest-pixel fit of every visible layer: cheap enough to show a 24 MP
// canvas within a few milliseconds.
void CTestCanvasView::Rebuild() {
  CQVCanvas& c = m_host->Canvas();
  CQVCanvasLock lock(c);
  const int W = c.GetWidth(), H = c.GetHeight();
  if (W <= 0 || H <= 0 || width() <= 0 || height() <= 0) {
    m_shown = QImage();
    return;
  }
  // The cap of 1.0 keeps small pictures at their own size. A 2000 x 1000 canvas in a 1000 x 800
  // view gets min(0.5, 0.8) = 0.5 and shows as 1000 x 500.
  const double s = std::min(1.0, std::min(double(width()) / W, double(height()) / H));
  const int w = std::max(1, int(W * s)), h = std::max(1, int(H * s));
  m_shown = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
  m_shown.fill(Qt::white);
  CLayeredManage& lm = c.GetLayeredManage();
  std::vector<int> xs(w);
  for (int i = 0; i < lm.GetCount(); ++i) {
    CLayerInfo* l = lm.GetLayer(i);
    const CKXImage& pic = l->Image();
    if (!l->GetVisible() || !pic.IsValid() || pic.GetBpp() != 32) continue;
    const int pw = int(pic.GetWidth()), ph = int(pic.GetHeight());
    const CKXPointF at = l->GetReal();
    // View to canvas to layer pixel: with s = 0.5, a layer at 100 that is 200 wide and holds 400
    // pixels, x = 100 gives (200 - 100) * 400 / 200 = 200. The columns are the same for every row,
    // so they are worked out once per layer.
    for (int x = 0; x < w; ++x) xs[x] = int((x / s - at.x) * pw / std::max(1, l->GetWidth()));
    for (int y = 0; y < h; ++y) {
      const int ly = int((y / s - at.y) * ph / std::max(1, l->GetHeight()));
      if (ly < 0 || ly >= ph) continue;
      // Picture rows count from the bottom, so the top row, ly = 0, is row ph - 1.
      const BYTE* row = pic.GetBits(DWORD(ph - 1 - ly));
      QRgb* out = reinterpret_cast<QRgb*>(m_shown.scanLine(y));
      for (int x = 0; x < w; ++x) {
        const int lx = xs[x];
        if (lx < 0 || lx >= pw) continue;
        const BYTE* p = row + lx * 4;
        const int a = p[3];
        if (a == 255) {
          out[x] = qRgb(p[2], p[1], p[0]);
        } else if (a) {
          const QRgb d = out[x];
          // The destination began as opaque white and stays opaque, so plain source-over is
          // enough: 200 at alpha 128 over 255 gives 227.
          auto mix = [a](int s, int dd) { return (s * a + dd * (255 - a)) / 255; };
          out[x] = qRgb(mix(p[2], qRed(d)), mix(p[1], qGreen(d)), mix(p[0], qBlue(d)));
        }
      }
    }
  }
}

void CTestCanvasView::paintEvent(QPaintEvent*) {
  // Taking the flag before the rebuild keeps a request that arrives meanwhile for the next paint.
  // Paints without a request reuse m_shown.
  const bool requested = m_nRepaintRequest.exchange(0) != 0;
  if (requested || m_shown.isNull()) Rebuild();
  QPainter p(this);
  p.fillRect(rect(), QColor(128, 128, 128));
  if (!m_shown.isNull())
    p.drawImage((width() - m_shown.width()) / 2, (height() - m_shown.height()) / 2, m_shown);
  p.end();
  if (requested) {
    ++m_nPaints;
    if (onPainted) onPainted();
  }
}

CTestHostFrame::CTestHostFrame(EFFECT_HOST_KIND kind) : m_kind(kind) {
  resize(1024, 768);
  Create(QStringLiteral("Effect host"));
}

namespace {
// w becomes the application's main window (an application object is made
// when none exists); ReleaseMain undoes it as w goes.
void MakeMainWindow(qv::CFrameWnd* w) {
  // The static initialiser runs once, so later calls don't make a second application object.
  static qv::CWinApp* app = qv::AfxGetApp() ? nullptr : new qv::CWinApp;
  (void)app;
  qv::AfxGetApp()->SetMainWnd(w);
}

void ReleaseMain(qv::CFrameWnd* w) {
  // Only the window that is still the main one clears the pointer, so another frame's registration
  // survives.
  if (qv::AfxGetApp() && qv::AfxGetApp()->m_pMainWnd == w) qv::AfxGetApp()->SetMainWnd(nullptr);
}
}  // namespace

CTestHostFrame::~CTestHostFrame() { ReleaseMain(this); }

int CTestHostFrame::OnCreate() {
  m_view = new CTestCanvasView(this);
  setCentralWidget(m_view);
  return 0;
}

void CTestHostFrame::MakeMain() { MakeMainWindow(this); }

bool CTestHostFrame::OpenPicture(const CxImage& pic) {
  if (!m_canvas.CreateCanvas(pic)) return false;
  RequestRepaint();
  return true;
}

void CTestHostFrame::CloseView() {
  if (!m_view) return;
  CTestCanvasView* v = m_view;
  // Cleared before the delete, so a repaint request made during destruction finds no view and
  // returns early.
  m_view = nullptr;
  delete v;
}

void CTestHostFrame::RequestRepaint() {
  ++nRepaintRequests;
  if (!m_view) return;
  m_view->m_nRepaintRequest.exchange(1);
  // The view is the call's context object, so Qt drops the call if the view goes first and
  // otherwise runs it on the view's thread. Qt may merge several updates into one paint, so
  // nRepaintRequests can exceed m_nPaints.
  QMetaObject::invokeMethod(m_view, [v = m_view] { v->update(); }, Qt::QueuedConnection);
}

void CTestHostFrame::ApplySelection() {
  ++nApplySelection;
  if (CLayerInfo* l = m_canvas.GetCurrentLayer()) m_canvas.ApplyOutlineToLayer(l);
}

bool CTestHostFrame::CreateOverlayImage() {
  // The flag goes up even when there is no layer and the call returns false.
  bOverlay = true;
  if (imgOverlay.IsValid()) return true;
  if (m_canvas.LayerListCount() == 0) return false;
  imgOverlay.Create(DWORD(m_canvas.GetWidth()), DWORD(m_canvas.GetHeight()), 32);
  imgOverlay.Clear(0);
  return true;
}

void CTestHostFrame::ClearOverlayImage() {
  if (CreateOverlayImage()) imgOverlay.Clear(0);
  RequestOverlayRepaint();
}

void CTestHostFrame::SelectEllipse(const RECT& r, bool offset) {
  ++nEllipse;
  rcEllipse = r;
  bEllipseOffset = offset;
  m_canvas.SelectionEllipse(float(r.left), float(r.top), float(r.right), float(r.bottom));
}

void CTestLayeredView::paintEvent(QPaintEvent* e) {
  CLayeredViewWnd::paintEvent(e);
  if (onPainted) onPainted(GetRecomposeCount());
}

CTestLayeredHost::CTestLayeredHost() {
  resize(1024, 768);
  Create(QStringLiteral("Layered effect host"));
}

CTestLayeredHost::~CTestLayeredHost() { ReleaseMain(this); }

int CTestLayeredHost::OnCreate() {
  m_view = new CTestLayeredView(this);
  setCentralWidget(m_view);
  return 0;
}

void CTestLayeredHost::MakeMain() { MakeMainWindow(this); }

bool CTestLayeredHost::OpenPicture(const CxImage& pic) {
  if (!Canvas().CreateCanvas(pic)) return false;
  m_view->ZoomFit();
  RequestRepaint();
  return true;
}

void CTestLayeredHost::RequestRepaint() { m_view->RequestRecompose(); }

void CTestLayeredHost::DropLayerCache(uint64_t id) {
  // Held from the lookup to the last use of the layer. An unknown id changes nothing.
  CQVCanvasLock lock(Canvas());
  if (CLayerInfo* l = Canvas().GetLayeredManage().FindById(id)) {
    l->DestoryImageCache();
    l->DestoryImageShadow();
  }
}

void CTestLayeredHost::ApplySelection() {
  CQVCanvas& c = Canvas();
  if (c.IsHaveSelection()) c.ApplyOutlineToLayer(c.GetCurrentLayer());
}
