/*
 * Paints a three-step wizard and moves it along by looking at the state of the editor rather than
 * by being told. Two counters carry everything: m_nStep and m_nStepsDone, which paintEvent turns
 * into numbers and check marks, so a change to either is followed by update(). OnOK performs the
 * work of the current step on the frame and view, while OnTimer polls the same frame and view for
 * what the user has done since. Both fetch them afresh on every call and keep no pointer, because
 * the editor can close in between.
 */
#include "tools/editor/wizard_page.h"

#include <QBoxLayout>
#include <QCursor>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include "kxuilib/notices/popup_notify.h"
#include "platform/ui/toolbar_images.h"
#include "platform/ui/ui_text.h"
#include "tools/editor/editor_ids.h"
#include "tools/editor/main_frame.h"
#include "tools/editor/pic_edit_view.h"
#include "tools/shell/quorvane_tools_app.h"

// A type outside 0 to 2 takes the template caption, so 5 reads entry 2.
QString CDlgWizardPage::CaptionOf(int type) {
  static const char16_t* kCaptions[3] = {u"Create Free Scene Page Wizard", u"Create Scene Page Wizard",
                                         u"Create Template Page Wizard"};
  return qv::UiTr(kCaptions[type >= 0 && type <= 2 ? type : 2]);
}

// Only step 0 depends on the type; a step other than 0 and 1 gets the last caption.
QString CDlgWizardPage::StepCaption(int type, int step) {
  if (step == 0) return qv::UiTr(type == 1 ? u"Open Scene" : u"Create Canvas");
  return qv::UiTr(step == 1 ? u"Draw Shapes" : u"Save & Export");
}

void CDlgWizardPage::CreateControls() {
  setFixedSize(466, 164);
  auto* box = new QVBoxLayout(this);
  box->addStretch(1);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  auto* ok = AddControl(qv::IDOK, new QPushButton(this));
  ok->setDefault(true);
  ok->setMinimumWidth(135);
  row->addWidget(ok);
  box->addLayout(row);
  connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(&m_timer, &QTimer::timeout, this, [this] { OnTimer(); });
}

BOOL CDlgWizardPage::OnInitDialog() {
  CQVDialog::OnInitDialog();
  m_imgCheck = qv::LoadIconResource(IDB_WIZARD_CHECK).pixmap(32, 32);
  SetButtonText(QStringLiteral("Start"));
  setWindowTitle(CaptionOf(m_nType));
  // The poll runs twice a second until OnTimer finds the work finished and stops it.
  m_timer.start(500);
  return TRUE;
}

void CDlgWizardPage::SetButtonText(const QString& key) { SetCtrlTextKey(GetDlgItem(qv::IDOK), key); }

void CDlgWizardPage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const int w = width(), h = height();
  QLinearGradient back(0, 0, w, 0);
  back.setColorAt(0, QColor(85, 194, 237));
  back.setColorAt(0.3, QColor(85, 194, 237));
  back.setColorAt(1.0, QColor(170, 200, 237));
  p.fillRect(rect(), back);
  // At the fixed width of 466 the circles start at x = 46, 213 and 381.
  auto circleX = [w](int i) { return int(w * 0.36 * i + int(w * 0.1)); };
  const int y = int(h * 0.2);
  QPainterPath path;
  for (int i = 0; i < 3; ++i) path.addEllipse(circleX(i), y, 32, 32);
  // moveTo starts a new subpath, so the line joins the circle centres without being tied to the
  // last ellipse.
  path.moveTo(circleX(0) + 16, y + 16);
  path.lineTo(circleX(2) + 16, y + 16);
  p.setPen(QPen(QColor(255, 255, 255, 128), 3));
  p.drawPath(path);
  p.setPen(QPen(Qt::white, 2));
  p.drawPath(path);
  // Filled after both strokes, so the fill covers the line inside the circles and the inner half
  // of their outlines.
  p.fillPath(path, QColor(248, 181, 131));
  QFont f(QStringLiteral("Arial"));
  f.setPixelSize(16);
  p.setFont(f);
  for (int i = 0; i < 3; ++i) {
    const int x = circleX(i);
    if (i < m_nStep) {
      p.setPen(Qt::white);
      p.drawText(QRect(x, y, 32, 32), Qt::AlignCenter, QString::number(i + 1));
    }
    p.setPen(Qt::black);
    p.drawText(QRectF(x - w * 0.08, y + 40, w * 0.25, 64), Qt::AlignHCenter | Qt::AlignTop, StepCaption(m_nType, i));
    if (i < m_nStepsDone && !m_imgCheck.isNull()) p.drawPixmap(QRect(x, y + 60, 32, 32), m_imgCheck);
  }
}

void CDlgWizardPage::OnTimer() {
  CMainFrame* f = GetEditorMainFrame();
  CPicEditView* v = GetActiveEditView();
  // The canvas was closed after step one had been ticked: the check mark is taken back.
  if (m_nStep <= 2 && m_nStepsDone == 1 && f && !v) {
    m_nStepsDone = 0;
    update();
  }
  // A count above 1 means something lies on top of the canvas layer; together with a saved history
  // this ends the wizard's work.
  if (m_nStep == 2 && f && v && v->GetCanvas().GetHistory().IsSave() && v->GetCanvas().LayerListCount() > 1) {
    m_timer.stop();
    m_nStep = 3;
    m_nStepsDone = 3;
    update();
    SetButtonText(QStringLiteral("Complete"));
  }
}

void CDlgWizardPage::OnOK() {
  CMainFrame* f = GetEditorMainFrame();
  CPicEditView* v = GetActiveEditView();
  // Run before the editor is there (the page tool's "Custom"): the caller
  // hears OK and opens the editor with the wizard.
  if (m_nStep == 1 && !f) {
    EndDialog(qv::IDOK);
    return;
  }
  if ((m_nStep == 1 || m_nStep == 2) && f && !v) {
    m_nStepsDone = 0;
    if (m_nType == 2) f->RunCommand(ID_EDITOR_NEW);
    if (m_nType == 1) f->RunCommand(ID_EDITOR_OPEN);
    // Asked again because v was read before the command ran; if no view came up, the step stays
    // undone.
    if (GetActiveEditView()) m_nStepsDone = 1;
    update();
    return;
  }
  if (m_nStep == 2 && v) {
    // Just the canvas layer exists, so nothing can be saved yet: the user gets the shape tool and
    // a hint at the cursor.
    if (v->GetCanvas().LayerListCount() == 1) {
      m_nStepsDone = 1;
      f->SelectTool(ID_TOOL_SHAPE);
      const QString text = qv::UiTr(u"Please draw shapes on canvas");
      const QPoint at = QCursor::pos();
      PopupNotifyWnd(reinterpret_cast<LPCWSTR>(text.utf16()), 3, theToolsApp.m_hIcon, &at);
    } else {
      // Step 3 is not set here. OnTimer sets it once the history reports a save, so a cancelled
      // save leaves the wizard on this step.
      m_nStepsDone = 2;
      f->SaveProjectAs();
    }
    update();
    return;
  }
  if (m_nStep == 3 && v && f) f->close();
}
