// The window list of a multiple-document frame: every open document by its
// title, to bring one to the front or close several at once.
#pragma once

#include <QDialog>
#include <QPointer>

#include <vector>

class QListWidget;
class QPushButton;

namespace qv {

class CMDIFrameWnd;
class CMDIChildWnd;

class CWindowsDialog : public QDialog {
  Q_OBJECT
 public:
  explicit CWindowsDialog(CMDIFrameWnd* frame);

  QListWidget* GetList() const { return list_; }
  QPushButton* GetActivateButton() const { return activate_; }
  QPushButton* GetCloseWindowsButton() const { return closeWindows_; }
  // The documents still open, the active one selected.
  void Refill();

 private:
  void ActivateSelected();
  void CloseSelected();
  void UpdateButtons();

  QPointer<CMDIFrameWnd> frame_;
  std::vector<QPointer<CMDIChildWnd>> windows_;
  QListWidget* list_;
  QPushButton* activate_;
  QPushButton* closeWindows_;
};

}  // namespace qv
