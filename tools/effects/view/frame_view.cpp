/*
 * Adds to the editor's picture view what the effect tool needs beside the canvas: cut-out marks,
 * quarter turns, a text watermark and a list of the folder's files. Each mark goes both to the
 * overlay picture and to a QImage mask, and SyncOverlayMask rebuilds the mask from the overlay
 * after larger changes. A worker thread fills the sorted file list under a mutex while other
 * callers may read it, and an atomic flag ends the walk. Turning the canvas also turns the kept
 * pictures, so they stay aligned with it.
 */
#include "tools/effects/view/frame_view.h"

#include <QMouseEvent>
#include <QScrollBar>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/pathfunc.h"
#include "kxuilib/model/history_step.h"
#include "kxuilib/wordart/wordartinfo.h"
#include "tools/editor/editor_text.h"
#include "tools/effects/window/main_frame_effect.h"
#include "tools/shell/quorvane_tools_app.h"

namespace {

const char16_t kPictureFilter[] =
    u"*.qvd;*.QNimage;*.QNpage;*.bmp;*.dib;*.rle;*.gif;*.ico;*.heic;*.cur;*.jbg;*.jp2;*.j2k;*.jpc;*.j2c;*.jpg;"
    u"*.jpe;*.jpeg;*.mng;*.jng;*.png;*.pcx;*.pgx;*.pnm;*.pgm;*.ppm;*.psd;*.ras;*.nef;*.crw;*.cr2;*.mrw;*.raf;"
    u"*.erf;*.3fr;*.dcr;*.raw;*.rw2;*.dng;*.pef;*.x3f;*.arw;*.sr2;*.mef;*.orf;*.ska;*.svg;*.dxf;*.tga;*.tif;"
    u"*.tiff;*.wbm;*.wbmp;*.webp;*.wmf;*.emf";

QString Q(const TStringW& s) { return QString::fromUtf16(s.c_str()); }

// The order a file manager lists names in: letters without case first, then
// the exact code units, so Previous and Next walk the folder as it is seen.
bool NameBefore(const TStringW& a, const TStringW& b) {
  // The second comparison makes this a strict order: "a.png" and "A.png" tie without case, then
  // the code units put "A.png" first. Without it the sorted insert in OnScanFile would take names
  // differing only in case as equivalent.
  const int c = Q(a).compare(Q(b), Qt::CaseInsensitive);
  return c != 0 ? c < 0 : std::u16string(a.c_str()) < std::u16string(b.c_str());
}

}  // namespace

CFrameView::CFrameView(QWidget* parent) : CPicEditView(parent), m_strFileFilter(kPictureFilter) {
  setObjectName(QStringLiteral("CFrameView"));
  SetHistoryOn(true);
  m_bBackup = true;
}

// The scan's worker uses this view through a raw pointer, so it is stopped before the members go.
CFrameView::~CFrameView() { StopFolderScan(); }

CMainFrameEffect* CFrameView::GetEffectFrame() const {
  // The frame need not be the direct parent, so the whole chain is searched. The result is null
  // outside an effect frame, and callers test for that.
  for (QWidget* w = parentWidget(); w; w = w->parentWidget())
    if (auto* f = dynamic_cast<CMainFrameEffect*>(w)) return f;
  return nullptr;
}

// ---------------------------------------------------------------- overlay

int CFrameView::CreateOverlayImage() {
  // Both flags are set, and 1 is returned, even when no layer exists to size the overlay by.
  // Callers that need the pixels must check m_imgOverlay.IsValid() themselves.
  m_bOverlay = 1;
  m_bCutoutMode = true;
  CQVCanvas& c = GetCanvas();
  if (!m_imgOverlay.IsValid() && c.LayerListCount() > 0) {
    m_imgOverlay.Create(c.GetWidth(), c.GetHeight(), 32);
    m_imgOverlay.AlphaCreate();
    m_imgOverlay.Clear(0);
    m_imgOverlay.AlphaClear();
    SyncOverlayMask();
  }
  return 1;
}

