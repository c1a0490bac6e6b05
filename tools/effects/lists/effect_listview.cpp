/*
 * Shows effect presets as thumbnails of the host's picture and applies the one picked.
 * UpdateSampleImage makes a small source picture on the calling thread, then m_runner runs
 * BuildPreviews, which applies each preset to its own copy and adds the tiles in order. That run
 * reads m_vecPresets and m_imgPreviewSource without a lock, so StopAll must come before either is
 * changed. A pick goes to OnItemSingleSelected, which opens a history step, runs the preset's
 * dialog and keeps or drops the step by its outcome.
 */
#include "tools/effects/lists/effect_listview.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include "kximage/core/parallel.h"
#include "kxuilib/lists/qvimagefile.h"
#include "kxuilib/model/history_step.h"
#include "kxuilib/model/qvcanvas.h"
#include "kxuilib/notices/popup_notify.h"
#include "platform/ui/ui_text.h"
#include "tools/effects/dialogs/all_dialogs.h"
#include "tools/shell/quorvane_tools_app.h"

namespace {

constexpr UINT WM_LIST_UPDATE = 0xC00;

QString Tr(const WCHAR* s) { return qv::UiTr(QString::fromUtf16(s)); }

// The dialogs open on the description's start values; some items start
// from the picture's size instead.
CDlgEditorEffectOneOption* OneOption(int type) {
  auto* d = new CDlgEditorEffectOneOption;
  d->StartAt(type);
  return d;
}

CDlgEditorEffectOneOption* OneOption(int type, int value) {
  auto* d = OneOption(type);
  // Set after StartAt, so the value from the picture's size replaces the start value.
  d->m_nValue = value;
  return d;
}

CDlgEditorEffectTwoOption* TwoOption(int type) {
  auto* d = new CDlgEditorEffectTwoOption;
  d->StartAt(type);
  return d;
}

CDlgEditorEffectTwoOption* TwoOption(int type, int first) {
  auto* d = TwoOption(type);
  d->m_nValue1 = first;
  return d;
}

// The index is the processing dialog's own numbering and not the preset's command: command 1
// becomes index 2, command 38 index 15. The preset's five numbers are passed on as plain
// parameters.
CKXEffectDialog* NoOption(int index, const ST_EffectPreset& p, double d1 = 0, double d2 = 0) {
  auto* d = new CDlgEditorEffectProcessing;
  d->m_nIndex = index;
  d->m_nParam1 = p.nRed;
  d->m_nParam2 = p.nGreen;
  d->m_nParam3 = p.nBlue;
  d->m_nParam4 = p.nAlpha;
  d->m_nParam5 = p.nReserved;
  d->m_dParam1 = d1;
  d->m_dParam2 = d2;
  return d;
}

}  // namespace

CQVEffectListView::CQVEffectListView(QWidget* parent) : CQVImageListView(parent) {}

CQVEffectListView::~CQVEffectListView() {
  // BuildPreviews works on this object from the runner's thread, so the threads are stopped before
  // the members go.
  StopThreads();
  m_runner.Stop();
}

void CQVEffectListView::LoadEffectPresets(const WCHAR* path) {
  // A running BuildPreviews indexes m_vecPresets, so it has to stop before the list is replaced.
  StopAll();
  m_vecPresets = LoadEffectPresetFile(path);
}

void CQVEffectListView::StopAll() {
  m_runner.Stop();
  CQVImageListView::StopAll();
  // The stop hook leaves the flag at 1. It is cleared only after the run has been stopped; left
  // set, the next run would skip all its presets.
  m_bStop = 0;
}

