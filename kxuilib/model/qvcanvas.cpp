/*
 * Runs the layered document: it creates the canvas, converts between coordinate systems, edits the
 * layer stack and records history. Operations hold a recursive mutex, so they can call one another
 * freely. A typical edit checks its input, records the old state, changes the layers, recomputes
 * their view positions and drops the composed picture. Real coordinates are canvas pixels;
 * location adds zoom and origin, and client also subtracts the scroll offset. m_geom mirrors the
 * canvas layer's size and resolution, so SyncGeometry has to follow a change to that layer's
 * picture.
 */
#include "kxuilib/model/qvcanvas.h"

#include <algorithm>
#include <cmath>

#include "kxuilib/model/compose.h"

namespace {
constexpr double kPi = 3.14159265358979323846;
using Guard = std::lock_guard<std::recursive_mutex>;

// The alpha argument replaces whatever the colour carries in rgbReserved. pic is left alone when a
// size or alpha is out of range.
bool FillPicture(CKXImage& pic, int w, int h, RGBQUAD c, int alpha, int dpi) {
  if (w <= 0 || h <= 0 || alpha < 0 || alpha > 255) return false;
  if (!pic.Create(DWORD(w), DWORD(h), 32)) return false;
  c.rgbReserved = BYTE(alpha);
  pic.SetRectColor(0, 0, w, h, c, true);
  pic.SetXDPI(dpi);
  pic.SetYDPI(dpi);
  return true;
}
}  // namespace

// ---------------------------------------------------------------- creation

bool CQVCanvas::StartCanvas(CLayerInfo* c) {
  // The caller holds the lock and has already given c its picture, quality and resolution, which
  // the backup and the geometry below take over.
  c->SetType(LAYER_CANVAS);
  c->SetReal(CKXPointF(0, 0));
  c->Backup();
  m_layers.SetCurrentLayer(0);
  // Older steps describe layers of the previous document, so they cannot be kept.
  m_history.Clear();
  m_history.GetHistorySizeFromImageSize(c->GetWidth(), c->GetHeight());
  m_nJpegQuality = c->Image().GetJpegQuality();
  // Numbering restarts with each document, so the first unnamed layer is called Layer 1.
  m_nLayerNo = 1;
  m_bTextLocation = false;
  ClearSelection();
  SyncGeometry();
  UpdateAllLayersRealToLocation();
  return UpdateCanvas();
}

bool CQVCanvas::CreateCanvas(const CxImage& pic) {
  // Made in full before the layers are cleared: a failure keeps them. A
  // 32-bit picture is shared with the caller's until either is painted on.
  CKXImage conv;
  return conv.CopyShared(pic) && TakeCanvas(conv);
}

bool CQVCanvas::TakeCanvas(CKXImage& conv) {
  Guard g(m_mutex);
  // Quality and resolution are read before the conversion and written back after the transfer, so
  // they do not depend on what those two steps preserve.
  const BYTE quality = conv.GetJpegQuality();
  const long xdpi = conv.GetXDPI(), ydpi = conv.GetYDPI();
  // Converting ahead of Clear keeps the current document when the picture cannot be used.
  // TakeImage then finds 32 bits and has nothing left to convert.
  if (!CLayerInfo::MakeBGRA(conv)) return false;
  m_layers.Clear();
  CLayerInfo* c = m_layers.AddLayer();
  if (!c->TakeImage(conv)) return false;
  c->Image().SetJpegQuality(quality);
  c->Image().SetXDPI(xdpi);
  c->Image().SetYDPI(ydpi);
  return StartCanvas(c);
}

// Loading runs without the lock; TakeCanvas takes it once the picture is ready.
bool CQVCanvas::CreateCanvas(const WCHAR* path) {
  // Decoded once, at the layers' 32 bits where the format allows, and taken
  // over without a copy.
  CKXImage pic;
  pic.SetDecodeBGRA(true);
  if (!path || !pic.LoadFile(path) || !pic.IsValid()) return false;
  pic.SetDecodeBGRA(false);
  // The orientation is settled in the pixels before the canvas takes its width and height from
  // them.
  pic.RotateExif(0);
  return TakeCanvas(pic);
}

bool CQVCanvas::CreateCanvas(RGBQUAD color, int w, int h, int dpi, int alpha) {
  CKXImage pic;
  if (!FillPicture(pic, w, h, color, alpha, dpi)) return false;
  return CreateCanvas(pic);
}

void CQVCanvas::Clear() {
  Guard g(m_mutex);
  m_layers.Clear();
  m_history.Clear();
  ClearSelection();
  m_bTextLocation = false;
  // A zero width marks the absence of a document: NewLayer, AddLayerImage and ResizeCanvas refuse
  // to work on it. Zoom, origin and scroll are kept for the next one.
  m_geom = CCanvasGeometry();
  m_imgCanvas.Destroy();
  m_imgCanvasCache.Destroy();
}

// Takes no lock, so callers hold it. Without a canvas layer the previous values stay.
void CQVCanvas::SyncGeometry() {
  if (CLayerInfo* c = m_layers.GetCanvasLayer()) {
    m_geom.nWidth = c->GetWidth();
    m_geom.nHeight = c->GetHeight();
    m_geom.nXDPI = c->Image().GetXDPI();
    m_geom.nYDPI = c->Image().GetYDPI();
  }
}

int CQVCanvas::GetWidth() const { Guard g(m_mutex); return m_geom.nWidth; }
int CQVCanvas::GetHeight() const { Guard g(m_mutex); return m_geom.nHeight; }
CCanvasGeometry CQVCanvas::GetGeometry() const { Guard g(m_mutex); return m_geom; }

// ---------------------------------------------------------------- geometry

