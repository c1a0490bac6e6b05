/*
 * Exercises message boxes, input, popups and the progress dialog with no user present. A dialog
 * hook stands in for the user: it receives each modal dialog, reads its controls and clicks a
 * button or returns an answer. Timed and threaded cases run the event loop through Pump and
 * WaitUntil, since popups expire and progress updates arrive there. Both progress tests share the
 * program's single dialog, so each ends it with WM_PROGRESS_END and leaves it hidden for the next.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>
#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <thread>

#include "kxuilib/notices/popup_notify.h"
#include "kxuilib/notices/progress.h"
#include "kxuilib/notices/qv_msgbox.h"
#include "platform/ui/dialog.h"
#include "platform/ui/tests/ui_test_app.h"

namespace {

class NoticesTest : public qvtest::AppTest {
 protected:
  // The hooks capture locals of the test body, so the last one must not outlive the test.
  ~NoticesTest() override { qv::SetDialogHook(nullptr); }
};

// Clicks the box's button whose id is answer; records the box.
struct BoxAnswer {
  int answer;
  QString text, title;
  QStringList buttons;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  // The hook keeps this pointer, so the object must stay in place while boxes open. Constructing
  // another BoxAnswer replaces the hook, and the newest object does the recording.
  explicit BoxAnswer(int a) : answer(a) {
    qv::SetDialogHook([this](QDialog* dlg) {
      auto* box = qobject_cast<QMessageBox*>(dlg);
      if (!box) return -1;
      text = box->text();
      title = box->windowTitle();
      icon = box->icon();
      for (QAbstractButton* b : box->buttons()) {
        // Button texts add up over several boxes while the other fields are overwritten, so a
        // check of buttons needs a fresh BoxAnswer.
        buttons << b->text();
        if (b->objectName().toInt() == answer) b->click();
      }
      // -1 leaves the result to the clicked button; a real id returned here would be the answer
      // itself.
      return -1;
    });
  }
};

TEST_F(NoticesTest, MessageBoxesAnswerWithTheClickedButton) {
  struct Case {
    int style, answer, expected;
    QStringList buttons;
    QMessageBox::Icon icon;
  };
  const Case cases[] = {
      {QVMB_INFO, qv::IDOK, qv::IDOK, {"OK"}, QMessageBox::Information},
      {QVMB_ERROR, qv::IDOK, qv::IDOK, {"OK"}, QMessageBox::Critical},
      {QVMB_YESNO, qv::IDNO, qv::IDNO, {"Yes", "No"}, QMessageBox::Question},
      {QVMB_YESNO, qv::IDYES, qv::IDYES, {"Yes", "No"}, QMessageBox::Question},
      {QVMB_OKCANCEL, qv::IDCANCEL, qv::IDCANCEL, {"OK", "Cancel"}, QMessageBox::Warning},
  };
  for (const Case& c : cases) {
    BoxAnswer hook(c.answer);
    EXPECT_EQ(MyMessageBox(u"This is already the latest version !", nullptr, c.style), c.expected);
    EXPECT_EQ(hook.text, "This is already the latest version !");
    EXPECT_EQ(hook.buttons, c.buttons);
    EXPECT_EQ(hook.icon, c.icon);
  }
  BoxAnswer yes(qv::IDYES);
  EXPECT_TRUE(ShowMsgYesNo(u"Delete?", u"This operation can not be rolled back"));
  EXPECT_EQ(yes.text, "Delete?\n\nThis operation can not be rolled back");
  BoxAnswer no(qv::IDNO);
  EXPECT_FALSE(ShowMsgYesNo(u"Delete?"));
  EXPECT_EQ(no.text, "Delete?");
  BoxAnswer err(qv::IDOK);
  ShowFormatMsgError(u"Error", u"Missing file(s) : \"a.xml\"");
  EXPECT_EQ(err.title, "Error");
  EXPECT_EQ(err.text, "Missing file(s) : \"a.xml\"");
  ShowFailtoSaveFile(u"/tmp/x.png");
  // The words before the path go through UiTr, so just the ending is compared.
  EXPECT_TRUE(err.text.endsWith("/tmp/x.png"));
}

TEST_F(NoticesTest, AShortBoxIsWideEnoughForItsCaption) {
  struct Case {
    QString text, caption;
  };
  const Case cases[] = {{"Fail to load !", QString()}, {"OK?", "Quorvane Record"}, {"Done", "Error"}};
  QApplication::setApplicationName("QuorvaneToolsX64");
  for (const Case& c : cases) {
    int width = 0, need = 0;
    qv::SetDialogHook([&](QDialog* dlg) {
      dlg->show();  // sized as it shows
      QFont bold = dlg->font();
      bold.setBold(true);
      // Measured from the title the dialog really carries, because the first case passes no
      // caption.
      need = QFontMetrics(bold).horizontalAdvance(dlg->windowTitle());
      width = dlg->width();
      dlg->hide();
      return qv::IDOK;
    });
    qv::UiMessageBox(nullptr, c.text, c.caption, qv::MB_OK | qv::MB_ICONINFORMATION);
    EXPECT_GE(width, need + 100) << c.text.toStdString();
  }
}

TEST_F(NoticesTest, BoxWithoutAClickedButtonTakesTheHooksAnswer) {
  // Nothing is clicked here, so IDNO can come only from the hook's return value.
  qv::SetDialogHook([](QDialog*) { return qv::IDNO; });
  EXPECT_EQ(qv::UiMessageBox(nullptr, "q", "c", qv::MB_YESNOCANCEL), qv::IDNO);
}

TEST_F(NoticesTest, InputTextFitsItsBufferAndCancelKeepsIt) {
  WCHAR buf[8] = u"photo";
  qv::SetDialogHook([](QDialog* dlg) {
    auto* edit = dlg->findChild<QLineEdit*>("1001");
    EXPECT_EQ(edit->text(), "photo");
    EXPECT_EQ(edit->maxLength(), 7);
    // GetInputText selected the whole text; moving to the end drops the selection, or typing would
    // replace "photo".
    edit->end(false);
    QTest::keyClicks(edit, "_renamed");  // refused beyond seven units
    dlg->findChild<QPushButton*>("1")->click();
    return -1;
  });
  EXPECT_TRUE(GetInputText(buf, 8, u"Rename", u"Please input"));
  // "photo" is five units, so two more fit under the limit of seven: "_r".
  EXPECT_EQ(QString::fromUtf16(buf), "photo_r");
  qv::SetDialogHook([](QDialog* dlg) {
    dlg->findChild<QLineEdit*>("1001")->setText("other");
    dlg->findChild<QPushButton*>("2")->click();
    return -1;
  });
  EXPECT_FALSE(GetInputText(buf, 8, u"Rename", u"Please input"));
  // Still the text of the accepted run: cancelling did not write "other".
  EXPECT_EQ(QString::fromUtf16(buf), "photo_r");
  EXPECT_FALSE(GetInputText(nullptr, 8, u"Rename", u"Please input"));
}

TEST_F(NoticesTest, CopyToBufferRefusesWhatDoesNotFit) {
  WCHAR buf[4] = u"abc";
  // Four units and the terminator need five places, one more than the buffer has.
  EXPECT_FALSE(CopyToBuffer("abcd", buf, 4));
  EXPECT_EQ(QString::fromUtf16(buf), "abc");
  EXPECT_TRUE(CopyToBuffer("xy", buf, 4));
  EXPECT_EQ(QString::fromUtf16(buf), "xy");
}

TEST_F(NoticesTest, NoticesCloseByThemselves) {
  EXPECT_EQ(PopupLifetimeMs(1), 1000);
  EXPECT_EQ(PopupLifetimeMs(5), 5000);
  EXPECT_EQ(PopupLifetimeMs(0), 2000);
  QPoint at(40, 50);
  CPopupNotifyWnd* a = PopupNotifyWnd(u"Copied", 1, QIcon(), &at);
  PopupNotifyWnd(u"Save to /tmp", 3);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->pos(), at);
  EXPECT_EQ(a->GetText(), "Copied");
  EXPECT_EQ(GetPopupWndCount(), 2);
  qvtest::Pump(500);
  EXPECT_EQ(GetPopupWndCount(), 2);
  // The lifetimes are 1 and 3 seconds. After the 500 ms above, up to 2000 ms more covers the end
  // of the first and stays short of the second's.
  EXPECT_TRUE(qvtest::WaitUntil([] { return GetPopupWndCount() == 1; }, 2000));
  CloseAllPopupWnd();
  // The 3 second notice would normally still have time left, so its quick end shows that
  // CloseAllPopupWnd works.
  EXPECT_TRUE(qvtest::WaitUntil([] { return GetPopupWndCount() == 0; }, 500));
}

TEST_F(NoticesTest, ProgressStaysConsistentUnderAHammeringWorker) {
  CDlgProgress* dlg = GetProgressCtrl();
  ASSERT_EQ(dlg, GetProgressCtrl());
  std::atomic<bool> stop{false};
  std::atomic<bool> done{false};
  std::thread worker([&] {
    dlg->SetStopFlag(&stop);
    dlg->SetRange(0, 1000);
    dlg->ShowBusy(true, u"Copy");
    // Returns once the main thread, pumping in WaitUntil below, has applied the show request.
    // Joining the worker before pumping would leave it here until the timeout.
    EXPECT_TRUE(WaitProgressEvent(5000));
    for (int i = 0; i <= 1000; ++i) {
      // The dialog may merge many of these updates into one batch, so the test checks final
      // values, not each step.
      dlg->SetPos(i);
      dlg->SetText(reinterpret_cast<LPCWSTR>(QString("file %1").arg(i).utf16()));
    }
    done = true;
  });
  EXPECT_TRUE(qvtest::WaitUntil([&] { return done.load() && dlg->GetShownPos() == 1000; }));
  worker.join();
  // Position 1000 can be applied before the last SetText is stored; this lets the update for "file
  // 1000" arrive.
  qvtest::Pump(20);
  EXPECT_TRUE(dlg->isVisible());
  EXPECT_EQ(dlg->GetShownBusyText(), "Copy");
  EXPECT_EQ(dlg->GetShownText(), "file 1000");
  EXPECT_EQ(dlg->GetShownMax(), 1000);
  EXPECT_EQ(dlg->GetState(), CDlgProgress::kRunning);
  EXPECT_FALSE(stop.load());
  // SendMessage is handled before it returns, so the checks below need no pumping.
  dlg->SendMessage(WM_PROGRESS_END);
  EXPECT_FALSE(dlg->isVisible());
  EXPECT_EQ(dlg->GetState(), CDlgProgress::kHidden);
}

TEST_F(NoticesTest, StopButtonSetsTheFlagAndTheEndMessageHides) {
  CDlgProgress* dlg = GetProgressCtrl();
  std::atomic<bool> stop{false};
  std::atomic<int> steps{0};
  dlg->SetStopFlag(&stop);
  dlg->ShowBusy(true, u"Batch");
  std::thread worker([&] {
    WaitProgressEvent(5000);
    // The step limit ends the thread even if the stop never reaches it, and the check after join
    // would then fail instead of hanging.
    while (!stop.load() && steps < 1000000) {
      dlg->SetPos(++steps % 100);
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    dlg->PostMessage(WM_PROGRESS_END);
  });
  ASSERT_TRUE(qvtest::WaitUntil([&] { return dlg->isVisible() && steps > 10; }));
  dlg->GetStopButton()->click();
  // The click ran Stop on this thread. The worker may post its end message at any moment, but it
  // is handled in the WaitUntil below, so kStopped is still visible.
  EXPECT_EQ(dlg->GetState(), CDlgProgress::kStopped);
  EXPECT_TRUE(stop.load());
  worker.join();
  EXPECT_LT(steps.load(), 1000000);
  // Also keeps the local stop flag alive until the end message has made the dialog drop its
  // pointer to it.
  EXPECT_TRUE(qvtest::WaitUntil([&] { return !dlg->isVisible(); }));
  EXPECT_EQ(dlg->GetState(), CDlgProgress::kHidden);
}

}  // namespace