void CQVEffectListView::UpdateSampleImage() {
  StopAll();
  // The suite's sample picture, for a tool with no picture of its own.
  if (!m_imgSample.IsValid() && theToolsApp.m_sampleImage.IsValid()) m_imgSample.Copy(theToolsApp.m_sampleImage);
  // Only the thumbnail-sized copy is made here, straight from the picture
  // (one filtered pass on the row pool, no full-size copy); the presets run
  // on the preview thread.
  auto take = [&](const CKXImage& src) {
    // An unusable picture leaves m_imgPreviewSource as it was, which the check for the sample
    // further down relies on.
    if (!src.IsValid() || m_nThumbWidth <= 0) return;
    const long w = long(src.GetWidth()), h = long(src.GetHeight());
    // Keeps the proportions: 4000 x 3000 at a thumbnail width of 80 gives a height of 60. For 1000
    // x 5 the result 0.4 would be cut to 0, so at least one row is kept.
    const long th = std::max(1L, long(double(h) * m_nThumbWidth / double(w)));
    CKXImage small;
    // Zooming into another picture leaves the source's pixels as they are.
    if (!const_cast<CKXImage&>(src).Zoom(m_nThumbWidth, th, &small)) return;
    small.SetNumFrames(0);
    small.SetRetreiveAllFrames(false);
    m_imgPreviewSource.Copy(small);
  };
  CEffectHost* host = GetEffectHost();
  if (host && (host->GetEffectHostKind() == EFFECT_HOST_EFFECT || host->GetEffectHostKind() == EFFECT_HOST_EDITOR)) {
    CQVCanvas* canvas = host->GetEffectCanvas();
    if (!host->GetEffectView() || !canvas) {
      // An editor without a view has no picture to show, so the sample replaces a source left from
      // an earlier call.
      if (host->GetEffectHostKind() == EFFECT_HOST_EDITOR && host->GetEffectView() == nullptr) take(m_imgSample);
    } else {
      // Held while the canvas picture is scaled down, so it cannot be changed by another holder of
      // the lock meanwhile.
      CQVCanvasLock lock(*canvas);
      if (host->GetEffectHostKind() == EFFECT_HOST_EFFECT) {
        const CKXImage& all = canvas->GetImageCanvas();
        take(all.IsValid() ? all : m_imgSample);
      } else if (CKXImage* cur = canvas->GetImageCurrent()) {
        take(*cur);
      }
    }
  }
  // Never empty tiles: before any picture the sample stands in.
  if (!m_imgPreviewSource.IsValid()) take(m_imgSample);
  // Names are translated here: the thread touches no language service.
  std::vector<TStringW> names;
  // One name for each preset, empty ones included, because BuildPreviews pairs names and presets
  // by index.
  for (const ST_EffectPreset& p : m_vecPresets) {
    const QString t = p.strName.IsEmpty() ? QString() : Tr(p.strName.c_str());
    names.emplace_back(reinterpret_cast<const WCHAR*>(t.utf16()));
  }
  // Set before the start, since BuildPreviews clears it at its end and a very short run could
  // otherwise finish first.
  m_bLoading = 1;
  m_runner.Start([this, n = std::move(names)](qvwork::CWorkRun& run) mutable {
    run.SetStopHook([this] { m_bStop = 1; });
    BuildPreviews(std::move(n));
  });
}

void CQVEffectListView::BuildPreviews(std::vector<TStringW> names) {
  {
    std::lock_guard<ListMutex> lk(GetListMutex());
    m_lstItems.RemoveAll();
  }
  PostMessage(WM_LIST_UPDATE);
  // The presets run side by side on the picture library's pool, each on its
  // own small copy; items join the list in order, as soon as all before them
  // are done.
  const size_t n = m_vecPresets.size();
  std::vector<std::unique_ptr<CQVImageFile>> made(n);
  std::mutex madeMutex;
  // The index of the first tile not yet in the list. If presets 2 and 1 finish before 0, nothing
  // is added until 0 is done, and then 0, 1 and 2 go in together.
  size_t next = 0;
  kx::ParallelFor(long(n), [&](long i) {
    // After a stop the remaining presets are skipped and their places in made stay empty, so no
    // tile behind such a gap is added.
    if (m_bStop) return;
    auto pic = std::make_unique<CQVImageFile>();
    if (m_imgPreviewSource.IsValid()) pic->Copy(m_imgPreviewSource);
    // A preview that fails keeps what the library left; the others follow.
    try {
      ApplyEffectPresetPreview(*pic, m_vecPresets[size_t(i)]);
    } catch (...) {
    }
    // Guards made and next together. Adding to the list happens under it too, or two pool threads
    // could add their tiles out of order.
    std::lock_guard<std::mutex> lk(madeMutex);
    made[size_t(i)] = std::move(pic);
    const size_t from = next;
    // release() gives the picture up to the list; tiles never added are freed with made.
    for (; next < n && made[next] && !m_bStop; ++next) AddImageItem(made[next].release(), names[next].c_str());
    if (next != from) PostMessage(WM_LIST_UPDATE);
  });
  m_bLoading = 0;
  PostMessage(WM_LIST_UPDATE);
}