void CQVCanvas::SetZoom(float zoom) {
  Guard g(m_mutex);
  // Written as a negation so that NaN is refused along with zero and negative values; ClientToReal
  // divides by the zoom.
  if (!(zoom > 0.f)) return;
  m_fZoom = zoom;
  // The cached view picture was made for the old zoom.
  m_imgCanvasCache.Destroy();
  UpdateAllLayersRealToLocation();
}

float CQVCanvas::GetZoom() const { Guard g(m_mutex); return m_fZoom; }

void CQVCanvas::SetOrigin(float x, float y) {
  Guard g(m_mutex);
  m_ptOrigin = CKXPointF(x, y);
  UpdateAllLayersRealToLocation();
}

CKXPointF CQVCanvas::GetOrigin() const { Guard g(m_mutex); return m_ptOrigin; }

void CQVCanvas::SetScroll(int x, int y, float scaleX, float scaleY) {
  Guard g(m_mutex);
  m_nScrollX = x;
  m_nScrollY = y;
  m_fScrollScaleX = scaleX;
  m_fScrollScaleY = scaleY;
  UpdateAllLayersRealToLocation();
}

// The scaled position is cut to whole pixels: a scroll of 3 at scale 1.5 gives 4. Both conversion
// directions use this same value, so they stay inverse to each other.
POINT CQVCanvas::GetScrollOffset() const {
  Guard g(m_mutex);
  return POINT{LONG(m_nScrollX * m_fScrollScaleX), LONG(m_nScrollY * m_fScrollScaleY)};
}

// The tighter side decides, and 1 is the ceiling, so small canvases are not enlarged. An 800 x 600
// canvas in a 400 x 400 view gets min(0.5, 0.667) = 0.5. With no view or no document the answer is
// 1.
float CQVCanvas::GetAutoZoom(int clientW, int clientH) const {
  Guard g(m_mutex);
  if (clientW <= 0 || clientH <= 0 || m_geom.nWidth <= 0 || m_geom.nHeight <= 0) return 1.f;
  return std::min(1.f, std::min(float(clientW) / m_geom.nWidth, float(clientH) / m_geom.nHeight));
}

void CQVCanvas::SetClientRect(RECT rc) { Guard g(m_mutex); m_rcClient = rc; }
RECT CQVCanvas::GetClientRect() const { Guard g(m_mutex); return m_rcClient; }

bool CQVCanvas::UpdateCanvasOnClient(bool bFit) {
  Guard g(m_mutex);
  const int cw = m_rcClient.right - m_rcClient.left, ch = m_rcClient.bottom - m_rcClient.top;
  // Without a usable view or document nothing changes, not even the zoom.
  if (m_geom.nWidth <= 0 || cw <= 0 || ch <= 0) return false;
  if (bFit) m_fZoom = GetAutoZoom(cw, ch);
  // Centred while it is smaller than the view, else from the corner.
  float w = m_geom.nWidth * m_fZoom, h = m_geom.nHeight * m_fZoom;
  // Flooring keeps the origin on whole pixels: a canvas shown 50 wide in a view of 101 starts at
  // 25. A negative margin becomes 0, and the overflow is left to scrolling.
  m_ptOrigin = CKXPointF(m_rcClient.left + std::max(0.f, std::floor((cw - w) / 2)),
                         m_rcClient.top + std::max(0.f, std::floor((ch - h) / 2)));
  m_imgCanvasCache.Destroy();
  UpdateAllLayersRealToLocation();
  return UpdateCanvas();
}

