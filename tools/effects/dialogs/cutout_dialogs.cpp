/*
 * Builds and runs the three brush dialogs as one class, whose kind picks the pictures, buttons,
 * brush colours and process. Brush clicks and size changes become an ST_EffectBrush handed to the
 * host, whose overlay collects the marks. Ok goes through OnRun to the base class's
 * StartPreviewTask, which has CreateProcess copy the overlay into a process object on the dialog's
 * thread; the worker then calls its Process. Slider, edit field, brush and cursor radius all
 * follow m_nPenSize, so it must be set before a brush is sent.
 */
#include "tools/effects/dialogs/cutout_dialogs.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QGroupBox>
#include <QPainter>

#include <algorithm>

#include "core/qvfolder.h"
#include "kximage/kxgraphics.h"
#include "kxuilib/model/qvcanvas.h"
#include "platform/ui/ui_text.h"
#include "tools/effects/dialogs/colour_dialogs.h"

namespace {

// The brush buttons' pictures: a soft dot of the mark's colour, drawn here.
QPixmap MarkIcon(const QColor& c, bool eraser) {
  QPixmap px(24, 24);
  // A new pixmap's pixels are undefined, so they are cleared before drawing.
  px.fill(Qt::transparent);
  QPainter p(&px);
  p.setRenderHint(QPainter::Antialiasing);
  if (eraser) {
    p.setPen(QPen(QColor(90, 90, 90), 1.5));
    p.setBrush(QColor(250, 250, 250));
    p.drawRoundedRect(QRectF(4, 7, 16, 10), 2, 2);
    p.setBrush(QColor(230, 120, 120));
    p.drawRoundedRect(QRectF(4, 7, 6, 10), 2, 2);
  } else {
    // Solid out to 0.7 of the radius (7 of 10 pixels), then fading to nothing at the rim.
    QRadialGradient g(12, 12, 10);
    g.setColorAt(0, c);
    g.setColorAt(0.7, c);
    g.setColorAt(1, Qt::transparent);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(QRectF(2, 2, 20, 20));
  }
  return px;
}

// The dialog's two illustrations (the marks, then the result), drawn by the
// data generator; a missing file leaves its place empty.
QPixmap Illustration(const char* name) {
  const TStringW dir = GetQVDataFolder(u"Data/Editor/Cutout");
  const QString file = QString::fromUtf16(dir.c_str()) + "/" + QString::fromLatin1(name) + ".png";
  return QPixmap(file);
}

}  // namespace

// Each side is halved or quartered and capped on its own, so the proportions can change: 6000 x
// 3000 at quality 0 gives 2000 x 1500. Quality 2 gives 500 x 500 whatever the overlay's size.
void CutoutWorkSize(int quality, long w, long h, long& outW, long& outH) {
  outW = w;
  outH = h;
  if (quality == 0) {
    outW = std::min(w / 2, 2000L);
    outH = std::min(h / 2, 2000L);
  } else if (quality == 1) {
    outW = std::min(w / 4, 1000L);
    outH = std::min(h / 4, 1000L);
  } else if (quality == 2) {
    outW = outH = 500;
  }
}

// Runs on the worker against the base dialog's work picture; the layer gets the result later, in
// OnResult.
void CEffectCutout::Process(CKXImage* pic) {
  if (pic && pic->IsValid()) pic->Cutout(&m_mask, m_nWidth, m_nHeight);
}

void CEffectInpaint::Process(CKXImage* pic) {
  if (pic && pic->IsValid()) pic->Resynthesizer(&m_mask);
}

void CEffectMaskCutout::Process(CKXImage* pic) {
  if (pic && pic->IsValid()) pic->AlphaSetMask(&m_mask);
}

// The base is constructed before m_nKind, so the dialog number is chosen from the parameter.
CDlgEditorEffectCutout::CDlgEditorEffectCutout(CUTOUT_KIND kind)
    : CKXEffectDialog(kind == CUTOUT_CUT ? 662 : kind == CUTOUT_ERASE ? 663 : 664), m_nKind(kind) {}

