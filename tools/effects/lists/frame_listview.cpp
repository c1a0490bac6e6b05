/*
 * Lists the frames of a data folder, draws each around a small background picture and runs the
 * frame dialog for a chosen one. The background is made from the host's canvas, or from a drawn
 * landscape when there is no layer, and is kept under a mutex. Loading a thumbnail takes a copy of
 * it and combines the frame with that, which is why a reload renews the background before the base
 * class loads the items again. Showing an item opens a history step around the dialog and drops it
 * if the dialog is not accepted. Frames added by the user are saved to the same folder, which is
 * then shown again.
 */
#include "tools/effects/lists/frame_listview.h"

#include <QDateTime>
#include <QImage>
#include <QPainter>

#include "core/qvfolder.h"
#include "foundation/pathfunc.h"
#include "kximage/graphicscombine.h"
#include "kxuilib/lists/qvimagefile.h"
#include "platform/ui/ui_text.h"
#include "kxuilib/model/history_step.h"
#include "kxuilib/model/qvcanvas.h"
#include "kxuilib/notices/popup_notify.h"
#include "tools/effects/dialogs/effect_host.h"
#include "tools/effects/frames/dlg_add_frame.h"
#include "tools/effects/frames/dlg_frame_main.h"
#include "tools/shell/file_filters.h"
#include "kxuilib/notices/qv_msgbox.h"
#include "tools/effects/frames/frame_info.h"

namespace {

// The 128 x 80 sample under the thumbnails while nothing is edited: a small
// landscape, drawn here so the list never depends on a missing file.
CKXImage MakeSample() {
  QImage img(128, 80, QImage::Format_RGB32);
  QPainter p(&img);
  QLinearGradient sky(0, 0, 0, 50);
  sky.setColorAt(0, QColor(120, 170, 230));
  sky.setColorAt(1, QColor(215, 230, 245));
  p.fillRect(0, 0, 128, 80, sky);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(250, 215, 90));
  p.drawEllipse(QPointF(96, 20), 9, 9);
  p.setBrush(QColor(90, 140, 80));
  // Both hills reach past the picture's edges (this one runs from x -40 to 90 and down to y 114),
  // so only their tops show.
  p.drawEllipse(QRectF(-40, 44, 130, 70));
  p.setBrush(QColor(60, 115, 70));
  p.drawEllipse(QRectF(50, 50, 120, 60));
  // The painter has to finish before the image is read below.
  p.end();
  CKXImage out;
  out.CreateFromQImage(img);
  return out;
}

}  // namespace

CQVFrameListView::CQVFrameListView(QWidget* parent) : CQVResListView(parent) {
  setObjectName(QStringLiteral("CQVFrameListView"));
  m_strDataFolder = GetQVDataFolder(u"");
  m_imgSample = MakeSample();
  // Gives thumbnails loaded before the first UpdateThumbnailBackground a picture to sit on.
  m_imgBackground = m_imgSample;
}

bool CQVFrameListView::OnUserPageFileFound(const WCHAR* path) {
  if (!CQVResListView::OnUserPageFileFound(path)) return false;
  // A frame shows its name, not its file's type.
  WCHAR title[kMaxPathChars] = {0};
  GetFileTitleNoExt(path, title);
  // files.back() is taken for the file the base call has just accepted, so that call must come
  // first. An empty title leaves the item's text alone.
  std::lock_guard<ListMutex> lk(GetListMutex());
  auto& files = GetListFolder()->m_files;
  if (!files.empty() && *title) files.back()->m_strText = title;
  return true;
}

int CQVFrameListView::OnCreate() {
  if (CQVResListView::OnCreate() == -1) return -1;
  // Frames come from the suite's own data: no server list and no folder button.
  RemoveButton(kResButtonRefresh);
  RemoveButton(kResButtonOpenFolder);
  // The translated text is a temporary whose utf16 pointer lasts until this call ends; keep the
  // QString itself if the pointer is ever moved to a variable.
  AddButton(reinterpret_cast<LPCWSTR>(qv::UiTr(QStringLiteral("Add")).utf16()), kFrameButtonAdd, u"Add",
            GetKXUILibModule());
  return 0;
}

bool CQVFrameListView::ShowFrameFolder() { return UpdateResFolder(u"Data/Frame/Frame", -1); }

// The bits are tested in a fixed order and the first one set wins: surround and corners together
// give FrameTypeSurround. No known bit gives zoom.
int CQVFrameListView::ListKind(int bits) {
  if (bits & FRAME_BIT_ZOOM) return FrameTypeZoom;
  if (bits & FRAME_BIT_SURROUND) return FrameTypeSurround;
  if (bits & FRAME_BIT_CORNERS) return FrameTypeFourCorner;
  return FrameTypeZoom;
}

// Returns by value, made while the lock is held, so no caller keeps a reference into
// m_imgBackground while UpdateThumbnailBackground replaces it.
CKXImage CQVFrameListView::GetBackground() {
  std::lock_guard<std::mutex> lock(m_mtxBackground);
  return m_imgBackground;
}

