/*
 * Runs sample dialogs, property sheets and a dialog bar without a user and checks how values,
 * messages and commands pass through them. The modal tests queue a step in a script, and DoModal
 * hands the dialog to it through the dialog hook; the step fills in controls and clicks buttons,
 * and the test then compares the members and the result. Message boxes arrive at the same hook,
 * where their texts are collected. The hook is global, so a script has to exist before DoModal is
 * called and clears the hook when it goes.
 */
#include <gtest/gtest.h>

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include "kxuilib/base/qv_dialog.h"
#include "platform/ui/tests/ui_test_app.h"
#include "platform/ui/ui_text.h"
#include "platform/ui/win_app.h"

namespace {

using qv::IDCANCEL;
using qv::IDOK;

// The control table of a small settings dialog.
class DlgSample : public CQVDialog {
 public:
  // The starting values of the members differ from what the round trip test types, so a value that
  // was not carried over shows up.
  DlgSample() : CQVDialog(300) {}

  int m_nCount = 5;
  double m_dScale = 1.5;
  QString m_strName = "abc";
  int m_bKeep = 1;
  int m_nMode = 1;
  int m_nKind = 2;
  int m_nLevel = 40;
  int initCalls = 0;
  bool endInInit = false;

  void CreateControls() override {
    auto* grid = new QVBoxLayout(this);
    label = AddControl(1100, new QLabel(this));
    // The label keeps a text key instead of a fixed text, which lets RetranslateTexts look it up
    // again under another translator.
    SetCtrlTextKey(label, "Count");
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(AddControl(1001, new QLineEdit(this)));
    grid->addLayout(row);
    grid->addWidget(AddControl(1002, new QLineEdit(this)));
    grid->addWidget(AddControl(1003, new QLineEdit(this)));
    grid->addWidget(AddControl(1004, new QCheckBox("Keep", this)));
    // The three radio buttons need consecutive ids: DDX_Radio gets only the first, 1010, and the
    // member holds the offset, so m_nMode 1 stands for 1011.
    for (UINT i = 0; i < 3; ++i) grid->addWidget(AddControl(1010 + i, new QRadioButton(this)));
    auto* combo = AddControl(1020, new QComboBox(this));
    combo->addItems({"a", "b", "c", "d"});
    grid->addWidget(combo);
    auto* slider = AddControl(1030, new QSlider(Qt::Horizontal, this));
    slider->setRange(0, 100);
    grid->addWidget(slider);
    grid->addLayout(MakeOkCancelRow());
  }
  BOOL OnInitDialog() override {
    ++initCalls;
    CQVDialog::OnInitDialog();
    // Ends the dialog after the base class has done its initialisation, with 77 so that the result
    // cannot be mistaken for OK or Cancel.
    if (endInInit) EndDialog(77);
    return TRUE;
  }
  // One table serves both directions, and pDX decides which. Each range check directly follows the
  // exchange of its member, so a failure belongs to the control just read; typing 500 into 1001
  // passes the exchange and fails at the 1 to 100 check.
  void DoDataExchange(CDataExchange* pDX) override {
    QV_DDX_Text(pDX, 1001, m_nCount);
    qv::DDV_MinMaxInt(pDX, m_nCount, 1, 100);
    QV_DDX_Text(pDX, 1002, m_dScale);
    qv::DDV_MinMaxDouble(pDX, m_dScale, 0.1, 10);
    QV_DDX_Text(pDX, 1003, m_strName);
    qv::DDX_Check(pDX, 1004, m_bKeep);
    qv::DDX_Radio(pDX, 1010, m_nMode);
    qv::DDX_CBIndex(pDX, 1020, m_nKind);
    qv::DDX_Slider(pDX, 1030, m_nLevel);
  }
  QLineEdit* Edit(UINT id) { return qobject_cast<QLineEdit*>(GetDlgItem(id)); }
  void Click(UINT id) { qobject_cast<QAbstractButton*>(GetDlgItem(id))->click(); }
  QLabel* label = nullptr;
};

// Answers dialogs in turn: message boxes are recorded and confirmed.
struct HookScript {
  std::vector<std::function<int(QDialog*)>> steps;
  QStringList messages;
  int calls = 0;
  HookScript() {
    // The hook captures this, so the script must stay in place and outlive the dialogs it answers.
    qv::SetDialogHook([this](QDialog* dlg) {
      // Message boxes count too, so zero calls means that no dialog at all came up.
      ++calls;
      if (auto* box = qobject_cast<QMessageBox*>(dlg)) {
        messages << box->text();
        return IDOK;
      }
      // A result of -1 leaves the outcome to the dialog itself: a step that clicks OK and returns
      // -1 makes DoModal return IDOK.
      if (steps.empty()) return -1;
      // The step is copied and taken off the list before it runs. It may open further dialogs that
      // come back into this hook, and erasing it while it runs would destroy the function being
      // executed.
      auto step = steps.front();
      steps.erase(steps.begin());
      return step(dlg);
    });
  }
  ~HookScript() { qv::SetDialogHook(nullptr); }
};

class QVDialogTest : public qvtest::AppTest {};

TEST_F(QVDialogTest, MembersRoundTripThroughTheControls) {
  DlgSample dlg;
  HookScript hook;
  // The step first checks that the members arrived in the controls, then changes every control and
  // leaves with OK, which carries the values back.
  hook.steps.push_back([&](QDialog*) {
    EXPECT_EQ(dlg.Edit(1001)->text(), "5");
    EXPECT_EQ(dlg.Edit(1002)->text(), "1.5");
    EXPECT_EQ(dlg.Edit(1003)->text(), "abc");
    EXPECT_TRUE(qobject_cast<QCheckBox*>(dlg.GetDlgItem(1004))->isChecked());
    EXPECT_TRUE(qobject_cast<QRadioButton*>(dlg.GetDlgItem(1011))->isChecked());
    EXPECT_EQ(qobject_cast<QComboBox*>(dlg.GetDlgItem(1020))->currentIndex(), 2);
    EXPECT_EQ(qobject_cast<QSlider*>(dlg.GetDlgItem(1030))->value(), 40);
    dlg.Edit(1001)->setText("42");
    dlg.Edit(1002)->setText("0.25");
    dlg.Edit(1003)->setText(QString::fromUtf16(u"Bäume"));
    dlg.Click(1004);
    // 1012 is the third button of the group, so the mode becomes 2.
    dlg.Click(1012);
    qobject_cast<QComboBox*>(dlg.GetDlgItem(1020))->setCurrentIndex(3);
    qobject_cast<QSlider*>(dlg.GetDlgItem(1030))->setValue(99);
    dlg.Click(IDOK);
    return -1;
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.m_nCount, 42);
  EXPECT_DOUBLE_EQ(dlg.m_dScale, 0.25);
  EXPECT_EQ(dlg.m_strName, QString::fromUtf16(u"Bäume"));
  EXPECT_EQ(dlg.m_bKeep, 0);
  EXPECT_EQ(dlg.m_nMode, 2);
  EXPECT_EQ(dlg.m_nKind, 3);
  EXPECT_EQ(dlg.m_nLevel, 99);
  EXPECT_TRUE(hook.messages.isEmpty());
  EXPECT_EQ(dlg.initCalls, 1);
}

TEST_F(QVDialogTest, FailedChecksKeepTheDialogOpenAndNamesTheRange) {
  struct Case {
    UINT id;
    QString text;
    QString message;
  };
  const Case cases[] = {
      {1001, "500", "Please enter an integer between 1 and 100."},
      {1001, "12x", "Please enter an integer."},
      {1002, "20", "Please enter a number between 0.1 and 10."},
  };
  for (const Case& c : cases) {
    // A new dialog for each case, so one refused text cannot influence the next.
    DlgSample dlg;
    HookScript hook;
    bool stillOpen = false;
    hook.steps.push_back([&](QDialog*) {
      dlg.Edit(c.id)->setText(c.text);
      dlg.Click(IDOK);
      // The refused OK must leave the dialog running; the Cancel that follows ends it. As just one
      // message is expected, Cancel must not check the fields again.
      stillOpen = !dlg.IsEnded();
      dlg.Click(IDCANCEL);
      return -1;
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL) << c.text.toStdString();
    EXPECT_TRUE(stillOpen);
    ASSERT_EQ(hook.messages.size(), 1);
    EXPECT_EQ(hook.messages[0], c.message);
  }
}

// A field that is empty or holds only blanks counts as no entry. The members keep 5 and 1.5, the
// range checks see those valid old values, and OK goes through without a message.
TEST_F(QVDialogTest, EmptyNumberLeavesTheMemberAlone) {
  DlgSample dlg;
  HookScript hook;
  hook.steps.push_back([&](QDialog*) {
    dlg.Edit(1001)->clear();
    dlg.Edit(1002)->setText("  ");
    dlg.Click(IDOK);
    return -1;
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.m_nCount, 5);
  EXPECT_DOUBLE_EQ(dlg.m_dScale, 1.5);
}

TEST_F(QVDialogTest, WritingValuesBackFiresNoUserSignal) {
  DlgSample dlg;
  // Created without a modal loop, so no hook is needed and the test ends the dialog itself.
  dlg.Create(nullptr);
  int userSignals = 0;
  QObject::connect(dlg.Edit(1001), &QLineEdit::textEdited, [&] { ++userSignals; });
  QObject::connect(qobject_cast<QCheckBox*>(dlg.GetDlgItem(1004)), &QCheckBox::clicked, [&] { ++userSignals; });
  QObject::connect(qobject_cast<QComboBox*>(dlg.GetDlgItem(1020)), QOverload<int>::of(&QComboBox::activated),
                   [&] { ++userSignals; });
  auto* slider = qobject_cast<QSlider*>(dlg.GetDlgItem(1030));
  QObject::connect(slider, &QSlider::sliderReleased, [&] { ++userSignals; });
  // The edit, check box and combo signals above come only from user actions in Qt, but
  // valueChanged also follows setValue. The slider goes from 40 to 7 here, so the write must keep
  // that signal back.
  QObject::connect(slider, &QSlider::valueChanged, [&] { ++userSignals; });
  dlg.m_nCount = 9;
  dlg.m_bKeep = 0;
  dlg.m_nKind = 0;
  dlg.m_nLevel = 7;
  EXPECT_TRUE(dlg.UpdateData(FALSE));
  EXPECT_EQ(userSignals, 0);
  EXPECT_EQ(dlg.Edit(1001)->text(), "9");
  EXPECT_EQ(slider->value(), 7);
  dlg.EndDialog(IDCANCEL);
}

TEST_F(QVDialogTest, EndDuringInitReturnsBeforeShowing) {
  DlgSample dlg;
  dlg.endInInit = true;
  HookScript hook;
  EXPECT_EQ(dlg.DoModal(), 77);
  // The hook was never called, so the dialog ended before its modal loop began.
  EXPECT_EQ(hook.calls, 0);
  EXPECT_FALSE(dlg.isVisible());
}

// Translates only the key of the sample's label and returns other keys unchanged, so any growth
// comes from that one row.
QString LongTranslation(const QString& key) {
  return key == "Count" ? QStringLiteral("Anzahl der ausgewählten Bilder") : key;
}

TEST_F(QVDialogTest, LongerTranslationWidensItsRow) {
  DlgSample dlg;
  dlg.Create(nullptr);
  // Fits the widths to the short text first, so the later comparison measures the translation
  // alone.
  QVSetCtrlWidth(&dlg);
  dlg.adjustSize();
  const int labelBefore = dlg.label->minimumWidth();
  const int dialogBefore = dlg.width();
  qv::UiTranslateFn old = qv::SetUiTranslator(&LongTranslation);
  dlg.RetranslateTexts();
  QVSetCtrlWidth(&dlg);
  dlg.adjustSize();
  // The translator is global, so the old one is put back before the checks.
  qv::SetUiTranslator(old);
  EXPECT_EQ(dlg.label->text(), "Anzahl der ausgewählten Bilder");
  EXPECT_GT(dlg.label->minimumWidth(), labelBefore + 50);
  EXPECT_GE(dlg.label->width(), dlg.label->fontMetrics().horizontalAdvance(dlg.label->text()));
  EXPECT_GT(dlg.width(), dialogBefore);
  dlg.EndDialog(IDCANCEL);
}

TEST_F(QVDialogTest, MoveWindowsLaysARowWithoutGaps) {
  QWidget strip;
  QWidget* a = new QLabel("Pen size", &strip);
  QWidget* b = new QLineEdit(&strip);
  QWidget* c = new QSlider(Qt::Horizontal, &strip);
  // QVMoveWindows gets numbers while the widgets carry them as decimal object names, which is how
  // the two are matched.
  a->setObjectName("1182");
  b->setObjectName("1057");
  c->setObjectName("1183");
  a->setGeometry(4, 10, 60, 20);
  b->setGeometry(300, 0, 40, 24);
  c->setGeometry(0, 50, 100, 16);
  // The first widget stays and the others line up to its right: 4 + 60 = 64 for b, then 64 + 40 =
  // 104 for c. They are centred on its height: the middle is 10 + 10 = 20, so c, 16 high, goes to
  // 20 - 8 = 12. No widget has the id 9999, and it must leave no gap.
  QVMoveWindows(&strip, {1182, 1057, 9999, 1183});
  EXPECT_EQ(b->x(), 64);
  EXPECT_EQ(c->x(), 104);
  EXPECT_EQ(b->geometry().center().y(), a->geometry().center().y());
  EXPECT_EQ(c->y(), 12);
}

// A settings page that counts its loads and saves.
class PageCount : public CQVPropertyPage {
 public:
  explicit PageCount(UINT idd) : CQVPropertyPage(idd) {}
  int loads = 0;
  int defaultLoads = 0;
  int saves = 0;
  int initCalls = 0;
  // Holds the load count at the moment of initialisation; -1 means that OnInitDialog has not run.
  int loadsAtInit = -1;
  int value = 0;
  void CreateControls() override {
    auto* l = new QVBoxLayout(this);
    l->addWidget(AddControl(1070, new QLineEdit(this)));
  }
  BOOL OnInitDialog() override {
    ++initCalls;
    loadsAtInit = loads;
    return CQVPropertyPage::OnInitDialog();
  }
  void LoadSetting(bool bDefault) override {
    ++loads;
    if (bDefault) ++defaultLoads;
    // The two values tell the sources apart in the edit field: 1 for the defaults, 10 for the
    // stored settings.
    value = bDefault ? 1 : 10;
  }
  void SaveSetting() override { ++saves; }
  void DoDataExchange(CDataExchange* pDX) override { qv::DDX_Text(pDX, 1070, value); }
  QString Edit() { return GetDlgItemText(1070); }
};

// Pages before the sheet, as the options sheets hold them.
struct TwoPages {
  // Members are destroyed in reverse order, so the sheet, which was given pointers to the pages,
  // goes before them.
  PageCount general{620};
  PageCount capture{621};
  qv::CPropertySheet sheet{"Options"};
  TwoPages() {
    sheet.AddPage(&general, "System");
    sheet.AddPage(&capture, "Capture");
  }
};

TEST_F(QVDialogTest, SheetLoadsEachPageOnceAndOkSavesOnlyBuiltPages) {
  TwoPages pages;
  // The names are references into pages, so the steps work on the very objects the sheet shows.
  auto& [general, capture, sheet] = pages;
  HookScript hook;
  hook.steps.push_back([&](QDialog*) {
    EXPECT_TRUE(general.IsBuilt());
    // A page is built when it is first activated. The second is never visited here, so it must be
    // neither loaded nor saved.
    EXPECT_FALSE(capture.IsBuilt());
    EXPECT_EQ(general.loadsAtInit, 0);  // after the page's own initialisation
    EXPECT_EQ(general.Edit(), "10");
    // Activating the page that is already active must not load it again, as that would overwrite
    // what the user typed.
    sheet.SetActivePage(0);
    EXPECT_EQ(general.loads, 1);
    qobject_cast<QPushButton*>(sheet.GetDlgItem(IDOK))->click();
    return -1;
  });
  EXPECT_EQ(sheet.DoModal(), IDOK);
  EXPECT_EQ(general.initCalls, 1);
  EXPECT_EQ(general.saves, 1);
  EXPECT_EQ(capture.loads, 0);
  EXPECT_EQ(capture.saves, 0);
}

TEST_F(QVDialogTest, ApplyDisablesItselfAndCancelSavesNothing) {
  TwoPages pages;
  auto& [general, capture, sheet] = pages;
  HookScript hook;
  hook.steps.push_back([&](QDialog*) {
    // Visits both pages, so Apply has two built pages to save, and returns to the second to show
    // that a repeated visit loads nothing.
    sheet.SetActivePage(1);
    sheet.SetActivePage(0);
    sheet.SetActivePage(1);
    EXPECT_EQ(capture.loads, 1);
    EXPECT_FALSE(sheet.IsApplyEnabled());
    capture.EnableApplyButton(true);
    EXPECT_TRUE(sheet.IsApplyEnabled());
    auto* apply = qobject_cast<QPushButton*>(sheet.GetDlgItem(qv::ID_APPLY_NOW));
    apply->click();
    EXPECT_FALSE(sheet.IsApplyEnabled());
    EXPECT_EQ(general.saves, 1);
    EXPECT_EQ(capture.saves, 1);
    // Marks the sheet as changed again, so that Cancel has something to drop; the save counts must
    // stay at 1.
    capture.EnableApplyButton(true);
    qobject_cast<QPushButton*>(sheet.GetDlgItem(IDCANCEL))->click();
    return -1;
  });
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
  EXPECT_EQ(general.saves, 1);
  EXPECT_EQ(capture.saves, 1);
}

TEST_F(QVDialogTest, DefaultsOnlyWhenTheUserAgrees) {
  PageCount page(620);
  qv::CPropertySheet sheet("Options");
  sheet.AddPage(&page, "System");
  sheet.Create(nullptr);
  for (int answer : {qv::IDNO, qv::IDYES}) {
    qv::SetDialogHook([answer](QDialog*) { return answer; });
    // Only a Yes may report that the defaults were taken; the hook answers the question with each
    // value in turn.
    EXPECT_EQ(page.QueryDefault(), answer == qv::IDYES);
  }
  qv::SetDialogHook(nullptr);
  sheet.EndDialog(IDCANCEL);
}

TEST_F(QVDialogTest, PageThatRefusesKeepsTheSheetOpen) {
  TwoPages pages;
  auto& [general, capture, sheet] = pages;
  HookScript hook;
  bool stillOpen = false;
  hook.steps.push_back([&](QDialog*) {
    // The second page has to be visited first, because its edit field exists only once the page is
    // built.
    sheet.SetActivePage(1);
    sheet.SetActivePage(0);
    // "x" is no integer, so the exchange of 1070 fails with one message. OK was clicked on page 0,
    // and the sheet must move to page 1, where the bad entry is.
    qobject_cast<QLineEdit*>(capture.GetDlgItem(1070))->setText("x");
    qobject_cast<QPushButton*>(sheet.GetDlgItem(IDOK))->click();
    stillOpen = !sheet.IsEnded();
    EXPECT_EQ(sheet.GetActiveIndex(), 1);
    // The sheet is still open at this point, so the step supplies the result that ends it.
    return IDCANCEL;
  });
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(hook.messages.size(), 1);
}

}  // namespace

namespace {

// A frame that handles two of the bar's buttons.
class BarFrame : public qv::CFrameWnd {
 public:
  BarFrame() {
    // The frame handles the command 1441 and only the state of 1442, which lets the test tell the
    // two routes apart.
    OnCommand(1441, [this] { ++rowsMinus; });
    OnUpdate(1442, [](qv::CCmdUI* ui) { ui->Enable(FALSE); });
  }
  int rowsMinus = 0;
};

// The bar's form: 1443 is its own.
class BarForm : public CQVDialog {
 public:
  // The form's own handler takes 1443, so that click must not depend on the frame.
  BarForm() : CQVDialog(405) { OnCommand(1443, [this] { ++own; }); }
  void CreateControls() override {
    auto* row = new QHBoxLayout(this);
    for (UINT id : {1441u, 1442u, 1443u, 1444u}) row->addWidget(AddControl(id, new QPushButton(QString::number(id), this)));
  }
  void Click(UINT id) { qobject_cast<QPushButton*>(GetDlgItem(id))->click(); }
  int own = 0;
};

TEST_F(QVDialogTest, DialogBarButtonsRunThroughTheFrame) {
  qv::CWinApp app;
  BarFrame frame;
  // The frame lives on the stack, so destroying its window must not delete the object.
  frame.m_bAutoDelete = FALSE;
  ASSERT_TRUE(frame.Create("Combine"));
  auto* form = new BarForm;
  CKXDialogBar bar;
  ASSERT_TRUE(bar.Create("Settings", &frame, form, 420));
  form->Click(1441);
  form->Click(1443);
  form->Click(1444);  // nobody's: nothing happens
  EXPECT_EQ(frame.rowsMinus, 1);
  EXPECT_EQ(form->own, 1);
  // The update pass asks the frame about the bar's buttons. 1442 is turned off by its handler,
  // while 1441 has a command handler and stays on.
  frame.UpdateCmdUI();
  EXPECT_FALSE(bar.GetDlgItem(1442)->isEnabled());
  EXPECT_TRUE(bar.GetDlgItem(1441)->isEnabled());
  EXPECT_TRUE(bar.GetDlgItem(1444)->isEnabled());  // unhandled ids are never disabled
  frame.DestroyWindow();
}

}  // namespace
