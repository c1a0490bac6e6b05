/*
 * Lets the user set colour changes, face retouching or a replacement background for a batch, and
 * shows a live preview for the first and the last. The colour dialog keeps one reduced sample and
 * applies the values to a new copy at each change. The background dialog keeps its colours in
 * members that its preview control reads while painting, so every change goes through Refresh.
 * Results are left in members, and the background colours are also kept in theCfg.
 */
#include "browser/batch_effect_dialogs.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include "browser/batch_commands.h"
#include "browser/quorvane_shows_app.h"
#include "core/nrcore.h"
#include "kxuilib/controls/tile_ui.h"
#include "platform/ui/color_button.h"
#include "platform/ui/skin_icons.h"

// ---- Color

CDlgBatchColor::CDlgBatchColor(const QString& sample, QWidget* parent) : CQVDialog(IDD, parent), m_strSample(sample) {}

// Links a slider and an edit for each value. The edit is the one that counts, as UpdatePreview and
// OnOK read only it. Typing 250 leaves the slider at 100 while 250 is used.
void CDlgBatchColor::CreateControls() {
  setObjectName(QStringLiteral("339"));
  SetCaptionKey(QStringLiteral("Color"));
  static const struct {
    UINT slider, edit, label;
    const char16_t* text;
  } kRows[] = {{1603, 1515, 1514, u"Brightness"},
               {1604, 1518, 1517, u"Contrast"},
               {1605, 1143, 1145, u"Saturation"},
               {1606, 1210, 1491, u"Hue"}};
  m_pPreview = AddControl(1607, new CKXImageStatic);
  m_pPreview->setMinimumSize(360, 240);
  auto* grid = new QGridLayout;
  for (int i = 0; i < 4; ++i) {
    grid->addWidget(AddControl(kRows[i].label, new QLabel(ShowsTr(kRows[i].text))), i, 0);
    m_pSlider[i] = AddControl(kRows[i].slider, new QSlider(Qt::Horizontal));
    m_pSlider[i]->setRange(-100, 100);
    m_pSlider[i]->setMinimumWidth(160);
    grid->addWidget(m_pSlider[i], i, 1);
    // The edit takes any number; the slider stops at its ends.
    m_pEdit[i] = AddControl(kRows[i].edit, new QSpinBox);
    m_pEdit[i]->setRange(-999, 999);
    grid->addWidget(m_pEdit[i], i, 2);
    // The preview is redone when a drag ends, not at each step of it. The blocker stops the edit's
    // own handler, which would redo the preview a second time.
    connect(m_pSlider[i], &QSlider::sliderReleased, this, [this, i] {
      const QSignalBlocker b(m_pEdit[i]);
      m_pEdit[i]->setValue(m_pSlider[i]->value());
      UpdatePreview();
    });
    connect(m_pSlider[i], &QSlider::actionTriggered, this, [this, i] {
      // Keyboard and page steps end at once, unlike a drag.
      if (m_pSlider[i]->isSliderDown()) return;
      // Qt sends actionTriggered before the slider's value has changed. The queued call runs
      // afterwards and so reads the new value, not the old one.
      QMetaObject::invokeMethod(this, [this, i] {
        const QSignalBlocker b(m_pEdit[i]);
        m_pEdit[i]->setValue(m_pSlider[i]->value());
        UpdatePreview();
      }, Qt::QueuedConnection);
    });
    connect(m_pEdit[i], QOverload<int>::of(&QSpinBox::valueChanged), this, [this, i](int v) {
      const QSignalBlocker b(m_pSlider[i]);
      m_pSlider[i]->setValue(std::clamp(v, -100, 100));
      UpdatePreview();
    });
  }
  auto* body = new QHBoxLayout;
  body->addWidget(m_pPreview, 1);
  body->addLayout(grid);
  auto* box = new QVBoxLayout(this);
  box->addLayout(body);
  box->addLayout(MakeOkCancelRow());
}

// Loads the sample once and fits it into 720 x 480, so each later preview works on a small
// picture. With no path or a failed load there is no preview, but the values can still be set.
BOOL CDlgBatchColor::OnInitDialog() {
  CQVDialog::OnInitDialog();
  if (!m_strSample.isEmpty() && m_sample.LoadFile(reinterpret_cast<const WCHAR*>(m_strSample.utf16())))
    m_sample.ResampleInFrame(720, 480, true);
  UpdatePreview();
  return TRUE;
}

