// CKXEffectDialog: the base of every effect dialog. A parameter change asks
// for a run; timer 2 (1000 ms) starts at most one run per tick. A run copies
// the untouched source picture into the work picture on a worker thread and
// processes it there through a process object that carries its own copy of
// the parameters; the result reaches the host's layer on the dialog's thread
// (message 0x8002), exchanged for the layer's previous picture, which the
// next run writes into. OK keeps what the canvas shows, Cancel puts the source
// back. The worker never touches a widget or the canvas.
#pragma once

#include <QProgressBar>

#include <atomic>
#include <memory>

#include "kximage/effect_descriptions.h"
#include "kximage/kximage.h"
#include "kxuilib/base/qv_dialog.h"
#include "kxuilib/lists/work_runner.h"
#include "tools/effects/dialogs/effect_host.h"

class CQVCanvas;

// Control and message numbers of the base.
constexpr UINT IDC_EFFECT_RUN_REQUEST = 20223;  // WM_COMMAND: a run is asked for
constexpr UINT IDC_EFFECT_PROGRESS = 20224;
constexpr UINT WM_EFFECT_RESULT = WM_APP + 2;  // wParam: the task number
constexpr UINT EFFECT_TIMER_PROGRESS = 1;
constexpr UINT EFFECT_TIMER_RUN = 2;

// One run's effect with its parameters, made by CreateProcess and used by the
// worker only. Process does nothing on an invalid picture.
class CProcessBase {
 public:
  virtual ~CProcessBase() = default;
  virtual void Process(CKXImage* pic) { (void)pic; }
  // The same effect for a copy reduced by scale (its lengths scaled), or
  // null when a reduced copy would not show what the full size gives.
  virtual CProcessBase* Reduced(double scale) const { (void)scale; return nullptr; }
  float m_fLayerAngle = 0.f;  // radians, for the target layer
  int m_bSetLayerAngle = 0;   // the result also sets the layer's angle
};

// A process that makes one described call (the effect description table).
class CEffectDescribed : public CProcessBase {
 public:
  CEffectDescribed(const ST_EffectDescription* desc, const ST_EffectArgs& args) : m_pDesc(desc), m_args(args) {}
  void Process(CKXImage* pic) override;
  CProcessBase* Reduced(double scale) const override;
  const ST_EffectDescription* m_pDesc;
  ST_EffectArgs m_args;
};

class CKXEffectDialog : public CQVDialog {
 public:
  explicit CKXEffectDialog(UINT idd);
  ~CKXEffectDialog() override;

  // A new process carrying the current parameters (null: runs do nothing).
  virtual CProcessBase* CreateProcess() { return nullptr; }
  // Starts a run now: the previous one is escaped, waited for and dropped.
  void StartPreviewTask();
  // Escapes and waits for the current run; its result is never taken over.
  void StopPreviewTask();

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // The number the next task of any effect dialog takes.
  static int PeekNextTaskNo();
  // The current task's number, or -1.
  int GetTaskNo() const;
  bool IsRunPending() const { return m_bRunPending != 0; }
  CEffectHost* GetHost() const { return m_pHost; }
  uint64_t GetLayerId() const { return m_nLayerId; }
  const CKXImage& GetSource() const { return m_imgSource; }
  QProgressBar* GetProgress() const { return m_wndProgress; }

  int m_bOKPending = 0;
  int m_bRunPending = 0;
  int m_bRefreshCanvas = 0;
  int m_bAutoExpand = 1;
  int m_bHistoryStep = 0;
  int m_bOverlay = 0;
  // A full-size run that took this long (ms) or more is preceded, from the
  // next run on, by one on a copy at the view's size, shown at once in the
  // layer's place and replaced by the full-size result.
  int m_nQuickPreviewMs = 100;
  // View-sized previews shown (for tests).
  int GetQuickPreviewCount() const { return m_nQuickPreviews; }

 protected:
  // Sets m_bRunPending (the next tick of timer 2 runs).
  void RequestRun() { m_bRunPending = 1; }
  // The host check of the option dialogs: false (dialog ended) when the
  // current layer is missing or locked; the editor's layer is backed up.
  bool CheckHostLayer();
  // Ends the dialog from OnInitDialog (the Cancel path, nothing changed).
  BOOL CloseAtOpening();
  // The host's canvas (null without a host view).
  CQVCanvas* HostCanvas() const;
  // The host found at opening still exists.
  bool HostAlive() const;

  CKXImage m_imgWork;
  CKXImage m_imgSource;
  CEffectHost* m_pHost = nullptr;  // set when a host view was found
  uint64_t m_nLayerId = 0;         // the layer the results go to
  float m_fSourceAngle = 0.f;      // the layer's angle at opening
  bool m_bAngleChanged = false;
  QProgressBar* m_wndProgress = nullptr;

 private:
  void OnResult(int taskNo);
  void PlaceOverView(QWidget* view);
  void RunPreview(qvwork::CWorkRun& run, CProcessBase* process, bool hasTarget, CProcessBase* quick, QSize quickSize);
  void ShowQuickPreview(const QImage& pic);
  void DropQuickPreview();

  std::unique_ptr<CProcessBase> m_pProcess;  // the current run's
  std::unique_ptr<CProcessBase> m_pQuick;    // its view-sized run's, or null
  CKXImage m_imgQuickSource;                 // the source at the view's size (runs only)
  CKXImage m_imgQuickWork;                   // its view-sized result, written in place (runs only)
  bool m_bHasResult = false;                 // set by the run, read after its join
  double m_dFullRunMs = -1;                  // the last full-size effect's time, likewise
  int m_nQuickPreviews = 0;
  bool m_bQuickShown = false;  // the view shows one, not yet replaced
  qvwork::CWorkRunner m_runner;              // last: joined before the pictures go
};
