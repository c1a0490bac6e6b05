/*
 * Builds and edits the stack of layers that makes up a page, with the canvas picture at index 0
 * and slots or free pictures, a frame overlay, material, text and a watermark above it. The free
 * functions work out random draws, grid cells, sizes and positions, and AddFreePictureLayer turns
 * them into a layer. OpenTemplate reads its input first, then rebuilds the canvas, makes the slots
 * and stacks overlay, kept layers and watermark in that order. Finished renders arrive later
 * through ProcessRenderResults, which updates or adds layers. Layer edits mostly run under a
 * CQVCanvasLock, and a recompose or repaint is requested afterwards.
 */
#include "tools/layout/page/page_composition.h"

#include <algorithm>
#include <cmath>

#include "foundation/sysfunc.h"

namespace {

// One shared instance, created on first use. DrawInRange reads it and SetRangeDraw replaces it;
// while it is empty, draws come from RandomInRange.
RangeDraw& Draw() {
  static RangeDraw draw;
  return draw;
}

}  // namespace

// An empty or reversed range gives a without drawing at all, so an installed draw is called only
// with a < b. Callers lean on this when a computed upper bound falls below the lower one.
int DrawInRange(int a, int b) {
  if (b <= a) return a;
  if (const RangeDraw& d = Draw()) return d(a, b);
  // Drawn as an offset from a, so that negative bounds draw like positive ones.
  return a + int(RandomInRange(0, uint32_t(int64_t(b) - int64_t(a))));
}

// Hands back the previous draw so that a caller can put it back later. Passing an empty one
// returns DrawInRange to RandomInRange.
RangeDraw SetRangeDraw(RangeDraw draw) {
  RangeDraw old = std::move(Draw());
  Draw() = std::move(draw);
  return old;
}

float DegreesToRadians(int degrees) { return float(double(degrees) * M_PI / 180.0); }

// Gives the cell size in view units and the grid place of the n-th picture, counted row by row.
// The index wraps once the grid is full: with 3 columns and 2 rows, n = 7 becomes 7 % 6 = 1, so
// column 1, row 0. Zero or negative column and row counts are taken as 1, which keeps the
// divisions valid, and a negative n as 0.
ST_FreeCell FreeLayoutCell(const ST_FreeCanvas& c, int n) {
  const int columns = std::max(1, c.columns), rows = std::max(1, c.rows);
  ST_FreeCell cell;
  // The division is done in whole pixels before the zoom is applied, and the product is cut again:
  // W = 1000, 3 columns and s = 0.5 give 333, then 166.
  cell.cw = int(float(c.W / columns) * c.s);
  cell.ch = int(float(c.H / rows) * c.s);
  const int k = std::max(0, n) % (columns * rows);
  cell.column = k % columns;
  cell.row = k / columns;
  return cell;
}

// Tells how many times too large a picture is, measured on its longer side only; a square goes by
// its height. 800 x 600 against a = 200 gives 4, and dividing both sides by 4 yields 200 x 150. A
// result of 1 or less means that it already fits on that side. Raising a and b to 1 avoids a
// division by zero.
double FreeLayoutFit(int w, int h, int a, int b) {
  a = std::max(1, a);
  b = std::max(1, b);
  return w > h ? double(w) / a : double(h) / b;
}

// Takes the picture size in canvas pixels and returns a position in view units, with zoom and
// canvas origin included. The caller has to undo both before storing it on a layer.
CKXPointF FreeLayoutPosition(const ST_FreeCanvas& c, const ST_FreeCell& cell, int pw, int ph) {
  const float s = c.s;
  // Furthest position at which the right and bottom edges still lie on the canvas. The grid branch
  // cuts its result to these values, since cell, offset and random shift together can go past
  // them.
  const float maxX = float(c.W - pw) * s + c.left, maxY = float(c.H - ph) * s + c.top;
  // Without order the grid is ignored and the picture lands anywhere from 10 pixels in. If it
  // leaves 10 pixels or less of room, DrawInRange returns 10 and the position is fixed.
  if (c.unordered) {
    return CKXPointF(float(DrawInRange(10, c.W - pw)) * s + c.left, float(DrawInRange(10, c.H - ph)) * s + c.top);
  }
  const int columns = std::max(1, c.columns), rows = std::max(1, c.rows);
  // Inset within the cell: a small share of the canvas by default, while a single column centres
  // the picture. W = 1000, pw = 400 and s = 0.5 give (500 - 200) * 0.5 = 150. The random 10 to 50
  // pixels are added on top, so even a centred picture is shifted a little.
  int ox = int(float(c.W) * s * 0.02f);
  if (columns == 1)
    ox = int(float(c.W / 2 - pw / 2) * s);
  else if (columns == 2)
    ox = int(s * 0.1f * float(c.H));
  int oy = int(float(c.H) * s * 0.02f);
  if (rows == 1)
    oy = int(float(c.H / 2 - ph / 2) * s);
  else if (rows == 2)
    oy = int(s * 0.1f * float(c.H));
  float x = float(cell.column * cell.cw + c.left + ox) + float(DrawInRange(10, 50)) * s;
  float y = float(cell.row * cell.ch + c.top + oy) + float(DrawInRange(10, 50)) * s;
  return CKXPointF(std::min(x, maxX), std::min(y, maxY));
}

