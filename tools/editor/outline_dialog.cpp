#include "tools/editor/outline_dialog.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QSlider>

#include "core/qvfolder.h"
#include "platform/ui/skin_icons.h"
#include "tools/editor/main_frame.h"
#include "tools/editor/pic_edit_view.h"

namespace {
// The outline draws the first two shapes of the Default library: square and
// rounded corners; their cells of the library's strip (24 pixels each).
QPixmap ShapeStrip() {
  const TStringW path = GetQVDataFolder(u"Data/Editor/Shapes/Default.bmp");
  const QPixmap strip(QString::fromUtf16(path.c_str()));
  if (strip.width() >= 48) return strip.copy(0, 0, 48, 24);
  // Without the file the two choices stay, unpictured.
  QPixmap blank(48, 24);
  blank.fill(Qt::transparent);
  return blank;
}
// The line styles, drawn by the data generator: three 96 x 32 cells. A
// missing file leaves the entries without pictures.
QIcon LineIcon(int style) {
  const TStringW dir = GetQVDataFolder(u"Data/Editor/Dialogs");
  const QImage strip(QString::fromUtf16(dir.c_str()) + QStringLiteral("/OutlineLines.png"));
  return strip.isNull() ? QIcon() : qv::SkinPictureIcon(strip.copy(style * 96, 0, 96, 32));
}
}  // namespace

void CDlgOutline::CreateControls() {
  auto* box = new QVBoxLayout(this);
  auto* on = AddControl(IDC_ENABLE, new QCheckBox(this));
  SetCtrlTextKey(on, QStringLiteral("Outline"));
  box->addWidget(on);
  auto* g = new QGridLayout;
  auto label = [this](UINT id, const char* key) {
    auto* l = AddControl(id, new QLabel(this));
    SetCtrlTextKey(l, QString::fromLatin1(key));
    return l;
  };
  g->addWidget(label(IDC_SHAPE_LABEL, "Shape"), 0, 0);
  m_wndShape = AddControl(IDC_SHAPE, new CImageListPicker(this));
  m_wndShape->SetImageStrip(ShapeStrip(), 24);
  g->addWidget(m_wndShape, 0, 1, 1, 2);
  g->addWidget(label(IDC_ROUND_LABEL, "Round"), 1, 0);
  m_wndRound = AddControl(IDC_ROUND_SLIDER, new QSlider(Qt::Horizontal, this));
  g->addWidget(m_wndRound, 1, 1);
  auto* round = AddControl(IDC_ROUND, new CQVNumEdit(this));
  round->setFixedWidth(64);
  g->addWidget(round, 1, 2);
  g->addWidget(label(IDC_LINE_LABEL, "Line"), 2, 0);
  m_wndLine = AddControl(IDC_LINE, new QComboBox(this));
  m_wndLine->setIconSize(QSize(96, 32));
  g->addWidget(m_wndLine, 2, 1, 1, 2);
  g->addWidget(label(IDC_THICKNESS_LABEL, "Thickness"), 3, 0);
  m_wndThick = AddControl(IDC_THICKNESS_SLIDER, new QSlider(Qt::Horizontal, this));
  g->addWidget(m_wndThick, 3, 1);
  auto* thick = AddControl(IDC_THICKNESS, new CQVNumEdit(this));
  thick->setFixedWidth(64);
  g->addWidget(thick, 3, 2);
  g->addWidget(label(IDC_COLOR_LABEL, "Outline color"), 4, 0);
  m_wndColor = AddControl(IDC_COLOR, new qv::CColorButton(this));
  m_wndColor->EnableAutomaticButton(QStringLiteral("Automatic"), 0);
  m_wndColor->EnableOtherButton(QStringLiteral("Other"));
  g->addWidget(m_wndColor, 4, 1, Qt::AlignLeft);
  box->addLayout(g);
  box->addLayout(MakeOkCancelRow());

  connect(on, &QCheckBox::clicked, this, [this] { OnEnable(); });
  connect(m_wndShape, QOverload<int>::of(&QComboBox::activated), this, [this](int i) { OnShape(i); });
  connect(m_wndLine, QOverload<int>::of(&QComboBox::activated), this, [this](int i) { OnLineStyle(i); });
  connect(m_wndThick, &QSlider::sliderReleased, this, [this] { OnThickness(m_wndThick->value()); });
  connect(m_wndRound, &QSlider::sliderReleased, this, [this] { OnRound(m_wndRound->value()); });
  connect(thick, &CQVNumEdit::valueEdited, this, [this, thick] {
    if (!thick->IsWindowTextEmpty()) OnThickness(int(thick->GetValue()));
  });
  connect(round, &CQVNumEdit::valueEdited, this, [this, round] {
    if (!round->IsWindowTextEmpty()) OnRound(int(round->GetValue()));
  });
  connect(m_wndColor, &qv::CColorButton::colorChosen, this, [this](unsigned c) { OnColor(COLORREF(c)); });
}

