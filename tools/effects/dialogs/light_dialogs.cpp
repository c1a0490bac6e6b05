/*
 * Implements five effect dialogs that turn control changes into parameters for a run. A control's
 * handler stores the value in a member and sets the run flag; when the base starts the run,
 * CreateProcess copies the members into a described effect. Opening goes through the base first,
 * then sets slider ranges and positions, then writes the members to the edits. Sunshine and lens
 * flare also keep a reduced copy of the source, on which they draw the effect at once on the
 * dialog's thread. They hold the centre twice, in reduced and in source pixels, linked by one
 * scale.
 */
#include "tools/effects/dialogs/light_dialogs.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QMouseEvent>
#include <QRadioButton>

#include <algorithm>

#include "kximage/kxgraphics.h"

namespace {

// Starts from the table entry's own arguments, so whatever fill leaves alone keeps the entry's
// start value. fill is called before this returns, so it may capture the dialog. An unknown name
// gives null, which the base takes as a run that does nothing.
CProcessBase* Described(const char* name, const std::function<void(ST_EffectArgs&)>& fill) {
  const ST_EffectDescription* d = FindEffectDescription(name);
  if (!d) return nullptr;
  ST_EffectArgs a = d->StartArgs();
  fill(a);
  return new CEffectDescribed(d, a);
}

// The start colour is both the current choice and what the Automatic button returns to. Its alpha
// is lost on the way, as a COLORREF has none.
qv::CColorButton* MakeColorButton(CKXEffectDialog* dlg, UINT id, QBoxLayout* box, RGBQUAD start) {
  auto* b = dlg->AddControl(id, new qv::CColorButton(dlg));
  b->EnableAutomaticButton(QStringLiteral("Automatic"), EffectColorRefOf(start));
  b->EnableOtherButton(QStringLiteral("Other"));
  b->SetColor(EffectColorRefOf(start));
  box->addWidget(b, 0, Qt::AlignLeft);
  return b;
}

// Slider and edit of a row change one member; each asks for a run.
void Bind(CKXEffectDialog* dlg, CEffectValueRow& row, int& member, const std::function<void()>& after = {}) {
  // The lambdas keep references to row and member, so both must live as long as the callbacks;
  // here they are members of the same dialog. Reading all edits first keeps what was typed in the
  // other fields, since the later write refreshes every field. With 50 in the edit and the slider
  // released at 70, the member is first 50, then 70, and 70 is written back.
  row.onSliderReleased = [dlg, &row, &member, after] {
    dlg->UpdateData(TRUE);
    member = row.slider->value();
    dlg->UpdateData(FALSE);
    if (after) after();
    dlg->m_bRunPending = 1;
  };
  // The opposite direction: the edit's text becomes the member, and the slider follows it.
  row.onEditChanged = [dlg, &row, &member, after] {
    dlg->UpdateData(TRUE);
    row.SetSliderPos(member);
    if (after) after();
    dlg->m_bRunPending = 1;
  };
}

}  // namespace

RGBQUAD EffectColourOf(COLORREF c) {
  RGBQUAD q = CKXGraphicsColor::RGBtoRGBQUAD(c);
  q.rgbReserved = 255;
  return q;
}

// Red goes into the lowest byte and alpha is dropped: blue 255, green 255, red 60 gives 0xFFFF3C.
COLORREF EffectColorRefOf(RGBQUAD c) { return COLORREF(c.rgbRed | (c.rgbGreen << 8) | (c.rgbBlue << 16)); }

// ---- blinds ----

void CDlgEditorEffectBlinds::CreateControls() {
  auto* box = new QVBoxLayout(this);
  m_wndColor = MakeColorButton(this, IDC_COLOR, box, m_rgbColor);
  auto* orient = new QHBoxLayout;
  auto* h = AddControl(IDC_HORIZONTAL, new QRadioButton(this));
  auto* v = AddControl(IDC_VERTICAL, new QRadioButton(this));
  SetCtrlTextKey(h, QStringLiteral("Horizontal"));
  SetCtrlTextKey(v, QStringLiteral("Vertical"));
  orient->addWidget(h);
  orient->addWidget(v);
  box->addLayout(orient);
  m_opacity.Create(this, box, IDC_OPACITY_LABEL, IDC_OPACITY, IDC_OPACITY_SPIN, IDC_OPACITY_SLIDER,
                   QStringLiteral("Opacity"));
  m_width.Create(this, box, IDC_WIDTH_LABEL, IDC_WIDTH, IDC_WIDTH_SPIN, IDC_WIDTH_SLIDER, QStringLiteral("Width"));
  box->addLayout(MakeOkCancelRow());
  Bind(this, m_opacity, m_nOpacity);
  Bind(this, m_width, m_nWidth);
  connect(h, &QRadioButton::clicked, this, [this] { OnOrientation(0); });
  connect(v, &QRadioButton::clicked, this, [this] { OnOrientation(1); });
  connect(m_wndColor, &qv::CColorButton::colorChosen, this, [this](unsigned c) { OnColor(COLORREF(c)); });
}