// Swaps the picture's extension for .xml in the same folder. A dot counts only after the last
// slash: "a.b/page" becomes "a.b/page.xml", not "a.xml". A name without an extension just gets
// .xml added.
std::u16string SlotFileOf(const std::u16string& picture) {
  const size_t slash = picture.find_last_of(u"/\\");
  const size_t start = slash == std::u16string::npos ? 0 : slash + 1;
  const size_t dot = picture.rfind(u'.');
  const size_t end = dot == std::u16string::npos || dot < start ? picture.size() : dot;
  return picture.substr(0, end) + u".xml";
}

// ================================================================ the view's composition

#include <QString>

#include "core/dialog_util.h"
#include "tools/layout/page/page_view.h"
#include "tools/shell/quorvane_tools_app.h"

namespace {

// A picture as the canvas layer takes it: upright, at least 24 bits, no
// transparent colour.
void MakeUpright(CKXImage& pic) {
  pic.RotateExif(0);
  pic.IncreaseBpp(24);
  pic.ClearTransColor();
}

// Accepts a null layer and answers false, so the result of a lookup can be passed straight in.
bool IsKindOf(const CLayerInfo* l, int kind) { return l && l->GetType() == kind; }

bool LoadPicture(const WCHAR* path, CKXImage& out) {
  return path && *path && out.Load(path) && out.IsValid();
}

}  // namespace

void CPageView::SetPictureFile(const WCHAR* path) {
  m_strPicture = path ? TStringW(path) : TStringW();
  m_canvas.InitScroll();
}

// Forgets the background and frame of the scene before. OpenTemplate prefers a valid m_background
// to the picture itself and replaces m_pOverlayCopy only when the picture loads, so leftovers
// would show up in the new scene.
void CPageView::BeginSceneOpen(const WCHAR* path) {
  SetPictureFile(path);
  m_background.Destroy();
  m_pOverlayCopy.reset();
}

// Rounds down to whole pixels. A layer larger than the canvas gets a negative position and sticks
// out on both sides: 300 wide on a 200 canvas starts at -50.
CKXPointF CPageView::CentredLocation(int w, int h) const {
  const CQVCanvas& c = const_cast<CPageView*>(this)->m_canvas;
  return CKXPointF(std::floor((c.GetWidth() - w) * 0.5f), std::floor((c.GetHeight() - h) * 0.5f));
}

// The real position is in canvas pixels, and the location used for display is derived from it.
// Both steps belong together; code that calls SetReal alone must refresh the locations afterwards,
// as FitCanvasToImage does.
void CPageView::PlaceAt(CLayerInfo* l, CKXPointF real) {
  l->SetReal(real);
  m_canvas.UpdateRealToLocation(l);
}

// Clears the whole stack before the new canvas is tried, so callers must load their input and copy
// the layers they want to keep beforehand.
bool CPageView::MakeCanvasLayer(CKXImage& pic) {
  ClearAllLayers();
  m_canvas.InitScroll();
  if (!m_canvas.CreateCanvas(pic)) return false;
  {
    CQVCanvasLock lock(m_canvas);
    CLayerInfo* c = m_canvas.GetCanvasLayer();
    c->SetName(u"");
    c->SetVisible(true);
    c->Attr().bSelectable = 1;
    m_canvas.GetLayeredManage().SetCanvasLayer();
  }
  m_nCurrentKind = LAYER_CANVAS;
  m_bAutoZoom = true;
  SetViewRect();
  m_bLayersChanged = 1;
  UpdateCanvasSizeLabel();
  RequestRecompose();
  return true;
}

