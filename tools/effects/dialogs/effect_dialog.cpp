#include "tools/effects/dialogs/effect_dialog.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QElapsedTimer>
#include <QImage>

#include <algorithm>
#include <cmath>

#include "kxuilib/model/qvcanvas.h"
#include "kxuilib/view/layered_view_wnd.h"

namespace {
// Task numbers of every effect dialog of the program, from 0.
std::atomic<int> gNextTaskNo{0};
}  // namespace

void CEffectDescribed::Process(CKXImage* pic) {
  if (!pic || !pic->IsValid() || !m_pDesc || !m_pDesc->run) return;
  m_pDesc->run(*pic, m_args);
}

CProcessBase* CEffectDescribed::Reduced(double scale) const {
  if (!m_pDesc || !m_pDesc->bReducedPreview) return nullptr;
  ST_EffectArgs args = m_args;
  for (int i = 0; i < m_pDesc->nValues; ++i)
    if (m_pDesc->nPixelValues & (1u << i)) args.v[i] = std::max(1L, std::lround(double(args.v[i]) * scale));
  return new CEffectDescribed(m_pDesc, args);
}

namespace {
// pic (32 bits) reduced to size as the view reduces a canvas: whole blocks
// averaged, then filtered down.
bool ReduceForView(const CKXImage& pic, QSize size, CKXImage& out) {
  const int w = int(pic.GetWidth()), h = int(pic.GetHeight());
  if (!pic.IsValid32bits() || size.isEmpty() || size.width() > w || size.height() > h) return false;
  const int f = std::max(1, std::min(w / size.width(), h / size.height()));
  QImage part = f >= 2 ? ReducePictureRegion(pic, QRect(0, 0, w - w % f, h - h % f), f) : pic.ToQImage();
  if (part.isNull()) return false;
  if (part.size() != size) part = part.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return out.CreateFromQImage(part) && out.IsValid32bits();
}
}  // namespace

// One run, on the runner's worker: the source copied into the work picture
// and processed there. The process object is the run's own (made on the
// dialog's thread, read again only after the run is joined).
void CKXEffectDialog::RunPreview(qvwork::CWorkRun& run, CProcessBase* process, bool hasTarget, CProcessBase* quick,
                                 QSize quickSize) {
  if (process) SetTimer(EFFECT_TIMER_PROGRESS, 50);
  // Nothing thrown below may end the run before its message is posted.
  try {
    if (quick && hasTarget) {
      // The view-sized run first: shown at once, replaced by the full size.
      CKXImage& small = m_imgQuickWork;
      run.SetStopHook([this] {
        m_imgWork.SetEscape(1);
        m_imgQuickWork.SetEscape(1);
      });
      // The reduced source is made once for the view's size.
      if (long(m_imgQuickSource.GetWidth()) != quickSize.width() ||
          long(m_imgQuickSource.GetHeight()) != quickSize.height()) {
        if (!ReduceForView(m_imgSource, quickSize, m_imgQuickSource)) m_imgQuickSource.Destroy();
      }
      // The last view-sized result's pixels are written again (no fresh pages).
      if (m_imgQuickSource.IsValid() && (small.CopyPixelsFrom(m_imgQuickSource) || small.Copy(m_imgQuickSource))) {
        small.SetEscape(0);
        quick->Process(&small);
        if (small.GetEscape() == 0 && small.IsValid() && !run.Stopped()) {
          QImage shown = small.ToQImage();
          run.Deliver([this, shown] { ShowQuickPreview(shown); });
        }
      }
      run.SetStopHook(nullptr);
    }
    if (m_imgSource.IsValid()) {
      // The work picture holds the layer's previous picture: written in place.
      if (!m_imgWork.CopyPixelsFrom(m_imgSource)) m_imgWork.Copy(m_imgSource);
      m_imgWork.SetEscape(0);
    }
    run.SetStopHook([this] { m_imgWork.SetEscape(1); });
    if (m_imgWork.IsValid() && hasTarget && process) {
      QElapsedTimer took;
      took.start();
      process->Process(&m_imgWork);
      m_bHasResult = m_imgWork.GetEscape() == 0 && m_imgWork.IsValid();
      if (m_bHasResult) m_dFullRunMs = double(took.nsecsElapsed()) / 1e6;
    }
  } catch (...) {
    m_bHasResult = false;
  }
  // Posted in every case, so a waiting OK always ends.
  run.Post(WM_EFFECT_RESULT);
}

