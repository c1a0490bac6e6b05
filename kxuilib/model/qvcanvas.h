// CQVCanvas: a view's layered canvas. It owns the layer list, the undo
// history, the view geometry, the selection outlines and the composed
// picture, and it is the lock that guards all of them (recursive). Every
// public call takes the lock itself; compound edits hold it across calls
// with Lock/Unlock or CQVCanvasLock. Workers copy what they need under the
// lock (TakeLayerSnapshot) and never keep a layer pointer across a change.
//
// Coordinates: client = view pixels; location = client + scroll offset;
// real = canvas pixels as floats (the truth of every layer position);
// canvas point = floor of real. location = real * zoom + origin.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "kxuilib/model/historymanage.h"
#include "kxuilib/model/layeredmanage.h"

// Content records and files live in their own components of the library.
class CWordArtInfo;
class CShapeInfo;
class CPageParser;
struct CQVDProject;
namespace slim {
class XmlNode;
}

// What a worker takes of a layer: an id and copies, never the layer.
// A view of the canvas: told which canvas pixels changed after each step,
// undo and redo (an empty rectangle: all of them, or the size changed).
class ICanvasObserver {
 public:
  virtual ~ICanvasObserver() = default;
  virtual void OnCanvasChanged(const RECT& canvasRect) = 0;
};

struct CLayerSnapshot {
  uint64_t nId = 0;
  CKXImage picture;
  float fAngle = 0.f;
  int nWidth = 0;
  int nHeight = 0;
};

class CQVCanvas {
 public:
  CQVCanvas() = default;
  CQVCanvas(const CQVCanvas&) = delete;
  CQVCanvas& operator=(const CQVCanvas&) = delete;

  // ---- lock ----
  void Lock() { m_mutex.lock(); }
  void Unlock() { m_mutex.unlock(); }
  bool TryLock() { return m_mutex.try_lock(); }

  // ---- creation (history cleared) ----
  bool CreateCanvas(const WCHAR* path);
  bool CreateCanvas(const CxImage& pic);
  // colour with alpha 255 opaque or 0 transparent; dpi for saving.
  bool CreateCanvas(RGBQUAD color, int w, int h, int dpi = 96, int alpha = 255);
  void Clear();
  int GetWidth() const;
  int GetHeight() const;
  CCanvasGeometry GetGeometry() const;

  // ---- view geometry ----
  void SetZoom(float zoom);
  float GetZoom() const;
  // Client position of the canvas's top-left corner at scroll 0.
  void SetOrigin(float x, float y);
  CKXPointF GetOrigin() const;
  void SetScroll(int x, int y, float scaleX = 1.f, float scaleY = 1.f);
  void InitScroll() { SetScroll(0, 0); }
  // int(scroll position x scale), as the scroll bars give it.
  POINT GetScrollOffset() const;
  // Zoom that fits the canvas into a client area (never above 1).
  float GetAutoZoom(int clientW, int clientH) const;
  // The view's client area; UpdateCanvasOnClient centres the canvas in it
  // (bFit: at the zoom that fits) and rebuilds the composed picture.
  void SetClientRect(RECT rc);
  RECT GetClientRect() const;
  bool UpdateCanvasOnClient(bool bFit);
  // The part of the canvas the client area shows (real coordinates), at any
  // scroll: new layers placed from it stay in view.
  CKXRectF GetVisibleRealRect() const;

  CKXPointF ClientToReal(CKXPointF client) const;
  CKXPointF ClientToReal(POINT client) const { return ClientToReal(CKXPointF(float(client.x), float(client.y))); }
  CKXPointF RealToClient(CKXPointF real) const;
  CKXPointF RealToLocation(CKXPointF real) const;
  CKXPointF LocationToReal(CKXPointF loc) const;
  POINT ClientToCanvas(POINT client) const;
  POINT CanvasToClient(POINT canvas) const;
  // A client point held inside the canvas's client rectangle.
  POINT GetCorrectPoint(POINT client) const;

  // Derived positions and hit polygons from the real positions.
  void UpdateRealToLocation(CLayerInfo* l);
  void UpdateAllLayersRealToLocation();
  void UpdateHitData(CLayerInfo* l) { UpdateRealToLocation(l); }
  void UpdateHitDataAndRotateAfter(CLayerInfo* l) { UpdateRealToLocation(l); }
  // A layer placed by its location (client + scroll): real follows.
  void SetLayerLocation(CLayerInfo* l, CKXPointF loc);
  CKXPointF GetRealPoint() const;
  bool SetRealPoint(CKXPointF real);
  bool GetKeep() const;
  bool SetKeep(bool keep);
  // Current layer's display angle (radians) and location (client + scroll).
  float GetAngle() const;
  bool SetAngle(float angle);
  CKXPointF GetLocation() const;
  bool SetLocation(CKXPointF loc);

