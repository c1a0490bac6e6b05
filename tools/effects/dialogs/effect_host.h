// CEffectHost: what an effect dialog, the effect list and the make-up and
// cut-out dialogs need of the tool window whose picture they change. The
// editor, the effect tool and the split tool frames implement it; dialogs find
// it from the application's main window (GetEffectHost) and branch by its
// kind. Every call runs on the window thread; only RequestRepaint and
// RequestOverlayRepaint may also be called from a worker.
#pragma once

#include <QSize>

#include <cstdint>

#include "platform/win/wintypes.h"

class CKXImage;
class CQVCanvas;
class QImage;
class QWidget;

namespace qv {
class CWnd;
}

enum EFFECT_HOST_KIND : int {
  EFFECT_HOST_EDITOR = 0,  // CMainFrame: the active document's canvas view
  EFFECT_HOST_EFFECT = 1,  // CMainFrameEffect: its CFrameView
  EFFECT_HOST_SPLIT = 2,   // CMainFrameSplit: its CSplitView
};

// The perspective tool of the editor's view (left for the pointer tool
// before an effect runs).
constexpr int EFFECT_TOOL_PERSPECTIVE = 15;

// The effect view's brush as the cut-out dialogs set it: they paint marks
// into the overlay picture with the view's painting tool.
struct ST_EffectBrush {
  bool bSetTool = true;       // false: tool number and colour are left alone
  int nTool = 19;             // the painting tool
  int nBrushKind = 18;        // the overlay mark brush
  int nSize = 50;             // canvas pixels
  int nTipIndex = 3;
  bool bAutoSpacing = true;
  int nSpacing = 12;
  int nCursorRadius = 8;      // client pixels
  BYTE nOpacity = 160;
  RGBQUAD color{0, 0, 0, 0};  // first colour with its alpha
};

class CEffectHost {
 public:
  // A host is known (FindEffectHost) from construction to destruction.
  CEffectHost();
  virtual ~CEffectHost();
  CEffectHost(const CEffectHost&) = delete;
  CEffectHost& operator=(const CEffectHost&) = delete;

  virtual EFFECT_HOST_KIND GetEffectHostKind() const = 0;

  // ---- the view (null once its window is gone) ----
  virtual CQVCanvas* GetEffectCanvas() = 0;
  // Dialogs are placed over it; notices at its top-left corner.
  virtual QWidget* GetEffectView() = 0;
  // The view's canvas repaint request (an atomic exchange to 1; any thread).
  virtual void RequestRepaint() = 0;
  // The view rebuilds its canvas after a picture changed its size (the split
  // tool's UpdateCanvas).
  virtual void RefreshCanvas() = 0;
  // Pictures the view keeps of a layer (display caches) are dropped.
  virtual void DropLayerCache(uint64_t layerId) { (void)layerId; }
  // A quick preview: the size at which the view can show a reduced picture
  // of the layer in its place (empty: it cannot), and that picture shown
  // until the next repaint request composes the canvas again.
  virtual QSize GetLayerPreviewSize(uint64_t layerId) { (void)layerId; return {}; }
  virtual bool ShowLayerPreview(uint64_t layerId, const QImage& pic) { (void)layerId; (void)pic; return false; }
  // The view's pending selection outline becomes the current layer's selection.
  virtual void ApplySelection() = 0;
  // Whether the view records undo steps.
  virtual bool IsHistoryOn() const = 0;
  // The view's tool number, and the frame's pointer tool (OnToolPoint).
  virtual int GetToolNumber() const = 0;
  virtual void OnToolPoint() = 0;

  // ---- effect tool: the overlay picture the cut-out marks and method-bar
  // dialogs work on ----
  virtual CKXImage* GetOverlayImage() { return nullptr; }
  virtual bool GetOverlayFlag() const { return false; }
  virtual void SetOverlayFlag(bool on) { (void)on; }
  // The overlay picture is emptied (freed) and the flag cleared.
  virtual void EmptyOverlay() {}
  // Sets the flag; makes the overlay (canvas size, 32 bits, black, alpha 0)
  // when missing and the canvas has a layer. False when there is none.
  virtual bool CreateOverlayImage() { return false; }
  // As CreateOverlayImage, and every overlay pixel becomes black with alpha 0.
  virtual void ClearOverlayImage() {}
  virtual void RequestOverlayRepaint() {}
  // The view's brush picture and its canvas-view base's picture are emptied.
  virtual void DropBrushPictures() {}
  // Writes the brush state (marks the brush dirty) and prepares the brush
  // picture for the mark brush.
  virtual void SetEffectBrush(const ST_EffectBrush& brush) { (void)brush; }

  // ---- editor ----
  // Asks before a text or shape layer becomes a picture layer; false: refused.
  virtual bool ConfirmConvertToImageLayer() { return true; }
  // The layer list changed (layers-changed flag and list refresh request).
  virtual void OnLayersChanged() {}
  // The view's ellipse selection over r (canvas pixels, top first);
  // bOffsetByLayer places it relative to the current layer.
  virtual void SelectEllipse(const RECT& r, bool bOffsetByLayer) { (void)r; (void)bOffsetByLayer; }
  // After a temporary selection: tool 3, marching ants stopped (phase 0),
  // handle rectangle empty, outline points emptied.
  virtual void ResetSelectionTool() {}

  // ---- effect tool, after an effect of a list was applied with OK (in any
  // tool): its pointer tool, a painting tool above 13 becomes 3 with the
  // view's cursor deleted, the frame-applied flag cleared ----
  virtual void OnListEffectApplied() {}
};

// The host of the application's main window; null when the main window is
// no effect host.
CEffectHost* GetEffectHost();
// The host behind a window, when it is one.
CEffectHost* EffectHostOf(qv::CWnd* wnd);

// The first living host of a kind, whichever window is the main window (the
// effect tool after a list effect applied in the editor); null when none.
CEffectHost* FindEffectHost(EFFECT_HOST_KIND kind);

// Whether host is still a living host (a dialog may outlive its window).
bool IsEffectHostAlive(const CEffectHost* host);