void CDlgEditorEffectCutout::CreateControls() {
  auto* box = new QVBoxLayout(this);
  auto* pictures = new QHBoxLayout;
  static const char* const kNames[3][2] = {
      {"CutoutMarks", "CutoutResult"}, {"EraseMarks", "EraseResult"}, {"MaskMarks", "MaskResult"}};
  const int kind = m_nKind == CUTOUT_CUT ? 0 : m_nKind == CUTOUT_ERASE ? 1 : 2;
  for (int i = 0; i < 2; ++i) {
    // The second picture's id is computed, so IDC_RESULT_PICTURE must stay one above
    // IDC_MARKS_PICTURE (1646 + 1 = 1647).
    auto* pic = AddControl(IDC_MARKS_PICTURE + UINT(i), new QLabel(this));
    pic->setPixmap(Illustration(kNames[kind][i]));
    pic->setFixedSize(150, 100);
    pictures->addWidget(pic);
  }
  pictures->addStretch(1);
  box->addLayout(pictures);
  auto* group = AddControl(IDC_BRUSH_GROUP, new QGroupBox(this));
  SetCtrlTextKey(group, QStringLiteral("Brush"));
  auto* g = new QVBoxLayout(group);
  struct Btn {
    UINT id;
    const char* text;
    QColor colour;
  };
  std::vector<Btn> buttons;
  if (m_nKind == CUTOUT_MASK) {
    buttons = {{IDC_CUTOUT_KEEP, "Reserved area", Qt::white}, {IDC_CUTOUT_REMOVE, "Remove area", Qt::black}};
  } else {
    buttons = {{IDC_CUTOUT_KEEP, m_nKind == CUTOUT_ERASE ? "Reference area" : "Reserved area", QColor(0, 200, 0)},
               {IDC_CUTOUT_REMOVE, "Remove area", QColor(230, 0, 0)},
               {IDC_CUTOUT_ERASER, "Eraser", QColor()},
               {IDC_CUTOUT_CLEAR, "Clear all", QColor()}};
  }
  for (const Btn& b : buttons) {
    auto* btn = AddControl(b.id, new CQVFlatButton(this));
    SetCtrlTextKey(btn, b.text);
    if (b.id != IDC_CUTOUT_CLEAR) btn->setIcon(MarkIcon(b.colour, b.id == IDC_CUTOUT_ERASER));
    btn->setCheckable(b.id != IDC_CUTOUT_CLEAR);
    g->addWidget(btn);
    if (b.id == IDC_CUTOUT_CLEAR) {
      connect(btn, &QPushButton::clicked, this, [this] { OnClearAll(); });
    } else {
      // Copied by value: b refers into the local vector, which is gone by the time of a click.
      const UINT id = b.id;
      connect(btn, &QPushButton::clicked, this, [this, id] { OnBrush(id); });
    }
  }
  if (m_nKind == CUTOUT_MASK) {
    auto* levels = AddControl(IDC_CUTOUT_LEVELS, new QPushButton(this));
    levels->setText(qv::UiTr(QStringLiteral("Color Level")) + "\n(" + qv::UiTr(QStringLiteral("Adjust Mask")) + ")");
    g->addWidget(levels);
    connect(levels, &QPushButton::clicked, this, [this] { OnAdjustMask(); });
  }
  box->addWidget(group);
  m_size.Create(this, box, IDC_SIZE_LABEL, IDC_SIZE, IDC_SIZE_SPIN, IDC_SIZE_SLIDER, QStringLiteral("Brush size"));
  // Slider to edit field: the member takes the slider's value, then UpdateData(FALSE) writes it
  // out. The edit handler below goes the other way.
  m_size.onSliderReleased = [this] {
    m_nPenSize = m_size.slider->value();
    UpdateData(FALSE);
    OnSizeChanged();
  };
  m_size.onEditChanged = [this] {
    UpdateData(TRUE);
    m_size.SetSliderPos(m_nPenSize);
    OnSizeChanged();
  };
  if (m_nKind == CUTOUT_CUT) {
    auto* row = new QHBoxLayout;
    auto* l = AddControl(IDC_QUALITY_LABEL, new QLabel(this));
    SetCtrlTextKey(l, QStringLiteral("Anti-aliasing"));
    auto* q = AddControl(IDC_QUALITY, new QComboBox(this));
    // The order is the quality number CutoutWorkSize expects: index 0 high, 1 medium, 2 low.
    for (const char* t : {"High", "Medium", "Low"}) q->addItem(qv::UiTr(QString::fromLatin1(t)));
    row->addWidget(l);
    row->addWidget(q, 1);
    box->addLayout(row);
    connect(q, QOverload<int>::of(&QComboBox::activated), this, [this](int i) { m_nQuality = i; });
  }
  auto* buttonsRow = new QHBoxLayout;
  auto* ok = AddControl(IDC_CUTOUT_OK, new QPushButton(this));
  SetCtrlTextKey(ok, QStringLiteral("Ok"));
  auto* cancel = AddControl(qv::IDCANCEL, new QPushButton(this));
  SetCtrlTextKey(cancel, QStringLiteral("Cancel"));
  buttonsRow->addWidget(ok, 1);
  buttonsRow->addWidget(cancel, 1);
  box->addLayout(buttonsRow);
  connect(ok, &QPushButton::clicked, this, [this] { OnRun(); });
}