  static double RadianToAngle(double rad);
  static double AngleToRadian(double deg);
  // Whole degrees, rounded to nearest (also for negative angles).
  static int RoundAngle(double rad) { return KXRound(RadianToAngle(rad)); }
  // Exact quarter turn of the display angle (+1 left, -1 right).
  static float QuarterTurn(float angle, int dir);

  // ---- layers ----
  CLayeredManage& GetLayeredManage() { return m_layers; }
  CHistoryManage& GetHistory() { return m_history; }
  void SetHistoryEnabled(bool b) { m_bHistory = b; }
  bool IsHistoryEnabled() const { return m_bHistory; }
  int LayerListCount() const;
  CLayerInfo* GetCurrentLayer() const;
  bool SetCurrentLayer(int index);
  bool IsCurrentLayer(int index) const;
  CLayerInfo* GetCanvasLayer() const;
  bool IsCanvasLayer() const;
  bool IsTextLayer() const;
  int GetCurrentLayerKind() const;
  bool GetLocked() const;
  bool SetLocked(bool b);
  CKXImage* GetImageCurrent() const;
  bool BackupImage(CLayerInfo* l);

  // Each records its undo step while history is on.
  CLayerInfo* NewLayer(RGBQUAD color, int w, int h);
  CLayerInfo* AddLayerImage(const WCHAR* path);
  CLayerInfo* AddLayerImage(const CxImage& pic, const std::u16string& name = {});
  bool RemoveCurrentLayer();
  CLayerInfo* CopyCurrentLayer();
  bool BackCurrentLayer();
  bool FrontCurrentLayer();
  bool RenameCurrentLayer(const std::u16string& name);
  bool HideAllLayers();
  bool ShowAllLayers();
  // A new canvas layer of colour and size below everything; the old one
  // becomes a picture layer.
  bool InsertCanvas(RGBQUAD color, int w, int h);
  // The current layer's picture put at its place on a w x h picture of
  // colour; the layer then covers the canvas from (0, 0).
  bool ExpandLayer(RGBQUAD color, int w, int h);
  bool ConvertToLayerImage();
  // The layers marked selected lined up with the outermost of them.
  bool LayersAlignLeft() { return AlignLayers(0); }
  bool LayersAlignRight() { return AlignLayers(1); }
  bool LayersAlignTop() { return AlignLayers(2); }
  bool LayersAlignBottom() { return AlignLayers(3); }
  bool AddGroup();
  bool Ungroup();
  int GetCurrentGroup() const;
  // The canvas cut to [left, right) x [top, bottom) (canvas pixels, top
  // first); every other layer keeps its place on the picture. One step.
  bool CropCanvas(int left, int top, int right, int bottom);
  // Canvas and every layer scaled to w x h; dpi 0 keeps the resolution. One step.
  bool ResizeCanvas(int w, int h, int dpi = 0);
  // The display rotation drawn into the pixels (before painting on it).
  bool ApplyLayerRotation(CLayerInfo* l);

  // ---- where the next new text layer goes ----
  // The middle of what the view shows now (the canvas centre when the view
  // shows none of it) becomes the place of the next new text layers.
  void InitTextLocation();
  // The next new text layers centred on real (canvas pixels).
  void SetTextLocation(CKXPointF real);
  // False until one of the two above (and again after a new canvas): new
  // text layers are then centred on the canvas.
  bool HasTextLocation() const;
  CKXPointF GetTextLocation() const;
  // l centred on the text location and held on the canvas where it fits.
  void PlaceAtTextLocation(CLayerInfo* l);

  // True when there is at least one shape or slot layer over the canvas and
  // the merged picture is more than half clear in the middle of each of
  // them, so a photo laid under the page shows there.
  bool GetShapeIsTransparent();

  // Shadow of the current layer, defaults without one.
  int GetShadow() const;
  int GetShadowAngle() const;
  int GetShadowX() const;
  int GetShadowY() const;
  int GetShadowDistance() const;
  RGBQUAD GetShadowColor() const;

  // ---- history ----
  bool AddChangeLayerData(CLayerInfo* l, int action);
  bool AddLayerInfoData(CLayerInfo* l, int action);
  bool AddMultipleNoImageData(int action);
  bool AddCropData();
  bool AddResizeData();
  // One step back or forward, the composed picture rebuilt.
  bool Undo();
  bool Redo();

