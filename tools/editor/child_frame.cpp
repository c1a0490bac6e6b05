/*
 * Ties one document window to its canvas view: commands are offered to the view first, the caption
 * follows the view's modified state, and closing asks to save when there are changes. On an MDI
 * activation message the main frame's tool settings are copied into the view, so that documents
 * share one set of tools and colours. The modified mark stays once set, until MarkSaved clears it.
 * A brush must be set on the view before its brush picture is prepared, because the picture is
 * built from those settings.
 */
#include "tools/editor/child_frame.h"
#include "tools/editor/strips/editor_strips.h"

#include <QFileInfo>

#include "platform/ui/dialog.h"
#include "platform/ui/msg_box.h"
#include "tools/editor/editor_ids.h"
#include "tools/editor/editor_text.h"
#include "tools/editor/main_frame.h"
#include "tools/editor/pic_edit_view.h"

using editor::Q;
using editor::Tr;

namespace {
// Tool numbers with a brush, and the brush kind each sets.
int BrushKindOfTool(int tool) {
  // Kinds 1 to 3 have their own saved records in OnMDIActivate; the higher ones take the
  // effect-brush size. 0 means the tool has no brush, so the view's brush settings are left alone.
  switch (tool) {
    case 18: return 1;
    case 19: return 2;
    case 23: return 3;
    case 35: return 4;
    case 27: return 5;
    case 31: return 9;
    case 32: return 10;
    case 33: return 11;
    case 34: return 12;
    case 36: return 13;
    case 38: return 14;
    case 22: return 15;
    case 20: return 16;
    case 39: return 20;
    case 40: return 21;
    case 41: return 22;
    default: return 0;
  }
}
}  // namespace

CChildFrame::CChildFrame() {
  setAttribute(Qt::WA_DeleteOnClose, false);
  OnCommand(ID_FILE_CLOSE, [this] { close(); });
}

CMainFrame* CChildFrame::GetEditorFrame() const { return dynamic_cast<CMainFrame*>(GetMDIFrame()); }

int CChildFrame::OnCreate() {
  m_pView = new CPicEditView;
  SetView(m_pView);
  return 0;
}

void CChildFrame::ShowCaption() {
  setWindowTitle(m_bModified ? m_strTitle + QStringLiteral(" *") : m_strTitle);
}

void CChildFrame::SetDocumentTitle(const QString& title) {
  m_strTitle = title;
  ShowCaption();
}

// With no path yet, the old title is kept and only the mark goes.
void CChildFrame::MarkSaved() {
  const QString path = m_pView ? Q(m_pView->m_strDocPath.c_str()) : QString();
  if (!path.isEmpty()) m_strTitle = QFileInfo(path).fileName();
  m_bModified = 0;
  ShowCaption();
}

void CChildFrame::MarkModified() {
  m_bModified = 1;
  ShowCaption();
}

bool CChildFrame::OnCmdMsg(UINT id, qv::CCmdUI* pCmdUI) {
  // The update pass runs after every command and on idle, so the mark
  // follows the first change at once.
  if (m_pView && !m_bModified && m_pView->IsModified()) MarkModified();
  if (m_pView && m_pView->OnCmdMsg(id, pCmdUI)) return true;
  return qv::CMDIChildWnd::OnCmdMsg(id, pCmdUI);
}

void CChildFrame::OnClose() {
  // Checks once more, since a change may have come after the last command pass and would otherwise
  // be dropped without a question.
  if (m_pView && !m_bModified && m_pView->IsModified()) MarkModified();
  if (!m_bModified || !m_pView) {
    DestroyWindow();
    return;
  }
  const int answer =
      qv::UiMessageBox(this, Tr(u"Save changes before continuing ?"), Tr(u"Save"), qv::MB_YESNOCANCEL | qv::MB_ICONQUESTION);
  if (answer == qv::IDCANCEL) return;
  if (answer == qv::IDYES) {
    // Only a successful save lets the window go; otherwise it stays, and
    // with it the close of the editor.
    const bool saved = m_pView->m_strDocPath.IsEmpty() ? m_pView->SaveAs(Tr(u"Save")) : m_pView->Save();
    if (!saved) return;
  }
  DestroyWindow();
}

void CChildFrame::OnMDIActivate(BOOL, qv::CWnd*, qv::CWnd*) {
  CMainFrame* frame = GetEditorFrame();
  if (!frame || !m_pView) return;
  const ST_EditorToolSettings& s = frame->m_toolSettings;
  m_pView->m_nToolType = s.m_nToolType;
  m_pView->m_fHandleRatio = s.m_fHandleRatio;
  m_pView->m_clrFore = s.m_clrFore;
  m_pView->m_clrBack = s.m_clrBack;
  const int kind = BrushKindOfTool(s.m_nToolType);
  if (kind) {
    const ST_PaintSettings* rec = nullptr;
    if (kind == 1) rec = &s.m_brush;
    if (kind == 2) rec = &s.m_pen;
    if (kind == 3) rec = &s.m_eraser;
    if (rec) {
      // PrepareBrushImage reads the set, and SetBrush marks the picture dirty, so both must come
      // before that call or the old tip would stay in use.
      m_pView->m_nBrushSet = CPicEditView::BrushSetOfFamily(rec->m_nTipCommand);
      m_pView->SetBrush(kind, rec->m_nSize, rec->m_nTipIndex, rec->m_nOpacity, rec->m_bAutoSpacing, rec->m_nSpacing);
      if (kind == 3) m_pView->m_bBrushTransparent = rec->m_bEraserMode;
    } else {
      // The size the effect-brush strip shows.
      const CDlgEditorContextBar* bar = GetEditorContextBar();
      // The strip may not exist yet, so the stored size is the fallback. Automatic spacing makes
      // the step a quarter of the size: 40 gives 10, and the 0 passed as spacing is ignored.
      m_pView->SetBrush(kind, bar && bar->m_pPen ? bar->m_pPen->m_nSize : s.m_nEffectBrushSize, 0, 255, 1, 0);
      m_pView->m_nMosaicCell = s.m_nMosaicCell;
    }
  }
  m_pView->PrepareBrushImage();
  frame->RefreshLayerList();
  if (CPicEditView* v = GetActiveEditView()) {
    v->RequestRepaint();
    v->RequestLayerList();
  }
}
