/*
 * Frames the host's layer and shows each try live. A change of layout or scale goes through
 * RestartPreview, which stops the old run, takes a new run number and has PreviewThread frame a
 * copy on the worker. The worker leaves its picture in m_imgResult under m_mtxResult and posts
 * kResultMsg; OnResult, on the window thread, then puts it into the layer. m_nRun tells the
 * current run from outdated ones. OnOK waits for the last run before it makes the result
 * permanent, while OnCancel stops the run first and then restores the pictures taken in the
 * constructor.
 */
#include "tools/effects/frames/dlg_frame_main.h"

#include <QBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include "kximage/graphicscombine.h"
#include "kxuilib/controls/num_edit.h"
#include "kxuilib/model/qvcanvas.h"
#include "tools/effects/dialogs/effect_host.h"
#include "tools/effects/frames/frame_info.h"

namespace {
constexpr UINT kResultMsg = 0x8002;  // WM_APP + 2: a preview is ready
constexpr UINT kProgressTimer = 1;
}  // namespace

CDlgFrameMain::CDlgFrameMain(CEffectHost* host) : CQVDialog(IDD_FRAME_MAIN), m_pHost(host) {
  CQVCanvas* c = host ? host->GetEffectCanvas() : nullptr;
  if (!c) {
    // A null m_pHost marks the dialog as unusable: OnInitDialog then cancels it, and
    // RestartPreview and TargetPicture do nothing.
    m_pHost = nullptr;
    return;
  }
  m_bCanvasLayer = host->GetEffectHostKind() == EFFECT_HOST_EFFECT;
  if (m_bCanvasLayer) {
    // The effect tool frames its whole picture with the pointer tool.
    host->DropBrushPictures();
    host->OnToolPoint();
  } else if (host->GetToolNumber() == EFFECT_TOOL_PERSPECTIVE) {
    host->OnToolPoint();
  }
  // The pictures are copied under the canvas lock, so nothing that takes the lock can change the
  // layer halfway.
  CQVCanvasLock lock(*c);
  CLayerInfo* l = m_bCanvasLayer ? c->GetCanvasLayer() : c->GetCurrentLayer();
  if (!l) {
    m_pHost = nullptr;
    return;
  }
  // Two pictures are kept because they can differ: m_imgSaved is what the layer showed, outline
  // included, and goes back on Cancel; m_imgSource is what each run frames, so an outline is not
  // framed as part of the picture.
  m_imgSaved = l->Image();
  // The editor keeps the layer's picture before its outline in the backup.
  m_imgSource = !m_bCanvasLayer && l->BackupPicture().IsValid() ? l->BackupPicture() : l->Image();
}

// The worker uses this object's pictures, so a run must end before they are destroyed.
CDlgFrameMain::~CDlgFrameMain() { StopPreview(); }

void CDlgFrameMain::CreateControls() {
  auto* box = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  m_btnZoom = AddControl(IDC_FRAME_ZOOM, new QRadioButton(this));
  m_btnCorners = AddControl(IDC_FRAME_CORNERS, new QRadioButton(this));
  m_btnSurround = AddControl(IDC_FRAME_SURROUND, new QRadioButton(this));
  SetCtrlTextKey(m_btnZoom, QStringLiteral("Zoom"));
  SetCtrlTextKey(m_btnCorners, QStringLiteral("Four corners"));
  SetCtrlTextKey(m_btnSurround, QStringLiteral("Surround"));
  left->addWidget(m_btnZoom);
  left->addWidget(m_btnCorners);
  left->addWidget(m_btnSurround);
  auto* row = new QHBoxLayout;
  m_lblZoom = AddControl(IDC_FRAME_ZOOM_LABEL, new QLabel(this));
  SetCtrlTextKey(m_lblZoom, QStringLiteral("Zoom"));
  m_wndEdit = AddControl(IDC_FRAME_EDIT, new CQVNumEdit(this));
  m_wndEdit->setFixedWidth(56);
  m_lblPercent = AddControl(IDC_FRAME_PERCENT, new QLabel(QStringLiteral("%"), this));
  row->addWidget(m_lblZoom);
  row->addStretch(1);
  row->addWidget(m_wndEdit);
  row->addWidget(m_lblPercent);
  left->addLayout(row);
  m_wndSlider = AddControl(IDC_FRAME_SLIDER, new QSlider(Qt::Horizontal, this));
  left->addWidget(m_wndSlider);
  m_wndProgress = new QProgressBar(this);
  m_wndProgress->setObjectName(QStringLiteral("1"));
  m_wndProgress->setRange(0, 100);
  m_wndProgress->setTextVisible(false);
  m_wndProgress->setFixedHeight(10);
  left->addWidget(m_wndProgress);
  box->addLayout(left, 1);
  auto* right = new QVBoxLayout;
  auto* ok = AddControl(qv::IDOK, new QPushButton(this));
  auto* cancel = AddControl(qv::IDCANCEL, new QPushButton(this));
  SetCtrlTextKey(ok, QStringLiteral("Ok"));
  SetCtrlTextKey(cancel, QStringLiteral("Cancel"));
  ok->setDefault(true);
  ok->setMinimumWidth(120);
  cancel->setMinimumWidth(120);
  right->addWidget(ok);
  right->addWidget(cancel);
  right->addStretch(1);
  box->addLayout(right);
  SetCaptionKey(QStringLiteral("Frame"));

  // clicked comes from the user and not from setChecked, so ApplyFrameTypeBits can set the marks
  // without starting runs.
  QObject::connect(m_btnZoom, &QRadioButton::clicked, [this] { OnKind(FrameTypeZoom); });
  QObject::connect(m_btnCorners, &QRadioButton::clicked, [this] { OnKind(FrameTypeFourCorner); });
  QObject::connect(m_btnSurround, &QRadioButton::clicked, [this] { OnKind(FrameTypeSurround); });
  // Only the release starts a run, so one drag costs one preview and not one for each step passed.
  QObject::connect(m_wndSlider, &QSlider::sliderReleased, [this] { OnSliderReleased(); });
  QObject::connect(m_wndEdit, &QLineEdit::textEdited, [this] { OnZoomEdited(); });
}