// Makes the dialog for a preset's command, owned by the caller; null means there is none to run.
// Sizes in pixels are derived from m, the shorter side, so that an effect starts in proportion to
// the picture. For 800 x 600, m is 600: blinds start 60 wide, and command 21 starts with 150.
CKXEffectDialog* CQVEffectListView::MakePresetDialog(const ST_EffectPreset& p, int w, int h) {
  const int m = std::min(w, h);
  switch (p.nCommand) {
    case 1: return NoOption(2, p);
    case 2: return NoOption(0, p);
    case 3: return NoOption(1, p);
    case 4: return NoOption(3, p);
    case 5: return NoOption(4, p);
    case 6: return NoOption(5, p);
    case 7: return NoOption(6, p);
    case 8: return NoOption(7, p);
    case 9: return NoOption(8, p);
    case 10: return NoOption(9, p);
    case 11: return NoOption(10, p);
    case 12: return NoOption(11, p);
    case 13: return NoOption(12, p);
    case 14: return OneOption(2);
    case 15: return TwoOption(0);
    case 16: return OneOption(0);
    case 17: return OneOption(1);
    case 18: {
      auto* d = new CDlgEditorEffectSupernova;
      // For 800 x 600 the centre is (60, 540) and the radius 30.
      d->m_ptCenter = POINT{m / 10, h - m / 10};
      d->m_nRadius = m / 20;
      return d;
    }
    case 19: {
      auto* d = new CDlgEditorEffectLensFlare;
      d->m_ptCenter = POINT{w - m / 10, h - m / 10};
      return d;
    }
    case 20: {
      auto* d = new CDlgEditorEffectBlinds;
      d->m_nWidth = m / 10;
      return d;
    }
    case 21: return TwoOption(2, m / 4);
    case 22: return OneOption(6, m / 20);
    case 23: return TwoOption(1, m / 8);
    case 24: return OneOption(8);
    case 25: return OneOption(3);
    case 26: return OneOption(4);
    case 27: return OneOption(7);
    case 28: return NoOption(13, p);
    case 29: return NoOption(14, p);
    case 30: return TwoOption(3);
    case 31: return OneOption(9);
    case 32: return TwoOption(4);
    case 33: return TwoOption(5);
    case 34: return TwoOption(6);
    case 36: return TwoOption(7);
    case 37: return TwoOption(8);
    case 38: return NoOption(15, p, 4.0, 8.0);
    case 39: return OneOption(11);
    case 41: return TwoOption(9);
    case 42: return TwoOption(10);
    case 43: return NoOption(16, p);
    case 44: return NoOption(17, p);
    case 45: return NoOption(18, p);
    case 46: return NoOption(19, p);
    case 47: return new CDlgEditorEffectColorLevel;
    case 48: return new CDlgEditorEffectColorBalance;
    case 49: return new CDlgEditorEffectColorTone;
    case 50: return new CDlgEditorEffectAdjustRGB;
    case 51: return new CDlgEditorEffectCurve;
    // One percent of the shorter side with a lower limit: for m = 600 this gives 6, while the next
    // case is raised to 10. From m = 1000 on both start with the same value.
    case 52: return OneOption(13, std::max(int(m * 0.01), 4));
    case 53: return OneOption(14, std::max(int(m * 0.01), 10));
    default: return nullptr;  // 35, 40 (its own path) and unknown numbers
  }
}

// Runs the one dialog that needs a selection. If the picture has none, an ellipse is selected for
// the dialog's duration and removed afterwards; a selection the user made is used and left in
// place. Returns false without touching ok when there is no current picture.
bool CQVEffectListView::ApplySelectiveFocus(CEffectHost* host, const ST_EffectPreset& p, int w, int h, bool* ok) {
  CQVCanvas* canvas = host->GetEffectCanvas();
  CKXImage* pic = canvas ? canvas->GetImageCurrent() : nullptr;
  if (!pic) return false;
  bool made = false;
  if (!pic->SelectionIsValid()) {
    // Leaves about an eighth free on each side: 800 x 600 gives (100, 75) to (700, 525).
    const RECT r{LONG(w / 8), LONG(h / 8), LONG((w / 8) * 7), LONG((h / 8) * 7)};
    host->SelectEllipse(r, host->GetEffectHostKind() != EFFECT_HOST_EDITOR);
    // The lock ends with this block, before the dialog opens; held during DoModal it would shut
    // out other users of the canvas.
    CQVCanvasLock lock(*canvas);
    pic->SelectionCreate();
    pic->SelectionClear(0);
    pic->SelectionAddEllipse(r, 255);
    made = true;
  }
  CDlgEditorEffectSelectiveFocus dlg;
  dlg.m_nMode = 0;
  dlg.m_nValue1 = p.nReserved;
  dlg.m_nValue2 = 0;
  *ok = dlg.DoModal() == qv::IDOK;
  if (made) {
    host->ResetSelectionTool();
    CQVCanvasLock lock(*canvas);
    // The layer is fetched again, as the pointer from before the dialog may no longer be current.
    // The mask is deleted from its backup too, in case it got there.
    if (CLayerInfo* l = canvas->GetCurrentLayer()) {
      l->Image().SelectionDelete();
      if (l->BackupPicture().IsValid() && l->BackupPicture().SelectionIsValid()) l->BackupPicture().SelectionDelete();
    }
  }
  return true;
}

