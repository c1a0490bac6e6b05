#include "tools/editor/pic_edit_view.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMouseEvent>
#include <QScrollBar>

#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "foundation/pathfunc.h"
#include "kxuilib/notices/qv_msgbox.h"
#include "kxuilib/project/qvd_file.h"
#include "kxuilib/view/canvas_clipboard.h"
#include "kxuilib/wordart/wordartinfo.h"
#include "platform/ui/dialog.h"
#include "platform/ui/msg_box.h"
#include "tools/editor/child_frame.h"
#include "tools/editor/dialogs/save_dialogs.h"
#include "tools/effects/dialogs/dlg_save_changes.h"
#include "tools/editor/editor_text.h"
#include "tools/editor/layer_change.h"
#include "tools/editor/main_frame.h"
#include "tools/shell/file_filters.h"
#include "tools/shell/quorvane_tools_app.h"

using editor::Q;
using editor::Tr;
using editor::W;
using editor::ChangeCurrentLayer;

namespace {

bool IsProjectPath(const QString& path) {
  return !path.isEmpty() && IsFileExtInList(W(path), u"QVD;QNIMAGE");
}

// The emboss kernel of Filters > Other > Emboss.
constexpr long kEmbossKernel[9] = {0, 0, -1, 0, 0, 0, 1, 0, 0};

class WaitCursor {
 public:
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

CPicEditView::CPicEditView(QWidget* parent) : CLayeredViewWnd(parent) {
  setObjectName(QStringLiteral("CPicEditView"));
  SetHistoryOn(true);
  m_bBackup = true;
}

CChildFrame* CPicEditView::GetChildFrame() const {
  for (QWidget* w = parentWidget(); w; w = w->parentWidget())
    if (auto* c = dynamic_cast<CChildFrame*>(w)) return c;
  return nullptr;
}

CMainFrame* CPicEditView::GetEditorFrame() const {
  CChildFrame* c = GetChildFrame();
  return c ? c->GetEditorFrame() : nullptr;
}

CPicEditView* GetActiveEditView() {
  CMainFrame* frame = GetEditorMainFrame();
  if (!frame) return nullptr;
  qv::CFrameBase* active = frame->GetActiveFrame();
  if (!active || active == frame) return nullptr;
  auto* child = dynamic_cast<CChildFrame*>(active->GetActiveFrame());
  if (!child || child->IsDestroyed()) return nullptr;
  return child->GetView();
}

bool CPicEditView::IsModified() const {
  auto& c = const_cast<CQVCanvas&>(m_canvas);
  return m_bNewDocument || c.GetHistory().IsSave() != 0;
}

// ---------------------------------------------------------------- filling

void CPicEditView::CommonStart() {
  if (!hasFocus()) setFocus();
  GetScrollBar(true)->setValue(0);
  GetScrollBar(false)->setValue(0);
  m_bAutoZoom = true;
  SetViewRect();
}

namespace {
// Physical memory of the machine in bytes, 0 when unknown.
unsigned long long PhysicalMemory() {
  long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGE_SIZE);
  return pages > 0 && size > 0 ? (unsigned long long)pages * (unsigned long long)size : 0;
}
}  // namespace

bool CPicEditView::CreateBlankCanvas(RGBQUAD color, int w, int h, int dpi, int alpha) {
  CommonStart();
  if (!m_canvas.CreateCanvas(color, w, h, dpi, alpha)) return false;
  if (alpha == 0) m_bHasTransparency = 1;
  OnCanvasChanged(RECT{0, 0, 0, 0});
  m_bLayersChanged = 1;
  RequestLayerList();
  OnUpdateZoomUI();
  return true;
}

bool CPicEditView::CreateCanvasFromImage(const CKXImage& pic) {
  CommonStart();
  if (!pic.IsValid() || !m_canvas.CreateCanvas(pic)) return false;
  m_canvas.GetHistory().GetHistorySizeFromImageSize(m_canvas.GetWidth(), m_canvas.GetHeight());
  OnCanvasChanged(RECT{0, 0, 0, 0});
  m_bLayersChanged = 1;
  RequestLayerList();
  OnUpdateZoomUI();
  return true;
}

bool CPicEditView::CreateCanvasFromFile(const WCHAR* path) {
  CommonStart();
  if (!path || !m_canvas.CreateCanvas(path)) return false;
  m_canvas.GetHistory().GetHistorySizeFromImageSize(m_canvas.GetWidth(), m_canvas.GetHeight());
  const unsigned long long mem = PhysicalMemory();
  if (m_canvas.GetHistory().Count() <= 1 && mem > 0 && (mem / 1024) * 1024 < 2147483648ULL)
    qv::UiMessageBox(this, Tr(u"Out of memory"), QString(), qv::MB_OK);
  OnCanvasChanged(RECT{0, 0, 0, 0});
  m_bLayersChanged = 1;
  RequestLayerList();
  OnUpdateZoomUI();
  return true;
}

bool CPicEditView::OpenPicture(const WCHAR* path) {
  m_strDocPath = path ? path : u"";
  return CreateCanvasFromFile(path);
}

bool CPicEditView::OpenProjectFile(const WCHAR* path, CQVDProject& project) {
  CommonStart();
  if (!path || !m_canvas.TakeQVDProject(project)) return false;
  m_strDocPath = path;
  OnCanvasChanged(RECT{0, 0, 0, 0});
  m_bLayersChanged = 1;
  RequestLayerList();
  OnUpdateZoomUI();
  return true;
}

bool CPicEditView::CreateCanvasFromClipboard() {
  CKXImage pic;
  if (!ReadPictureFromClipboard(pic)) return false;
  return CreateCanvasFromImage(pic);
}

bool CPicEditView::RefreshCanvas() {
  if (m_canvas.IsOriginalCanvasSize()) {
    if (!m_canvas.UpdateOriginalCanvas()) return false;
    RequestLayerList();
    return true;
  }
  GetScrollBar(true)->setValue(0);
  GetScrollBar(false)->setValue(0);
  SetViewRect();
  if (!m_canvas.UpdateCanvas()) return false;
  RequestLayerList();
  ZoomView();
  return true;
}

int CPicEditView::OnOpenFile(const WCHAR* path) {
  if (!hasFocus()) setFocus();
  m_strDocPath = path ? path : u"";
  return CreateCanvasFromFile(path) ? 1 : 0;
}

// ---------------------------------------------------------------- writing

bool CPicEditView::WriteDocument(const QString& path) {
  bool ok;
  {
    WaitCursor wait;
    ok = IsProjectPath(path) ? m_canvas.SaveToQVD(W(path), 1, 1) : m_canvas.SaveToImage(W(path));
  }
  if (!ok) {
    // The document keeps its path, its mark and its changes.
    ShowFailtoSaveFile(W(path), this);
    return false;
  }
  m_strDocPath = W(path);
  m_strWritten = path;
  if (IsHistoryOn()) m_canvas.GetHistory().Save();
  if (CChildFrame* c = GetChildFrame()) c->MarkSaved();
  theToolsApp.m_recentFiles.Add(path);
  return true;
}

bool CPicEditView::Save() {
  QString p = Q(m_strDocPath.c_str());
  if (p.isEmpty() || !IsFileWritable(W(p))) return SaveAs(Tr(u"Save"));
  if (!IsProjectPath(p) && m_bAskBeforeOverwrite) {
    // The first save of an opened picture asks where (and in which type).
    WCHAR title[260] = {0};
    GetFileTitleNoExt(W(p), title);
    m_strFileName = title;
    const int index = m_canvas.LayerListCount() == 1 ? GetSaveFilterIndex(W(p)) : 0;
    QString chosen;
    TStringW filter = GetSavePictureFilter();
    if (!ShowSaveFileDialog(this, Tr(u"Save"), filter.c_str(), QFileInfo(p).absolutePath(), Q(title), index, &chosen))
      return false;
    m_bAskBeforeOverwrite = 0;
    p = chosen;
  } else if (IsProjectPath(p) && m_bAskSaveChanges) {
    // A project over itself: overwrite, or a new time-stamped name beside it.
    CDlgSaveChanges ask;
    if (ask.DoModal() != qv::IDOK) return false;
    if (ask.m_bDontAsk) m_bAskSaveChanges = 0;
    if (ask.m_nChoice == 1) {
      const QString proposed = NewStampedName(p, m_bHasTransparency != 0, QDateTime::currentDateTime());
      TStringW filter = GetSavePictureFilter();
      const int index = m_bHasTransparency ? GetSaveFilterIndex(u"x.png") : GetSaveFilterIndex(W(p));
      QString chosen;
      if (!ShowSaveFileDialog(this, Tr(u"Save"), filter.c_str(), QFileInfo(p).absolutePath(),
                              QFileInfo(proposed).fileName(), index, &chosen))
        return false;
      p = chosen;
    }
  }
  return WriteDocument(p);
}

bool CPicEditView::SaveAs(const QString& title) {
  const QString docPath = Q(m_strDocPath.c_str());
  if (m_strFileName.IsEmpty() && !docPath.isEmpty()) {
    WCHAR name[260] = {0};
    GetFileTitleNoExt(W(docPath), name);
    m_strFileName = name;
  }
  const int index = m_canvas.LayerListCount() == 1 ? GetSaveFilterIndex(W(docPath)) : 0;
  TStringW filter = GetSavePictureFilter();
  QString chosen;
  // A picture from a file is saved beside it first; a new one in the last save folder.
  const QString folder = docPath.isEmpty() ? Q(theToolsApp.m_strSaveDir.c_str()) : QFileInfo(docPath).absolutePath();
  if (!ShowSaveFileDialog(this, title, filter.c_str(), folder, Q(m_strFileName.c_str()), index, &chosen))
    return false;
  theToolsApp.SetSaveDirectory(W(chosen));
  if (!WriteDocument(chosen)) return false;
  m_bNewDocument = 0;
  m_bAskBeforeOverwrite = 0;
  return true;
}

// ---------------------------------------------------------------- edit

bool CPicEditView::Undo() {
  if (!m_canvas.Undo()) return false;
  m_bLayersChanged = 1;
  RequestRepaint();
  RequestLayerList();
  return true;
}

bool CPicEditView::Redo() {
  if (!m_canvas.Redo()) return false;
  m_bLayersChanged = 1;
  RequestRepaint();
  RequestLayerList();
  return true;
}


bool CPicEditView::FlipLayerVertical() {
  bool ok = ChangeCurrentLayer(m_canvas, IsHistoryOn(), [](CLayerInfo& l) { return l.VertFlip(); });
  if (ok) RequestLayerList();
  return ok;
}

bool CPicEditView::FlipLayerHorizontal() {
  bool ok = ChangeCurrentLayer(m_canvas, IsHistoryOn(), [](CLayerInfo& l) { return l.HorzFlip(); });
  if (ok) RequestLayerList();
  return ok;
}

bool CPicEditView::ResizeAllLayers(int w, int h) {
  if (w <= 0 || h <= 0 || !m_canvas.ResizeCanvas(w, h)) return false;
  m_bLayersChanged = 1;
  RefreshCanvas();
  RequestLayerList();
  return true;
}

bool CPicEditView::DeleteSelection() {
  CQVCanvasLock lock(m_canvas);
  CLayerInfo* l = m_canvas.GetCurrentLayer();
  if (!l || l->GetLocked()) return false;
  if (!m_canvas.IsHaveSelection()) {
    if (m_canvas.IsCanvasLayer()) return false;
    if (!m_canvas.RemoveCurrentLayer()) return false;
    m_bLayersChanged = 1;
    RequestRecompose();
    RequestLayerList();
    return true;
  }
  return ClearSelectedPixels(false);
}

bool CPicEditView::EraseSelection() {
  const int t = m_nToolType;
  if (!(t >= 5 && t <= 13)) return false;
  return ClearSelectedPixels(true);
}

bool CPicEditView::ClearSelectedPixels(bool transparent) {
  if (!ConfirmConvertToImageLayer()) return false;
  const int t = m_nToolType;
  const bool selectionTool = t >= 5 && t <= 13;
  // The selection tools fill with white; elsewhere (and the eraser command)
  // the pixels become transparent.
  const bool clear = transparent || !selectionTool;
  bool ok = ChangeCurrentLayer(m_canvas, IsHistoryOn(), [this, clear, selectionTool](CLayerInfo& layer) {
    if (selectionTool ? !ApplySelection() : !m_canvas.ApplyOutlineToLayer(&layer)) return false;
    CKXImage& pic = layer.Image();
    if (!pic.SelectionIsValid()) return false;
    if (clear) pic.SetSelectionAlpha(0);
    else pic.SetSelectionColor(RGBQUAD{255, 255, 255, 0});
    pic.SelectionDelete();
    if (layer.GetType() == LAYER_TEXT || layer.GetType() == LAYER_SHAPE) layer.ConvertToImage();
    if (m_bBackup) layer.Backup();
    else layer.DeleteBackup();
    return true;
  });
  if (ok && clear) m_bHasTransparency = 1;
  if (ok && selectionTool) ClearOutline();
  m_bLayersChanged = 1;
  RequestLayerList();
  return ok;
}

int CPicEditView::CopySelection() {
  CQVCanvasLock lock(m_canvas);
  if (!ApplySelection()) return 0;
  CLayerInfo* l = m_canvas.GetCurrentLayer();
  if (!l || !l->Image().IsValid()) return 0;
  CKXImage copy;
  CKXImage& pic = l->Image();
  const int tool = m_nToolType;
  const bool box = tool == 5 || tool == 12;
  const bool shape = tool == 6 || tool == 7 || tool == 9 || tool == 10 || tool == 11 || tool == 13;
  if (pic.SelectionIsValid() && (box || shape)) {
    // The selected pixels' box (rows from the bottom: top above bottom).
    pic.SelectionRebuildBox();
    RECT b;
    pic.SelectionGetBox(b);
    if (b.right <= b.left || b.top <= b.bottom || !pic.Crop(b.left, b.top, b.right, b.bottom, &copy)) return 0;
    if (shape) {
      // Outside the shape becomes transparent, by the layer's own mask.
      copy.AlphaCreate();
      for (long y = 0; y < long(copy.GetHeight()); ++y)
        for (long x = 0; x < long(copy.GetWidth()); ++x)
          if (!pic.SelectionGet(b.left + x, b.bottom + y)) copy.AlphaSet(x, y, 0);
    }
  } else if (!copy.Copy(pic)) {
    // No selection (or a tool without one): the whole layer.
    return 0;
  }
  if (!CopyPictureToClipboard(copy)) {
    qv::UiMessageBox(this, Tr(u"Unable to set clipboard data"), QString(), qv::MB_OK);
    return 0;
  }
  return 1;
}

int CPicEditView::PasteAsNewLayer() {
  CKXImage pic;
  if (!ReadPictureFromClipboard(pic) || m_canvas.GetWidth() <= 0) return 1;
  CQVCanvasLock lock(m_canvas);
  CLayerInfo* l = m_canvas.AddLayerImage(pic);
  if (!l) return 1;
  // At the top-left corner of what the view shows.
  CKXRectF vis = m_canvas.GetVisibleRealRect();
  l->SetReal(CKXPointF(std::floor(vis.x), std::floor(vis.y)));
  m_canvas.UpdateRealToLocation(l);
  m_bLayersChanged = 1;
  RequestRecompose();
  RequestLayerList();
  return 1;
}

BOOL CPicEditView::AddMaterialLayer(const WCHAR* path) {
  if (!hasFocus()) setFocus();
  if (m_canvas.GetWidth() <= 0) return 1;
  CKXImage pic;
  if (!path || !pic.LoadFile(path) || !pic.IsValid()) return 0;
  pic.RotateExif(0);
  if (pic.GetBpp() < 24) pic.IncreaseBpp(24);
  pic.ClearTransColor();
  if (pic.GetBpp() == 24) pic.Convert24To32();
  const int third = m_canvas.GetWidth() / 3;
  if (third > 0 && int(pic.GetWidth()) > third) {
    const long h = std::max(1L, long(std::lround(double(pic.GetHeight()) * third / pic.GetWidth())));
    pic.Zoom(third, h);
  }
  CLayerInfo* l = m_canvas.AddLayerImage(pic, Tr(u"Material").toStdU16String());
  if (!l) return 1;
  m_bLayersChanged = 1;
  RequestRecompose();
  RequestLayerList();
  return 1;
}

BOOL CPicEditView::AddLayersFromFiles() {
  const TStringW filter = GetOpenPictureFilter();
  QStringList paths;
  const QString folder = QString::fromUtf16(theToolsApp.m_strOpenDir.c_str());
  if (!ShowOpenFileDialog(this, Tr(u"Open"), filter.c_str(), folder, true, &paths)) return 0;
  BOOL result = 0;
  for (const QString& p : paths) {
    theToolsApp.SetOpenDirectory(reinterpret_cast<const WCHAR*>(p.utf16()));
    if (!hasFocus()) setFocus();
    CLayerInfo* l = nullptr;
    {
      CQVCanvasLock lock(m_canvas);
      l = m_canvas.AddLayerImage(reinterpret_cast<const WCHAR*>(p.utf16()));
    }
    result = l != nullptr;
    if (!l) continue;
    m_bLayersChanged = 1;
    RequestRecompose();
    RequestLayerList();
  }
  return result;
}

bool CPicEditView::ConfirmConvertToImageLayer() {
  CLayerInfo* l = m_canvas.GetCurrentLayer();
  if (!l || l->GetLocked()) return true;
  if (l->GetType() != LAYER_TEXT && l->GetType() != LAYER_SHAPE) return true;
  return qv::UiMessageBox(this, Tr(u"Only the converted image layer can continue to operate. Whether to convert?"),
                          Tr(u"Continue"), qv::MB_OKCANCEL) == qv::IDOK;
}

namespace {
template <class Fn>
bool DirectFilter(CPicEditView& v, Fn fn) {
  CQVCanvas& c = v.GetCanvas();
  CLayerInfo* l = c.GetCurrentLayer();
  if (!l || l->GetLocked() || !v.ConfirmConvertToImageLayer()) return false;
  const int kind = l->GetType();
  if (!fn(c)) return false;
  // A converted text or shape layer is a picture from now on, so that
  // drawing it again from its record does not lose the filter.
  if (kind == LAYER_TEXT || kind == LAYER_SHAPE) {
    CQVCanvasLock lock(c);
    if (CLayerInfo* cur = c.GetCurrentLayer()) cur->ConvertToImage();
  }
  v.RequestRepaint();
  v.RequestLayerList();
  return true;
}
}  // namespace

bool CPicEditView::UpdateTextLayer(const CWordArtInfo& info, int bNewLayer) {
  (void)bNewLayer;  // the sheet's caller keeps the one undo step of the whole edit
  CLayerInfo* l = m_canvas.GetCurrentLayer();
  if (!l || l->GetType() != LAYER_TEXT || l->GetLocked()) return false;
  if (!m_canvas.UpdateLayerText(info, 0)) return false;
  m_canvas.NotifyChanged();
  RequestRecompose();
  RequestLayerList();
  return true;
}

bool CPicEditView::AddTextLayer(const CWordArtInfo& info) {
  if (m_canvas.GetWidth() <= 0 || !m_canvas.AddLayerText(info)) return false;
  m_bLayersChanged = 1;
  RequestRecompose();
  RequestLayerList();
  return true;
}

bool CPicEditView::ApplyEdge() {
  return DirectFilter(*this, [](CQVCanvas& c) { return c.Edge(2); });
}

bool CPicEditView::ApplyEmboss() {
  return DirectFilter(*this, [](CQVCanvas& c) { return c.Filter(kEmbossKernel, 3, -1, 127); });
}

int CPicEditView::OnDeleteLayer() {
  CLayerInfo* l = m_canvas.GetCurrentLayer();
  if (!l) return 0;
  if (l->GetType() == LAYER_WATERMARK) theToolsApp.m_bAddWatermark = 0;
  if (qv::UiMessageBox(this, Tr(u"Are you sure to delete the layer ?"), QString(), qv::MB_YESNO) != qv::IDYES) return 0;
  m_bLayersChanged = 1;
  if (m_canvas.RemoveCurrentLayer()) RequestRecompose();
  RequestLayerList();
  return 1;
}

// ---------------------------------------------------------------- hooks

void CPicEditView::OnUpdateLayerListViewUI() {
  if (CMainFrame* f = GetEditorFrame())
    if (GetEditorMainFrame() == f) f->RefreshLayerList();
}

void CPicEditView::OnUpdateZoomUI() {
  if (CMainFrame* f = GetEditorFrame()) f->UpdateZoomSlider();
}

void CPicEditView::OnUpdateStatusBar() { ShowStatusInfo(0, 0, QPoint(0, 0)); }

void CPicEditView::ShowStatusInfo(int tool, unsigned flags, QPoint client) {
  CMainFrame* f = GetEditorFrame();
  if (!f || GetEditorMainFrame() != f) return;
  const POINT c = m_canvas.ClientToCanvas(POINT{client.x(), client.y()});
  const bool inside = c.x >= 0 && c.y >= 0 && c.x < m_canvas.GetWidth() && c.y < m_canvas.GetHeight();
  const QString xy = inside ? QStringLiteral("X:Y=%1:%2").arg(c.x).arg(c.y) : QString();
  (void)flags;
  (void)tool;
  f->SetStatusText(32963, xy);
  CQVCanvasLock lock(m_canvas);
  CLayerInfo* l = m_canvas.GetCurrentLayer();
  if (m_canvas.GetOutline().empty()) {
    if (l && !m_canvas.IsCanvasLayer()) {
      const CKXPointF at = l->GetReal();
      const double ratio = l->GetHeight() ? double(l->GetWidth()) / l->GetHeight() : 0.0;
      f->SetStatusText(32964, QStringLiteral("%1[X:Y=%2:%3 A=%4\u00b0 W=%5,H=%6,W/H=%7]")
                                  .arg(QString::fromStdU16String(l->GetName()))
                                  .arg(int(at.x))
                                  .arg(int(at.y))
                                  .arg(CQVCanvas::RadianToAngle(l->GetAngle()), 0, 'f', 1)
                                  .arg(l->GetWidth())
                                  .arg(l->GetHeight())
                                  .arg(ratio, 0, 'f', 3));
    }
    return;
  }
  CKXRectF r = m_canvas.GetSelectionRect();
  const int x = int(r.x), y = int(r.y), w = int(r.w), h = int(r.h);
  f->SetStatusText(32964, QStringLiteral("%1:%2 ===>%3:%4 (W=%5,H=%6,W/H=%7)")
                              .arg(x)
                              .arg(y)
                              .arg(x + w)
                              .arg(y + h)
                              .arg(w)
                              .arg(h)
                              .arg(h ? double(w) / h : 0.0, 0, 'f', 3));
}