void CDlgBatchColor::UpdatePreview() {
  // Done before the sample is tested, so the values are current even without a picture.
  for (int i = 0; i < 4; ++i) m_nValue[i] = m_pEdit[i]->value();
  if (!m_sample.IsValid()) return;
  CKXImage& work = m_pPreview->GetImageRef();
  // Starts again from the unchanged sample; otherwise each change would add to the effects of the
  // last one.
  work.Copy(m_sample, true, true, true, true);
  if (m_nValue[0] || m_nValue[1]) work.EffectBrightnessContrast(m_nValue[0], m_nValue[1]);
  // The hue goes first here, although its row comes after the saturation: index 3 is hue, 2 is
  // saturation. A pair that is all zero is skipped.
  if (m_nValue[2] || m_nValue[3]) work.EffectHueSaturation(m_nValue[3], m_nValue[2]);
  m_pPreview->UpdateImage();
}

void CDlgBatchColor::OnOK() {
  for (int i = 0; i < 4; ++i) m_nValue[i] = m_pEdit[i]->value();
  CQVDialog::OnOK();
}

// ---- Cosmetology

CDlgBatchCosmet::CDlgBatchCosmet(QWidget* parent) : CQVDialog(IDD, parent) {}

void CDlgBatchCosmet::CreateControls() {
  setObjectName(QStringLiteral("384"));
  SetCaptionKey(QStringLiteral("Cosmetology"));
  static const struct {
    UINT id, picture;
    const char16_t* text;
  } kBoxes[] = {{1613, 388, u"Face Lift"}, {1614, 389, u"Eye Enlarge"}, {1615, 390, u"Skin Sanding"}, {1616, 391, u"Adjust Light"}};
  // Same order as kBoxes and as the reads in OnOK. The members are read while the boxes are made,
  // so ticks set beforehand are shown.
  const bool* ticks[] = {&m_bFaceLift, &m_bEyeEnlarge, &m_bSkinSanding, &m_bAdjustLight};
  auto* grid = new QGridLayout;
  for (int i = 0; i < 4; ++i) {
    auto* pic = new QLabel;
    pic->setPixmap(QPixmap::fromImage(qv::PictureForSkin(LoadBitmapRes(kBoxes[i].picture).toImage())));
    pic->setAlignment(Qt::AlignCenter);
    grid->addWidget(pic, 0, i);
    m_pBox[i] = AddControl(kBoxes[i].id, new QCheckBox(ShowsTr(kBoxes[i].text)));
    m_pBox[i]->setChecked(*ticks[i]);
    grid->addWidget(m_pBox[i], 1, i, Qt::AlignHCenter);
  }
  auto* box = new QVBoxLayout(this);
  box->addLayout(grid);
  box->addLayout(MakeOkCancelRow());
}

void CDlgBatchCosmet::OnOK() {
  m_bFaceLift = m_pBox[0]->isChecked();
  m_bEyeEnlarge = m_pBox[1]->isChecked();
  m_bSkinSanding = m_pBox[2]->isChecked();
  m_bAdjustLight = m_pBox[3]->isChecked();
  CQVDialog::OnOK();
}

// ---- Auto BG Replace

namespace {
const WCHAR kBGSection[] = u"BatchAutoBGReplace";

// A COLORREF holds red in its lowest byte. 0x00FF8040 gives "RGB:64,128,255".
QString RgbText(COLORREF c) {
  return QStringLiteral("RGB:%1,%2,%3").arg(c & 0xFF).arg((c >> 8) & 0xFF).arg((c >> 16) & 0xFF);
}

// Swaps red and blue to get the alpha, red, green, blue order and sets the alpha to FF. 0x00FF8040
// becomes "FF4080FF".
QString BatchColor(COLORREF c) {
  const uint32_t argb = 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
  return QStringLiteral("%1").arg(argb, 8, 16, QLatin1Char('0')).toUpper();
}
}  // namespace

// Reads the colours from the dialog at each paint, so the dialog needs no more than a repaint to
// show a change.
void CAutoBGImageStatic::DrawBackground(QPainter& p, const QRect& rect) {
  const QColor first = qv::CColorButton::ToQColor(m_pDlg->m_crColor);
  if (m_pDlg->m_bGradient) {
    // The second colour at the top, the first at the bottom, as the batch
    // processor paints it.
    QLinearGradient g(rect.topLeft(), rect.bottomLeft());
    g.setColorAt(0, qv::CColorButton::ToQColor(m_pDlg->m_crColor2));
    g.setColorAt(1, first);
    p.fillRect(rect, g);
  } else {
    p.fillRect(rect, first);
    p.setPen(first);
    // One pixel smaller, as Qt draws an outline one pixel beyond the right and bottom of the given
    // rectangle.
    p.drawRect(rect.adjusted(0, 0, -1, -1));
  }
}

CDlgAutoBGReplace::CDlgAutoBGReplace(QWidget* parent) : CQVDialog(IDD, parent) {}

