/*
 * Lets a worker thread drive one dialog without touching its widgets. Values cross over in
 * pending_ under mutex_, and the GUI thread takes the whole batch in ApplyPending, where the
 * labels and the bar change. Show and hide requests also clear ready_, on which WaitReady blocks
 * until the request has been carried out. A stop travels the other way, through the caller's flag
 * and state_. A run goes from ShowBusy(true) to WM_PROGRESS_END, which resets the state and drops
 * the flag.
 */
#include "kxuilib/notices/progress.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include <chrono>

#include "platform/ui/ui_text.h"

namespace {
// The dialog's own update message, posted once per batch of setter calls.
constexpr UINT WM_PROGRESS_UPDATE = WM_USER + 0x2F0;
std::atomic<CDlgProgress*> gProgress{nullptr};
}  // namespace

CDlgProgress::CDlgProgress(QWidget* parent) : QDialog(parent), qv::CMsgWnd(this) {
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  auto* l = new QVBoxLayout(this);
  busy_ = new QLabel(this);
  QFont bold = busy_->font();
  bold.setBold(true);
  busy_->setFont(bold);
  text_ = new QLabel(this);
  text_->setMinimumWidth(360);
  bar_ = new QProgressBar(this);
  bar_->setRange(0, 100);
  bar_->setValue(0);
  stop_ = new QPushButton(qv::UiTr(QStringLiteral("Stop")), this);
  l->addWidget(busy_);
  l->addWidget(text_);
  l->addWidget(bar_);
  l->addWidget(stop_, 0, Qt::AlignRight);
  QObject::connect(stop_, &QPushButton::clicked, this, [this] { Stop(); });
}

CDlgProgress::~CDlgProgress() {
  CDlgProgress* self = this;
  // Clears the global pointer when it refers to this dialog; another dialog's registration is left
  // alone.
  gProgress.compare_exchange_strong(self, nullptr);
  std::lock_guard<std::mutex> lock(mutex_);
  ready_ = true;
  readyCv_.notify_all();
}

void CDlgProgress::RequestUpdate() {
  // exchange returns the old value, so the first setter after ApplyPending posts and later ones
  // join its batch.
  if (!updatePosted_.exchange(true)) PostMessage(WM_PROGRESS_UPDATE);
}

void CDlgProgress::ShowBusy(bool show, LPCWSTR text) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.showSet = true;
    pending_.show = show;
    pending_.busy = qv::QStr(text);
    // Cleared under the same lock as the request, so a wait that follows cannot see the true of an
    // earlier run.
    ready_ = false;
  }
  // A new run starts unstopped.
  if (show) state_ = kRunning;
  RequestUpdate();
}

void CDlgProgress::SetText(LPCWSTR text) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.textSet = true;
    pending_.text = qv::QStr(text);
  }
  RequestUpdate();
}

void CDlgProgress::SetPos(int pos) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.posSet = true;
    pending_.pos = pos;
  }
  RequestUpdate();
}

void CDlgProgress::SetRange(int minVal, int maxVal) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.rangeSet = true;
    pending_.minVal = minVal;
    // A reversed range collapses to its minimum: 10 to 5 is stored as 10 to 10.
    pending_.maxVal = maxVal < minVal ? minVal : maxVal;
  }
  RequestUpdate();
}

void CDlgProgress::SetStopFlag(std::atomic<bool>* flag) {
  std::lock_guard<std::mutex> lock(mutex_);
  stopFlag_ = flag;
}

void CDlgProgress::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The lock is held through the store so that SetStopFlag on another thread cannot swap the
    // pointer after the test.
    if (stopFlag_) stopFlag_->store(true);
  }
  state_ = kStopped;
  stop_->setEnabled(false);
  busy_->setText(qv::UiTr(QStringLiteral("Stopping…")));
}

void CDlgProgress::ApplyPending() {
  // Cleared before the batch is taken: a setter that stores after the copy then posts again, and
  // its value is not stranded.
  updatePosted_ = false;
  Pending p;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    p = pending_;
    pending_ = Pending();
    // Keep the range for the next batch: positions are set against it.
    pending_.minVal = p.minVal;
    pending_.maxVal = p.maxVal;
  }
  // The range goes first because the position is bounded by it: with 0 to 1000 and position 700 in
  // one batch, the old maximum of 100 would cut it to 100.
  if (p.rangeSet) bar_->setRange(p.minVal, p.maxVal);
  if (p.posSet) bar_->setValue(qBound(bar_->minimum(), p.pos, bar_->maximum()));
  if (p.textSet) text_->setText(p.text);
  if (p.showSet) {
    if (p.show) {
      // ShowBusy has already set kRunning, so kStopped here means a stop that came after the
      // request; its text and disabled button stay.
      if (state_ != kStopped) {
        busy_->setText(p.busy);
        stop_->setEnabled(true);
      }
      show();
    } else {
      hide();
      if (state_ != kStopped) state_ = kHidden;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // A newer show or hide request may have been stored meanwhile; the waiter must then wait for
    // that one too.
    ready_ = !pending_.showSet;
    readyCv_.notify_all();
  }
}

LRESULT CDlgProgress::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PROGRESS_UPDATE) {
    ApplyPending();
    return 0;
  }
  if (msg == WM_PROGRESS_END) {
    // Takes what is still pending first, or a stored show request would reopen the dialog after
    // the end.
    ApplyPending();
    hide();
    state_ = kHidden;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopFlag_ = nullptr;
      ready_ = true;
      readyCv_.notify_all();
    }
    return 0;
  }
  return qv::CMsgWnd::WindowProc(msg, wParam, lParam);
}

void CDlgProgress::closeEvent(QCloseEvent* e) {
  // Closing the window is the user's stop; the operation ends it.
  e->ignore();
  if (state_ == kRunning) Stop();
}

bool CDlgProgress::WaitReady(int timeoutMs) {
  // The GUI thread would block the very message it waits for, so it applies the batch itself.
  if (QThread::currentThread() == thread()) {
    ApplyPending();
    return true;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  return readyCv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return ready_; });
}

QString CDlgProgress::GetShownText() const { return text_->text(); }
QString CDlgProgress::GetShownBusyText() const { return busy_->text(); }
int CDlgProgress::GetShownPos() const { return bar_->value(); }
int CDlgProgress::GetShownMin() const { return bar_->minimum(); }
int CDlgProgress::GetShownMax() const { return bar_->maximum(); }

CDlgProgress* GetProgressCtrl() {
  if (!gProgress.load()) gProgress = new CDlgProgress;
  return gProgress.load();
}

bool WaitProgressEvent(int timeoutMs) {
  CDlgProgress* dlg = gProgress.load();
  return dlg && dlg->WaitReady(timeoutMs);
}
