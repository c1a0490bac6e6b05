// The editor frame's picture-quality and shape-to-page commands.
#include <QDir>
#include <QFileInfo>

#include "core/nrcore.h"
#include "core/qvfolder.h"
#include "foundation/pathfunc.h"
#include "platform/ui/msg_box.h"
#include "tools/editor/dialogs/layer_dialogs.h"
#include "tools/editor/dialogs/save_dialogs.h"
#include "tools/editor/editor_text.h"
#include "tools/editor/main_frame.h"
#include "tools/editor/pic_edit_view.h"
#include "tools/editor/wizard_page.h"
#include "tools/shell/file_filters.h"
#include "tools/editor/layer_commands.h"
#include "tools/shell/quorvane_tools_app.h"

using editor::Tr;
using editor::W;

bool RunFileQualityDialog(CPicEditView* v) {
  if (!v || v->GetCanvas().LayerListCount() == 0) return false;
  CQVCanvas& c = v->GetCanvas();
  CDlgFileQuality dlg;
  // The canvas's own quality is the one its saves carry.
  dlg.m_nQuality = c.GetJpegQuality();
  if (dlg.DoModal() != qv::IDOK) return false;
  c.SetJpegQuality(BYTE(dlg.m_nQuality));
  return true;
}

bool CMainFrame::OnFileQuality() { return RunFileQualityDialog(GetActiveEditView()); }

bool CMainFrame::OnExportShapeToPage() {
  CPicEditView* v = GetActiveEditView();
  if (!v || v->GetCanvas().LayerListCount() == 0) return false;
  CDlgExportShapeToPage dlg;
  if (dlg.DoModal() != qv::IDOK) return false;
  CDlgEditorRenLayer name;
  const QString doc = QString::fromUtf16(v->m_strDocPath.c_str());
  name.m_strName = doc.isEmpty() ? Tr(u"Untitled") : QFileInfo(doc).completeBaseName();
  name.m_strCaptionKey = QStringLiteral("Rename");
  if (name.DoModal() != qv::IDOK) return false;
  const QString folder = QString::fromUtf16(GetQVFolder(0, false, false, true).c_str()) +
                         (dlg.m_nTarget ? QStringLiteral("/Data/Page/Template/") : QStringLiteral("/Data/Page/Scene/"));
  QDir().mkpath(folder);
  const QString path = folder + name.m_strName + QStringLiteral(".webp");
  // An earlier page of that name is replaced only when the user says so.
  if (QFileInfo::exists(path) &&
      qv::UiMessageBox(this, Tr(u"The file already exists. Do you want to replace it?"), Tr(u"Shape to page"),
                       qv::MB_YESNO) != qv::IDYES)
    return false;
  CQVCanvas& c = v->GetCanvas();
  if (!c.SaveToPages(W(path), dlg.m_bAlpha != 0, dlg.m_nTarget == 1) || !c.SaveToImage(W(path))) {
    qv::UiMessageBox(this, Tr(u"Failed to save the file."), QString(), qv::MB_OK);
    return false;
  }
  if (!dlg.m_bRun || !theToolsApp.IsToolAvailable(ToolKind::Page)) return true;
  // The new layout opens as it is: no random one in its place.
  theToolsApp.m_bRandomScene = false;
  theToolsApp.OpenPageTool();
  IPageFrame* page = theToolsApp.m_pPageFrame;
  if (!page) return true;
  hide();
  page->SetOpenMode(PAGE_OPEN_FROM_EDITOR);
  page->OpenTemplate(W(path));
  ShowCloseToReturnNotice();
  return true;
}

// The wizard stands in the top right corner of the frame's client area, so
// the window manager's buttons stay in reach. It follows the frame: one just
// shown maximised hears its size from the window manager after the wizard
// was first placed.
void CMainFrame::PlaceWizard() {
  if (!m_pWizard) return;
  const QRect client = geometry();
  m_pWizard->move(client.x() + client.width() - m_pWizard->width(), client.y());
}