bool CQVEffectListView::OnItemSingleSelected(int index) {
  CEffectHost* host = GetEffectHost();
  if (!host) return false;
  const EFFECT_HOST_KIND kind = host->GetEffectHostKind();
  if (kind != EFFECT_HOST_EFFECT && kind != EFFECT_HOST_EDITOR) return false;
  QWidget* view = host->GetEffectView();
  CQVCanvas* canvas = host->GetEffectCanvas();
  if (!view || !canvas) return false;
  if (canvas->LayerListCount() == 0) {
    const QPoint at = view->mapToGlobal(QPoint(0, 0));
    PopupNotifyWnd(Tr(NoPictureNotice()), 2, QIcon(), &at);
    return false;
  }
  // The editor's preparations come before the layer is looked up and measured, because they may
  // change it. Declining the conversion ends the call with nothing applied.
  if (kind == EFFECT_HOST_EDITOR) {
    if (host->GetToolNumber() == EFFECT_TOOL_PERSPECTIVE) host->OnToolPoint();
    if (!host->ConfirmConvertToImageLayer()) return false;
    host->ApplySelection();
  }
  int w, h;
  CLayerInfo* layer;
  {
    CQVCanvasLock lock(*canvas);
    layer = kind == EFFECT_HOST_EFFECT ? canvas->GetCanvasLayer() : canvas->GetCurrentLayer();
    if (!layer) return false;
    // An effect on the whole canvas is measured by the canvas, one on a single layer by that
    // layer; MakePresetDialog derives its start values from this size.
    const bool whole = kind == EFFECT_HOST_EFFECT || canvas->IsCanvasLayer();
    w = whole ? canvas->GetWidth() : layer->GetWidth();
    h = whole ? canvas->GetHeight() : layer->GetHeight();
  }
  const bool history = host->IsHistoryOn() && canvas->IsHistoryEnabled();
  // Made before the dialog opens, while the layer is still unchanged; Drop below discards it when
  // the dialog is cancelled or the preset has none.
  CHistoryStep step(*canvas, layer, history);

  bool ok = false;
  if (index >= 0 && index < int(m_vecPresets.size())) {
    // A copy, because messages are handled while the dialog is open and reloading the presets
    // would leave a reference dangling.
    const ST_EffectPreset preset = m_vecPresets[size_t(index)];
    if (preset.nCommand == 40) {
      ApplySelectiveFocus(host, preset, w, h, &ok);
    } else if (std::unique_ptr<CKXEffectDialog> dlg{MakePresetDialog(preset, w, h)}) {
      ok = dlg->DoModal() == qv::IDOK;
    }
  }
  // The host may have been closed while the dialog was open, so this check precedes any further
  // use of it or its canvas.
  if (!IsEffectHostAlive(host)) return false;
  host->RequestRepaint();
  if (ok) {
    CQVCanvasLock lock(*canvas);
    canvas->BackupImage(layer);
    // The pixels now hold the effect and no longer follow from the text or shape, so the layer
    // goes on as a plain image.
    if (kind == EFFECT_HOST_EDITOR && (layer->GetType() == LAYER_TEXT || layer->GetType() == LAYER_SHAPE))
      layer->SetType(LAYER_IMAGE);
    host->OnLayersChanged();
  } else {
    step.Drop();
  }
  if (ok)
    if (CEffectHost* effect = FindEffectHost(EFFECT_HOST_EFFECT)) effect->OnListEffectApplied();
  return false;
}