  // ---- selection outlines (canvas coordinates) ----
  std::vector<CKXPointF>& GetOutline() { return m_outline; }
  std::vector<CKXPointF>& GetSecondOutline() { return m_outline2; }
  // While the multi-selection flag is set, shapes go to the second outline.
  void SetMultiSelection(bool b) { m_bMulti = b; }
  bool SelectionRect(float l, float t, float r, float b);
  bool SelectionEllipse(float l, float t, float r, float b);
  bool SelectionRoundRect(float l, float t, float r, float b, float rx, float ry);
  bool SelectionLove(float l, float t, float r, float b);
  bool SelectionCircle(float cx, float cy, float radius);
  bool SelectionPolygon(const CKXPointF* pts, int n);
  bool SelectAll();
  // The region of similar colour at a canvas point of the current layer.
  bool SetMagicWand(POINT canvasPt);
  void SetMagicWandTolerance(int t) { m_nWandTolerance = t; }
  void SelectionInvert();
  bool IsInvertSelection() const;
  bool IsSelectAll() const;
  void ClearSelection();
  bool IsHaveSelection() const;
  CKXRectF GetSelectionRect() const;
  bool PtInPolygon(POINT canvasPt) const;
  // The outline becomes l's picture selection (layer pixels, rows bottom-up).
  bool ApplyOutlineToLayer(CLayerInfo* l);

  // ---- composition ----
  // The composed picture rebuilt from the visible layers.
  bool UpdateCanvas();
  // The canvas layer takes pic (the canvas size follows), then as above.
  bool UpdateCanvas(const CxImage& pic);
  bool DrawAllLayersOnCanvas() { return UpdateCanvas(); }
  // One more layer drawn over the composed picture.
  bool DrawLayerOnCanvas(CLayerInfo* l);
  // The composed picture (built when missing). Copy it under the lock.
  const CKXImage& GetImageCanvas();
  void DestoryImageCanvas();
  void DestoryImageCanvasCache() { m_imgCanvasCache.Destroy(); }
  // The composed picture at the view's zoom.
  bool CreateCanvasCache();
  const CKXImage& GetImageCanvasCache() const { return m_imgCanvasCache; }
  // One more layer drawn over the zoomed picture (made when missing).
  bool DrawLayerOnCanvasCache(CLayerInfo* l);
  // Visible layers into out (canvas size, DPI and JPEG quality kept).
  bool MergeAllLayerToImage(CKXImage& out);
  // All layers become the canvas layer; hidden layers are dropped.
  bool MergeAllLayerToCanvas();
  // Visible layers become the canvas layer; hidden ones stay above it.
  bool MergeAllVisibleLayerToCanvas();
  // As MergeAllVisibleLayerToCanvas, but each visible picture layer is laid
  // into what lies below it by seamless cloning (its detail kept, its colours
  // meeting the surround without a seam); false without a visible layer
  // above the canvas layer. One history step.
  bool SeamlessMergeToCanvas();
  // pic, or the merged canvas, written in the type of the extension.
  bool SaveToImage(const WCHAR* path, const CxImage* pic = nullptr);
  // The current layer as shown (rotation drawn) in type (0: by extension).
  bool ExportCurrentLayer(const WCHAR* path, DWORD type);

  // ---- content (word art, shapes, pages, project files) ----
  // A text (or watermark, kind 9) layer drawn from info, on top and current.
  CLayerInfo* AddLayerText(const CWordArtInfo& info, int kind = LAYER_TEXT);
  // The current text or watermark layer redrawn from info about its centre;
  // bNewStep records an undo step first. False for other layers.
  bool UpdateLayerText(const CWordArtInfo& info, BYTE bNewStep = 1);
  // A shape layer of w x h drawn from shape, centred, on top and current.
  CLayerInfo* AddLayerShape(const CShapeInfo& shape, int w, int h);
  bool UpdateLayerShape(const CShapeInfo& shape, BYTE bNewStep = 1);
  // A record-backed layer of kind with its drawn picture, on top and current.
  CLayerInfo* AddRecordLayer(const CxImage& pic, const std::u16string& name, int kind,
                             std::unique_ptr<CLayerRecord> rec);
  // l takes a new record and its picture, its top-left at at; bNewStep
  // records an undo step first.
  bool ReplaceLayerRecord(CLayerInfo* l, std::unique_ptr<CLayerRecord> rec, const CxImage& pic, CKXPointF at,
                          bool bNewStep);
  // The page description of a template or scene beside path (its ".xml"):
  // one slot per shape or slot layer. bTransparent lays the background over
  // the photos; bTemplate lets them be swapped.
  bool SaveToPages(const WCHAR* path, bool bTransparent, bool bTemplate);
  // Slot layers (kind 4) from a page description, filling parser too.
  bool CreateSlotFromPageXML(const WCHAR* xmlPath, CPageParser& parser);
  // One layer as a child element of parent; bPicture names its picture file
  // ("Image%d.webp" by index).
  bool ExportLayerToXML(slim::XmlNode* parent, int index, CLayerInfo* l, bool bPicture);
  // Layers above the canvas rebuilt from a page document's element (pictures
  // from folder); the slot layers are given to parser's items.
  bool CreateSlotFromQPD(const slim::XmlNode* page, CPageParser& parser, const WCHAR* folder);
  // Project files (.qvd, .QNimage): false leaves the canvas (open) or the
  // old file (save) as it was.
  bool SaveToQVD(const WCHAR* path, int bPreview = 1, int bBackup = 1);
  bool OpenFromQVD(const WCHAR* path);
  // A project ReadQVDProject decoded (perhaps on a worker) becomes the
  // canvas; its layers are taken.
  bool TakeQVDProject(CQVDProject& project);

