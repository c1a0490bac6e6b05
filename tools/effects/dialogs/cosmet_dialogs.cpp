/*
 * Applies make-up effects with a colour, an opacity and, for four of the kinds, a template picture
 * picked from a folder. The lip gloss dialog owns the colour and opacity handling, and the
 * cosmetic colour dialog builds on it with a template list. Opacity travels as the alpha in
 * m_colColor.rgbReserved, so it is recomputed whenever opacity or colour changes. Thumbnails are
 * made by a worker and handed to the list through a queued signal; that worker is stopped before
 * the list is rebuilt and before the dialog closes or is destroyed.
 */
#include "tools/effects/dialogs/cosmet_dialogs.h"

#include <QBoxLayout>
#include <QDir>
#include <QPainter>
#include <QPushButton>

#include "core/qvfolder.h"
#include "kximage/effect_descriptions.h"
#include "kximage/kxgraphics.h"

namespace {

QString Q(const TStringW& s) { return QString::fromUtf16(s.c_str()); }
TStringW T(const QString& s) { return TStringW(reinterpret_cast<const WCHAR*>(s.utf16())); }

constexpr int kThumbW = 96, kThumbH = 64;

}  // namespace

// Fits a picture into the 96 by 64 cell, centred and in proportion. 400 by 200 has ratio 0.5 and
// becomes 96 by 48 at (0, 8); 200 by 400 has ratio 2 and becomes 32 by 64 at (32, 0). A picture
// smaller than the cell both ways is not enlarged: 50 by 40 sits at (23, 12). A size of zero or
// less gives an empty rectangle.
QRect CosmetThumbRect(int w, int h) {
  if (w <= 0 || h <= 0) return QRect();
  int fw = w, fh = h;
  if (w >= kThumbW || h >= kThumbH) {
    const float r = float(h) / float(w);
    if (r > 2.0f / 3.0f) {
      fw = int(64 / r);
      fh = 64;
    } else {
      fw = 96;
      fh = int(r * 96);
    }
  }
  return QRect((kThumbW - fw) / 2, (kThumbH - fh) / 2, fw, fh);
}

// Returns a full cell whatever happens: a null path or a file that fails to load leaves a white
// cell with its frame. It works on QImage throughout because it runs on the worker, where QPixmap
// is not to be used.
QImage CosmetThumbnail(const WCHAR* path) {
  QImage out(kThumbW, kThumbH, QImage::Format_RGB32);
  out.fill(Qt::white);
  CKXImage t;
  if (path && t.LoadFile(path) && t.IsValid()) {
    // Our templates are dark shapes on transparent white: laid over white
    // by their alpha they show as they will paint.
    const QImage pic = t.ToQImage().convertToFormat(QImage::Format_ARGB32);
    const QRect r = CosmetThumbRect(pic.width(), pic.height());
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(r, pic);
  }
  // The painter above ended with its block; an image takes only one active painter at a time.
  QPainter p(&out);
  p.setPen(QColor(192, 192, 192));
  // A one-pixel outline covers one pixel more than the given size, hence the minus one.
  p.drawRect(0, 0, kThumbW - 1, kThumbH - 1);
  return out;
}

// The folder order must match the kind numbers, as must the captions in OnInitDialog. A kind
// outside 0 to 3 gives an empty string.
TStringW CosmetTemplateFolder(int kind) {
  static const WCHAR* const kFolders[4] = {u"Data/Frame/Cosmet/EyeBrow", u"Data/Frame/Cosmet/EyeLash",
                                           u"Data/Frame/Cosmet/EyeShadow", u"Data/Frame/Cosmet/Blush"};
  if (kind < 0 || kind > 3) return TStringW();
  return GetQVDataFolder(kFolders[kind]);
}

// Like the other Process methods here, leaves a null or invalid picture alone.
void CEffectEyeBrow::Process(CKXImage* pic) {
  if (pic && pic->IsValid()) pic->EyeBrow(m_strTemplate.c_str(), m_colColor);
}
void CEffectEyeLash::Process(CKXImage* pic) {
  if (pic && pic->IsValid()) pic->EyeLash(m_strTemplate.c_str(), m_nColor);
}
// A null path becomes an empty string and a null colour array three zeros.
CEffectEyeShadow::CEffectEyeShadow(const WCHAR* path, const DWORD* colors) : m_strTemplate(path ? path : u"") {
  for (int i = 0; i < 3; ++i) m_nColors[i] = colors ? colors[i] : 0;
}
void CEffectEyeShadow::Process(CKXImage* pic) {
  if (pic && pic->IsValid()) pic->EyeShadow(m_strTemplate.c_str(), m_nColors);
}
void CEffectBlush::Process(CKXImage* pic) {
  if (pic && pic->IsValid()) pic->Blush(m_strTemplate.c_str(), m_nColor);
}
void CEffectLipGloss::Process(CKXImage* pic) {
  if (pic && pic->IsValid()) pic->LipGloss(m_colColor);
}

// ---- lip gloss (and the colour row both share) ----