// Mode 0 is a free scene and needs no slot file; in the other modes a slot file that does not
// parse stops the opening. Mode 2 shows the picture as a frame above the slots, so the canvas
// beneath is the background or plain white.
bool CPageView::OpenTemplate(const WCHAR* path) {
  const int mode = GetPageMode();
  // Everything is read before the page changes: a picture or slot file
  // that does not load leaves the page as it was.
  CKXImage own;
  const bool ownLoaded = LoadPicture(path, own);
  if (ownLoaded) own.RotateExif(0);
  CKXImage pic;
  if (m_background.IsValid()) {
    // Works on a copy, so that the zoom and the conversion below leave m_background unchanged for
    // the next template.
    pic.Copy(m_background);
    if (mode == 2 && ownLoaded && (pic.GetWidth() != own.GetWidth() || pic.GetHeight() != own.GetHeight()))
      pic.Zoom(long(own.GetWidth()), long(own.GetHeight()));
  } else if (ownLoaded) {
    pic.Copy(own);
  }
  if (!pic.IsValid()) return false;
  MakeUpright(pic);
  if (mode == 2 && !m_background.IsValid()) {
    // A template lies on a white page; its own picture is the frame above.
    const int w = int(pic.GetWidth()), h = int(pic.GetHeight());
    pic.Create(DWORD(w), DWORD(h), 32);
    pic.SetRectColor(0, 0, w, h, RGBQUAD{255, 255, 255, 255}, true);
  }
  const bool inTool = InPageTool();
  const std::u16string xml = path ? SlotFileOf(path) : std::u16string();
  // This parser only tests the file. The one owned by m_pPages is loaded after the canvas has been
  // replaced, when turning back is no longer possible.
  if (inTool && mode != 0) {
    CPageParser probe;
    if (!probe.OpenParse(xml.c_str())) return false;
  }

  // Text and material layers stay, in their order.
  std::vector<std::unique_ptr<CLayerInfo>> kept;
  {
    CQVCanvasLock lock(m_canvas);
    CLayeredManage& m = m_canvas.GetLayeredManage();
    // Index 0 is the canvas layer, which is about to be replaced. The others are copied because
    // MakeCanvasLayer clears the stack.
    for (int i = 1; i < m.GetCount(); ++i)
      if (CLayerInfo* l = m.GetLayer(i); l->GetType() == LAYER_TEXT || l->GetType() == LAYER_MATERIAL)
        kept.push_back(std::make_unique<CLayerInfo>(*l));
  }
  if (!MakeCanvasLayer(pic)) return false;
  // The steps below use m_pPages and m_pHost without a check and rely on InPageTool for that.
  if (!inTool) return true;

  m_pPages->ClearRenderCache();
  m_pHost->ClearBoxPicture();
  m_pPages->OpenPageTemplate(xml.c_str());
  m_pPages->m_nSCT = mode;  // a free scene's slot file has no slots; the mode stays the list's
  m_canvas.CreateSlotFromPageXML(xml.c_str(), m_pPages->GetParser());
  m_pPages->MatchPagesToSlots();
  m_canvas.GetLayeredManage().SetCanvasLayer();
  if (mode == 0) {
    std::lock_guard<std::mutex> g(m_pPages->m_PageMutex);
    // The walk ends at the first null from PageAt, so no separate page count is needed.
    for (int i = 0; ST_PageInfo* p = m_pPages->PageAt(i); ++i)
      if (p->nUpdate) m_pPages->FitPictureToSlot(i, false);
  }
  m_pHost->UpdateSourceListButtons();
  // The frame over the slots is this picture's own, made anew for each picture.
  if (ownLoaded) {
    auto overlay = std::make_unique<CLayerInfo>();
    // The old copy gives way only once the new picture has been accepted.
    if (overlay->SetImage(own)) m_pOverlayCopy = std::move(overlay);
  }
  // Added before the kept layers go back, so the frame covers the slots but not the text and
  // material.
  AddFrameOverlay();
  {
    CQVCanvasLock lock(m_canvas);
    CLayeredManage& m = m_canvas.GetLayeredManage();
    for (std::unique_ptr<CLayerInfo>& l : kept) {
      l->Process();
      // Inserting at the current count puts each layer on top, which keeps their order among
      // themselves. They are centred anew instead of returning to their old places, which belonged
      // to the former canvas.
      CLayerInfo* put = m.InsertLayer(m.GetCount(), std::move(l));
      PlaceAt(put, CentredLocation(put->GetWidth(), put->GetHeight()));
    }
    m.SetCanvasLayer();
  }
  // Comes last so that the watermark ends up above the kept layers.
  if (theToolsApp.m_bAddWatermark) AddWatermarkLayer();
  m_bLayersChanged = 1;
  RequestRecompose();
  return true;
}

