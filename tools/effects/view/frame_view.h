// CFrameView: the effect tool's canvas view. Beside the editor view's canvas
// it keeps the picture as opened (the base picture), the picture from before
// the first photo frame, the overlay picture the cut-out methods paint on, and
// the scanned list of the opened picture's folder for Previous and Next.
#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include "kximage/kximage.h"
#include "kxuilib/lists/work_runner.h"
#include "tools/editor/pic_edit_view.h"

class CMainFrameEffect;

class CFrameView : public CPicEditView {
 public:
  explicit CFrameView(QWidget* parent = nullptr);
  ~CFrameView() override;

  CMainFrameEffect* GetEffectFrame() const;

  // ---- pictures the effect tool keeps beside the canvas ----
  TStringW m_strInfoPath;    // the file shown; empty for a handed-over picture
  CKXImage m_imgBase;        // the picture as opened, turned with the canvas
  CKXImage m_imgBeforeFrame; // the canvas before the first photo frame
  int m_bHasBeforeFrame = 0;
  CKXImage m_imgOverlay;     // the cut-out marks, canvas size, 32 bits
  int m_bOverlay = 0;        // a method dialog or the overlay brush works

  bool HasPicture() { return GetCanvas().LayerListCount() > 0; }
  // The flag set; the picture made (transparent black) when missing.
  int CreateOverlayImage();
  // As CreateOverlayImage, and every pixel transparent black again.
  void ClearOverlayImage();
  void EmptyOverlay();
  // The shown mask follows the overlay picture (after a dialog changed it).
  void SyncOverlayMask();
  // One mark of the cut-out brush at a canvas point (top row first): the
  // disc of the brush size takes the brush colour and its alpha.
  void PaintOverlayMark(QPoint canvas);
  bool IsPaintingMarks() const { return m_bOverlay && m_nToolType == 19 && m_imgOverlay.IsValid(); }
  // The canvas turned 90° clockwise with the pictures kept beside it; 0 when
  // there is no unlocked canvas layer.
  int RotateCanvasRight();
  // A quarter turn either way, as RotateCanvasRight.
  int TurnCanvas(bool right);
  // The watermark: the product's name as a text layer in the picture's
  // bottom-right corner, sized to the picture's width; the current layer
  // stays current and no undo step is made. 0 without a current layer.
  int AddDefaultTextLayer();
  int m_nTextLayerNo = 1;  // numbers the watermark layers' names

  // ---- the opened picture's folder ----
  TStringW m_strFileFilter;
  TStringW m_strScanFolder;
  // Stops a running scan, then lists folder's pictures on a worker thread.
  void StartFolderScan(const WCHAR* folder);
  void StopFolderScan();
  // Neighbours of name in the list, wrapping at both ends; a name not in the
  // list gives the last (previous) or the first (next). Empty when the list is.
  TStringW GetPreviousFile(const WCHAR* name);
  TStringW GetNextFile(const WCHAR* name);
  std::vector<TStringW> FolderFiles();
  bool IsScanning() const { return !m_bScanStop.load(); }

  // ---- hooks of the canvas view ----
  void OnUpdateZoomUI() override;
  void OnUpdateListViewUI() override;
  void OnUpdateLayerListViewUI() override {}
  void OnUpdateStatusBar() override {}
  int OnOpenFile(const WCHAR* path) override;

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  void FolderScanThread();
  static int OnScanFile(const WCHAR* path, int64_t size, void* self);

  std::vector<TStringW> m_lstFolderFiles;
  std::mutex m_mtxFolderFiles;
  std::atomic<bool> m_bScanStop{true};
  bool m_bMarking = false;
  QPoint m_lastMark;
  qvwork::CWorkRunner m_runner;  // the folder scan; last, joined first
};