void CFrameView::ClearOverlayImage() {
  // A picture made by this call is already blank, so only one that existed before needs wiping.
  const bool had = m_imgOverlay.IsValid();
  CreateOverlayImage();
  if (had && m_imgOverlay.IsValid()) {
    m_imgOverlay.Clear(0);
    m_imgOverlay.AlphaClear();
    SyncOverlayMask();
  }
}

void CFrameView::EmptyOverlay() {
  m_imgOverlay.Destroy();
  m_imgMask = QImage();
  m_bOverlay = 0;
  m_bCutoutMode = false;
  RequestRepaint();
}

void CFrameView::SyncOverlayMask() {
  m_imgMask = m_imgOverlay.IsValid() ? m_imgOverlay.ToQImage().convertToFormat(QImage::Format_ARGB32) : QImage();
  RequestRepaint();
}

void CFrameView::PaintOverlayMark(QPoint at) {
  if (!m_imgOverlay.IsValid()) return;
  const int w = int(m_imgOverlay.GetWidth()), h = int(m_imgOverlay.GetHeight());
  // A different size means the overlay was made or replaced without a sync. The mask is rebuilt
  // first, since setPixel below needs coordinates inside it. A replacement of the same size isn't
  // noticed here, so whoever makes it must call SyncOverlayMask.
  if (m_imgMask.size() != QSize(w, h)) SyncOverlayMask();
  // A brush of 20 gives radius 10, a disc 21 pixels across. Sizes below 2 still give radius 1, a
  // cross of five pixels. The loop bounds clip the disc, so a mark may hang over the picture's
  // edge.
  const int r = std::max(1, m_nBrushSize / 2);
  RGBQUAD c = m_clrFore;
  const QRgb shown = qRgba(c.rgbRed, c.rgbGreen, c.rgbBlue, c.rgbReserved);
  for (int y = std::max(0, at.y() - r); y <= std::min(h - 1, at.y() + r); ++y)
    for (int x = std::max(0, at.x() - r); x <= std::min(w - 1, at.x() + r); ++x) {
      const int dx = x - at.x(), dy = y - at.y();
      if (dx * dx + dy * dy > r * r) continue;
      // The picture library counts rows from the bottom.
      m_imgOverlay.SetPixelColor(x, h - 1 - y, c, true);
      m_imgMask.setPixel(x, y, shown);
    }
}

namespace {
QPoint CanvasPoint(CQVCanvas& c, const QPoint& client) {
  const POINT p = c.ClientToCanvas(POINT{client.x(), client.y()});
  return QPoint(int(p.x), int(p.y));
}
}  // namespace

void CFrameView::mousePressEvent(QMouseEvent* e) {
  if (!IsPaintingMarks() || e->button() != Qt::LeftButton) return CPicEditView::mousePressEvent(e);
  // From here until the release, moves belong to the stroke and don't reach the base view.
  m_bMarking = true;
  m_lastMark = CanvasPoint(GetCanvas(), e->pos());
  PaintOverlayMark(m_lastMark);
  RequestRepaint();
}

void CFrameView::mouseMoveEvent(QMouseEvent* e) {
  if (!m_bMarking) return CPicEditView::mouseMoveEvent(e);
  // Marks every quarter brush along the stroke, so a fast drag leaves no gaps.
  const QPoint to = CanvasPoint(GetCanvas(), e->pos());
  const QPoint d = to - m_lastMark;
  const int step = std::max(1, m_nBrushSize / 4);
  // With a brush of 20 the step is 5, so a drag of 52 pixels gets int(10.4) = 10 marks about 5.2
  // apart. The last one, i = n, lands on the pointer itself. A move shorter than one step still
  // gets one mark.
  const int n = std::max(1, int(std::hypot(d.x(), d.y()) / step));
  for (int i = 1; i <= n; ++i) PaintOverlayMark(m_lastMark + d * i / n);
  m_lastMark = to;
  RequestRepaint();
}

void CFrameView::mouseReleaseEvent(QMouseEvent* e) {
  if (!m_bMarking) return CPicEditView::mouseReleaseEvent(e);
  m_bMarking = false;
}

int CFrameView::RotateCanvasRight() { return TurnCanvas(true); }

