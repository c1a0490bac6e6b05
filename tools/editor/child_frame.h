// CChildFrame: one editor document window holding one canvas view. Commands
// go to the view first; the caption carries " *" while the document is
// changed; closing a changed document asks to save it.
#pragma once

#include <QString>

#include "platform/ui/mdi.h"

class CPicEditView;
class CMainFrame;

class CChildFrame : public qv::CMDIChildWnd {
 public:
  CChildFrame();

  CPicEditView* GetView() const { return m_pView; }
  CMainFrame* GetEditorFrame() const;

  // The title without the mark; the caption shows it (and " *" while changed).
  void SetDocumentTitle(const QString& title);
  QString GetDocumentTitle() const { return m_strTitle; }
  // After a save: the title becomes the document's file name, the mark goes.
  void MarkSaved();
  void MarkModified();
  bool IsMarkedModified() const { return m_bModified != 0; }

  int OnCreate() override;
  bool OnCmdMsg(UINT id, qv::CCmdUI* pCmdUI) override;
  void OnClose() override;
  void OnMDIActivate(BOOL activate, qv::CWnd* activated, qv::CWnd* deactivated) override;

 private:
  void ShowCaption();

  CPicEditView* m_pView = nullptr;
  QString m_strTitle;
  int m_bModified = 0;
};