void CMainFrame::resizeEvent(QResizeEvent* e) {
  qv::CMDIFrameWnd::resizeEvent(e);
  if (m_pWizard && m_pWizard->isVisible()) PlaceWizard();
}

void CMainFrame::moveEvent(QMoveEvent* e) {
  qv::CMDIFrameWnd::moveEvent(e);
  if (m_pWizard && m_pWizard->isVisible()) PlaceWizard();
}

void CMainFrame::ShowWizard(int type) {
  if (!m_pWizard) {
    m_pWizard = new CDlgWizardPage;
    m_pWizard->m_nType = type;
    // A tool window from the start: a shown window whose kind changes is
    // hidden and made again, and a busy window manager can leave it unmapped.
    m_pWizard->setWindowFlags(Qt::Tool);
    if (!m_pWizard->Create(this)) {
      delete m_pWizard;
      m_pWizard = nullptr;
      return;
    }
  }
  m_nWizardType = type;
  m_pWizard->m_nType = type;
  PlaceWizard();
  m_pWizard->show();
  m_pWizard->SetButtonText(QStringLiteral("Continue"));
  m_bWizardStarting = true;
  if (type == 2) RunCommand(32926);
  if (type == 1) RunCommand(32925);
  m_pWizard->m_nStep = 2;
  m_pWizard->m_nStepsDone = 1;
  m_pWizard->update();
  m_pWizard->SetButtonText(QStringLiteral("Continue"));
  // A template's shapes are drawn opaque; a scene's are clear, so its photos
  // show through the page.
  if (type == 2) m_toolSettings.m_shape.m_nAlpha = 255;
  if (type == 1) m_toolSettings.m_shape.m_nAlpha = 0;
  m_bWizardStarting = false;
  SelectTool(32849);
}

bool CMainFrame::SaveProjectAs() {
  CPicEditView* v = GetActiveEditView();
  return v && v->SaveProjectAs();
}

bool CPicEditView::SaveProjectAs() {
  const QString filter = Tr(u"QuorvaneTools") + QStringLiteral(" (*.qvd)|*.qvd||");
  const QString name = m_strFileName.IsEmpty() ? Tr(u"Untitled") : QString::fromUtf16(m_strFileName.c_str());
  QString chosen;
  if (!ShowSaveFileDialog(this, Tr(u"Save"), W(filter), QString::fromUtf16(theToolsApp.m_strSaveDir.c_str()), name,
                          1, &chosen))
    return false;
  // Whatever the name typed, this writes a project.
  if (!IsFileExtInList(W(chosen), u"QVD;QNIMAGE")) chosen += QStringLiteral(".qvd");
  theToolsApp.SetSaveDirectory(W(chosen));
  if (!WriteDocument(chosen)) return false;
  m_bNewDocument = 0;
  return true;
}

QString CMainFrame::SavePage(bool asTemplate) {
  CPicEditView* v = GetActiveEditView();
  if (!v) return QString();
  const QString folder = QString::fromUtf16(GetQVFolder(0, false, false, true).c_str()) +
                         (asTemplate ? QStringLiteral("/Data/Page/Template/") : QStringLiteral("/Data/Page/Scene/"));
  QDir().mkpath(folder);
  const QString doc = QString::fromUtf16(v->m_strDocPath.c_str());
  const QString base = doc.isEmpty() ? Tr(u"Untitled") : QFileInfo(doc).completeBaseName();
  // An earlier page of that name stays: the next free name is taken.
  QString path = folder + base + QStringLiteral(".webp");
  for (int n = 2; QFileInfo::exists(path) || QFileInfo::exists(folder + QFileInfo(path).completeBaseName() + ".xml"); ++n)
    path = folder + base + QString::number(n) + QStringLiteral(".webp");
  CQVCanvas& c = v->GetCanvas();
  // A scene's page goes over its photos only where its shapes let them show.
  const bool overlay = !asTemplate && c.GetShapeIsTransparent();
  if (!c.SaveToPages(W(path), overlay, asTemplate) || !c.SaveToImage(W(path))) return QString();
  return path;
}
