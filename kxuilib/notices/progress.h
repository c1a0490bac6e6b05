// The one progress dialog of a program. Its setters may be called from a
// worker thread: they store the value and post one update to the dialog,
// which applies everything stored when the update arrives.
#pragma once

#include <QDialog>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "platform/ui/msg_wnd.h"
#include "platform/win/wintypes.h"

class QLabel;
class QProgressBar;
class QPushButton;

// Ends the dialog: it hides and its state returns to 0.
constexpr UINT WM_PROGRESS_END = 1281;

class CDlgProgress : public QDialog, public qv::CMsgWnd {
 public:
  enum State { kHidden = 0, kRunning = 1, kStopped = 2 };

  explicit CDlgProgress(QWidget* parent = nullptr);
  ~CDlgProgress() override;

  // Shows (with text as the busy text) or hides the dialog.
  void ShowBusy(bool show, LPCWSTR text);
  void SetText(LPCWSTR text);
  void SetPos(int pos);
  void SetRange(int minVal, int maxVal);
  // The flag set to true when the user stops; null for none.
  void SetStopFlag(std::atomic<bool>* flag);
  int GetState() const { return state_.load(); }

  // What the dialog shows now (GUI thread).
  QString GetShownText() const;
  QString GetShownBusyText() const;
  int GetShownPos() const;
  int GetShownMin() const;
  int GetShownMax() const;
  QPushButton* GetStopButton() const { return stop_; }

  // True once the dialog has applied its last show request.
  bool WaitReady(int timeoutMs);
  // The user's stop: sets the flag, state 2.
  void Stop();

  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  struct Pending {
    bool showSet = false;
    bool show = false;
    QString busy;
    bool textSet = false;
    QString text;
    bool posSet = false;
    int pos = 0;
    bool rangeSet = false;
    int minVal = 0;
    int maxVal = 100;
  };
  void RequestUpdate();
  void ApplyPending();

  QLabel* busy_;
  QLabel* text_;
  QProgressBar* bar_;
  QPushButton* stop_;
  std::mutex mutex_;
  std::condition_variable readyCv_;
  bool ready_ = true;
  Pending pending_;
  std::atomic<bool> updatePosted_{false};
  std::atomic<bool>* stopFlag_ = nullptr;
  std::atomic<int> state_{kHidden};
};

// The program's progress dialog, made on the first call (GUI thread).
CDlgProgress* GetProgressCtrl();
// Waits until the progress dialog has shown what was asked of it; false after
// timeoutMs or without a dialog. On the GUI thread it applies pending updates.
bool WaitProgressEvent(int timeoutMs = 10000);

// What a long operation reports; a program forwards it to its progress dialog.
class CProgressCallBack {
 public:
  virtual ~CProgressCallBack() = default;
  virtual void SetRange(int count) = 0;
  virtual void SetRange64(LONGLONG bytes) = 0;
  virtual void SetPos(int index) = 0;
  virtual void SetPos64(LONGLONG bytes) = 0;
  virtual void Show(bool show) = 0;
  virtual void SetText(LPCWSTR text) = 0;
  virtual void Wait() = 0;
  virtual void Finish() = 0;
};