BOOL CDlgFrameMain::OnInitDialog() {
  CQVDialog::OnInitDialog();
  // The host may have closed between construction and opening, so it is checked again before its
  // view is used.
  if (!m_pHost || !IsEffectHostAlive(m_pHost)) {
    EndDialog(qv::IDCANCEL);
    return TRUE;
  }
  if (QWidget* view = m_pHost->GetEffectView()) {
    // Centred over the view, just below its top, so the picture stays seen.
    adjustSize();
    const QRect r(view->mapToGlobal(QPoint(0, 0)), view->size());
    move(r.center().x() - width() / 2, r.top() + 5);
  }
  m_wndEdit->SetMinMax(1, 800);
  // The range has to be set before ApplyFrameTypeBits writes 100: a new QSlider ends at 99 and
  // would cut the value.
  m_wndSlider->setRange(1, 800);
  // The frame picture is read once; each run frames a copy.
  if (!m_strFramePath.IsEmpty()) m_imgFrame.Load(m_strFramePath.c_str());
  // This resets the scale to 100, so the automatic scale below has to come after it.
  ApplyFrameTypeBits(m_nFrameType);
  if (m_bAutoZoom && m_imgFrame.IsValid() && m_imgSource.IsValid()) {
    // A frame wider than the picture starts scaled down to the picture's width.
    m_bAutoZoom = 0;
    // A 600 wide picture and an 800 wide frame give r = 0.75 and a scale of 75. With a 300 wide
    // frame r is 2 and the scale stays 100. The lower bound of 1 is for frames over a hundred
    // times as wide as the picture.
    const float r = float(m_imgSource.GetWidth()) / float(m_imgFrame.GetWidth());
    if (r < 1.f) m_nZoom = std::max(1, int(r * 100));
  }
  m_wndEdit->SetValue(m_nZoom);
  m_wndSlider->setValue(m_nZoom);
  RestartPreview();
  return TRUE;
}

// Enables the controls that the description's bits allow and checks one layout. The bits are
// tested in rising order and each one found takes the mark over: 7 ends on Surround, 3 on Four
// corners, and 0 leaves everything disabled. m_nFrameKind is not touched, so it must be set to
// match by whoever opens the dialog; ST_FrameInfo::StartKind follows the same priority.
void CDlgFrameMain::ApplyFrameTypeBits(int bits) {
  for (QWidget* w : std::initializer_list<QWidget*>{m_btnZoom, m_btnCorners, m_btnSurround, m_lblZoom, m_wndSlider,
                                                    m_wndEdit, m_lblPercent})
    w->setEnabled(false);
  m_nZoom = 100;
  m_wndEdit->SetValue(m_nZoom);
  m_wndSlider->setValue(m_nZoom);
  auto scale = [this](bool on) {
    for (QWidget* w : std::initializer_list<QWidget*>{m_lblZoom, m_wndSlider, m_wndEdit, m_lblPercent}) w->setEnabled(on);
  };
  auto only = [this](QRadioButton* b) {
    for (QRadioButton* x : {m_btnZoom, m_btnCorners, m_btnSurround}) x->setChecked(x == b);
  };
  if (bits & FRAME_BIT_ZOOM) {
    m_btnZoom->setEnabled(true);
    only(m_btnZoom);
  }
  if (bits & FRAME_BIT_CORNERS) {
    m_btnCorners->setEnabled(true);
    only(m_btnCorners);
    scale(true);
  }
  if (bits & FRAME_BIT_SURROUND) {
    m_btnSurround->setEnabled(true);
    only(m_btnSurround);
    scale(true);
  }
}