// Only the numbers are exchanged here; colour and orientation are stored by their own handlers.
void CDlgEditorEffectBlinds::DoDataExchange(CDataExchange* pDX) {
  QV_DDX_Text(pDX, IDC_OPACITY, m_nOpacity);
  QV_DDX_Text(pDX, IDC_WIDTH, m_nWidth);
}

BOOL CDlgEditorEffectBlinds::OnInitDialog() {
  CKXEffectDialog::OnInitDialog();
  // The base may already have ended the dialog while opening, so this is asked before any further
  // setup.
  if (IsEnded()) return FALSE;
  if (!CheckHostLayer()) return FALSE;
  SetCaptionKey(QStringLiteral("Blinds"));
  m_opacity.SetRange(1, 100);
  m_opacity.SetSliderPos(m_nOpacity);
  static_cast<QRadioButton*>(GetDlgItem(m_nOrientation ? IDC_VERTICAL : IDC_HORIZONTAL))->setChecked(true);
  // The width limit is the side the blinds are counted along: for an 800 by 600 picture, 600 when
  // horizontal and 800 when vertical. The lower bound of 1 keeps the range valid for an empty
  // source.
  const int side = int(m_nOrientation ? m_imgSource.GetWidth() : m_imgSource.GetHeight());
  m_width.SetRange(1, std::max(1, side));
  m_width.SetSliderPos(m_nWidth);
  UpdateData(FALSE);
  QVSetCtrlWidth(this);
  return TRUE;
}

void CDlgEditorEffectBlinds::OnOrientation(int vertical) {
  // Uses the argument because m_nOrientation still holds the old direction until further down.
  const int side = int(vertical ? m_imgSource.GetWidth() : m_imgSource.GetHeight());
  m_width.SetRange(1, std::max(1, side));
  m_width.SetSliderPos(m_nWidth);
  m_nOrientation = vertical;
  UpdateData(FALSE);
  RequestRun();
}

void CDlgEditorEffectBlinds::OnColor(COLORREF c) {
  m_rgbColor = EffectColourOf(c);
  RequestRun();
}

CProcessBase* CDlgEditorEffectBlinds::CreateProcess() {
  // The slot numbers in v belong to the table entry, so their order here must match what that
  // entry reads.
  return Described("Blinds", [this](ST_EffectArgs& a) {
    a.v[0] = m_nOpacity;
    a.v[1] = m_nWidth;
    a.v[2] = m_nOrientation ? 1 : 0;
    a.colour = m_rgbColor;
  });
}

// ---- the centre dialogs ----

CKXPreviewWnd* CEffectCentreDialog::MakePreview(QBoxLayout* box) {
  m_wndPreview = AddControl(IDC_PREVIEW, new CKXPreviewWnd(this));
  m_wndPreview->setFixedSize(352, 292);
  m_wndPreview->SetNewCursor(Qt::CrossCursor);
  box->addWidget(m_wndPreview);
  // Clicks anywhere in the window count, also beside the picture.
  struct Filter : QObject {
    CEffectCentreDialog* d;
    // The dialog is the filter's parent, so Qt deletes the filter with it and d stays valid for
    // the filter's life.
    explicit Filter(CEffectCentreDialog* dd) : QObject(dd), d(dd) {}
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() != QEvent::MouseButtonPress) return false;
      auto* me = static_cast<QMouseEvent*>(e);
      if (me->button() != Qt::LeftButton) return false;
      // The position is relative to the preview window, as the filter is installed on that widget.
      // Returning true afterwards keeps the press from the preview's own handler; other events
      // pass through.
      d->OnPreviewClick(me->pos());
      return true;
    }
  };
  m_wndPreview->installEventFilter(new Filter(this));
  return m_wndPreview;
}