void CDlgEditorEffectLipGloss::AddColourRow(QBoxLayout* box) {
  auto* row = new QHBoxLayout;
  m_btnColor = AddControl(IDC_COLOR, new qv::CColorButton(this));
  row->addWidget(m_btnColor);
  box->addLayout(row);
  m_opacity.Create(this, box, IDC_OPACITY_LABEL, IDC_OPACITY, IDC_OPACITY_SPIN, IDC_OPACITY_SLIDER,
                   QStringLiteral("Opacity"));
  // UpdateData(TRUE) refills m_nOpacity from the edit's old text, so the slider is read after it
  // and then written to the edit. The alpha comes last, from the final percentage.
  m_opacity.onSliderReleased = [this] {
    UpdateData(TRUE);
    m_nOpacity = m_opacity.slider->value();
    UpdateData(FALSE);
    m_colColor.rgbReserved = EffectPercentToAlpha(m_nOpacity);
    RequestRun();
  };
  m_opacity.onEditChanged = [this] {
    UpdateData(TRUE);
    m_opacity.SetSliderPos(m_nOpacity);
    m_colColor.rgbReserved = EffectPercentToAlpha(m_nOpacity);
    // Runs at the next tick (or at OK): what the edit shows is applied.
    RequestRun();
  };
  connect(m_btnColor, &qv::CColorButton::colorChosen, this, [this](unsigned c) { OnColor(COLORREF(c), false); });
}

void CDlgEditorEffectLipGloss::CreateControls() {
  auto* box = new QVBoxLayout(this);
  AddColourRow(box);
  box->addLayout(MakeOkCancelRow());
}

// Only the opacity is exchanged; the colour reaches its member through OnColor.
void CDlgEditorEffectLipGloss::DoDataExchange(CDataExchange* pDX) { QV_DDX_Text(pDX, IDC_OPACITY, m_nOpacity); }

BOOL CDlgEditorEffectLipGloss::OnInitDialog() {
  CKXEffectDialog::OnInitDialog();
  if (IsEnded()) return FALSE;
  if (!CheckHostLayer()) return FALSE;
  m_colStart = m_colColor;
  const COLORREF start = COLORREF(m_colColor.rgbRed | (m_colColor.rgbGreen << 8) | (m_colColor.rgbBlue << 16));
  // The automatic choice is the colour the dialog opened with, not a fixed one.
  m_btnColor->EnableAutomaticButton(QStringLiteral("Automatic"), start);
  m_btnColor->EnableOtherButton(QStringLiteral("Other"));
  m_btnColor->SetColor(start);
  m_opacity.SetRange(0, 100);
  m_opacity.SetSliderPos(m_nOpacity);
  UpdateData(FALSE);
  // The derived dialog comes through here with its own template id and sets its caption
  // afterwards.
  if (GetTemplateId() == 710) SetCaptionKey(QStringLiteral("Lip Gloss"));
  QVSetCtrlWidth(this);
  return TRUE;
}

// Copies the three colour bytes and takes the alpha from the current opacity, so picking a colour
// never resets the opacity.
void CDlgEditorEffectLipGloss::OnColor(COLORREF c, bool automatic) {
  if (automatic) c = m_btnColor->GetAutomaticColor();
  const RGBQUAD q = CKXGraphicsColor::RGBtoRGBQUAD(c);
  m_colColor.rgbRed = q.rgbRed;
  m_colColor.rgbGreen = q.rgbGreen;
  m_colColor.rgbBlue = q.rgbBlue;
  m_colColor.rgbReserved = EffectPercentToAlpha(m_nOpacity);
  RequestRun();
}

CProcessBase* CDlgEditorEffectLipGloss::CreateProcess() { return new CEffectLipGloss(m_colColor); }

// ---- cosmetic colour ----

CDlgEditorEffectCosmetColor::~CDlgEditorEffectCosmetColor() { StopThumbnails(); }

void CDlgEditorEffectCosmetColor::CreateControls() {
  auto* outer = new QVBoxLayout(this);  // the progress bar goes below
  auto* box = new QHBoxLayout;
  outer->addLayout(box);
  auto* left = new QVBoxLayout;
  m_wndTemplates = AddControl(IDC_TEMPLATES, new QListWidget(this));
  m_wndTemplates->setViewMode(QListView::IconMode);
  m_wndTemplates->setIconSize(QSize(kThumbW, kThumbH));
  // Cells of 107 by 75, leaving room around the 96 by 64 icon.
  m_wndTemplates->setGridSize(QSize(101 + 6, 69 + 6));
  m_wndTemplates->setMovement(QListView::Static);
  m_wndTemplates->setResizeMode(QListView::Adjust);
  m_wndTemplates->setMinimumSize(496, 332);
  left->addWidget(m_wndTemplates, 1);
  AddColourRow(left);
  box->addLayout(left, 1);
  auto* right = new QVBoxLayout;
  auto* ok = AddControl(qv::IDOK, new QPushButton(this));
  SetCtrlTextKey(ok, QStringLiteral("Ok"));
  ok->setDefault(true);
  auto* cancel = AddControl(qv::IDCANCEL, new QPushButton(this));
  SetCtrlTextKey(cancel, QStringLiteral("Cancel"));
  right->addWidget(ok);
  right->addWidget(cancel);
  right->addStretch(1);
  box->addLayout(right);
  // The row serves as the index into m_lstTemplateNames, so the list must keep the order of the
  // names.
  connect(m_wndTemplates, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* it) { OnTemplateClicked(m_wndTemplates->row(it)); });
  // Queued, so the icon is set from the dialog's event loop, where QPixmap may be used. A
  // thumbnail can still arrive after the list has changed, hence the test for a missing item.
  connect(this, &CDlgEditorEffectCosmetColor::thumbnailReady, this,
          [this](int i, QImage img) {
            if (QListWidgetItem* it = m_wndTemplates->item(i)) it->setIcon(QIcon(QPixmap::fromImage(img)));
          },
          Qt::QueuedConnection);
}

