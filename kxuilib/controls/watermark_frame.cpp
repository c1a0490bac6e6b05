/*
 * Turns a text style with its place, size and opacity into an XML string and back, draws such a
 * definition onto a picture, and runs a modal dialog to edit one. The dialog's preview takes the
 * same path as the real drawing: a change in a control builds a new definition, which is parsed
 * again and drawn onto a fresh copy of the sample. The caller's parameter block is written only on
 * OK.
 */
#include "kxuilib/controls/watermark_frame.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <vector>

#include "kximage/graphicscombine.h"
#include "kxuilib/base/qv_dialog.h"
#include "kxuilib/controls/image_static.h"
#include "platform/slimxml/slimxml.h"
#include "platform/ui/color_button.h"
#include "platform/ui/ui_text.h"

namespace {

// The result points into the string's own buffer: it is valid only while s lives unchanged, and
// for a temporary only to the end of the full expression. The cast relies on WCHAR being 16 bits
// wide.
const WCHAR* W(const QString& s) { return reinterpret_cast<const WCHAR*>(s.utf16()); }

}  // namespace

QString MakeWatermarkDefinition(const CWordArtInfo& text, const ST_WatermarkPlace& place) {
  slim::XmlDocument doc;
  slim::XmlNode* root = doc.addChild(u"Watermark");
  root->setAttribute(u"Place", place.nPlace);
  root->setAttribute(u"Size", place.nSize);
  root->setAttribute(u"Opacity", place.nOpacity);
  text.SaveToXml(root->addChild(u"WordArt"));
  std::vector<BYTE> bytes;
  // A failed save gives a null string, which ParseWatermarkDefinition refuses as empty.
  if (!doc.saveToMemory(bytes, slim::UTF_8_NO_MARK)) return QString();
  return QString::fromUtf8(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()));
}

bool ParseWatermarkDefinition(const QString& definition, CWordArtInfo& text, ST_WatermarkPlace& place) {
  slim::XmlDocument doc;
  if (definition.isEmpty() || !doc.loadFromString(W(definition))) return false;
  const slim::XmlNode* root = doc.getRootElement();
  if (!root || std::u16string(root->getName()) != u"Watermark") return false;
  const slim::XmlNode* art = root->findChild(u"WordArt");
  // Read into a local first, and place is set only after this succeeds, so a bad definition leaves
  // both of the caller's objects untouched.
  CWordArtInfo t;
  if (!art || !t.LoadFromXml(art)) return false;
  text = t;
  // Values out of range are pulled to the nearest limit: a place of 12 becomes 8, a size of 300
  // becomes 100. Later code relies on this, since the place is used as a button id and split into
  // row and column.
  place.nPlace = std::clamp(root->readAttributeAsInt(u"Place", 8), 0, 8);
  place.nSize = std::clamp(root->readAttributeAsInt(u"Size", 25), 5, 100);
  place.nOpacity = std::clamp(root->readAttributeAsInt(u"Opacity", 80), 10, 100);
  return true;
}

bool GenerateWaterMarkFile(CKXImage& pic, const QString& definition) {
  CWordArtInfo text;
  ST_WatermarkPlace place;
  if (!pic.IsValid() || !ParseWatermarkDefinition(definition, text, place)) return false;
  // Drawn once to learn its width, then again at the font size that gives
  // the asked share of the picture's width (sharper than scaling pixels).
  CKXImage art;
  if (!text.DrawEffectText(art, true) || art.GetWidth() == 0) return false;
  const long W = static_cast<long>(pic.GetWidth()), H = static_cast<long>(pic.GetHeight());
  // Example: a picture 1000 wide at size 25 asks for 250; if the first drawing came out 500 wide,
  // f is 0.5 and a font height of -40 becomes -20.
  const double f = W * place.nSize / 100.0 / art.GetWidth();
  CWordArtInfo sized = text;
  // Held at -1 or below, because a strong reduction could round to 0: -12 at f 0.02 is -0.24,
  // which rounds to 0 and becomes -1.
  sized.m_lfFont.lfHeight = std::min(-1L, static_cast<long>(std::lround(text.m_lfFont.lfHeight * f)));
  if (sized.m_lfFont.lfHeight == text.m_lfFont.lfHeight) sized.m_lfFont.lfHeight = text.m_lfFont.lfHeight;
  // A thickness above 0 stays at least 1, so a thin outline does not vanish on a small picture: 3
  // at f 0.1 rounds to 0 and becomes 1. A thickness of 0 stays 0.
  auto scale = [f](int32_t v) { return std::max<int32_t>(v > 0 ? 1 : 0, static_cast<int32_t>(std::lround(v * f))); };
  sized.m_nOutlineThickness1 = scale(text.m_nOutlineThickness1);
  sized.m_nOutlineThickness2 = scale(text.m_nOutlineThickness2);
  // Shadow offsets skip the scale helper because they may be negative, and the helper would turn
  // those into 0.
  sized.m_nShadowX = static_cast<int32_t>(std::lround(text.m_nShadowX * f));
  sized.m_nShadowY = static_cast<int32_t>(std::lround(text.m_nShadowY * f));
  sized.m_nShadowThickness = scale(text.m_nShadowThickness);
  if (!sized.DrawEffectText(art, true)) return false;
  // Placing uses the size measured from the second drawing, as rounding of the font height can
  // make it differ from the size asked for.
  const long aw = static_cast<long>(art.GetWidth()), ah = static_cast<long>(art.GetHeight());
  // One fortieth of the shorter side, at least 2: a 1000 × 800 picture gets a margin of 20.
  const long margin = std::max(2L, std::min(W, H) / 40);
  // Place 5 gives column 2 and row 1: the right edge at middle height.
  const int col = place.nPlace % 3, row = place.nPlace / 3;
  const long x = col == 0 ? margin : col == 1 ? (W - aw) / 2 : W - aw - margin;
  // Counted from the top edge. With H 800, ah 50 and margin 20 the bottom row gives top 730, and y
  // below becomes 20, the same margin seen from the bottom.
  const long top = row == 0 ? margin : row == 1 ? (H - ah) / 2 : H - ah - margin;
  // The picture counts its rows from the bottom.
  const long y = H - top - ah;
  // A picture of fewer bits per pixel is widened before blending, so that it can hold the mixed
  // colours. This waits until the steps that can fail above are done, as they must leave pic
  // unchanged.
  if (pic.GetBpp() < 24) pic.IncreaseBpp(24);
  // Percent becomes 0..255: an opacity of 80 gives 204, and 100 gives 255.
  return CGraphicsCombine::CombineImage(&pic, &art, x, y, static_cast<BYTE>(place.nOpacity * 255 / 100));
}