// The view's corners are converted to canvas pixels and clipped to the canvas. When the two do not
// overlap, width or height comes out as 0 rather than negative, which InitTextLocation tests for.
CKXRectF CQVCanvas::GetVisibleRealRect() const {
  Guard g(m_mutex);
  CKXPointF a = ClientToReal(CKXPointF(float(m_rcClient.left), float(m_rcClient.top)));
  CKXPointF b = ClientToReal(CKXPointF(float(m_rcClient.right), float(m_rcClient.bottom)));
  float x0 = std::max(0.f, a.x), y0 = std::max(0.f, a.y);
  float x1 = std::min(float(m_geom.nWidth), b.x), y1 = std::min(float(m_geom.nHeight), b.y);
  return {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
}

// Inverse of RealToClient. With zoom 2, origin 10 and scroll 5, client 25 gives (25 + 5 - 10) / 2
// = 10, and 10 * 2 + 10 - 5 leads back to 25.
CKXPointF CQVCanvas::ClientToReal(CKXPointF c) const {
  Guard g(m_mutex);
  POINT s = GetScrollOffset();
  return {(c.x + s.x - m_ptOrigin.x) / m_fZoom, (c.y + s.y - m_ptOrigin.y) / m_fZoom};
}

CKXPointF CQVCanvas::RealToClient(CKXPointF r) const {
  Guard g(m_mutex);
  POINT s = GetScrollOffset();
  return {r.x * m_fZoom + m_ptOrigin.x - s.x, r.y * m_fZoom + m_ptOrigin.y - s.y};
}

// As RealToClient but without the scroll offset, so a layer's location does not move when the view
// scrolls.
CKXPointF CQVCanvas::RealToLocation(CKXPointF r) const {
  Guard g(m_mutex);
  return {r.x * m_fZoom + m_ptOrigin.x, r.y * m_fZoom + m_ptOrigin.y};
}

CKXPointF CQVCanvas::LocationToReal(CKXPointF l) const {
  Guard g(m_mutex);
  return {(l.x - m_ptOrigin.x) / m_fZoom, (l.y - m_ptOrigin.y) / m_fZoom};
}

POINT CQVCanvas::ClientToCanvas(POINT client) const {
  CKXPointF r = ClientToReal(client);
  // Floor, not a cast, so that a point just outside the left or top edge gives -1: -0.5 would be
  // cut to 0 and count as inside.
  return POINT{LONG(std::floor(r.x)), LONG(std::floor(r.y))};
}

POINT CQVCanvas::CanvasToClient(POINT canvas) const {
  CKXPointF c = RealToClient(CKXPointF(float(canvas.x), float(canvas.y)));
  return POINT{LONG(std::floor(c.x + 0.5f)), LONG(std::floor(c.y + 0.5f))};
}

// Moves a client point to the nearest pixel showing the canvas. With origin 10, zoom 1, no scroll
// and width 100, x is held between 10 and 109.
POINT CQVCanvas::GetCorrectPoint(POINT client) const {
  Guard g(m_mutex);
  CKXPointF a = RealToClient(CKXPointF(0, 0));
  CKXPointF b = RealToClient(CKXPointF(float(m_geom.nWidth), float(m_geom.nHeight)));
  LONG l = LONG(std::ceil(a.x)), t = LONG(std::ceil(a.y));
  // The maximum keeps the upper limit from falling below the lower one when the canvas shrinks to
  // less than a pixel; std::clamp requires ordered limits.
  LONG r = std::max(l, LONG(std::ceil(b.x)) - 1), btm = std::max(t, LONG(std::ceil(b.y)) - 1);
  return POINT{std::clamp(client.x, l, r), std::clamp(client.y, t, btm)};
}

// Needed after a change to a layer's position, size or angle, and after a change of zoom, origin
// or scroll. The hit shape holds the turned corners in client coordinates, scroll included, while
// m_ptLocation leaves the scroll out.
void CQVCanvas::UpdateRealToLocation(CLayerInfo* l) {
  Guard g(m_mutex);
  if (!l) return;
  l->m_ptLocation = RealToLocation(l->GetReal());
  CKXPointF c[4];
  l->GetRealCorners(c);
  for (auto& p : c) p = RealToClient(p);
  l->m_hit.CreateHitPoints(c, 4);
  l->m_hit.InitHitRect();
}

void CQVCanvas::UpdateAllLayersRealToLocation() {
  Guard g(m_mutex);
  for (int i = 0; i < m_layers.GetCount(); ++i) UpdateRealToLocation(m_layers.GetLayer(i));
}

// The real position is what is stored; the location is converted to it and then derived again, so
// the two cannot drift apart.
void CQVCanvas::SetLayerLocation(CLayerInfo* l, CKXPointF loc) {
  Guard g(m_mutex);
  if (!l) return;
  l->SetReal(LocationToReal(loc));
  UpdateRealToLocation(l);
}

CKXPointF CQVCanvas::GetRealPoint() const {
  Guard g(m_mutex);
  CLayerInfo* l = m_layers.GetCurrentLayer();
  return l ? l->GetReal() : CKXPointF();
}

// Updates the position and hit shape alone. History and the composed picture are left to the
// caller.
bool CQVCanvas::SetRealPoint(CKXPointF real) {
  Guard g(m_mutex);
  CLayerInfo* l = m_layers.GetCurrentLayer();
  if (!l) return false;
  l->SetReal(real);
  UpdateRealToLocation(l);
  return true;
}

bool CQVCanvas::GetKeep() const {
  Guard g(m_mutex);
  CLayerInfo* l = m_layers.GetCurrentLayer();
  return l && l->Attr().bKeepRatio;
}

bool CQVCanvas::SetKeep(bool keep) {
  Guard g(m_mutex);
  CLayerInfo* l = m_layers.GetCurrentLayer();
  if (!l) return false;
  l->Attr().bKeepRatio = keep;
  return true;
}

float CQVCanvas::GetAngle() const {
  Guard g(m_mutex);
  CLayerInfo* l = m_layers.GetCurrentLayer();
  return l ? l->GetAngle() : 0.f;
}

bool CQVCanvas::SetAngle(float angle) {
  Guard g(m_mutex);
  CLayerInfo* l = m_layers.GetCurrentLayer();
  // Goes through SetLayerAngle so that the hit shape and the composed picture follow the new
  // angle.
  return l && SetLayerAngle(l->GetId(), angle);
}

CKXPointF CQVCanvas::GetLocation() const {
  Guard g(m_mutex);
  CLayerInfo* l = m_layers.GetCurrentLayer();
  return l ? l->GetLocation() : CKXPointF();
}

bool CQVCanvas::SetLocation(CKXPointF loc) {
  Guard g(m_mutex);
  CLayerInfo* l = m_layers.GetCurrentLayer();
  if (!l) return false;
  SetLayerLocation(l, loc);
  return true;
}

double CQVCanvas::RadianToAngle(double rad) { return rad * 180.0 / kPi; }
double CQVCanvas::AngleToRadian(double deg) { return deg * kPi / 180.0; }

// Turns by dir quarters and returns radians between -pi and pi. From 0 with dir -1, n is 3 and the
// result is -pi/2; from pi/2 with dir 1 it is pi.
float CQVCanvas::QuarterTurn(float angle, int dir) {
  double q = kPi / 2;
  double k = std::round(double(angle) / q);
  double turned;
  // The tolerance absorbs float rounding, so an angle that is nearly a quarter snaps to it instead
  // of collecting error with each turn.
  if (std::fabs(double(angle) - k * q) < 1e-4) {
    // On a quarter already: step on whole quarters so four turns are exact.
    int n = ((int(k) + dir) % 4 + 4) % 4;
    turned = n == 3 ? -q : n * q;
  } else {
    // Other angles keep their offset and are wrapped: 3 radians plus a quarter is 4.571, returned
    // as about -1.712.
    turned = std::remainder(double(angle) + dir * q, 2 * kPi);
  }
  return float(turned);
}

// ---------------------------------------------------------------- layers

int CQVCanvas::LayerListCount() const { Guard g(m_mutex); return m_layers.GetCount(); }
// The lock ends when the pointer is returned. A caller that goes on using the layer must hold the
// canvas lock itself, as the layer's methods do not.
CLayerInfo* CQVCanvas::GetCurrentLayer() const { Guard g(m_mutex); return m_layers.GetCurrentLayer(); }
bool CQVCanvas::SetCurrentLayer(int i) { Guard g(m_mutex); return m_layers.SetCurrentLayer(i); }
// The check on i keeps a negative index from matching when no layer is current.
bool CQVCanvas::IsCurrentLayer(int i) const { Guard g(m_mutex); return i >= 0 && m_layers.GetCurrentIndex() == i; }
CLayerInfo* CQVCanvas::GetCanvasLayer() const { Guard g(m_mutex); return m_layers.GetCanvasLayer(); }

bool CQVCanvas::IsCanvasLayer() const {
  Guard g(m_mutex);
  CLayerInfo* l = m_layers.GetCurrentLayer();
  // Testing l first keeps an empty stack from comparing null with null and reporting a canvas
  // layer.
  return l && l == m_layers.GetCanvasLayer();
}

bool CQVCanvas::IsTextLayer() const {
  Guard g(m_mutex);
  CLayerInfo* l = m_layers.GetCurrentLayer();
  return l && l->GetType() == LAYER_TEXT;
}

// No current layer gives -1, because 0 is already LAYER_CANVAS.
int CQVCanvas::GetCurrentLayerKind() const {
  Guard g(m_mutex);
  CLayerInfo* l = m_layers.GetCurrentLayer();
  return l ? l->GetType() : -1;
}

bool CQVCanvas::GetLocked() const {
  Guard g(m_mutex);
  CLayerInfo* l = m_layers.GetCurrentLayer();
  return l && l->GetLocked();
}

bool CQVCanvas::SetLocked(bool b) {
  Guard g(m_mutex);
  CLayerInfo* l = m_layers.GetCurrentLayer();
  if (!l) return false;
  l->SetLocked(b);
  return true;
}

CKXImage* CQVCanvas::GetImageCurrent() const { Guard g(m_mutex); return m_layers.GetLayerCurrentImage(); }

bool CQVCanvas::BackupImage(CLayerInfo* l) {
  Guard g(m_mutex);
  // Confirms that the pointer belongs to this canvas before it is used; IndexOf is given the
  // address alone.
  if (m_layers.IndexOf(l) < 0) return false;
  l->Backup();
  return true;
}

// Callers hold the lock. The counter goes up with each use and is not wound back by removal or
// undo, so names may skip numbers.
std::u16string CQVCanvas::NextLayerName() {
  std::string n = "Layer " + std::to_string(m_nLayerNo++);
  return std::u16string(n.begin(), n.end());
}

CLayerInfo* CQVCanvas::NewLayer(RGBQUAD color, int w, int h) {
  Guard g(m_mutex);
  CKXImage pic;
  // The new layer's opacity comes from the colour's rgbReserved, and its resolution from the
  // canvas.
  if (m_geom.nWidth <= 0 || !FillPicture(pic, w, h, color, color.rgbReserved, int(m_geom.nXDPI))) return nullptr;
  // Above the current layer.
  int at = m_layers.GetCurrentIndex() + 1;
  // The id of the layer that was current is noted before the selection moves, and goes into the
  // history step.
  uint64_t prev = m_layers.GetCurrentLayer() ? m_layers.GetCurrentLayer()->GetId() : 0;
  auto l = std::make_unique<CLayerInfo>();
  // The layer is completed outside the stack, so a failure leaves the document unchanged and uses
  // up no layer number.
  if (!l->SetImage(pic)) return nullptr;
  l->SetName(NextLayerName());
  l->Backup();
  CLayerInfo* p = m_layers.InsertLayer(at, std::move(l));
  m_layers.SetCurrentLayer(at);
  UpdateRealToLocation(p);
  // Adding is recorded after the insertion, as the step describes a layer that is already in the
  // stack; changes to existing layers are recorded beforehand.
  if (IsHistoryOn()) m_history.AddLayerInfoData(m_layers, p, HISTORY_ADD_LAYER, prev);
  DestoryImageCanvas();
  return p;
}

CLayerInfo* CQVCanvas::AddLayerImage(const WCHAR* path) {
  CKXImage pic;
  if (!path || !pic.LoadFile(path) || !pic.IsValid()) return nullptr;
  pic.RotateExif(0);
  // The file's title names the layer.
  std::u16string p(path);
  size_t s = p.find_last_of(u"/\\");
  std::u16string name = s == std::u16string::npos ? p : p.substr(s + 1);
  // Only the last extension goes: cat.v2.png becomes cat.v2. A name that starts with its only dot
  // is kept whole.
  size_t dot = name.find_last_of(u'.');
  if (dot != std::u16string::npos && dot > 0) name.resize(dot);
  return AddLayerImage(pic, name);
}

CLayerInfo* CQVCanvas::AddLayerImage(const CxImage& pic, const std::u16string& name) {
  // The file was loaded before this point, so the lock covers just the insertion. A layer larger
  // than the canvas gets a negative position and overhangs it.
  Guard g(m_mutex);
  if (m_geom.nWidth <= 0) return nullptr;
  auto l = std::make_unique<CLayerInfo>();
  if (!l->SetImage(pic)) return nullptr;
  l->SetName(name.empty() ? NextLayerName() : name);
  l->Backup();
  // Centred on the canvas.
  l->SetReal(CKXPointF(std::floor((m_geom.nWidth - l->GetWidth()) / 2.f),
                       std::floor((m_geom.nHeight - l->GetHeight()) / 2.f)));
  uint64_t prev = m_layers.GetCurrentLayer() ? m_layers.GetCurrentLayer()->GetId() : 0;
  // Goes to the top of the stack, whereas NewLayer inserts directly above the current layer.
  CLayerInfo* p = m_layers.InsertLayer(m_layers.GetCount(), std::move(l));
  m_layers.SetCurrentLayer(m_layers.GetCount() - 1);
  UpdateRealToLocation(p);
  if (IsHistoryOn()) m_history.AddLayerInfoData(m_layers, p, HISTORY_ADD_LAYER, prev);
  DestoryImageCanvas();
  return p;
}

bool CQVCanvas::RemoveCurrentLayer() {
  Guard g(m_mutex);
  int i = m_layers.GetCurrentIndex();
  CLayerInfo* l = m_layers.GetCurrentLayer();
  if (!l || l == m_layers.GetCanvasLayer()) return false;
  // Detach hands over ownership. With history on, the step keeps the layer itself rather than a
  // copy; otherwise it is destroyed when this function returns. Either way l must not be used past
  // this line.
  std::unique_ptr<CLayerInfo> gone = m_layers.Detach(i);
  if (IsHistoryOn()) m_history.AddRemovedLayer(std::move(gone), i);
  // The layer below becomes current, or index 0 when there is none below.
  m_layers.SetCurrentLayer(std::max(0, i - 1));
  DestoryImageCanvas();
  return true;
}

CLayerInfo* CQVCanvas::CopyCurrentLayer() {
  Guard g(m_mutex);
  CLayerInfo* l = m_layers.GetCurrentLayer();
  if (!l) return nullptr;
  CLayerInfo* c = m_layers.Duplicate(l);
  if (!c) return nullptr;
  // The copy starts unselected, so AlignLayers and AddGroup do not pick it up together with its
  // source.
  c->Attr().bSelected = 0;
  UpdateRealToLocation(c);
  if (IsHistoryOn()) m_history.AddLayerInfoData(m_layers, c, HISTORY_ADD_LAYER);
  DestoryImageCanvas();
  return c;
}

bool CQVCanvas::BackCurrentLayer() {
  Guard g(m_mutex);
  int i = m_layers.GetCurrentIndex();
  // Nothing goes below the canvas layer.
  int lowest = m_layers.GetCanvasLayer() ? 1 : 0;
  if (i <= lowest) return false;
  // Recorded before the move, while both indices still describe the old order.
  if (IsHistoryOn()) m_history.AddOrderData(m_layers, i, i - 1);
  m_layers.MoveLayer(i, i - 1);
  DestoryImageCanvas();
  return true;
}

bool CQVCanvas::FrontCurrentLayer() {
  Guard g(m_mutex);
  int i = m_layers.GetCurrentIndex();
  // The canvas layer stays at the bottom, so it cannot be raised, and the topmost layer has
  // nowhere to go.
  if (i < 0 || i >= m_layers.GetCount() - 1 || m_layers.GetCurrentLayer() == m_layers.GetCanvasLayer()) return false;
  if (IsHistoryOn()) m_history.AddOrderData(m_layers, i, i + 1);
  m_layers.MoveLayer(i, i + 1);
  DestoryImageCanvas();
  return true;
}

bool CQVCanvas::RenameCurrentLayer(const std::u16string& name) {
  Guard g(m_mutex);
  CLayerInfo* l = m_layers.GetCurrentLayer();
  if (!l) return false;
  if (IsHistoryOn()) m_history.AddChangeLayerData(m_layers, l, HISTORY_ATTRIBUTES);
  l->SetName(name);
  return true;
}

// The first pass looks for a layer that would really change, so that a call without effect adds no
// history step. h is null when history is off. The canvas layer keeps its visibility.
static bool SetAllVisible(CLayeredManage& layers, CHistoryManage* h, bool vis) {
  bool any = false;
  for (int i = 0; i < layers.GetCount(); ++i) {
    CLayerInfo* l = layers.GetLayer(i);
    if (l != layers.GetCanvasLayer() && l->GetVisible() != vis) any = true;
  }
  if (!any) return false;
  if (h) h->AddMultipleNoImageData(layers, HISTORY_MULTI_ATTRIBUTES);
  for (int i = 0; i < layers.GetCount(); ++i) {
    CLayerInfo* l = layers.GetLayer(i);
    if (l != layers.GetCanvasLayer()) l->SetVisible(vis);
  }
  return true;
}

bool CQVCanvas::HideAllLayers() {
  Guard g(m_mutex);
  bool ok = SetAllVisible(m_layers, IsHistoryOn() ? &m_history : nullptr, false);
  if (ok) DestoryImageCanvas();
  return ok;
}

bool CQVCanvas::ShowAllLayers() {
  Guard g(m_mutex);
  bool ok = SetAllVisible(m_layers, IsHistoryOn() ? &m_history : nullptr, true);
  if (ok) DestoryImageCanvas();
  return ok;
}

bool CQVCanvas::InsertCanvas(RGBQUAD color, int w, int h) {
  Guard g(m_mutex);
  CKXImage pic;
  if (!FillPicture(pic, w, h, color, color.rgbReserved, int(m_geom.nXDPI))) return false;
  // A whole-document step, since this changes the old canvas layer's type, the stack and the
  // geometry together.
  if (IsHistoryOn()) m_history.AddDocumentData(m_layers, m_geom);
  // The old canvas becomes an ordinary picture layer before the new one takes the role.
  if (CLayerInfo* old = m_layers.GetCanvasLayer()) old->SetType(LAYER_IMAGE);
  CLayerInfo* c = m_layers.InsertTopLayer();
  c->SetImage(pic);
  // The filled picture is new, so the document's quality is carried over to it.
  c->Image().SetJpegQuality(m_nJpegQuality);
  c->SetType(LAYER_CANVAS);
  c->Backup();
  SyncGeometry();
  UpdateAllLayersRealToLocation();
  DestoryImageCanvas();
  return true;
}

bool CQVCanvas::ExpandLayer(RGBQUAD color, int w, int h) {
  Guard g(m_mutex);
  CLayerInfo* l = m_layers.GetCurrentLayer();
  CKXImage pic;
  if (!l || !l->Image().IsValid() || !FillPicture(pic, w, h, color, color.rgbReserved, int(l->Image().GetXDPI())))
    return false;
  if (IsHistoryOn()) m_history.AddChangeLayerData(m_layers, l, HISTORY_CHANGE_LAYER);
  // The layer as shown (turned, scaled) lands on the new picture at its place.
  kxm::DrawPicture(pic, l->Image(), l->GetReal(), l->GetWidth(), l->GetHeight(), l->GetAngle(), 255);
  l->SetImage(pic);
  // Angle, position and scale are now part of the pixels. Leaving them set would apply them a
  // second time when the layer is drawn.
  l->Attr().fAngle = 0.f;
  l->SetReal(CKXPointF(0, 0));
  // A text or shape record no longer matches the enlarged picture, so it is dropped.
  l->ConvertToImage();
  l->Backup();
  if (l == m_layers.GetCanvasLayer()) SyncGeometry();
  UpdateRealToLocation(l);
  DestoryImageCanvas();
  return true;
}

bool CQVCanvas::ConvertToLayerImage() {
  Guard g(m_mutex);
  CLayerInfo* l = m_layers.GetCurrentLayer();
  if (!l || (l->GetType() != LAYER_TEXT && l->GetType() != LAYER_SHAPE)) return false;
  if (IsHistoryOn()) m_history.AddChangeLayerData(m_layers, l, HISTORY_CHANGE_LAYER);
  // The pixels do not change, so the composed picture stays valid.
  l->ConvertToImage();
  return true;
}

bool CQVCanvas::AlignLayers(int side) {
  Guard g(m_mutex);
  std::vector<CLayerInfo*> sel;
  for (int i = 0; i < m_layers.GetCount(); ++i) {
    CLayerInfo* l = m_layers.GetLayer(i);
    // The canvas layer and locked layers neither move nor help to set the common edge.
    if (l->Attr().bSelected && l != m_layers.GetCanvasLayer() && !l->GetLocked()) sel.push_back(l);
  }
  if (sel.size() < 2) return false;
  // Turned bounds on the canvas.
  auto bounds = [](const CLayerInfo* l) { return l->GetRealBounds(); };
  // Starts beyond the expected coordinates so that the first layer replaces it: high when looking
  // for the left or top edge, low for the right or bottom one.
  float edge = side == 0 || side == 2 ? 1e30f : -1e30f;
  for (CLayerInfo* l : sel) {
    CKXRectF b = bounds(l);
    switch (side) {
      case 0: edge = std::min(edge, b.x); break;
      case 1: edge = std::max(edge, b.Right()); break;
      case 2: edge = std::min(edge, b.y); break;
      default: edge = std::max(edge, b.Bottom()); break;
    }
  }
  if (IsHistoryOn()) m_history.AddMultipleNoImageData(m_layers, HISTORY_MULTI_ATTRIBUTES);
  for (CLayerInfo* l : sel) {
    CKXRectF b = bounds(l);
    CKXPointF r = l->GetReal();
    switch (side) {
      // Shifts by the distance between bounds and edge instead of storing the edge, because a
      // turned layer's bounds do not start at its stored position. With position 10, bounds at 7
      // and edge 5, the layer moves by -2 to 8.
      case 0: r.x += edge - b.x; break;
      case 1: r.x += edge - b.Right(); break;
      case 2: r.y += edge - b.y; break;
      default: r.y += edge - b.Bottom(); break;
    }
    l->SetReal(r);
    UpdateRealToLocation(l);
  }
  DestoryImageCanvas();
  return true;
}

bool CQVCanvas::AddGroup() {
  Guard g(m_mutex);
  int n = 0;
  for (int i = 0; i < m_layers.GetCount(); ++i) n += m_layers.GetLayer(i)->Attr().bSelected ? 1 : 0;
  if (n < 2) return false;
  if (IsHistoryOn()) m_history.AddMultipleNoImageData(m_layers, HISTORY_MULTI_ATTRIBUTES);
  // Layers already in another group move to the new one, as a layer holds a single group number.
  int grp = m_nNextGroup++;
  for (int i = 0; i < m_layers.GetCount(); ++i)
    if (m_layers.GetLayer(i)->Attr().bSelected) m_layers.GetLayer(i)->Attr().nGroup = grp;
  return true;
}

bool CQVCanvas::Ungroup() {
  Guard g(m_mutex);
  // The group is that of the current layer. Its members are released whether or not they are
  // selected; -1 means no group.
  int grp = GetCurrentGroup();
  if (grp < 0) return false;
  if (IsHistoryOn()) m_history.AddMultipleNoImageData(m_layers, HISTORY_MULTI_ATTRIBUTES);
  for (int i = 0; i < m_layers.GetCount(); ++i)
    if (m_layers.GetLayer(i)->Attr().nGroup == grp) m_layers.GetLayer(i)->Attr().nGroup = -1;
  return true;
}

int CQVCanvas::GetCurrentGroup() const {
  Guard g(m_mutex);
  CLayerInfo* l = m_layers.GetCurrentLayer();
  return l ? l->Attr().nGroup : -1;
}

// right and bottom are exclusive, and the rectangle must lie inside the canvas and hold at least
// one pixel.
bool CQVCanvas::CropCanvas(int left, int top, int right, int bottom) {
  Guard g(m_mutex);
  CLayerInfo* c = m_layers.GetCanvasLayer();
  if (!c || left < 0 || top < 0 || right > m_geom.nWidth || bottom > m_geom.nHeight || right - left < 1 ||
      bottom - top < 1)
    return false;
  // The cut is made into its own picture ahead of the history step, so a failed crop leaves
  // neither a step nor a change. The rows are flipped: at height 100, top 10 and bottom 40 become
  // 90 and 60.
  CKXImage cut;
  const long H = long(c->Image().GetHeight());
  // Picture rows count from the bottom.
  if (!c->Image().Crop(left, H - top, right, H - bottom, &cut)) return false;
  if (IsHistoryOn()) m_history.AddCropData(m_layers, m_geom);
  // Index 0 is the canvas layer, which stays at the origin. The others shift so that they keep
  // their place over the same pixels: with left = 20, a layer at 50 moves to 30.
  for (int i = 1; i < m_layers.GetCount(); ++i) {
    CLayerInfo* l = m_layers.GetLayer(i);
    l->SetReal(l->GetReal() - CKXPointF(float(left), float(top)));
  }
  c->SetImage(cut);
  c->Backup();
  SyncGeometry();
  UpdateAllLayersRealToLocation();
  DestoryImageCanvas();
  return true;
}

bool CQVCanvas::ResizeCanvas(int w, int h, int dpi) {
  Guard g(m_mutex);
  CLayerInfo* c = m_layers.GetCanvasLayer();
  if (!c || w <= 0 || h <= 0 || dpi < 0 || m_geom.nWidth <= 0) return false;
  if (IsHistoryOn()) m_history.AddResizeData(m_layers, m_geom);
  // The ratios are old size over new size, so halving a width of 1000 passes 2. m_geom still holds
  // the old size here and is synchronised further down.
  bool ok = m_layers.ResizeAllLayer(float(m_geom.nWidth) / w, float(m_geom.nHeight) / h);
  // A dpi of 0 keeps the present resolution.
  if (dpi > 0) {
    c->Image().SetXDPI(dpi);
    c->Image().SetYDPI(dpi);
  }
  // Taken after the resolution is set, so the backup carries it too. The steps from here on run
  // even when ok is false, to match whatever size the canvas layer has now.
  c->Backup();
  SyncGeometry();
  UpdateAllLayersRealToLocation();
  DestoryImageCanvas();
  return ok;
}

// Draws the turned layer into a picture as large as its bounds and resets the angle. The backup,
// the history and the composed picture are not touched; the caller deals with them.
bool CQVCanvas::ApplyLayerRotation(CLayerInfo* l) {
  Guard g(m_mutex);
  if (m_layers.IndexOf(l) < 0 || !l->Image().IsValid()) return false;
  if (l->GetAngle() == 0.f) return true;
  RECT b = KXPixelBounds(l->GetRealBounds());
  float ox = float(b.left), oy = float(b.top);
  // At least one pixel each way, because the picture cannot be created with an empty side.
  int w = std::max(1, int(b.right - b.left)), h = std::max(1, int(b.bottom - b.top));
  CKXImage pic;
  if (!pic.Create(DWORD(w), DWORD(h), 32)) return false;
  // The corners that the turned layer does not cover have to be transparent.
  pic.Clear(0);
  pic.SetXDPI(l->Image().GetXDPI());
  pic.SetYDPI(l->Image().GetYDPI());
  CKXPointF r = l->GetReal();
  // The position is made relative to the new picture, whose top-left corner sits at (ox, oy) on
  // the canvas; the layer is placed there below.
  kxm::DrawPicture(pic, l->Image(), CKXPointF(r.x - ox, r.y - oy), l->GetWidth(), l->GetHeight(), l->GetAngle(), 255);
  l->SetImage(pic);
  l->Attr().fAngle = 0.f;
  l->SetReal(CKXPointF(ox, oy));
  UpdateRealToLocation(l);
  return true;
}

// Each getter reads one shadow field of the current layer. With no current layer it returns the
// default from CLayerShadow, for example a distance of 5.
#define KX_SHADOW_GETTER(T, name, field)                   \
  T CQVCanvas::name() const {                               \
    Guard g(m_mutex);                                       \
    CLayerInfo* l = m_layers.GetCurrentLayer();             \
    return l ? l->Attr().shadow.field : CLayerShadow().field; \
  }
KX_SHADOW_GETTER(int, GetShadow, bOn)
KX_SHADOW_GETTER(int, GetShadowAngle, nAngle)
KX_SHADOW_GETTER(int, GetShadowX, nX)
KX_SHADOW_GETTER(int, GetShadowY, nY)
KX_SHADOW_GETTER(int, GetShadowDistance, nDistance)
KX_SHADOW_GETTER(RGBQUAD, GetShadowColor, color)
#undef KX_SHADOW_GETTER

// ---------------------------------------------------------------- history

bool CQVCanvas::AddChangeLayerData(CLayerInfo* l, int action) {
  // Returns false without recording when history is off. Call it before changing the layer, since
  // the step has to capture the old state.
  Guard g(m_mutex);
  return IsHistoryOn() && m_history.AddChangeLayerData(m_layers, l, action);
}

bool CQVCanvas::AddLayerInfoData(CLayerInfo* l, int action) {
  Guard g(m_mutex);
  return IsHistoryOn() && m_history.AddLayerInfoData(m_layers, l, action);
}

bool CQVCanvas::AddMultipleNoImageData(int action) {
  Guard g(m_mutex);
  return IsHistoryOn() && m_history.AddMultipleNoImageData(m_layers, action);
}

bool CQVCanvas::AddCropData() {
  Guard g(m_mutex);
  return IsHistoryOn() && m_history.AddCropData(m_layers, m_geom);
}

bool CQVCanvas::AddResizeData() {
  Guard g(m_mutex);
  return IsHistoryOn() && m_history.AddResizeData(m_layers, m_geom);
}

bool CQVCanvas::Undo() {
  Guard g(m_mutex);
  if (!IsHistoryOn() || m_history.IsBegin()) return false;
  // The composed picture goes first, so that it does not hold on to pixels
  // the step writes back.
  DestoryImageCanvas();
  if (!m_history.Undo(m_layers, m_geom)) return false;
  // The step may have brought back a canvas layer of another size, so geometry and view positions
  // are derived again before anyone is notified.
  SyncGeometry();
  UpdateAllLayersRealToLocation();
  DestoryImageCanvas();
  NotifyChanged();
  return true;
}

bool CQVCanvas::Redo() {
  Guard g(m_mutex);
  if (!IsHistoryOn() || m_history.IsLast()) return false;
  DestoryImageCanvas();
  if (!m_history.Redo(m_layers, m_geom)) return false;
  SyncGeometry();
  UpdateAllLayersRealToLocation();
  DestoryImageCanvas();
  // Sent last, when layers, geometry and view positions agree again; the lock is still held during
  // the call.
  NotifyChanged();
  return true;
}

// ---------------------------------------------------------------- workers

bool CQVCanvas::TakeLayerSnapshot(uint64_t id, CLayerSnapshot& out) {
  // Workers refer to the layer by id instead of by pointer, so one that is removed in the meantime
  // is simply not found when the result comes back through ApplyLayerPicture.
  Guard g(m_mutex);
  CLayerInfo* l = m_layers.FindById(id);
  if (!l || !l->Image().IsValid()) return false;
  out.nId = id;
  // Shared until either side writes: a worker that only reads costs nothing.
  out.picture.CopyShared(l->Image());
  out.fAngle = l->GetAngle();
  out.nWidth = l->GetWidth();
  out.nHeight = l->GetHeight();
  return true;
}

bool CQVCanvas::TakeCurrentLayerSnapshot(CLayerSnapshot& out) {
  Guard g(m_mutex);
  CLayerInfo* l = m_layers.GetCurrentLayer();
  return l && TakeLayerSnapshot(l->GetId(), out);
}

// Works on a shared copy, so the caller's picture is kept; TakeLayerPicture empties the one it is
// given.
bool CQVCanvas::ApplyLayerPicture(uint64_t id, const CxImage& pic, bool bBackup) {
  CKXImage copy;
  return copy.CopyShared(pic) && TakeLayerPicture(id, copy, bBackup);
}

bool CQVCanvas::TakeLayerPicture(uint64_t id, CxImage& pic, bool bBackup) {
  Guard g(m_mutex);
  CLayerInfo* l = m_layers.FindById(id);
  if (!l || !l->TakeImage(pic)) return false;
  // Without bBackup the earlier backup remains, and Restore can still return to it.
  if (bBackup) l->Backup();
  if (l == m_layers.GetCanvasLayer()) SyncGeometry();
  UpdateRealToLocation(l);
  DestoryImageCanvas();
  return true;
}

bool CQVCanvas::ExchangeLayerPicture(uint64_t id, CxImage& pic) {
  Guard g(m_mutex);
  CLayerInfo* l = m_layers.FindById(id);
  if (!l) return false;
  CKXImage old;
  // The old picture is moved out first so that it can be handed back through pic. On failure it
  // returns to the layer, whose size is unchanged because TakeImage fails before setting it. A
  // second call with the same pic swaps the pictures back.
  old.Transfer(l->Image());
  if (!TakeLayerPicture(id, pic, false)) {
    l->Image().Transfer(old);
    return false;
  }
  pic.Transfer(old);
  return true;
}

bool CQVCanvas::SetLayerAngle(uint64_t id, float angle) {
  Guard g(m_mutex);
  CLayerInfo* l = m_layers.FindById(id);
  if (!l) return false;
  l->Rotate(angle);
  UpdateRealToLocation(l);
  DestoryImageCanvas();
  return true;
}

// ---------------------------------------------------------------- text location

void CQVCanvas::InitTextLocation() {
  Guard g(m_mutex);
  // The middle of the visible part is used, so new text appears where the user is looking. When no
  // part of the canvas is visible the canvas centre serves instead.
  const CKXRectF v = GetVisibleRealRect();
  m_ptTextLocation = v.w > 0 && v.h > 0 ? CKXPointF(v.x + v.w / 2, v.y + v.h / 2)
                                        : CKXPointF(m_geom.nWidth / 2.f, m_geom.nHeight / 2.f);
  m_bTextLocation = true;
}

void CQVCanvas::SetTextLocation(CKXPointF real) {
  Guard g(m_mutex);
  m_ptTextLocation = real;
  m_bTextLocation = true;
}

bool CQVCanvas::HasTextLocation() const {
  Guard g(m_mutex);
  return m_bTextLocation;
}

CKXPointF CQVCanvas::GetTextLocation() const {
  Guard g(m_mutex);
  // Before a location is set the canvas centre is returned; HasTextLocation tells the two cases
  // apart.
  return m_bTextLocation ? m_ptTextLocation : CKXPointF(m_geom.nWidth / 2.f, m_geom.nHeight / 2.f);
}

void CQVCanvas::PlaceAtTextLocation(CLayerInfo* l) {
  Guard g(m_mutex);
  if (!l || m_layers.IndexOf(l) < 0) return;
  const CKXPointF at = GetTextLocation();
  // Whole pixels; a layer that fits stays inside, a larger one overhangs
  // both sides alike.
  auto place = [](float centre, int size, int side) {
    const float start = std::floor(centre - size / 2.f);
    // On a side of 100, a size of 140 starts at -20 and overhangs by 20 at both ends. This case
    // has to come first, because the clamp below needs side - size to be non-negative. A size of
    // 30 centred at 95 would start at 80 and is held at 70.
    if (size >= side) return std::floor((side - size) / 2.f);
    return std::clamp(start, 0.f, float(side - size));
  };
  l->SetReal(CKXPointF(place(at.x, l->GetWidth(), m_geom.nWidth), place(at.y, l->GetHeight(), m_geom.nHeight)));
  UpdateRealToLocation(l);
  DestoryImageCanvas();
}