CKXEffectDialog::CKXEffectDialog(UINT idd) : CQVDialog(idd), m_runner(GetSafeHwnd()) {}

CKXEffectDialog::~CKXEffectDialog() {
  m_runner.Stop();
  KillTimer(EFFECT_TIMER_RUN);
  KillTimer(EFFECT_TIMER_PROGRESS);
}

int CKXEffectDialog::PeekNextTaskNo() { return gNextTaskNo.load(); }

int CKXEffectDialog::GetTaskNo() const { return m_runner.TaskNo(); }

bool CKXEffectDialog::HostAlive() const { return m_pHost && IsEffectHostAlive(m_pHost); }

CQVCanvas* CKXEffectDialog::HostCanvas() const { return HostAlive() ? m_pHost->GetEffectCanvas() : nullptr; }

void CKXEffectDialog::PlaceOverView(QWidget* view) {
  if (!view) return;
  adjustSize();
  const QPoint tl = view->mapToGlobal(QPoint(0, 0));
  move(tl.x() + (view->width() - width()) / 2, tl.y() + 5);
  update();
}

BOOL CKXEffectDialog::CloseAtOpening() {
  OnCancel();
  return FALSE;
}

BOOL CKXEffectDialog::OnInitDialog() {
  CQVDialog::OnInitDialog();
  // The bar keeps its room while hidden: the dialog does not jump.
  m_wndProgress = AddControl(IDC_EFFECT_PROGRESS, new QProgressBar(this));
  m_wndProgress->setRange(0, 100);
  m_wndProgress->setTextVisible(false);
  m_wndProgress->setFixedHeight(10);
  QSizePolicy keep = m_wndProgress->sizePolicy();
  keep.setRetainSizeWhenHidden(true);
  m_wndProgress->setSizePolicy(keep);
  if (auto* box = qobject_cast<QBoxLayout*>(layout())) box->addWidget(m_wndProgress);
  else m_wndProgress->setGeometry(2, height() - 12, width() - 4, 10);
  bool post = true;
  CEffectHost* host = GetEffectHost();
  QWidget* view = host ? host->GetEffectView() : nullptr;
  CQVCanvas* canvas = host ? host->GetEffectCanvas() : nullptr;
  CLayerSnapshot snap;
  if (host && view && canvas) {
    const EFFECT_HOST_KIND kind = host->GetEffectHostKind();
    if (kind == EFFECT_HOST_EFFECT && m_bOverlay) {
      m_pHost = host;
      if (CKXImage* ov = host->GetOverlayImage()) m_imgSource.Copy(*ov);
      PlaceOverView(view);
    } else if (kind == EFFECT_HOST_EDITOR) {
      if (host->GetToolNumber() == EFFECT_TOOL_PERSPECTIVE) host->OnToolPoint();
      host->ApplySelection();
      PlaceOverView(view);
      if (!canvas->TakeCurrentLayerSnapshot(snap)) return CloseAtOpening();
      m_pHost = host;
    } else {
      PlaceOverView(view);
      {
        CQVCanvasLock lock(*canvas);
        CLayerInfo* l = canvas->GetCanvasLayer();
        if (!l || l->GetLocked()) return CloseAtOpening();
        if (kind == EFFECT_HOST_EFFECT) host->ApplySelection();
        canvas->GetLayeredManage().SetCurrentLayer(l);
      }
      if (kind == EFFECT_HOST_EFFECT) host->DropBrushPictures();
      if (!canvas->TakeCurrentLayerSnapshot(snap)) return CloseAtOpening();
      m_pHost = host;
      // A method-bar dialog working on the overlay runs when a value changes.
      if (kind == EFFECT_HOST_EFFECT && host->GetOverlayFlag()) post = false;
    }
    if (snap.nId) {
      m_nLayerId = snap.nId;
      m_fSourceAngle = snap.fAngle;
      m_imgSource.Transfer(snap.picture);
    }
  }
  if (post) PostMessage(WM_COMMAND, IDC_EFFECT_RUN_REQUEST, 0);

  m_wndProgress->setVisible(post);
  SetTimer(EFFECT_TIMER_RUN, 1000);
  return TRUE;
}