void CDlgEditorEffectCutout::DoDataExchange(CDataExchange* pDX) { QV_DDX_Text(pDX, IDC_SIZE, m_nPenSize); }

BOOL CDlgEditorEffectCutout::OnInitDialog() {
  CKXEffectDialog::OnInitDialog();
  // The base closes the dialog during opening when, for example, the layer is locked; no brush may
  // be set then.
  if (IsEnded()) return FALSE;
  SetCaptionKey(m_nKind == CUTOUT_CUT ? QStringLiteral("Cutout")
                                      : m_nKind == CUTOUT_ERASE ? QStringLiteral("Erase") : QStringLiteral("Mask Cutout"));
  CQVCanvas* canvas = HostCanvas();
  // The pen starts at a sixteenth of the canvas's shorter side, but at least 50: 1600 x 1200 gives
  // 75, while 640 x 480 gives 30 and so 50.
  const int c = canvas ? std::min(canvas->GetWidth(), canvas->GetHeight()) / 16 : 0;
  m_nPenSize = c > 49 ? c : 50;
  // Eight times that sixteenth, never under 500: 62 still gives 500, 63 gives 504 and 75 gives
  // 600.
  const int top = c < 63 ? 500 : c * 8;
  m_size.SetRange(1, top);
  m_size.SetSliderPos(m_nPenSize);
  if (auto* q = qobject_cast<QComboBox*>(GetDlgItem(IDC_QUALITY))) q->setCurrentIndex(m_nQuality);
  UpdateData(FALSE);
  QVSetCtrlWidth(this);
  // Comes after the pen size is settled, because BrushFor derives size, spacing and cursor from
  // it.
  OnBrush(IDC_CUTOUT_KEEP);
  return TRUE;
}

int CDlgEditorEffectCutout::CursorRadius() const {
  CQVCanvas* canvas = HostCanvas();
  const float zoom = canvas ? canvas->GetZoom() : 1.f;
  // Below 16 pixels on screen the radius stays at 8, so the cursor remains visible. The halving is
  // in whole numbers: pen 75 at zoom 0.5 gives 37 * 0.5, cut to 18.
  return m_nPenSize * zoom < 16.0f ? 8 : int((m_nPenSize / 2) * zoom);
}