  // ---- direct filters on the current layer (one history step each) ----
  // Edges bright on black (CxImage::Edge with ksize).
  bool Edge(long ksize = 2);
  // A kernel of ksize x ksize, divisor and offset (CxImage::Filter).
  bool Filter(const long* kernel, long ksize, long divisor, long offset);
  // The resolution saved with the canvas.
  bool SetCanvasDPI(long dpi);
  // The JPEG quality the composed picture and saves carry (from the opened
  // picture; 90 for a new canvas).
  BYTE GetJpegQuality() const;
  void SetJpegQuality(BYTE q);
  // The composed picture exists at the canvas size (no size change since).
  bool IsOriginalCanvasSize() const;
  // The composed picture rebuilt in place, the view left as it is.
  bool UpdateOriginalCanvas();
  // Only rc (canvas pixels, top row first) of the composed picture composed
  // again from the layers; the whole picture when it is missing.
  bool UpdateCanvasRect(const RECT& rc);
  // Canvas pixels a layer covers, clipped to the canvas.
  RECT GetLayerCanvasRect(const CLayerInfo* l) const;

  // ---- observers (views); not owned, removed before they go ----
  void AddObserver(ICanvasObserver* o);
  void RemoveObserver(ICanvasObserver* o);
  // Tells every observer; an empty rectangle means the whole canvas.
  void NotifyChanged(const RECT& canvasRect = RECT{0, 0, 0, 0});

  // ---- workers ----
  bool TakeLayerSnapshot(uint64_t id, CLayerSnapshot& out);
  bool TakeCurrentLayerSnapshot(CLayerSnapshot& out);
  // A worker's result handed back (on the window's thread): false when the
  // layer has gone meanwhile.
  bool ApplyLayerPicture(uint64_t id, const CxImage& pic, bool bBackup = true);
  // The same, taking pic's pixels over (pic is left empty).
  bool TakeLayerPicture(uint64_t id, CxImage& pic, bool bBackup = true);
  // The same, pic taking the layer's previous picture in return (a worker
  // writing its next result into it needs no fresh pages); pic is left as it
  // was when the layer has gone.
  bool ExchangeLayerPicture(uint64_t id, CxImage& pic);
  bool SetLayerAngle(uint64_t id, float angle);

 private:
  bool StartCanvas(CLayerInfo* c);
  // A canvas of one layer taking conv's pixels (made 32-bit first).
  bool TakeCanvas(CKXImage& conv);
  void SyncGeometry();
  bool AlignLayers(int side);
  bool SetOutline(std::vector<CKXPointF> pts);
  bool MergeInto(bool dropHidden, bool seamless);
  bool SeamlessCompose(CKXImage& out);
  std::u16string NextLayerName();
  bool IsHistoryOn() const { return m_bHistory; }

  mutable std::recursive_mutex m_mutex;
  CLayeredManage m_layers;
  CHistoryManage m_history;
  bool m_bHistory = true;
  CCanvasGeometry m_geom;
  RECT m_rcClient{0, 0, 0, 0};
  BYTE m_nJpegQuality = 90;
  float m_fZoom = 1.f;
  CKXPointF m_ptOrigin;
  int m_nScrollX = 0, m_nScrollY = 0;
  float m_fScrollScaleX = 1.f, m_fScrollScaleY = 1.f;
  std::vector<CKXPointF> m_outline, m_outline2;
  bool m_bInvert = false, m_bSelectAll = false, m_bMulti = false;
  int m_nWandTolerance = 30;
  int m_nLayerNo = 1;
  bool m_bTextLocation = false;
  CKXPointF m_ptTextLocation;
  int m_nNextGroup = 0;
  CKXImage m_imgCanvas;
  CKXImage m_imgCanvasCache;
  std::vector<ICanvasObserver*> m_observers;
};

// Holds a canvas's lock for a scope.
class CQVCanvasLock {
 public:
  explicit CQVCanvasLock(CQVCanvas& c) : m_c(c) { m_c.Lock(); }
  ~CQVCanvasLock() { m_c.Unlock(); }
  CQVCanvasLock(const CQVCanvasLock&) = delete;
  CQVCanvasLock& operator=(const CQVCanvasLock&) = delete;

 private:
  CQVCanvas& m_c;
};
