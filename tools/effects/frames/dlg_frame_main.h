// CDlgFrameMain: lays a photo frame around the picture of an effect host
// (the editor's current layer, the effect tool's canvas layer) as a whole,
// as four corners or as a surrounding border, at a scale; a worker frames a
// full-size copy for the live preview. OK keeps the last result (waiting for
// a running preview first), Cancel puts the layer back as it was.
#pragma once

#include <atomic>
#include <mutex>

#include "foundation/tstring.h"
#include "kximage/kximage.h"
#include "kxuilib/base/qv_dialog.h"
#include "kxuilib/lists/work_runner.h"

class CEffectHost;
class CLayerInfo;
class CQVNumEdit;
class QLabel;
class QProgressBar;
class QRadioButton;
class QSlider;

enum : UINT {
  IDD_FRAME_MAIN = 406,
  IDC_FRAME_ZOOM = 1153,
  IDC_FRAME_CORNERS = 1104,
  IDC_FRAME_SURROUND = 1154,
  IDC_FRAME_ZOOM_LABEL = 1155,
  IDC_FRAME_SLIDER = 1062,
  IDC_FRAME_EDIT = 1057,
  IDC_FRAME_PERCENT = 1156,
};

class CDlgFrameMain : public CQVDialog {
 public:
  // The host of the application's main window; none: the dialog does nothing.
  explicit CDlgFrameMain(CEffectHost* host);
  ~CDlgFrameMain() override;

  TStringW m_strFramePath;
  int m_nFrameType = 0;  // the description's bits
  int m_nFrameKind = 2;  // FrameType
  int m_nZoom = 100;     // percent, 1 … 800
  int m_bAutoZoom = 1;

  void CreateControls() override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // The layout buttons and the scale controls.
  void OnKind(int kind);
  void OnZoomEdited();
  void OnSliderReleased();
  void ApplyFrameTypeBits(int bits);
  // Stops the running preview and starts a new one.
  void RestartPreview();
  void StopPreview();
  bool IsBusy() const { return m_bBusy.load(); }
  int GetRunNo() const { return m_nRun; }
  int GetAppliedRuns() const { return m_nApplied; }
  // The picture the frame is laid around (taken at opening).
  const CKXImage& GetSource() const { return m_imgSource; }

 private:
  // Frames a full-size copy of the source, made on the worker (the window
  // thread changes neither picture while a run is on).
  void PreviewThread(qvwork::CWorkRun& run, float zoom, int kind);
  void OnResult(int run);
  CxImage* TargetPicture(CLayerInfo** layer);

  CEffectHost* m_pHost;
  bool m_bCanvasLayer = false;
  CKXImage m_imgSource, m_imgSaved, m_imgFrame;
  std::atomic<bool> m_bBusy{false};
  std::atomic<CKXImage*> m_pRunning{nullptr};  // the run's work picture, for its escape flag
  std::mutex m_mtxResult;
  CKXImage m_imgResult;
  CKXImage m_imgSpare;  // the picture the layer gave up, written over by the next run
  int m_nResultRun = -1;
  int m_nRun = 0;
  int m_nApplied = 0;
  bool m_bClosing = false;
  bool m_bBackupPending = false;  // a preview shown as the layer's picture, not yet its backup

  QRadioButton* m_btnZoom = nullptr;
  QRadioButton* m_btnCorners = nullptr;
  QRadioButton* m_btnSurround = nullptr;
  QLabel* m_lblZoom = nullptr;
  QLabel* m_lblPercent = nullptr;
  QSlider* m_wndSlider = nullptr;
  CQVNumEdit* m_wndEdit = nullptr;
  QProgressBar* m_wndProgress = nullptr;
  qvwork::CWorkRunner m_runner{GetSafeHwnd()};  // last: joined before the pictures go
};