void CEffectCentreDialog::SetupPreview() {
  // Leaving early keeps the scale at 1 and the reduced picture invalid, which the click and redraw
  // code test before drawing.
  if (!m_wndPreview || !m_imgSource.IsValid()) return;
  const QSize pic(int(m_imgSource.GetWidth()), int(m_imgSource.GetHeight()));
  const QRect fit = CalcFitRect(pic, m_wndPreview->rect().adjusted(1, 1, -1, -1));
  if (fit.isEmpty()) return;
  // One scale serves both directions: a 1400 by 700 source fitted 350 wide gives 0.25 and a height
  // of 175. A very flat picture still keeps one row.
  m_dScale = double(fit.width()) / pic.width();
  m_imgSource.Zoom(fit.width(), std::max(1, int(pic.height() * m_dScale)), &m_imgPreviewSource);
  m_wndPreview->SetImage(m_imgPreviewSource.ToQImage());
}

void CEffectCentreDialog::OnPreviewClick(QPoint client) {
  if (!m_wndPreview || !m_imgPreviewSource.IsValid()) return;
  const QSize size(int(m_imgPreviewSource.GetWidth()), int(m_imgPreviewSource.GetHeight()));
  const QRect fit = CalcFitRect(size, m_wndPreview->rect());
  const int x = client.x() - fit.left();
  // Rows are counted from the bottom, so the client's y is flipped. With a 350 by 175 picture
  // placed at left 1, top 58 and a scale of 0.25, a click at (101, 100) gives (100, 133) in the
  // preview and (400, 532) in the source. Nothing is clamped, so a click beside the picture sets a
  // centre outside it.
  const int y = size.height() - (client.y() - fit.top());
  m_ptPreviewCenter = POINT{x, y};
  m_ptCenter = POINT{LONG(x / m_dScale), LONG(y / m_dScale)};
  UpdatePreview();
  // Needed for lens flare, whose UpdatePreview does not ask for a run. For sunshine it only sets
  // the same flag again.
  RequestRun();
}

// ---- sunshine ----

void CDlgEditorEffectSupernova::CreateControls() {
  auto* outer = new QVBoxLayout(this);  // the progress bar goes below
  auto* box = new QHBoxLayout;
  outer->addLayout(box);
  auto* left = new QVBoxLayout;
  MakePreview(left);
  box->addLayout(left);
  auto* right = new QVBoxLayout;
  m_wndColor = MakeColorButton(this, IDC_COLOR, right, m_rgbColor);
  m_radius.Create(this, right, IDC_RADIUS_LABEL, IDC_RADIUS, IDC_RADIUS_SPIN, IDC_RADIUS_SLIDER,
                  QStringLiteral("Radius"));
  m_spokes.Create(this, right, IDC_SPOKES_LABEL, IDC_SPOKES, IDC_SPOKES_SPIN, IDC_SPOKES_SLIDER,
                  QStringLiteral("Spokes"));
  right->addStretch(1);
  right->addLayout(MakeOkCancelRow());
  box->addLayout(right);
  // Bind calls this after storing the new value, so the preview is drawn with it.
  auto update = [this] { UpdatePreview(); };
  Bind(this, m_radius, m_nRadius, update);
  Bind(this, m_spokes, m_nSpokes, update);
  connect(m_wndColor, &qv::CColorButton::colorChosen, this, [this](unsigned c) { OnColor(COLORREF(c)); });
}

void CDlgEditorEffectSupernova::DoDataExchange(CDataExchange* pDX) {
  QV_DDX_Text(pDX, IDC_RADIUS, m_nRadius);
  QV_DDX_Text(pDX, IDC_SPOKES, m_nSpokes);
}

BOOL CDlgEditorEffectSupernova::OnInitDialog() {
  CKXEffectDialog::OnInitDialog();
  if (IsEnded()) return FALSE;
  SetCaptionKey(QStringLiteral("Sunshine"));
  if (!CheckHostLayer()) return FALSE;
  m_radius.SetRange(1, 999);
  m_radius.SetSliderPos(m_nRadius);
  m_spokes.SetRange(1, 360);
  m_spokes.SetSliderPos(m_nSpokes);
  SetupPreview();
  // Must follow SetupPreview, which sets the scale. The multiplication undoes the division made
  // for a click: (400, 532) at 0.25 is (100, 133) again.
  m_ptPreviewCenter = POINT{LONG(m_ptCenter.x * m_dScale), LONG(m_ptCenter.y * m_dScale)};
  // This also asks for a run, so the start values reach the layer without any change by the user.
  UpdatePreview();
  UpdateData(FALSE);
  QVSetCtrlWidth(this);
  return TRUE;
}