ST_EffectBrush CDlgEditorEffectCutout::BrushFor(UINT id) const {
  ST_EffectBrush b;
  b.nSize = m_nPenSize;
  b.nSpacing = m_nPenSize / 4;
  b.nCursorRadius = CursorRadius();
  COLORREF rgb = 0;
  BYTE alpha = 0;
  if (m_nKind == CUTOUT_MASK) {
    b.nOpacity = 255;
    rgb = id == IDC_CUTOUT_KEEP ? 0xFFFFFF : 0;
    alpha = 255;
  } else if (id == IDC_CUTOUT_ERASER) {
    // Colour and alpha stay 0, so the eraser stamps full-strength transparency.
    b.nOpacity = 255;
  } else {
    b.nOpacity = 160;
    // A COLORREF keeps red in its low byte: 0x0000FF is the red remove mark, 0x00FF00 the green
    // keep mark.
    rgb = id == IDC_CUTOUT_REMOVE ? 0x0000FF : 0x00FF00;
    alpha = 160;
  }
  b.color = CKXGraphicsColor::RGBtoRGBQUAD(rgb);
  b.color.rgbReserved = alpha;
  return b;
}

void CDlgEditorEffectCutout::OnBrush(UINT id) {
  m_nPushed = id;
  // Makes the checkable buttons exclusive, and checks the current one again when a second click
  // has toggled it off. A kind without an eraser button skips it.
  for (UINT b : {IDC_CUTOUT_KEEP, IDC_CUTOUT_REMOVE, IDC_CUTOUT_ERASER})
    if (auto* btn = qobject_cast<QPushButton*>(GetDlgItem(b))) btn->setChecked(b == id);
  if (!HostAlive()) return;
  m_pHost->CreateOverlayImage();
  m_pHost->SetEffectBrush(BrushFor(id));
}

void CDlgEditorEffectCutout::OnSizeChanged() {
  if (!HostAlive()) return;
  ST_EffectBrush b = BrushFor(m_nPushed ? m_nPushed : IDC_CUTOUT_KEEP);
  b.bSetTool = false;  // tool and colour stay as they are
  b.nOpacity = (m_nKind != CUTOUT_MASK && m_nPushed != IDC_CUTOUT_ERASER) ? 160 : 255;
  m_pHost->SetEffectBrush(b);
}

void CDlgEditorEffectCutout::OnClearAll() {
  if (HostAlive()) m_pHost->ClearOverlayImage();
}

void CDlgEditorEffectCutout::OnRun() {
  if (HostAlive()) m_pHost->OnToolPoint();
  m_bRefreshCanvas = 1;
  // The base's OnOK disables only qv::IDOK, an id this dialog doesn't create, so its own button is
  // disabled here against a second run.
  if (QWidget* ok = GetDlgItem(IDC_CUTOUT_OK)) ok->setEnabled(false);
  // Must precede OnOK, which finds the task, sets m_bOKPending and returns; OnResult then closes
  // the dialog. With no task, OnOK would close at once with nothing applied.
  StartPreviewTask();
  OnOK();
}

void CDlgEditorEffectCutout::OnAdjustMask() {
  CDlgEditorEffectColorLevel levels;
  // Makes the levels dialog take the overlay as its source and write its result back there,
  // instead of into the layer.
  levels.m_bOverlay = 1;
  levels.DoModal();
}

CProcessBase* CDlgEditorEffectCutout::CreateProcess() {
  // The mask is a copy, so later changes to the overlay don't reach the worker. Without a live
  // host or an overlay it stays empty. The caller owns the returned object.
  CKXImage* ov = HostAlive() ? m_pHost->GetOverlayImage() : nullptr;
  CKXImage mask;
  if (ov) mask.Copy(*ov);
  if (m_nKind == CUTOUT_ERASE) return new CEffectInpaint(mask);
  if (m_nKind == CUTOUT_MASK) return new CEffectMaskCutout(mask);
  long w = 0, h = 0;
  CutoutWorkSize(m_nQuality, long(mask.GetWidth()), long(mask.GetHeight()), w, h);
  return new CEffectCutout(mask, w, h);
}