void CDlgFrameMain::OnKind(int kind) {
  m_nFrameKind = kind;
  // The scale can be set for the corners and the surround only, the same rule as in
  // ApplyFrameTypeBits.
  for (QWidget* w : std::initializer_list<QWidget*>{m_lblZoom, m_wndSlider, m_wndEdit, m_lblPercent})
    w->setEnabled(kind != FrameTypeZoom);
  RestartPreview();
}

void CDlgFrameMain::OnSliderReleased() {
  m_nZoom = m_wndSlider->value();
  m_wndEdit->SetValue(m_nZoom);
  RestartPreview();
}

void CDlgFrameMain::OnZoomEdited() {
  // A field emptied during typing keeps the last scale and the running preview. Typing 120 into it
  // then starts runs at 1, 12 and 120 percent, each one stopping the run before.
  if (m_wndEdit->IsWindowTextEmpty()) return;
  m_nZoom = std::max(1, int(m_wndEdit->GetValue()));
  m_wndSlider->setValue(m_nZoom);
  RestartPreview();
}

// ---------------------------------------------------------------- preview

void CDlgFrameMain::StopPreview() {
  m_runner.Stop();
  m_bBusy = false;
}

void CDlgFrameMain::RestartPreview() {
  StopPreview();
  // Without a host or with an unreadable frame picture no run starts, and the layer stays as it
  // is.
  if (!m_pHost || !m_imgFrame.IsValid() || !m_imgSource.IsValid()) return;
  m_wndProgress->setValue(0);
  m_wndProgress->show();
  // The number goes with the run and comes back in its message. A message of run 2 still queued
  // when run 3 starts is recognised by it in OnResult.
  const int run = ++m_nRun;
  m_bBusy = true;
  SetTimer(kProgressTimer, 50);
  // Scale and layout are copied for the worker, since the window thread may change the members
  // while it works.
  const float zoom = float(m_nZoom) / 100.f;
  const int kind = m_nFrameKind;
  m_runner.Start([this, zoom, kind](qvwork::CWorkRun& r) { PreviewThread(r, zoom, kind); }, run);
}

void CDlgFrameMain::PreviewThread(qvwork::CWorkRun& run, float zoom, int kind) {
  CKXImage work, frame(m_imgFrame);
  {
    // The picture the layer gave up last time is written over: its pages
    // are in memory already, where a new copy would fault every one in.
    std::lock_guard<std::mutex> lock(m_mtxResult);
    work.Transfer(m_imgSpare);
  }
  // The spare is empty on the first run and may have another size later; the source is then copied
  // into a new block.
  if (!work.CopyPixelsFrom(m_imgSource)) work.Copy(m_imgSource);
  // The flag must be cleared before the stop hook is set, or a stop request arriving in between
  // would be wiped out.
  work.SetEscape(0);
  work.SetProgress(0);
  m_pRunning = &work;
  run.SetStopHook([&work] { work.SetEscape(1); });
  // The layer's own form (32-bit BGRA) is made here, off the window thread.
  const bool ok = CGraphicsCombine::CombineFrame(&work, &frame, zoom, kind) && work.GetEscape() == 0 &&
                  CLayerInfo::MakeBGRA(work);
  // The hook and m_pRunning both refer to the local work picture, so they are withdrawn before it
  // is handed on and goes out of scope.
  run.SetStopHook(nullptr);
  m_pRunning = nullptr;
  if (ok) {
    std::lock_guard<std::mutex> lock(m_mtxResult);
    m_imgResult.Transfer(work);  // the pixels change hands, no copy
    // Stored under the same lock as the picture, so OnResult can tell which run the picture
    // belongs to.
    m_nResultRun = run.TaskNo();
  }
  m_bBusy = false;
  // A stopped or failed run posts nothing, and the layer keeps what it shows.
  if (ok) run.Post(kResultMsg);
}