// Rebuilds a page from a saved document: the slots come from its page node, while the slot file
// beside the picture is still opened as the template. m_strPicture must already be set, through
// SetPictureFile or BeginSceneOpen.
bool CPageView::OpenTemplateFromDocument(const slim::XmlNode* page, const WCHAR* folder) {
  CKXImage pic;
  if (!LoadPicture(m_strPicture.c_str(), pic)) return false;
  MakeUpright(pic);
  if (!MakeCanvasLayer(pic)) return false;
  // Without a page list the canvas alone counts as success.
  if (!m_pPages) return true;
  const std::u16string xml = SlotFileOf(m_strPicture.c_str());
  m_pPages->ClearRenderCache();
  m_pPages->OpenPageTemplate(xml.c_str());
  m_canvas.CreateSlotFromQPD(page, m_pPages->GetParser(), folder);
  m_pPages->MatchPagesToSlots();
  m_canvas.GetLayeredManage().SetCanvasLayer();
  if (m_pHost) m_pHost->UpdateSourceListButtons();
  RequestRecompose();
  return true;
}

// Puts the frame on top when the template asks for one and the slots are in place. Calling it
// again does no harm, as a frame that is already topmost ends the call.
void CPageView::AddFrameOverlay() {
  if (!InPageTool() || !m_pOverlayCopy) return;
  CPageParser& parser = m_pPages->GetParser();
  // The parser values are copied and its lock released before the canvas lock is taken.
  // FillAllSlots holds the canvas lock while taking the parser's; nesting them the other way round
  // here could deadlock.
  parser.Lock();
  const int boxes = parser.GetBoxCount();
  const bool overlay = parser.m_bOverlay;
  parser.UnLock();
  CQVCanvasLock lock(m_canvas);
  CLayeredManage& m = m_canvas.GetLayeredManage();
  // Canvas plus one layer per box is the least required: 4 boxes need 5 layers. With fewer, the
  // frame would go in before the slots and end up below them.
  if (!overlay || m.GetCount() <= boxes) return;
  CLayerInfo* top = m.GetLayer(m.GetCount() - 1);
  if (IsKindOf(top, LAYER_FRAME_OVERLAY)) return;
  CLayerInfo* l = m.AddLayer();
  if (!l) return;
  *l = *m_pOverlayCopy;
  const int W = m_canvas.GetWidth(), H = m_canvas.GetHeight();
  if (l->GetWidth() != W || l->GetHeight() != H) l->Resize(W, H, 0, false);
  // Type, selectability and visibility are set after the assignment above, which would otherwise
  // overwrite them with those of the copy.
  l->SetType(LAYER_FRAME_OVERLAY);
  l->Attr().bSelectable = 0;
  l->SetVisible(true);
  PlaceAt(l, CKXPointF(0, 0));
  m.SetCanvasLayer();
  m_bLayersChanged = 1;
}

// ---------------------------------------------------------------- render results

void CPageView::ProcessRenderResults() {
  if (!InPageTool()) return;
  std::vector<ST_PageResult> results;
  m_pPages->TakeRenderResults(results);
  if (results.empty()) return;
  for (ST_PageResult& r : results) {
    if (!r.pImage || !r.pImage->IsValid()) continue;
    // Results carry an id and not a pointer, because the layer may have gone while the picture was
    // rendered. Id 0 means that no layer was named: slot results then fill the page, and free ones
    // look for or add a layer.
    CLayerInfo* target = r.nLayerId ? m_canvas.GetLayeredManage().FindById(r.nLayerId) : nullptr;
    // A result for a layer removed meanwhile is dropped.
    if (r.nLayerId && !target) continue;
    switch (r.nKind) {
      case 0:
      case 2:
        UpdateSlotLayer(*r.pImage, target);
        break;
      case 1:
      case 3:
        // A pass over every page (pictures added to a free scene) asks for
        // new layers: a page that has one keeps it, in its place, instead
        // of a second copy over the scene.
        if (!target && r.nKind == 1) {
          CLayerInfo* own = m_canvas.GetLayeredManage().FindById(m_pPages->GetPageLayer(r.nPage));
          if (own && own->GetType() == LAYER_IMAGE) target = own;
        }
        if (target) {
          UpdateFreeLayer(*r.pImage, target);
        } else if (CLayerInfo* l = AddFreePictureLayer(*r.pImage)) {
          // Recording the id lets a later kind 1 result for the same page find this layer instead
          // of adding another.
          m_pPages->SetPageLayer(r.nPage, l->GetId());
        }
        break;
      default:
        break;
    }
  }
  m_pHost->RefreshPageList();
}