// Lists the files by name and chooses the first as the template. An empty folder leaves
// m_strTemplate as it was.
void CDlgEditorEffectCosmetColor::ScanTemplates(const TStringW& folder) {
  m_strFolder = folder;
  m_lstTemplateNames.clear();
  const QStringList names = QDir(Q(folder)).entryList(QDir::Files, QDir::Name);
  for (const QString& n : names) m_lstTemplateNames.push_back(T(n));
  if (!m_lstTemplateNames.empty()) m_strTemplate = folder + u"/" + m_lstTemplateNames.front();
}

BOOL CDlgEditorEffectCosmetColor::OnInitDialog() {
  if (!CDlgEditorEffectLipGloss::OnInitDialog()) return FALSE;
  static const char* const kCaptions[4] = {"Eye Brow", "Eye Lash", "Eye Shadow", "Blush"};
  if (m_nKind >= 0 && m_nKind < 4) SetCaptionKey(QString::fromLatin1(kCaptions[m_nKind]));
  // A worker from an earlier opening must not deliver into the list being rebuilt.
  StopThumbnails();
  // A folder already set wins over the standard one for the kind.
  if (m_nKind >= 0 && m_nKind < 4) ScanTemplates(m_strFolder.IsEmpty() ? CosmetTemplateFolder(m_nKind) : m_strFolder);
  m_wndTemplates->clear();
  QPixmap blank(kThumbW, kThumbH);
  blank.fill(Qt::white);
  // One blank item per name, in the same order, so thumbnail i later finds row i.
  for (size_t i = 0; i < m_lstTemplateNames.size(); ++i) m_wndTemplates->addItem(new QListWidgetItem(QIcon(blank), QString()));
  // The thread reads its own copies of the names.
  std::vector<TStringW> paths;
  for (const TStringW& n : m_lstTemplateNames) paths.push_back(m_strFolder + u"/" + n);
  // The stop request is checked before each picture, so stopping waits for one thumbnail at most,
  // not the whole folder. The image is moved into the delivery along with its row number.
  m_thumbs.Start([this, paths](qvwork::CWorkRun& run) {
    for (size_t i = 0; i < paths.size() && !run.Stopped(); ++i) {
      QImage pic = CosmetThumbnail(paths[i].c_str());
      run.Deliver([this, i, pic = std::move(pic)] { emit thumbnailReady(int(i), pic); });
    }
  });
  return TRUE;
}

void CDlgEditorEffectCosmetColor::StopThumbnails() { m_thumbs.Stop(); }

// The worker uses this dialog, so it is stopped before the base closes it.
void CDlgEditorEffectCosmetColor::OnOK() {
  StopThumbnails();
  CDlgEditorEffectLipGloss::OnOK();
}

void CDlgEditorEffectCosmetColor::OnCancel() {
  StopThumbnails();
  CDlgEditorEffectLipGloss::OnCancel();
}

// Runs the preview at once instead of through RequestRun. Clearing the pending mark first keeps a
// request still waiting for its tick from running again after it.
void CDlgEditorEffectCosmetColor::OnTemplateClicked(int index) {
  if (index < 0 || index >= int(m_lstTemplateNames.size())) return;
  m_strTemplate = m_strFolder + u"/" + m_lstTemplateNames[size_t(index)];
  m_bRunPending = 0;
  StartPreviewTask();
}

// Brow takes the colour structure, the other three kinds the packed value. An unknown kind gives
// no process.
CProcessBase* CDlgEditorEffectCosmetColor::CreateProcess() {
  const DWORD value = CosmetColorValue(m_colColor);
  const WCHAR* path = m_strTemplate.c_str();
  switch (m_nKind) {
    case COSMET_EYEBROW: return new CEffectEyeBrow(path, m_colColor);
    case COSMET_EYELASH: return new CEffectEyeLash(path, value);
    case COSMET_EYESHADOW: {
      // The effect takes three colours; this dialog offers one and passes it for all three.
      const DWORD three[3] = {value, value, value};
      return new CEffectEyeShadow(path, three);
    }
    case COSMET_BLUSH: return new CEffectBlush(value, path);
    default: return nullptr;
  }
}