// Scaled like the picture so that the preview has the proportions of the full size, but at least
// 1: at 0.25 a radius of 10 becomes 2, and 3 becomes 1 instead of 0.
int CDlgEditorEffectSupernova::PreviewRadius() const { return std::max(1, int(m_nRadius * m_dScale)); }

void CDlgEditorEffectSupernova::UpdatePreview() {
  // Comes before the check, so a changed parameter still reaches the layer when there is no
  // reduced picture.
  RequestRun();
  if (!m_imgPreviewSource.IsValid()) return;
  // Each redraw starts from a fresh copy; drawing into the reduced source itself would pile one
  // effect on another. The spoke count is not a length and is passed unscaled.
  CKXImage pic(m_imgPreviewSource);
  pic.EffectSupernova(m_ptPreviewCenter, m_rgbColor, PreviewRadius(), m_nSpokes);
  m_wndPreview->SetImage(pic.ToQImage());
}

void CDlgEditorEffectSupernova::OnColor(COLORREF c) {
  m_rgbColor = EffectColourOf(c);
  // Asks for the run as well, so no separate request is needed.
  UpdatePreview();
}

CProcessBase* CDlgEditorEffectSupernova::CreateProcess() {
  return Described("Supernova", [this](ST_EffectArgs& a) {
    // Radius and centre go out in source pixels, not in the preview's.
    a.v[0] = m_nRadius;
    a.v[1] = m_nSpokes;
    a.centre = m_ptCenter;
    a.colour = m_rgbColor;
  });
}

// ---- lens flare ----

void CDlgEditorEffectLensFlare::CreateControls() {
  auto* outer = new QVBoxLayout(this);  // the progress bar goes below
  auto* box = new QHBoxLayout;
  outer->addLayout(box);
  auto* left = new QVBoxLayout;
  MakePreview(left);
  box->addLayout(left);
  auto* right = new QVBoxLayout;
  right->addStretch(1);
  right->addLayout(MakeOkCancelRow());
  box->addLayout(right);
}

BOOL CDlgEditorEffectLensFlare::OnInitDialog() {
  CKXEffectDialog::OnInitDialog();
  if (IsEnded()) return FALSE;
  SetCaptionKey(QStringLiteral("Lens Flare"));
  if (!CheckHostLayer()) return FALSE;
  // Shows the plain reduced source; the flare is first drawn there when a click sets the centre.
  SetupPreview();
  QVSetCtrlWidth(this);
  return TRUE;
}

// Draws the preview only; the run is asked for by OnPreviewClick.
void CDlgEditorEffectLensFlare::UpdatePreview() {
  if (!m_imgPreviewSource.IsValid()) return;
  CKXImage pic(m_imgPreviewSource);
  pic.EffectLensFlare(m_ptPreviewCenter);
  m_wndPreview->SetImage(pic.ToQImage());
}

CProcessBase* CDlgEditorEffectLensFlare::CreateProcess() {
  return Described("LensFlare", [this](ST_EffectArgs& a) { a.centre = m_ptCenter; });
}

// ---- transparent colour ----

void CDlgEditorEffectTransparentColor::CreateControls() {
  auto* box = new QVBoxLayout(this);
  auto* l = AddControl(IDC_COLOR_LABEL, new QLabel(this));
  SetCtrlTextKey(l, QStringLiteral("Transparent color"));
  box->addWidget(l);
  m_wndColor = MakeColorButton(this, IDC_COLOR, box, m_rgbColor);
  m_tolerance.Create(this, box, IDC_TOLERANCE_LABEL, IDC_TOLERANCE, IDC_TOLERANCE_SPIN, IDC_TOLERANCE_SLIDER,
                     QStringLiteral("Tolerance"));
  m_opacity.Create(this, box, IDC_OPACITY_LABEL, IDC_OPACITY, IDC_OPACITY_SPIN, IDC_OPACITY_SLIDER,
                   QStringLiteral("Opacity"));
  box->addLayout(MakeOkCancelRow());
  Bind(this, m_tolerance, m_nTolerance);
  Bind(this, m_opacity, m_nOpacity);
  connect(m_wndColor, &qv::CColorButton::colorChosen, this, [this](unsigned c) { OnColor(COLORREF(c)); });
}

void CDlgEditorEffectTransparentColor::DoDataExchange(CDataExchange* pDX) {
  QV_DDX_Text(pDX, IDC_TOLERANCE, m_nTolerance);
  QV_DDX_Text(pDX, IDC_OPACITY, m_nOpacity);
}

