// A small tool window for the effect dialogs' tests and benchmark: a frame
// that is an effect host of any kind, whose view paints its canvas fitted.
// It counts what the dialogs ask of it.
#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QWidget>

#include <atomic>
#include <functional>
#include <vector>

#include "kxuilib/model/qvcanvas.h"
#include "kxuilib/view/layered_view_wnd.h"
#include "platform/ui/frame_wnd.h"
#include "tools/effects/dialogs/effect_host.h"

class CTestHostFrame;

// Paints the visible layers fitted into the widget (nearest pixel, angle
// ignored), rebuilt when a repaint request is pending.
class CTestCanvasView : public QWidget {
 public:
  explicit CTestCanvasView(CTestHostFrame* host);
  std::atomic<int> m_nRepaintRequest{0};
  int m_nPaints = 0;        // paints that consumed a request
  // Called after each paint that consumed a request.
  std::function<void()> onPainted;
  const QImage& Shown() const { return m_shown; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void Rebuild();
  CTestHostFrame* m_host;
  QImage m_shown;
};

class CTestHostFrame : public qv::CFrameWnd, public CEffectHost {
 public:
  explicit CTestHostFrame(EFFECT_HOST_KIND kind = EFFECT_HOST_EDITOR);
  ~CTestHostFrame() override;

  // Made the application's main window (an application object is made when
  // none exists).
  void MakeMain();
  // The canvas takes pic as its canvas layer; the view shows it.
  bool OpenPicture(const CxImage& pic);
  CQVCanvas& Canvas() { return m_canvas; }
  CTestCanvasView* View() { return m_view; }
  // The view window goes away (as when a document closes); the frame stays.
  void CloseView();

  // ---- CEffectHost ----
  EFFECT_HOST_KIND GetEffectHostKind() const override { return m_kind; }
  CQVCanvas* GetEffectCanvas() override { return m_view ? &m_canvas : nullptr; }
  QWidget* GetEffectView() override { return m_view; }
  void RequestRepaint() override;
  void RefreshCanvas() override { ++nRefreshCanvas; m_canvas.UpdateCanvas(); }
  void DropLayerCache(uint64_t) override { ++nDropCache; }
  void ApplySelection() override;
  bool IsHistoryOn() const override { return bHistory; }
  int GetToolNumber() const override { return nTool; }
  void OnToolPoint() override { ++nToolPoint; nTool = 0; }
  CKXImage* GetOverlayImage() override { return &imgOverlay; }
  bool GetOverlayFlag() const override { return bOverlay; }
  void SetOverlayFlag(bool on) override { bOverlay = on; }
  void EmptyOverlay() override { imgOverlay.Destroy(); bOverlay = false; }
  bool CreateOverlayImage() override;
  void ClearOverlayImage() override;
  void RequestOverlayRepaint() override { ++nOverlayRepaint; RequestRepaint(); }
  void DropBrushPictures() override { ++nDropBrush; }
  void SetEffectBrush(const ST_EffectBrush& b) override { brush = b; ++nBrushSet; }
  bool ConfirmConvertToImageLayer() override { ++nConfirm; return bConfirm; }
  void OnLayersChanged() override { ++nLayersChanged; }
  void SelectEllipse(const RECT& r, bool offset) override;
  void ResetSelectionTool() override { ++nResetSelection; nTool = 3; }
  void OnListEffectApplied() override { ++nListApplied; }

  // Switches and counters the tests set and read.
  bool bHistory = true;
  bool bConfirm = true;
  bool bOverlay = false;
  int nTool = 0;
  CKXImage imgOverlay;
  ST_EffectBrush brush;
  RECT rcEllipse{0, 0, 0, 0};
  bool bEllipseOffset = false;
  int nRefreshCanvas = 0, nDropCache = 0, nApplySelection = 0, nToolPoint = 0, nOverlayRepaint = 0,
      nDropBrush = 0, nBrushSet = 0, nConfirm = 0, nLayersChanged = 0, nEllipse = 0, nResetSelection = 0,
      nListApplied = 0;
  std::atomic<int> nRepaintRequests{0};

 protected:
  int OnCreate() override;

 private:
  EFFECT_HOST_KIND m_kind;
  CQVCanvas m_canvas;
  CTestCanvasView* m_view = nullptr;
};

// The library's layered view (composite cached at the zoom, only the visible
// part converted) as the editor shows a canvas.
class CTestLayeredView : public CLayeredViewWnd {
 public:
  using CLayeredViewWnd::CLayeredViewWnd;
  // Called after each paint, with the recompose count it showed.
  std::function<void(int recomposed)> onPainted;

 protected:
  void paintEvent(QPaintEvent* e) override;
};

// A tool window of the editor's kind on that view: a repaint request
// recomposes the canvas first, as the editor's does.
class CTestLayeredHost : public qv::CFrameWnd, public CEffectHost {
 public:
  CTestLayeredHost();
  ~CTestLayeredHost() override;
  void MakeMain();
  bool OpenPicture(const CxImage& pic);
  CQVCanvas& Canvas() { return m_view->GetCanvas(); }
  CTestLayeredView* View() { return m_view; }

  EFFECT_HOST_KIND GetEffectHostKind() const override { return EFFECT_HOST_EDITOR; }
  CQVCanvas* GetEffectCanvas() override { return &m_view->GetCanvas(); }
  QWidget* GetEffectView() override { return m_view; }
  void RequestRepaint() override;
  void RefreshCanvas() override { m_view->GetCanvas().UpdateCanvas(); m_view->ZoomView(); }
  void DropLayerCache(uint64_t id) override;
  QSize GetLayerPreviewSize(uint64_t id) override { return m_view->GetLayerPreviewSize(id); }
  bool ShowLayerPreview(uint64_t id, const QImage& pic) override { return m_view->SetLayerPreview(id, pic); }
  void ApplySelection() override;
  bool IsHistoryOn() const override { return m_view->IsHistoryOn(); }
  int GetToolNumber() const override { return 0; }
  void OnToolPoint() override {}

 protected:
  int OnCreate() override;

 private:
  CTestLayeredView* m_view = nullptr;
};