void CQVFrameListView::UpdateThumbnailBackground() {
  CEffectHost* host = GetEffectHost();
  CQVCanvas* c = host ? host->GetEffectCanvas() : nullptr;
  // With no host, or an effect host without a canvas, the last background stays. Another kind of
  // host without a canvas goes on and gets the sample.
  if (!host || (!c && host->GetEffectHostKind() == EFFECT_HOST_EFFECT)) return;
  CKXImage source;
  if (c && c->LayerListCount() > 0) {
    // A large picture is first cut down fast, without a copy at full size.
    const CKXImage& shown = c->GetImageCanvas();
    if (!shown.IsValid() || shown.GetWidth() == 0) return;
    if (shown.GetWidth() > 512) {
      // 4000 x 3000 becomes 512 x 384 here and 128 x 96 below. The lower limit of 1 is for very
      // flat pictures: 2000 x 1 would come out with height 0.
      const long h = std::max(1L, long(shown.GetHeight() * 512.0 / shown.GetWidth()));
      const_cast<CKXImage&>(shown).ZoomFast(512, h, &source);
    } else {
      source = shown;
    }
  } else {
    source = m_imgSample;
  }
  if (!source.IsValid() || source.GetWidth() == 0) return;
  const long h = std::max(1L, long(source.GetHeight() * 128.0 / source.GetWidth()));
  source.Zoom(128, h);
  // Scaling is done by now, so the lock covers only the move and a thumbnail being loaded waits
  // briefly at most.
  std::lock_guard<std::mutex> lock(m_mtxBackground);
  m_imgBackground = std::move(source);
}

void CQVFrameListView::ReloadAllListItemImage() {
  UpdateThumbnailBackground();
  CQVResListView::ReloadAllListItemImage();
}

bool CQVFrameListView::LoadImageIcon(CQVListFile* item, const WCHAR* path, int) {
  CKXImage frame;
  if (!path || !frame.Load(path)) {
    // A failed load is stored too, with no picture, so the item gets a result either way.
    StoreThumbnail(item, nullptr, false, QVLOAD_FAILED);
    return false;
  }
  ST_FrameInfo info;
  info.Load(FileNameToXmlFileName(path).c_str());
  auto* thumb = new CQVImageFile;
  // Assigns the CKXImage part only; the members CQVImageFile adds stay as constructed. The object
  // goes to StoreThumbnail below and is not used here after that.
  static_cast<CKXImage&>(*thumb) = GetBackground();
  // The frame at about a third of its size, as it sits around a photo.
  CGraphicsCombine::CombineFrame(thumb, &frame, 0.35f, ListKind(info.type));
  return StoreThumbnail(item, thumb, false, QVLOAD_DONE);
}

void CQVFrameListView::ShowResContent(int index, bool available) {
  if (!available) return;
  CEffectHost* host = GetEffectHost();
  CQVCanvas* c = host ? host->GetEffectCanvas() : nullptr;
  if (!host) return;
  // Without a layer there is nothing to frame. An effect host shows a notice at the top left
  // corner of its view, other hosts return silently.
  if (!c || c->LayerListCount() == 0) {
    if (host->GetEffectHostKind() == EFFECT_HOST_EFFECT) {
      QWidget* view = host->GetEffectView();
      QPoint at = view ? view->mapToGlobal(QPoint(0, 0)) : QPoint();
      PopupNotifyWnd(u"Please add a picture file to be processed", 2, QIcon(), view ? &at : nullptr);
    }
    return;
  }
  if (host->GetToolNumber() == EFFECT_TOOL_PERSPECTIVE) host->OnToolPoint();
  const TStringW path = GetResItemFileName(index);
  ST_FrameInfo info;
  info.Load(FileNameToXmlFileName(path.c_str()).c_str());
  // Asked before the history step exists, so a refusal leaves no step to drop.
  if (onBeforeFrame && !onBeforeFrame()) return;
  const bool history = host->IsHistoryOn();
  // An effect host always frames the canvas layer, other hosts the current one. The step must be
  // given the layer that the dialog will change.
  CLayerInfo* target = host->GetEffectHostKind() == EFFECT_HOST_EFFECT ? c->GetCanvasLayer() : c->GetCurrentLayer();
  CHistoryStep step(*c, target, history);
  CDlgFrameMain dlg(host);
  dlg.m_nFrameType = info.type;
  dlg.m_strFramePath = path;
  dlg.m_nFrameKind = ST_FrameInfo::StartKind(info.type);
  const bool ok = dlg.DoModal() == qv::IDOK;
  // A closed host took its canvas and history with it.
  if (!ok && IsEffectHostAlive(host)) step.Drop();
  // Runs after each dialog, accepted or not, and even when the host is gone, so the callback
  // cannot take the host for granted.
  if (onFrameEnded) onFrameEnded(ok);
  if (IsEffectHostAlive(host))
    if (QWidget* v = host->GetEffectView()) v->setFocus();
}

bool CQVFrameListView::OnToolBarItemClicked(UINT id) {
  if (id == kFrameButtonAdd) {
    AddUserFrames();
    return true;
  }
  return CQVResListView::OnToolBarItemClicked(id);
}

bool CQVFrameListView::AddUserFrames() {
  TStringW filter = GetOpenPngWebpFilter();
  QStringList paths;
  if (!ShowOpenFileDialog(this, QString(), filter.c_str(), QString(), true, &paths) || paths.isEmpty()) return false;
  std::vector<ST_AddFrameItem> items = MakeAddFrameItems(paths);
  // The dialog works on items through this pointer, and the same vector is saved afterwards, so it
  // has to outlive the dialog.
  CDlgAddFrame dlg(&items);
  if (dlg.DoModal() != qv::IDOK) return false;
  QStringList failed;
  const TStringW folder = GetQVDataFolder(u"Data/Frame/Frame");
  const int saved = SaveUserFrames(items, folder.c_str(), &failed, QDateTime::currentDateTime());
  for (const QString& f : failed) ShowFailtoSaveFile(reinterpret_cast<const WCHAR*>(f.utf16()), this);
  // Shown again even if some files failed. Each failed one has had its own message, and the result
  // is true once saved is above 0.
  ShowFrameFolder();
  return saved > 0;
}
