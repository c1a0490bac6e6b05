// Dialogs laid out in code: the template id, the controls by id (their object
// names), data exchange, and modal runs that tests can answer through one hook.
#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <map>

#include "platform/ui/wnd.h"

class QAbstractButton;
class QBoxLayout;

namespace qv {

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Every modal box, chooser and dialog runs through RunModal. A hook answers
// the dialog instead of a modal loop: it may work the dialog's controls and
// returns the result used when the dialog did not end itself.
typedef std::function<int(QDialog* dlg)> DialogHook;
DialogHook SetDialogHook(DialogHook hook);  // returns the previous hook
bool HasDialogHook();
// The hook's answer, or the dialog's own modal loop without a hook.
int RunModal(QDialog* dlg);

class CDataExchange;

class CDialog : public QDialog, public CWnd {
 public:
  explicit CDialog(UINT idd, QWidget* parent = nullptr);
  ~CDialog() override;

  UINT GetTemplateId() const { return idd_; }

  // Builds, initialises and runs the dialog: IDOK, IDCANCEL or EndDialog's
  // result. An EndDialog during OnInitDialog returns before anything shows.
  INT_PTR DoModal();
  // Modeless, or embedded in parent as a form when embedded is true.
  bool Create(QWidget* parent = nullptr, bool embedded = false);
  void EndDialog(int result);
  bool IsEnded() const { return ended_; }
  int GetResult() const { return endResult_; }

  virtual void CreateControls() {}
  // Fills the controls from the members; FALSE when focus was set.
  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();
  virtual void OnClose() { OnCancel(); }
  virtual void DoDataExchange(CDataExchange*) {}
  // Save: controls to members, with checks; false when a check failed.
  BOOL UpdateData(BOOL save = TRUE);

  // Registers control under id (its object name). Buttons IDOK and IDCANCEL
  // run OnOK and OnCancel, others run their id through the command map.
  template <class T>
  T* AddControl(UINT id, T* control) {
    RegisterControl(id, control);
    return control;
  }
  QWidget* GetDlgItem(UINT id) const;
  // Text keys go through the translation hook; RetranslateTexts re-applies them.
  void SetDlgItemText(UINT id, const QString& text);
  QString GetDlgItemText(UINT id) const;
  void SetCtrlTextKey(QWidget* control, const QString& key);
  void SetCaptionKey(const QString& key);
  virtual void RetranslateTexts();
  // Where a button's id goes when the dialog's own map has no handler
  // (a dialog bar hands it to its frame).
  std::function<void(UINT id)> onUnhandledCommand;
  // OK and Cancel buttons with ids IDOK and IDCANCEL, right-aligned.
  QBoxLayout* MakeOkCancelRow(bool withCancel = true);

  void done(int r) override;
  void accept() override { OnOK(); }
  void reject() override { OnCancel(); }

 protected:
  void closeEvent(QCloseEvent* e) override;
  // Embedded as a form (a sheet's page, a bar), Enter and Escape belong to
  // the window that holds it.
  void keyPressEvent(QKeyEvent* e) override;
  // Builds controls and runs OnInitDialog once; false when it ended the dialog.
  bool Prepare();

 private:
  void RegisterControl(UINT id, QWidget* control);

  UINT idd_;
  bool prepared_ = false;
  bool ended_ = false;
  bool inModal_ = false;
  int endResult_ = 0;
  std::map<UINT, QWidget*> controls_;
  QString captionKey_;
};

}  // namespace qv