// Replaces the picture of one slot and composes only that area. Without a layer, the picture goes
// to all slots.
void CPageView::UpdateSlotLayer(const CKXImage& picture, CLayerInfo* layer) {
  if (!layer) {
    FillAllSlots(picture);
    return;
  }
  RECT rc;
  {
    CQVCanvasLock lock(m_canvas);
    if (!layer->SetImage(picture)) return;
    layer->Backup();
    layer->Process();
    layer->SetVisible(true);
    // The location must be current before the rectangle is read, or the wrong part of the page
    // would be composed.
    m_canvas.UpdateRealToLocation(layer);
    rc = m_canvas.GetLayerCanvasRect(layer);
    // Only the slot's part of the page is composed again; a slot under the
    // frame overlay is composed with it, a topmost one drawn over the page.
    CLayeredManage& m = m_canvas.GetLayeredManage();
    if (m.IndexOf(layer) == m.GetCount() - 1)
      m_canvas.DrawLayerOnCanvas(layer);
    else
      m_canvas.UpdateCanvasRect(rc);
  }
  m_nCurrentKind = LAYER_SLOT;
  m_canvas.NotifyChanged(rc);
  // A repaint is enough, since the canvas has already been composed above.
  RequestRepaint();
}

void CPageView::FillAllSlots(const CKXImage& picture) {
  if (!InPageTool()) return;
  {
    CQVCanvasLock lock(m_canvas);
    CLayeredManage& m = m_canvas.GetLayeredManage();
    // Slots that have layers already keep them: the picture fills a page
    // that has none yet, never a second set.
    for (int i = 1; i < m.GetCount(); ++i)
      if (m.GetLayer(i)->GetType() == LAYER_SLOT) return;
    CPageParser& parser = m_pPages->GetParser();
    parser.Lock();
    for (int i = 0; i < parser.GetBoxCount(); ++i) {
      const ST_PageBox& box = parser.m_arrRect[size_t(i)];
      // A box less than one pixel wide or high cuts to 0 and cannot hold a picture.
      if (int(box.width) <= 0 || int(box.height) <= 0) continue;
      CKXImage pic;
      pic.Copy(picture);
      pic.Zoom(long(box.width), long(box.height));
      CLayerInfo* l = m.AddLayer();
      if (!l || !l->SetImage(pic)) continue;
      l->SetName(u"");
      l->Attr().bKeepRatio = 1;
      l->Backup();
      l->SetType(LAYER_SLOT);
      l->SetVisible(true);
      l->Attr().bSelectable = 1;
      PlaceAt(l, CKXPointF(box.x, box.y));
      // Stores the place in the stack, not the id, so it holds only as long as nothing below this
      // layer is added or removed. The item list may be shorter than the box list, hence the
      // check.
      if (i < int(parser.m_arrItem.size())) parser.m_arrItem[size_t(i)].layer = m.IndexOf(l);
    }
    parser.UnLock();
  }
  // Called after both locks are released, and only now that the slots exist, since it compares the
  // layer count with the box count.
  AddFrameOverlay();
  m_bLayersChanged = 1;
  RequestRecompose();
}

void CPageView::UpdateFreeLayer(const CKXImage& picture, CLayerInfo* layer) {
  if (!layer) {
    AddFreePictureLayer(picture);
    return;
  }
  {
    CQVCanvasLock lock(m_canvas);
    // Read before SetImage, after which the layer reports the new picture's size. With 300 shown
    // and a new picture of 1200 x 800, the factor is 0.25 and the layer becomes 300 x 200.
    const int w0 = layer->GetWidth();
    if (!layer->SetImage(picture)) return;
    layer->Backup();
    layer->Process();
    layer->DestoryImageShadow();
    const int w = std::max(1, layer->GetWidth()), h = layer->GetHeight();
    // The shown width stays; the height follows the new picture's shape.
    const double f = double(w0) / double(w);
    layer->Resize(int(w * f), int(h * f), 0, false);
    m_canvas.UpdateRealToLocation(layer);
  }
  m_nCurrentKind = LAYER_IMAGE;
  RequestRecompose();
}