// Looks the layer up anew on each call instead of keeping a pointer, as the host may be gone by
// then. In that case both the result and *layer are null.
CxImage* CDlgFrameMain::TargetPicture(CLayerInfo** layer) {
  CQVCanvas* c = m_pHost && IsEffectHostAlive(m_pHost) ? m_pHost->GetEffectCanvas() : nullptr;
  CLayerInfo* l = c ? (m_bCanvasLayer ? c->GetCanvasLayer() : c->GetCurrentLayer()) : nullptr;
  *layer = l;
  return l ? &l->Image() : nullptr;
}

// Called for the posted message and also directly by OnOK. The first call takes the picture out of
// m_imgResult, so a second one for the same run finds it empty and returns.
void CDlgFrameMain::OnResult(int run) {
  CKXImage result;
  {
    std::lock_guard<std::mutex> lock(m_mtxResult);
    // A superseded run's message: the current run's result comes with its own.
    if (run != m_nRun || m_nResultRun != run || !m_imgResult.IsValid()) return;
    result.Transfer(m_imgResult);
  }
  KillTimer(kProgressTimer);
  m_wndProgress->hide();
  CLayerInfo* l = nullptr;
  if (!TargetPicture(&l)) return;
  CQVCanvas* c = m_pHost->GetEffectCanvas();
  m_pHost->DropLayerCache(l->GetId());
  if (int(result.GetWidth()) == l->GetWidth() && int(result.GetHeight()) == l->GetHeight()) {
    // A layer shown at the picture's own size takes the result as it is; it
    // becomes the backup too once OK keeps it (Cancel puts both back). The
    // composed picture is made again when drawn.
    CQVCanvasLock lock(*c);
    CKXImage old;
    old.Transfer(l->Image());
    if (!c->TakeLayerPicture(l->GetId(), result, false)) {
      // The canvas refused the result, so the layer gets back the picture moved out of it above.
      l->Image().Transfer(old);
      return;
    }
    // Taken inside the canvas lock. PreviewThread takes this mutex without the canvas lock, so
    // keep this order and never lock the canvas while holding the mutex.
    std::lock_guard<std::mutex> spare(m_mtxResult);
    m_imgSpare.Transfer(old);
    m_bBackupPending = true;
  } else {
    // Here the full-size result goes straight into the backup, so OnOK has nothing left to copy.
    m_bBackupPending = false;
    {
      CQVCanvasLock lock(*c);
      l->BackupPicture() = result;
      l->Process();
      l->DestoryImageCache();
    }
    c->UpdateCanvas();
  }
  ++m_nApplied;
  m_pHost->RequestRepaint();
}

LRESULT CDlgFrameMain::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == kResultMsg) {
    if (!m_bClosing) OnResult(int(wParam));
    return 0;
  }
  if (msg == WM_TIMER && wParam == kProgressTimer) {
    // m_pRunning is null between runs; a late tick then leaves the bar alone.
    if (CKXImage* running = m_pRunning.load()) m_wndProgress->setValue(int(running->GetProgress()));
    return 0;
  }
  return CQVDialog::WindowProc(msg, wParam, lParam);
}

void CDlgFrameMain::OnOK() {
  // The running preview finishes and its result is the one kept.
  m_runner.Wait();
  m_bBusy = false;
  // The finished run's message may still be in the queue, so its result is taken here directly.
  OnResult(m_nRun);
  CLayerInfo* l = nullptr;
  if (m_bBackupPending && TargetPicture(&l)) {
    CQVCanvasLock lock(*m_pHost->GetEffectCanvas());
    // Into the backup's own block when it has the size (it mostly has).
    if (!l->BackupPicture().CopyPixelsFrom(l->Image())) l->Backup();
  }
  m_bBackupPending = false;
  m_imgSpare.Destroy();
  // Set before the base class closes the dialog, so a result message still queued is ignored by
  // WindowProc.
  m_bClosing = true;
  KillTimer(kProgressTimer);
  CQVDialog::OnOK();
}

void CDlgFrameMain::OnCancel() {
  // Comes first, so that no run is still at work when the old pictures go back.
  StopPreview();
  m_imgSpare.Destroy();
  m_bClosing = true;
  KillTimer(kProgressTimer);
  CLayerInfo* l = nullptr;
  // m_imgSaved is valid only when the constructor found a layer; otherwise there is nothing to
  // restore.
  if (m_imgSaved.IsValid() && TargetPicture(&l)) {
    CQVCanvas* c = m_pHost->GetEffectCanvas();
    {
      CQVCanvasLock lock(*c);
      l->Image() = m_imgSaved;
      l->BackupPicture() = m_imgSource;
      l->DestoryImageCache();
    }
    m_pHost->DropLayerCache(l->GetId());
    c->UpdateCanvas();
    m_pHost->RequestRepaint();
  }
  CQVDialog::OnCancel();
}