namespace {

// Edits one definition. The members m_text and m_place hold the working state, and Definition
// refreshes them from the controls. The parameter block is kept by pointer and must outlive the
// dialog.
class CDlgWatermarkFrame : public CQVDialog {
 public:
  CDlgWatermarkFrame(ST_QVShowFrameParam* param, QWidget* parent) : CQVDialog(420, parent), m_pParam(param) {}

  void CreateControls() override {
    setObjectName(QStringLiteral("420"));
    SetCaptionKey(QStringLiteral("Watermark"));
    // The result may be ignored: on failure the members keep their defaults, and the empty text is
    // then filled in below.
    ParseWatermarkDefinition(m_pParam->strDefinition, m_text, m_place);
    if (m_text.m_strText.IsEmpty()) {
      m_text.m_strText = u"Quorvane";
      m_text.m_crText = QColor(255, 255, 255);
      m_text.m_crOutline1 = QColor(0, 0, 0);
    }
    m_pPreview = AddControl(1607, new CKXImageStatic);
    m_pPreview->setMinimumSize(360, 240);
    m_pText = AddControl(1070, new QLineEdit(QString::fromUtf16(m_text.m_strText.c_str())));
    m_pColor = AddControl(1459, new qv::CColorButton);
    m_pColor->SetColor(qv::CColorButton::FromQColor(m_text.m_crText));
    m_pColor->EnableOtherButton(QStringLiteral("Other"));
    m_pOutline = AddControl(1464, new qv::CColorButton);
    m_pOutline->SetColor(qv::CColorButton::FromQColor(m_text.m_crOutline1));
    m_pOutline->EnableOtherButton(QStringLiteral("Other"));
    auto* places = new QGridLayout;
    places->setSpacing(2);
    m_pPlaces = new QButtonGroup(this);
    // The group ids 0..8 equal nPlace, so the checked id can be stored as the place without
    // conversion.
    for (int i = 0; i < 9; ++i) {
      auto* b = AddControl(1470 + i, new QRadioButton);
      b->setToolTip(qv::UiTr(QStringLiteral("Position")) + QStringLiteral(" %1").arg(i + 1));
      m_pPlaces->addButton(b, i);
      places->addWidget(b, i / 3, i % 3);
    }
    m_pPlaces->button(m_place.nPlace)->setChecked(true);
    m_pSize = AddControl(1603, new QSlider(Qt::Horizontal));
    // The range comes before the value, since a slider limits its value to the range in force, by
    // default 0..99: a size of 100 would be cut to 99. Both sliders use the limits that parsing
    // applies.
    m_pSize->setRange(5, 100);
    m_pSize->setValue(m_place.nSize);
    m_pOpacity = AddControl(1604, new QSlider(Qt::Horizontal));
    m_pOpacity->setRange(10, 100);
    m_pOpacity->setValue(m_place.nOpacity);

    auto* form = new QGridLayout;
    int r = 0;
    form->addWidget(new QLabel(qv::UiTr(QStringLiteral("Text"))), r, 0);
    form->addWidget(m_pText, r++, 1, 1, 2);
    form->addWidget(new QLabel(qv::UiTr(QStringLiteral("Color"))), r, 0);
    auto* colors = new QHBoxLayout;
    colors->addWidget(m_pColor);
    colors->addWidget(new QLabel(qv::UiTr(QStringLiteral("Outline"))));
    colors->addWidget(m_pOutline);
    colors->addStretch(1);
    form->addLayout(colors, r++, 1, 1, 2);
    form->addWidget(new QLabel(qv::UiTr(QStringLiteral("Position"))), r, 0);
    form->addLayout(places, r++, 1);
    form->addWidget(new QLabel(qv::UiTr(QStringLiteral("Size"))), r, 0);
    form->addWidget(m_pSize, r++, 1, 1, 2);
    form->addWidget(new QLabel(qv::UiTr(QStringLiteral("Opacity"))), r, 0);
    form->addWidget(m_pOpacity, r++, 1, 1, 2);
    auto* body = new QHBoxLayout;
    body->addWidget(m_pPreview, 1);
    body->addLayout(form);
    auto* box = new QVBoxLayout(this);
    box->addLayout(body);
    box->addLayout(MakeOkCancelRow());

    // Connected after the controls have their first values, so that filling them in draws no
    // preview.
    connect(m_pText, &QLineEdit::textChanged, this, [this] { UpdatePreview(); });
    connect(m_pColor, &qv::CColorButton::colorChosen, this, [this] { UpdatePreview(); });
    connect(m_pOutline, &qv::CColorButton::colorChosen, this, [this] { UpdatePreview(); });
    connect(m_pPlaces, &QButtonGroup::idClicked, this, [this] { UpdatePreview(); });
    connect(m_pSize, &QSlider::valueChanged, this, [this] { UpdatePreview(); });
    connect(m_pOpacity, &QSlider::valueChanged, this, [this] { UpdatePreview(); });
  }