bool CKXEffectDialog::CheckHostLayer() {
  CQVCanvas* canvas = HostCanvas();
  if (!canvas) return true;
  CQVCanvasLock lock(*canvas);
  CLayerInfo* l = canvas->GetCurrentLayer();
  if (!l || l->GetLocked()) {
    CloseAtOpening();
    return false;
  }
  if (m_pHost->GetEffectHostKind() == EFFECT_HOST_EDITOR) l->Backup();
  return true;
}

void CKXEffectDialog::StartPreviewTask() {
  if (m_wndProgress) m_wndProgress->show();
  m_runner.Stop();
  const int taskNo = gNextTaskNo++;
  m_pProcess.reset(CreateProcess());
  m_pQuick.reset();
  m_bHasResult = false;
  const bool hasTarget = HostAlive() && (m_bOverlay ? m_pHost->GetOverlayImage() != nullptr : m_nLayerId != 0);
  // A slow effect shows a view-sized result first, where the view can show
  // one in the layer's place (a selection's edge would not be kept there).
  QSize quickSize;
  if (hasTarget && !m_bOverlay && m_pProcess && m_dFullRunMs >= m_nQuickPreviewMs && m_imgSource.IsValid() &&
      !m_imgSource.SelectionIsValid()) {
    quickSize = m_pHost->GetLayerPreviewSize(m_nLayerId);
    if (!quickSize.isEmpty()) m_pQuick.reset(m_pProcess->Reduced(double(quickSize.width()) / m_imgSource.GetWidth()));
  }
  CProcessBase* process = m_pProcess.get();
  CProcessBase* quick = m_pQuick.get();
  m_runner.Start([this, process, hasTarget, quick, quickSize](qvwork::CWorkRun& run) {
    RunPreview(run, process, hasTarget, quick, quickSize);
  }, taskNo);
}

void CKXEffectDialog::StopPreviewTask() {
  m_runner.Stop();
  DropQuickPreview();
}

void CKXEffectDialog::ShowQuickPreview(const QImage& pic) {
  if (!HostAlive() || !m_pHost->ShowLayerPreview(m_nLayerId, pic)) return;
  ++m_nQuickPreviews;
  m_bQuickShown = true;
}

// A view-sized preview no full-size result replaced goes: the view shows
// the layer again.
void CKXEffectDialog::DropQuickPreview() {
  if (m_bQuickShown && HostAlive()) m_pHost->RequestRepaint();
  m_bQuickShown = false;
}

void CKXEffectDialog::OnResult(int taskNo) {
  if (!m_runner.IsCurrent(taskNo)) return;  // a replaced task's result
  m_runner.Wait();  // the run has posted: this only joins
  const bool setAngle = m_pProcess && m_pProcess->m_bSetLayerAngle;
  const float angle = m_pProcess ? m_pProcess->m_fLayerAngle : 0.f;
  const bool hasResult = m_bHasResult;
  m_runner.Stop();
  CQVCanvas* canvas = HostCanvas();
  if (canvas && m_imgWork.IsValid() && hasResult) {
    const EFFECT_HOST_KIND kind = m_pHost->GetEffectHostKind();
    if (kind == EFFECT_HOST_EFFECT && m_bOverlay) {
      if (CKXImage* ov = m_pHost->GetOverlayImage()) ov->Copy(m_imgWork);
    } else if (m_nLayerId) {
      m_pHost->DropLayerCache(m_nLayerId);
      // The layer takes the result and hands its previous picture back for
      // the next run to write into.
      canvas->ExchangeLayerPicture(m_nLayerId, m_imgWork);
      if (setAngle) {
        canvas->SetLayerAngle(m_nLayerId, angle);
        m_bAngleChanged = true;
      }
      if (kind == EFFECT_HOST_EFFECT && m_pHost->GetOverlayFlag()) {
        m_pHost->EmptyOverlay();
        if (m_bAutoExpand) {
          CQVCanvasLock lock(*canvas);
          if (CLayerInfo* l = canvas->GetCanvasLayer()) {
            CKXImage pic(l->Image());
            if (pic.AutoExpand(0, 0)) {
              if (pic.IsValid32bits()) pic.AlphaSet32(255);
              canvas->ApplyLayerPicture(l->GetId(), pic, false);
            }
          }
        }
        if (m_bHistoryStep) canvas->BackupImage(canvas->GetCanvasLayer());
      }
    }
    if (m_bRefreshCanvas) m_pHost->RefreshCanvas();
    m_pHost->RequestRepaint();
    m_bQuickShown = false;
  }
  DropQuickPreview();
  if (m_wndProgress) m_wndProgress->hide();
  KillTimer(EFFECT_TIMER_PROGRESS);
  if (m_bOKPending) CQVDialog::OnOK();
}