// Adds a picture with random size and angle at its grid cell or, unordered, anywhere. Returns null
// if no layer could be made; otherwise the caller ties the layer's id to its page.
CLayerInfo* CPageView::AddFreePictureLayer(const CKXImage& picture) {
  CLayerInfo* l = nullptr;
  {
    CQVCanvasLock lock(m_canvas);
    CLayeredManage& m = m_canvas.GetLayeredManage();
    l = m.AddLayer();
    if (!l) return nullptr;
    if (!l->SetImage(picture)) {
      m.RemoveLayer(l);
      return nullptr;
    }
    l->SetName(u"");
    l->Attr().bKeepRatio = 1;
    l->Backup();
    int a = DrawInRange(m_nRandomSizeMin, m_nRandomSizeMax);
    int b = DrawInRange(m_nRandomSizeMin, m_nRandomSizeMax);
    ST_FreeCanvas c;
    c.W = m_canvas.GetWidth();
    c.H = m_canvas.GetHeight();
    c.s = GetZoom();
    c.left = m_canvas.GetOrigin().x;
    c.top = m_canvas.GetOrigin().y;
    c.columns = m_nColumns;
    c.rows = m_nRows;
    c.unordered = m_bUnordered != 0;
    const ST_FreeCell cell = FreeLayoutCell(c, m_canvas.LayerListCount() - 1);
    const int w = l->GetWidth(), h = l->GetHeight();
    const double q = FreeLayoutFit(w, h, a, b);
    // Pictures are only ever made smaller here; one that fits its drawn limits keeps its size.
    if (q > 1) {
      l->Resize(int(w / q), int(h / q), 0, false);
      // From here a and b hold the real size instead of the limits, and the outline's rounding
      // follows it: 400 x 300 gives 300 / 10 = 30.
      a = l->GetWidth();
      b = l->GetHeight();
    }
    l->SetType(LAYER_IMAGE);
    l->SetVisible(true);
    l->Attr().bSelectable = 1;
    CLayerShadow& sh = l->Shadow();
    sh.bOn = m_bShadow;
    sh.color = m_shadowColor;
    sh.nX = m_nShadowX;
    sh.nY = m_nShadowY;
    sh.nDistance = m_nShadowDistance;
    l->Rotate(DegreesToRadians(DrawInRange(m_nRandomAngleMin, m_nRandomAngleMax)));
    CLayerOutline& o = l->Outline();
    o.nThick = m_nOutlineThickness;
    o.nStyle = m_nOutlineLine;
    o.color = m_outlineColor;
    o.nRound = std::min(a, b) / 10;
    if (m_bRandomOutline) {
      o.bOn = 1;
      o.nIndex = DrawInRange(0, 23);
    } else {
      o.bOn = 0;
      o.nIndex = m_nOutlineShape;
    }
    l->Process();
    // Uses the size reported after rotation and Process, so it has to come after them. To go back
    // to canvas pixels, origin and zoom are taken out again: at.x = 170, left = 20 and s = 0.5
    // give 300.
    const CKXPointF at = FreeLayoutPosition(c, cell, l->GetWidth(), l->GetHeight());
    // Positions are worked out on the client as the view shows the canvas;
    // the layer keeps them as canvas pixels.
    PlaceAt(l, CKXPointF((at.x - c.left) / c.s, (at.y - c.top) / c.s));
  }
  m_nCurrentKind = LAYER_IMAGE;
  m_bLayersChanged = 1;
  RequestRecompose();
  return l;
}

// ---------------------------------------------------------------- material, text, watermark

bool CPageView::AddPictureLayer(const WCHAR* path) {
  // The return value tells whether the picture loaded, not whether a layer was added.
  CKXImage pic;
  if (!LoadPicture(path, pic)) return false;
  MakeUpright(pic);
  {
    CQVCanvasLock lock(m_canvas);
    CLayerInfo* l = m_canvas.GetLayeredManage().AddLayer();
    if (!l) return true;
    if (!l->SetImage(pic)) {
      m_canvas.GetLayeredManage().RemoveLayer(l);
      return true;
    }
    l->SetName(u"");
    l->Backup();
    l->SetType(LAYER_MATERIAL);
    l->Attr().bKeepRatio = 1;
    // Wide material is brought down to a third of the canvas width: on a 1200 canvas, a 900 wide
    // picture is resized and one of 400 is left alone. The test for 0 covers canvases under 3
    // pixels wide.
    const int third = m_canvas.GetWidth() / 3;
    if (l->GetWidth() > third && third > 0) l->Resize(third, third, 0, true);
    l->SetVisible(true);
    l->Attr().bSelectable = 1;
    PlaceAt(l, CentredLocation(l->GetWidth(), l->GetHeight()));
  }
  m_nCurrentKind = LAYER_MATERIAL;
  m_bLayersChanged = 1;
  RequestRecompose();
  return true;
}

bool CPageView::AddTextLayer(CWordArtInfo art) {
  CLayerInfo* l = m_canvas.AddLayerText(art, LAYER_TEXT);
  if (!l) return false;
  {
    CQVCanvasLock lock(m_canvas);
    l->SetAlpha(255);
    l->SetVisible(true);
    l->Attr().bSelectable = 1;
    // At the top left of what the view shows.
    const CKXPointF o = m_canvas.GetOrigin();
    const POINT s = m_canvas.GetScrollOffset();
    // Origin plus scroll offset is a point in the view; LocationToReal turns it into the canvas
    // position that PlaceAt expects.
    PlaceAt(l, m_canvas.LocationToReal(CKXPointF(o.x + float(s.x), o.y + float(s.y))));
  }
  m_nCurrentKind = LAYER_TEXT;
  m_bLayersChanged = 1;
  RequestRecompose();
  return true;
}