void CDlgAutoBGReplace::CreateControls() {
  setObjectName(QStringLiteral("356"));
  SetCaptionKey(QStringLiteral("Auto BG Replace"));
  m_pPreview = AddControl(1635, new CAutoBGImageStatic(this));
  m_pPreview->setMinimumSize(240, 300);
  m_pPreview->SetEnlarge(true);
  m_pColor = AddControl(1459, new qv::CColorButton);
  m_pColor2 = AddControl(1464, new qv::CColorButton);
  for (qv::CColorButton* b : {m_pColor, m_pColor2}) {
    b->EnableOtherButton(QStringLiteral("Other"));
    b->setMinimumWidth(60);
  }
  m_pLabel = AddControl(1636, new QLabel);
  m_pLabel2 = AddControl(1637, new QLabel);
  m_pGradient = AddControl(1613, new QCheckBox(ShowsTr(u"Gradient")));
  auto* def = AddControl(1059, new QPushButton(ShowsTr(u"Default")));
  auto* side = new QGridLayout;
  side->addWidget(m_pColor, 0, 0);
  side->addWidget(m_pLabel, 0, 1);
  side->addWidget(m_pGradient, 1, 0, 1, 2);
  side->addWidget(m_pColor2, 2, 0);
  side->addWidget(m_pLabel2, 2, 1);
  side->addWidget(def, 3, 0, 1, 2, Qt::AlignLeft);
  side->setRowStretch(4, 1);
  auto* body = new QHBoxLayout;
  body->addWidget(m_pPreview, 1);
  body->addLayout(side);
  auto* box = new QVBoxLayout(this);
  box->addLayout(body);
  box->addLayout(MakeOkCancelRow());
  connect(m_pColor, &qv::CColorButton::colorChosen, this, [this](unsigned c) {
    m_crColor = c;
    Refresh();
  });
  connect(m_pColor2, &qv::CColorButton::colorChosen, this, [this](unsigned c) {
    m_crColor2 = c;
    Refresh();
  });
  connect(m_pGradient, &QCheckBox::toggled, this, [this](bool on) {
    m_bGradient = on;
    Refresh();
  });
  OnCommand(1059, [this] { OnDefault(); });
}

BOOL CDlgAutoBGReplace::OnInitDialog() {
  CQVDialog::OnInitDialog();
  // The colour is stored as an int, and the mask keeps only its three colour bytes.
  m_crColor = static_cast<COLORREF>(theCfg.GetInt(kBGSection, u"Color", static_cast<int>(kDefaultColor))) & 0xFFFFFF;
  m_crColor2 = static_cast<COLORREF>(theCfg.GetInt(kBGSection, u"Color2", static_cast<int>(kDefaultColor2))) & 0xFFFFFF;
  m_bGradient = theCfg.GetInt(kBGSection, u"Gradient", 0) != 0;
  {
    // Without the blocker, ticking the box would run Refresh before the picture is loaded; it runs
    // once below.
    const QSignalBlocker b(m_pGradient);
    m_pGradient->setChecked(m_bGradient);
  }
  m_pPreview->ShowPic(BatchDataFile(u"Sample/AutoBGSample.webp"));
  Refresh();
  return TRUE;
}

// Brings all controls in line with the members, so callers change the members first. The second
// colour and its label show only with a gradient.
void CDlgAutoBGReplace::Refresh() {
  m_pColor->SetColor(m_crColor);
  m_pColor2->SetColor(m_crColor2);
  m_pLabel->setText(RgbText(m_crColor));
  m_pLabel2->setText(RgbText(m_crColor2));
  m_pColor2->setVisible(m_bGradient);
  m_pLabel2->setVisible(m_bGradient);
  m_pPreview->update();
}

// Stores the default colours at once, so they remain even if the dialog is then cancelled. The
// gradient choice is left alone.
void CDlgAutoBGReplace::OnDefault() {
  m_crColor = kDefaultColor;
  m_crColor2 = kDefaultColor2;
  theCfg.SetInt(kBGSection, u"Color", static_cast<int>(m_crColor));
  theCfg.SetInt(kBGSection, u"Color2", static_cast<int>(m_crColor2));
  Refresh();
}

void CDlgAutoBGReplace::OnOK() {
  theCfg.SetInt(kBGSection, u"Color", static_cast<int>(m_crColor));
  theCfg.SetInt(kBGSection, u"Color2", static_cast<int>(m_crColor2));
  theCfg.SetInt(kBGSection, u"Gradient", m_bGradient ? 1 : 0);
  CQVDialog::OnOK();
}

// One colour for a flat background, two parted by a space for a gradient, with the bottom colour
// first. It reads the members, so it also works after the dialog has closed.
QString CDlgAutoBGReplace::BatchValues() const {
  return m_bGradient ? BatchColor(m_crColor) + QLatin1Char(' ') + BatchColor(m_crColor2) : BatchColor(m_crColor);
}