LRESULT CKXEffectDialog::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COMMAND && LOWORD(wParam) == IDC_EFFECT_RUN_REQUEST) {
    m_bRunPending = 1;
    return 0;
  }
  if (msg == WM_TIMER) {
    if (wParam == EFFECT_TIMER_PROGRESS && m_wndProgress) m_wndProgress->setValue(int(m_imgWork.GetProgress()));
    if (wParam == EFFECT_TIMER_RUN && m_bRunPending) {
      m_bRunPending = 0;
      StartPreviewTask();
    }
    return DefWindowProc(msg, wParam, lParam);
  }
  if (msg == WM_EFFECT_RESULT) {
    OnResult(int(wParam));
    return 0;
  }
  return CQVDialog::WindowProc(msg, wParam, lParam);
}

void CKXEffectDialog::OnOK() {
  // A change not yet run (the next tick's) runs now: OK keeps what the
  // controls show, not the last preview.
  if (m_bRunPending) {
    m_bRunPending = 0;
    StartPreviewTask();
  }
  if (m_runner.HasTask()) {
    m_bOKPending = 1;
    if (QWidget* ok = GetDlgItem(qv::IDOK)) ok->setEnabled(false);
    return;
  }
  if (HostAlive() && m_pHost->GetEffectHostKind() == EFFECT_HOST_EFFECT && m_pHost->GetEffectView() && !m_bOverlay) {
    CQVCanvas* canvas = m_pHost->GetEffectCanvas();
    if (canvas && m_bHistoryStep) canvas->BackupImage(canvas->GetCanvasLayer());
    if (m_pHost->GetOverlayFlag()) m_pHost->EmptyOverlay();
  }
  CQVDialog::OnOK();
}

void CKXEffectDialog::OnCancel() {
  m_runner.Stop();
  CQVCanvas* canvas = HostCanvas();
  if (canvas) {
    const EFFECT_HOST_KIND kind = m_pHost->GetEffectHostKind();
    // The picture is put back below, so it is as saved as it was.
    if (kind == EFFECT_HOST_EFFECT && m_bHistoryStep) canvas->GetHistory().WithdrawLast();
    if (kind == EFFECT_HOST_EFFECT && m_bOverlay) {
      CKXImage* ov = m_pHost->GetOverlayImage();
      if (ov && m_imgSource.IsValid()) ov->Copy(m_imgSource);
    } else if (m_nLayerId) {
      m_pHost->DropLayerCache(m_nLayerId);
      if (m_imgSource.IsValid()) canvas->ApplyLayerPicture(m_nLayerId, m_imgSource, false);
      if (m_bAngleChanged) canvas->SetLayerAngle(m_nLayerId, m_fSourceAngle);
      if (kind == EFFECT_HOST_EFFECT && m_pHost->GetOverlayFlag()) m_pHost->EmptyOverlay();
      if (m_bRefreshCanvas) m_pHost->RefreshCanvas();
    }
    m_pHost->RequestRepaint();
  }
  CQVDialog::OnCancel();
}