BOOL CDlgEditorEffectTransparentColor::OnInitDialog() {
  CKXEffectDialog::OnInitDialog();
  if (IsEnded()) return FALSE;
  SetCaptionKey(QStringLiteral("Transparent color"));
  if (!CheckHostLayer()) return FALSE;
  // The colour of the picture's first pixel, as the library gives it.
  if (m_imgSource.IsValid()) m_rgbColor = m_imgSource.GetPixelColor(0, 0, true);
  // Replaces the start colour given when the button was made, so Automatic now returns to the
  // picture's own first pixel. With an invalid source the member's earlier colour stays.
  m_wndColor->EnableAutomaticButton(QStringLiteral("Automatic"), EffectColorRefOf(m_rgbColor));
  m_wndColor->SetColor(EffectColorRefOf(m_rgbColor));
  m_tolerance.SetRange(0, 100);
  m_tolerance.SetSliderPos(m_nTolerance);
  m_opacity.SetRange(0, 100);
  m_opacity.SetSliderPos(m_nOpacity);
  UpdateData(FALSE);
  QVSetCtrlWidth(this);
  return TRUE;
}

void CDlgEditorEffectTransparentColor::OnColor(COLORREF c) {
  m_rgbColor = EffectColourOf(c);
  RequestRun();
}

CProcessBase* CDlgEditorEffectTransparentColor::CreateProcess() {
  return Described("SetTransparentColor", [this](ST_EffectArgs& a) {
    // Tolerance comes first, then opacity, as the table entry's slots require.
    a.v[0] = m_nTolerance;
    a.v[1] = m_nOpacity;
    a.colour = m_rgbColor;
  });
}

// ---- curve ----

CDlgEditorEffectCurve::CDlgEditorEffectCurve() : CKXEffectDialog(649) {
  // Each level maps to itself, so a run before the first curve edit, for instance after a channel
  // change, works with a defined and neutral table.
  for (int i = 0; i < 256; ++i) m_byLevels[i] = BYTE(i);
}

void CDlgEditorEffectCurve::CreateControls() {
  auto* box = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  auto* l = AddControl(IDC_CHANNEL_LABEL, new QLabel(this));
  SetCtrlTextKey(l, QStringLiteral("Channel"));
  m_wndChannel = AddControl(IDC_CHANNEL, new QComboBox(this));
  m_wndChannel->addItems({"RGB", "R", "G", "B"});
  top->addWidget(l);
  top->addWidget(m_wndChannel, 1);
  box->addLayout(top);
  m_wndCurve = AddControl(IDC_CURVE, new CQVCurveWnd(this));
  m_wndCurve->setMinimumSize(280, 256);
  box->addWidget(m_wndCurve, 1);
  box->addLayout(MakeOkCancelRow());
  // activated is sent only for a choice by the user, not when code sets the index.
  connect(m_wndChannel, QOverload<int>::of(&QComboBox::activated), this, [this](int i) { OnChannelChanged(i); });
  connect(m_wndCurve, &CQVPictureCtrl::changed, this, [this] { OnCurveChanged(); });
}

BOOL CDlgEditorEffectCurve::OnInitDialog() {
  CKXEffectDialog::OnInitDialog();
  if (IsEnded()) return FALSE;
  SetCaptionKey(QStringLiteral("Curve"));
  QVSetCtrlWidth(this);
  return TRUE;
}

void CDlgEditorEffectCurve::OnChannelChanged(int selection) {
  // Indexed by the combo's item order, RGB, R, G, B, so both lists must change together. The
  // single channels are the bits 1, 2 and 4, and 7 is all three; an index outside the list also
  // gives 7.
  static const int kMask[4] = {7, 1, 2, 4};
  m_nChannel = kMask[selection >= 0 && selection < 4 ? selection : 0];
  RequestRun();  // the levels stay until the curve is edited
}

void CDlgEditorEffectCurve::OnCurveChanged() {
  // Fetches the whole table of 256 levels on every change, so m_byLevels must keep that size.
  m_wndCurve->GetImageLevel(m_byLevels);
  RequestRun();
}

CProcessBase* CDlgEditorEffectCurve::CreateProcess() {
  return Described("Curve", [this](ST_EffectArgs& a) {
    // The levels are copied, not pointed to, so a curve edit during a run cannot alter the table
    // the worker is using.
    std::copy(m_byLevels, m_byLevels + 256, a.levels);
    a.v[0] = m_nChannel;
  });
}