int CFrameView::TurnCanvas(bool right) {
  CQVCanvas& c = GetCanvas();
  CLayerInfo* l = c.GetCanvasLayer();
  if (!l || l->GetLocked()) return 0;
  // Opened before anything changes; a failed turn drops it, so no undo step is left for a turn
  // that didn't happen.
  CHistoryStep step(c, l, IsHistoryOn());
  // The turn works on a copy, so a failed rotation leaves the layer's own picture as it was.
  CKXImage turned(l->Image());
  // The canvas layer takes the turned picture and the canvas its size.
  if (!(right ? turned.RotateRight() : turned.RotateLeft()) || !c.UpdateCanvas(turned)) {
    step.Drop();
    return 0;
  }
  // Fetched again because l dates from before UpdateCanvas. The cached image shows the old
  // orientation and has to go.
  if (CLayerInfo* nl = c.GetCanvasLayer()) {
    nl->Backup();
    nl->DestoryImageCache();
  }
  // The old offsets belong to the canvas before its width and height changed places.
  GetScrollBar(true)->setValue(0);
  GetScrollBar(false)->setValue(0);
  SetViewRect();
  // The kept pictures turn with the canvas, so Reset image and Clear frame
  // give back what is shown.
  for (CKXImage* kept : {&m_imgBase, &m_imgBeforeFrame})
    if (kept->IsValid()) right ? kept->RotateRight() : kept->RotateLeft();
  m_bLayersChanged = 1;
  ZoomFit();
  RequestRecompose();
  return 1;
}

int CFrameView::AddDefaultTextLayer() {
  CQVCanvas& c = GetCanvas();
  if (!c.GetCurrentLayer() || c.GetWidth() <= 0) return 0;
  CWordArtInfo w;
  w.m_strText = u"Quorvane";
  w.m_nTextEffect = 0;
  std::memset(&w.m_lfFont, 0, sizeof(w.m_lfFont));
  w.SetFaceName(u"Arial Black");
  // A canvas 2400 wide gives -100; in a LOGFONT a negative height asks for character height rather
  // than cell height. The integer division yields 0 for widths below 24.
  w.m_lfFont.lfHeight = -(c.GetWidth() * 50 / 1200);
  w.m_lfFont.lfWeight = 400;
  w.m_lfFont.lfQuality = 2;
  w.m_crText = QColor(191, 255, 255);
  w.m_crOutline1 = QColor(0, 128, 128);
  w.m_nOutlineThickness1 = 14;
  w.m_nOutlineAlpha1 = 24;
  w.m_crOutline2 = QColor(0, 0, 0);
  w.m_nOutlineThickness2 = 4;
  w.m_nOutlineAlpha2 = 100;
  {
    CQVCanvasLock lock(c);
    const int current = c.GetLayeredManage().GetCurrentIndex();
    // Part of the opened picture, not a change the user made.
    const bool history = c.IsHistoryEnabled();
    c.SetHistoryEnabled(false);
    CLayerInfo* l = c.AddLayerText(w, LAYER_WATERMARK);
    // Put back before the null test, so a failed add can't leave the history switched off.
    c.SetHistoryEnabled(history);
    if (!l) return 0;
    l->SetName((editor::Tr(u"Text") + QStringLiteral(" %1").arg(m_nTextLayerNo++)).toStdU16String());
    l->SetAlpha(255);
    l->SetVisible(true);
    // Placed by its top-left corner, so the layer's size must be known first: a layer 300 wide on
    // a canvas of 1000 starts at 700.
    l->SetReal(CKXPointF(float(c.GetWidth() - l->GetWidth()), float(c.GetHeight() - l->GetHeight())));
    c.UpdateHitData(l);
    c.GetLayeredManage().SetCurrentLayer(current);
  }
  m_bLayersChanged = 1;
  RequestRecompose();
  RequestLayerList();
  return 1;
}

// ---------------------------------------------------------------- folder scan

void CFrameView::StopFolderScan() {
  // The running walk ends through the hook set in StartFolderScan. The flag is set again below, so
  // IsScanning is false even if no run got as far as setting its hook.
  m_runner.Stop();
  m_bScanStop = true;
}