BOOL CDlgOutline::OnInitDialog() {
  CQVDialog::OnInitDialog();
  SetCaptionKey(QStringLiteral("Add outline"));
  static_cast<CQVNumEdit*>(GetDlgItem(IDC_THICKNESS))->SetMinMax(0, 100);
  m_nMaxRound = std::min(m_nLayerWidth, m_nLayerHeight) / 2;
  static_cast<CQVNumEdit*>(GetDlgItem(IDC_ROUND))->SetMinMax(0, m_nMaxRound);
  // The colour and the line start from the record.
  m_wndColor->SetColor(RGB(m_rgbColor.rgbRed, m_rgbColor.rgbGreen, m_rgbColor.rgbBlue));
  m_wndColor->setEnabled(m_nThickness != 0);
  m_wndThick->setRange(0, 100);
  m_wndThick->setValue(m_nThickness);
  m_wndRound->setRange(0, m_nMaxRound);
  m_wndRound->setValue(m_nRound);
  for (int i = 0; i < 3; ++i) m_wndLine->addItem(LineIcon(i), QString::number(i + 1));
  m_wndLine->setCurrentIndex(std::clamp(m_nLineStyle, 0, 2));
  m_wndShape->SetCurSel(m_nShape);
  ShowRound();
  UpdateData(FALSE);
  QVSetCtrlWidth(this);
  return TRUE;
}

void CDlgOutline::DoDataExchange(CDataExchange* pDX) {
  qv::DDX_Check(pDX, IDC_ENABLE, m_bEnable);
  QV_DDX_Text(pDX, IDC_THICKNESS, m_nThickness);
  QV_DDX_Text(pDX, IDC_ROUND, m_nRound);
}

void CDlgOutline::ShowRound() {
  for (UINT id : {IDC_ROUND_LABEL, IDC_ROUND, IDC_ROUND_SLIDER}) GetDlgItem(id)->setVisible(m_nShape == 1);
}

void CDlgOutline::ApplyToActiveTool() {
  CLayeredViewWnd* v = m_pView ? m_pView : static_cast<CLayeredViewWnd*>(GetActiveEditView());
  if (!v) return;
  CQVCanvas& c = v->GetCanvas();
  {
    CQVCanvasLock lock(c);
    CLayerInfo* l = c.GetCurrentLayer();
    if (!l || l->GetLocked()) return;
    CLayerOutline& o = l->Outline();
    o.bOn = m_bEnable;
    o.nIndex = m_nShape;
    o.nStyle = m_nLineStyle;
    o.nThick = m_nThickness;
    o.color = m_rgbColor;
    o.nRound = m_nShape == 1 ? m_nRound : 0;
    l->Process();
    c.NotifyChanged();
  }
  v->RequestRecompose();
}

void CDlgOutline::OnThickness(int value) {
  UpdateData(TRUE);
  m_nThickness = std::min(100, value);
  if (m_nThickness < 1) m_nThickness = 0;
  m_wndColor->setEnabled(m_nThickness != 0);
  m_bEnable = 1;
  m_wndThick->setValue(m_nThickness);
  UpdateData(FALSE);
  ApplyToActiveTool();
}

void CDlgOutline::OnRound(int value) {
  UpdateData(TRUE);
  m_nRound = std::clamp(value, 0, m_nMaxRound);
  m_bEnable = 1;
  m_wndRound->setValue(m_nRound);
  UpdateData(FALSE);
  ApplyToActiveTool();
}

void CDlgOutline::OnLineStyle(int index) {
  UpdateData(TRUE);
  m_bEnable = 1;
  if (index >= 0 && index <= 2) m_nLineStyle = index;
  UpdateData(FALSE);
  ApplyToActiveTool();
}

void CDlgOutline::OnShape(int index) {
  UpdateData(TRUE);
  m_bEnable = 1;
  if (index >= 0) m_nShape = index;
  ShowRound();
  UpdateData(FALSE);
  ApplyToActiveTool();
}

void CDlgOutline::OnColor(COLORREF c) {
  UpdateData(TRUE);
  if (c == qv::kColorAutomatic) c = m_wndColor->GetAutomaticColor();
  m_rgbColor = RGBQUAD{GetBValue(c), GetGValue(c), GetRValue(c), 255};
  m_bEnable = 1;
  UpdateData(FALSE);
  ApplyToActiveTool();
}

void CDlgOutline::OnEnable() {
  UpdateData(TRUE);
  ShowRound();
  m_wndShape->SetCurSel(m_nShape);
  UpdateData(FALSE);
  ApplyToActiveTool();
}