// Changes the current layer only if it is text. The list of layers stays the same, so
// m_bLayersChanged is not set.
bool CPageView::ApplyWordArt(CWordArtInfo art) {
  if (!m_canvas.GetCurrentLayer() || m_canvas.GetCurrentLayerKind() != LAYER_TEXT) return false;
  if (!m_canvas.UpdateLayerText(art, 0)) return false;
  m_nCurrentKind = LAYER_TEXT;
  RequestRecompose();
  return true;
}

void CPageView::AddWatermarkLayer() {
  {
    CQVCanvasLock lock(m_canvas);
    CLayeredManage& m = m_canvas.GetLayeredManage();
    // A watermark that is already topmost stays. One buried under later layers is deleted, so that
    // the new one lands on top.
    if (m.GetCount() > 0 && IsKindOf(m.GetLayer(m.GetCount() - 1), LAYER_WATERMARK)) return;
    if (m.IsWatermarkLayer()) m.DeleteWatermarkLayer();
    // The code below reads the current layer's id without a check, so there must be one.
    if (!m.GetCurrentLayer()) return;
  }
  const int W = m_canvas.GetWidth(), H = m_canvas.GetHeight();
  CWordArtInfo wa;
  wa.m_strText = TStringW(u"Quorvane");
  wa.m_crText = QColor(191, 255, 255);
  wa.m_crOutline1 = QColor(0, 128, 128);
  wa.m_nOutlineThickness1 = 14;
  wa.m_nOutlineAlpha1 = 24;
  wa.m_crOutline2 = QColor(0, 0, 0);
  wa.m_nOutlineThickness2 = 4;
  wa.m_nOutlineAlpha2 = 100;
  wa.m_lfFont = LOGFONTW{};
  // A negative height asks for a character height rather than a cell height. It grows with the
  // canvas: 1200 wide gives -50, 2400 gives -100.
  wa.m_lfFont.lfHeight = -(W * 50 / 1200);
  wa.m_lfFont.lfWeight = 400;
  wa.m_lfFont.lfQuality = 2;
  wa.SetFaceName(u"Arial Black");
  wa.m_nTextEffect = 0;
  CQVCanvasLock lock(m_canvas);
  CLayeredManage& m = m_canvas.GetLayeredManage();
  // The selection is remembered by id and looked up again after the add, so that adding the
  // watermark does not change what the user has selected.
  const uint64_t prev = m.GetCurrentLayer()->GetId();
  CLayerInfo* l = m_canvas.AddLayerText(wa, LAYER_WATERMARK);
  if (l) {
    l->SetAlpha(255);
    l->SetVisible(true);
    l->Attr().bSelectable = 1;
    PlaceAt(l, CKXPointF(float(W - l->GetWidth()), float(H - l->GetHeight())));
  }
  m.SetCurrentLayer(m.FindById(prev));
  m_bLayersChanged = 1;
  RequestRecompose();
}

// Removes the layers that a page refers to, which includes free pictures registered through
// SetPageLayer. Others stay.
void CPageView::RemoveSlotLayers() {
  if (!InPageTool()) return;
  m_pPages->ClearRenderCache();
  {
    CQVCanvasLock lock(m_canvas);
    CLayeredManage& m = m_canvas.GetLayeredManage();
    // Runs from the top down so that a removal does not shift the layers still to be visited, and
    // stops at 1 to spare the canvas.
    for (int i = m.GetCount() - 1; i >= 1; --i)
      if (CLayerInfo* l = m.GetLayer(i); m_pPages->FindPageByLayer(l->GetId()) >= 0) m.RemoveLayer(l);
  }
  m_bLayersChanged = 1;
  RequestRecompose();
}

// ---------------------------------------------------------------- canvas operations

void CPageView::SetBackgroundColor(RGBQUAD color, int w, int h) {
  // Only prepares m_background; the page changes when ApplyBackgroundImage or OpenTemplate uses
  // it. A size of zero or less leaves the old background alone.
  if (w <= 0 || h <= 0 || !m_background.Create(DWORD(w), DWORD(h), 32)) return;
  m_background.SetRectColor(0, 0, w, h, color, true);
}

void CPageView::ApplyBackgroundImage() {
  if (!m_background.IsValid()) return;
  bool changed = false;
  {
    CQVCanvasLock lock(m_canvas);
    changed = m_canvas.GetLayeredManage().SetLayerCanvasImage(m_background, true);
  }
  if (changed) RequestRecompose();
}

bool CPageView::ResizeCanvas(int w, int h) {
  {
    CQVCanvasLock lock(m_canvas);
    CLayeredManage& m = m_canvas.GetLayeredManage();
    // The frame was sized for the old canvas. AddFrameOverlay makes one to the canvas size of the
    // moment when it is next called.
    if (m.GetCount() > 1 && IsKindOf(m.GetLayer(m.GetCount() - 1), LAYER_FRAME_OVERLAY)) m.PopBack();
  }
  // With no background, or one that already has the wanted size, the canvas layer's own picture is
  // scaled instead.
  if (!m_background.IsValid() || (int(m_background.GetWidth()) == w && int(m_background.GetHeight()) == h))
    return ResizeCanvasLayer(w, h);
  m_background.ZoomFast(w, h);
  return FitCanvasToImage(m_background);
}