void CFrameView::StartFolderScan(const WCHAR* folder) {
  // The worker reads m_strScanFolder without a lock, so the old run has to end before the name
  // changes.
  StopFolderScan();
  m_strScanFolder = folder ? folder : u"";
  // Must be cleared before the start, or OnScanFile would give up at its first entry.
  m_bScanStop = false;
  m_runner.Start([this](qvwork::CWorkRun& run) {
    run.SetStopHook([this] { m_bScanStop = true; });
    FolderScanThread();
  });
}

void CFrameView::FolderScanThread() {
  {
    std::lock_guard<std::mutex> lock(m_mtxFolderFiles);
    m_lstFolderFiles.clear();
  }
  int stop = 0;
  WalkFolder(m_strScanFolder.c_str(), &CFrameView::OnScanFile, this, false, &stop, false);
  m_bScanStop = true;
}

// Called on the worker for each entry of the walk. It returns 1 once a stop is wanted, 0 for
// folders and accepted names, and 2 for files it passes over.
int CFrameView::OnScanFile(const WCHAR* path, int64_t size, void* user) {
  auto* self = static_cast<CFrameView*>(user);
  if (self->m_bScanStop) return 1;
  if (size < 0) return 0;  // a folder
  const WCHAR* name = GetFileNamePtr(path);
  // Dot files are the hidden files here.
  if (!name || !*name || name[0] == u'.') return 2;
  // Read without a lock on the worker, so change the filter only while no scan runs. An empty
  // filter accepts every name that isn't a dot file.
  if (!self->m_strFileFilter.IsEmpty() && !MatchWildcardList(self->m_strFileFilter.c_str(), name)) return 2;
  TStringW n(name);
  std::lock_guard<std::mutex> lock(self->m_mtxFolderFiles);
  auto& list = self->m_lstFolderFiles;
  // Inserting in place keeps the list sorted at every moment, so Previous and Next work during a
  // scan. An equal name would sit exactly at this position, which is why one comparison finds
  // duplicates.
  auto at = std::lower_bound(list.begin(), list.end(), n, NameBefore);
  if (at == list.end() || !(*at == n)) list.insert(at, n);
  return 0;
}

std::vector<TStringW> CFrameView::FolderFiles() {
  std::lock_guard<std::mutex> lock(m_mtxFolderFiles);
  // Returns a copy made under the lock, so the caller can walk it while the scan goes on.
  return m_lstFolderFiles;
}

TStringW CFrameView::GetPreviousFile(const WCHAR* name) {
  std::lock_guard<std::mutex> lock(m_mtxFolderFiles);
  const auto& list = m_lstFolderFiles;
  if (list.empty()) return TStringW();
  const TStringW n(name ? name : u"");
  // The list holds names without their folder, so a full path would not be found and would give
  // the last entry. In a list of one, the file is its own neighbour.
  auto it = std::find(list.begin(), list.end(), n);
  if (it == list.end() || it == list.begin()) return list.back();
  return *(it - 1);
}

TStringW CFrameView::GetNextFile(const WCHAR* name) {
  std::lock_guard<std::mutex> lock(m_mtxFolderFiles);
  const auto& list = m_lstFolderFiles;
  if (list.empty()) return TStringW();
  const TStringW n(name ? name : u"");
  auto it = std::find(list.begin(), list.end(), n);
  if (it == list.end() || it + 1 == list.end()) return list.front();
  return *(it + 1);
}

// ---------------------------------------------------------------- hooks

void CFrameView::OnUpdateZoomUI() {
  if (CMainFrameEffect* f = GetEffectFrame()) f->UpdateZoomSlider();
}

void CFrameView::OnUpdateListViewUI() {
  if (CMainFrameEffect* f = GetEffectFrame()) f->UpdateMethodLists();
}

int CFrameView::OnOpenFile(const WCHAR* path) {
  // A file dropped on the view opens as Open would.
  CMainFrameEffect* f = GetEffectFrame();
  return f && f->OpenPictureOrProject(path) ? 1 : 0;
}