  BOOL OnInitDialog() override {
    CQVDialog::OnInitDialog();
    // The sample at preview size: the watermark is placed by proportions.
    if (!m_pParam->strSample.isEmpty() && m_sample.LoadFile(W(m_pParam->strSample)))
      m_sample.ResampleInFrame(720, 480, true);
    // With no sample, or one that can't be loaded, a plain 480 × 320 picture takes its place so
    // the preview has something to draw on.
    if (!m_sample.IsValid()) {
      m_sample.Create(480, 320, 24);
      m_sample.Clear(0x80);
    }
    UpdatePreview();
    return TRUE;
  }

  // Copies the controls into m_text and m_place before writing the XML. Style settings that have
  // no control here keep what the starting definition gave them.
  QString Definition() {
    m_text.m_strText = W(m_pText->text());
    m_text.m_crText = qv::CColorButton::ToQColor(m_pColor->GetColor());
    m_text.m_crOutline1 = qv::CColorButton::ToQColor(m_pOutline->GetColor());
    // checkedId is -1 when no button is checked; the place is then 0.
    m_place.nPlace = std::max(0, m_pPlaces->checkedId());
    m_place.nSize = m_pSize->value();
    m_place.nOpacity = m_pOpacity->value();
    return MakeWatermarkDefinition(m_text, m_place);
  }

  // Starts from a new copy of m_sample each time, otherwise earlier watermarks would pile up. When
  // drawing fails, for example on an empty text, the plain copy is shown.
  void UpdatePreview() {
    CKXImage shown;
    shown.Copy(m_sample);
    GenerateWaterMarkFile(shown, Definition());
    m_pPreview->SetImage(&shown);
  }

  // A text of blanks only keeps the dialog open and the parameter block unwritten. An accepted
  // text is stored as typed, with its outer blanks.
  void OnOK() override {
    if (m_pText->text().trimmed().isEmpty()) {
      m_pText->setFocus();
      return;
    }
    m_pParam->strDefinition = Definition();
    m_pParam->strText = m_pText->text();
    CQVDialog::OnOK();
  }

 private:
  ST_QVShowFrameParam* m_pParam;
  CWordArtInfo m_text;
  ST_WatermarkPlace m_place;
  CKXImage m_sample;
  // The control pointers are null until CreateControls has run.
  CKXImageStatic* m_pPreview = nullptr;
  QLineEdit* m_pText = nullptr;
  qv::CColorButton* m_pColor = nullptr;
  qv::CColorButton* m_pOutline = nullptr;
  QButtonGroup* m_pPlaces = nullptr;
  QSlider* m_pSize = nullptr;
  QSlider* m_pOpacity = nullptr;
};

}  // namespace

// Blocks until the dialog closes. Cancel returns false with param as it was.
bool QVShowFrame(int type, QWidget* parent, ST_QVShowFrameParam* param) {
  if (type != 0 || !param) return false;
  CDlgWatermarkFrame dlg(param, parent);
  return dlg.DoModal() == qv::IDOK;
}