bool CPageView::ResizeCanvasLayer(int w, int h) {
  if (w <= 0 || h <= 0) return false;
  CKXImage pic;
  {
    CQVCanvasLock lock(m_canvas);
    CLayerInfo* c = m_canvas.GetCanvasLayer();
    if (!c || c->GetLocked()) return false;
    // The picture is copied under the lock and scaled outside it, so the canvas is not held during
    // the slow part.
    pic.Copy(c->Image());
  }
  if (!pic.IsValid() || !pic.Zoom(w, h)) return false;
  return FitCanvasToImage(pic);
}

bool CPageView::FitCanvasToImage(const CKXImage& picture) {
  if (!picture.IsValid()) return false;
  // The old size must be read before UpdateCanvas, as the scale factors below depend on it.
  const int W0 = m_canvas.GetWidth(), H0 = m_canvas.GetHeight();
  {
    CQVCanvasLock lock(m_canvas);
    CLayerInfo* c = m_canvas.GetCanvasLayer();
    if (!c || c->GetLocked()) return false;
    if (!m_canvas.UpdateCanvas(picture)) return false;
    m_canvas.GetCanvasLayer()->DestoryImageCache();
    // A free scene's layers keep their places on the canvas as it grows or
    // shrinks: real positions scale with it (sizes stay).
    if (GetPageMode() == 0 && W0 > 0 && H0 > 0) {
      // Going from 1000 to 1500 pixels wide gives sx = 1.5, so a layer at x = 200 moves to 300.
      const float sx = float(m_canvas.GetWidth()) / float(W0), sy = float(m_canvas.GetHeight()) / float(H0);
      CLayeredManage& m = m_canvas.GetLayeredManage();
      for (int i = 1; i < m.GetCount(); ++i) {
        CLayerInfo* l = m.GetLayer(i);
        l->DestoryImageCache();
        l->SetReal(CKXPointF(l->GetReal().x * sx, l->GetReal().y * sy));
      }
    }
    // SetReal above changes only the stored positions; this brings the displayed locations into
    // line with the new canvas.
    m_canvas.UpdateAllLayersRealToLocation();
  }
  AfterCanvasRebuilt();
  return true;
}

// Shared last step after the canvas picture has been replaced by a fit or a rotation; both call it
// once their canvas lock is released.
void CPageView::AfterCanvasRebuilt() {
  m_canvas.InitScroll();
  m_bAutoZoom = true;
  SetViewRect();
  m_bLayersChanged = 1;
  UpdateCanvasSizeLabel();
  RequestRecompose();
}

// Copies the picture under the lock, turns it without the lock, then takes the lock again to
// install it. A locked canvas layer is refused.
bool CPageView::RotateCanvas90() {
  CKXImage pic;
  {
    CQVCanvasLock lock(m_canvas);
    CLayerInfo* c = m_canvas.GetCanvasLayer();
    if (!c || c->GetLocked()) return false;
    pic.Copy(c->Image());
  }
  if (!pic.IsValid() || !pic.RotateRight()) return false;
  {
    CQVCanvasLock lock(m_canvas);
    if (!m_canvas.UpdateCanvas(pic)) return false;
    m_canvas.GetCanvasLayer()->Backup();
    if (GetPageMode() == 0) {
      CLayeredManage& m = m_canvas.GetLayeredManage();
      for (int i = 1; i < m.GetCount(); ++i) m.GetLayer(i)->DestoryImageCache();
    }
  }
  AfterCanvasRebuilt();
  return true;
}

void CPageView::MoveLayerToSlot(CLayerInfo* layer, float left, float top) {
  if (!layer) return;
  CQVCanvasLock lock(m_canvas);
  // Skips a layer that is no longer in the stack, so a late call cannot move a removed one.
  if (m_canvas.GetLayeredManage().IndexOf(layer) < 0) return;
  PlaceAt(layer, CKXPointF(left, top));
}

void CPageView::UpdateCanvasSizeLabel() {
  // MakeCanvasLayer also calls this outside the page tool, where there may be no host to show the
  // size.
  if (!InPageTool()) return;
  m_pHost->ShowCanvasSize(coreui::Tr(u"Canvas size"),
                          QStringLiteral("%1 × %2").arg(m_canvas.GetWidth()).arg(m_canvas.GetHeight()));
  update();
}
