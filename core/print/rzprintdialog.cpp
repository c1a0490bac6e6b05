// The photo print dialog: its form, opening, the controls' handlers, the
// paper read-out and the page setup.
#include "core/print/rzprintdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <utility>

#include "core/dialog_util.h"
#include "foundation/pathfunc.h"
#include "foundation/sysfunc.h"
#include "platform/ui/dialog.h"

using namespace coreui;

namespace {
// Each control writes its value into a member, recomputes what depends on it and sets
// m_bPreviewDirty; a timer turns that flag into a repaint, which OnSetPrintPreview paints. The
// painting code in turn updates page counts and margin limits, and UpdatePaperUI shows them. The
// caller fills the file list and the picture, calls InitDialog once, then runs the dialog. Photo,
// paper, margin and gap lengths are held in the current unit, 1 for centimetres and 2 for inches.
// Setting a box from code runs its handler too, so members are generally written before boxes.
constexpr double K = CRZPrintDialog::kInchCm;
// The width and height boxes set each other; a few rounds settle them.
constexpr int kMaxBoxDepth = 8;

// Counts how deeply the width and height handlers are nested; the destructor takes the count back
// on whichever way the handler is left.
struct DepthGuard {
  explicit DepthGuard(int& depth) : d(depth) { ++d; }
  ~DepthGuard() { --d; }
  int& d;
};
// The still picture is kept this large at most for the preview.
constexpr int kPreviewImageSide = 2048;

// Gives the source text itself when no translation is installed; InitDialog ends with
// ChangeLanguage, which replaces most of these texts.
QString FormText(const char* text) { return QCoreApplication::translate("CRZPrintDialog", text); }

// The object name is functional: connectSlotsByName ties a slot named on_<object name>_<signal> to
// the child of that name, so renaming one side alone silently drops the connection.
template <class T>
T* Named(QWidget* parent, const char* name) {
  auto* t = new T(parent);
  t->setObjectName(name);
  return t;
}

QLabel* GridLabel(QWidget* parent, const char* name) {
  auto* l = Named<QLabel>(parent, name);
  l->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
  return l;
}

// Two decimals match the RoundDecimal(..., 2) used for lengths, so that a rounded value set from
// code comes back unchanged through valueChanged.
QDoubleSpinBox* LengthBox(QWidget* parent, const char* name) {
  auto* b = Named<QDoubleSpinBox>(parent, name);
  b->setSingleStep(0.1);
  b->setDecimals(2);
  return b;
}
}  // namespace

// The printer is kept as a plain pointer and not deleted here, so it must outlive the dialog. The
// controls are built and named first, then connected, and the preview and the timer come last.
CRZPrintDialog::CRZPrintDialog(QPrinter* printer, QWidget* parent) : RZDialog(parent), m_pPrinter(printer) {
  if (objectName().isEmpty()) setObjectName("CRZPrintDialog");
  resize(705, 618);
  layoutWidget = Make<QWidget>(this, "layoutWidget", 390, 41, 291, 441);
  gridLayout = new QGridLayout(layoutWidget);
  gridLayout->setObjectName("gridLayout");
  gridLayout->setContentsMargins(0, 0, 0, 0);
  QGridLayout* g = gridLayout;
  QWidget* w = layoutWidget;
  g->addWidget(m_labelSize = GridLabel(w, "m_labelSize"), 0, 0, 1, 3);
  g->addWidget(m_CBSizePrint = Named<QComboBox>(w, "m_CBSizePrint"), 1, 0, 1, 2);
  g->addWidget(m_CBCode = Named<QComboBox>(w, "m_CBCode"), 1, 2);
  g->addWidget(m_labelWidth = GridLabel(w, "m_labelWidth"), 2, 0);
  g->addWidget(m_labelHeight = GridLabel(w, "m_labelHeight"), 2, 1);
  g->addWidget(m_DSBWidth = LengthBox(w, "m_DSBWidth"), 3, 0);
  g->addWidget(m_DSBHeight = LengthBox(w, "m_DSBHeight"), 3, 1);
  g->addWidget(m_CBPixels = Named<QComboBox>(w, "m_CBPixels"), 3, 2);
  g->addWidget(m_RBPortrait = Named<QRadioButton>(w, "m_RBPortrait"), 4, 0, 1, 3);
  g->addWidget(m_RBLandscape = Named<QRadioButton>(w, "m_RBLandscape"), 5, 0, 1, 3);
  g->addWidget(m_labelNumPrint = GridLabel(w, "m_labelNumPrint"), 6, 0, 1, 3);
  g->addWidget(m_SBNumber = Named<QSpinBox>(w, "m_SBNumber"), 7, 0);
  g->addItem(new QSpacerItem(20, 28, QSizePolicy::Minimum, QSizePolicy::Expanding), 8, 0);
  g->addWidget(m_labelDPI = GridLabel(w, "m_labelDPI"), 9, 0, 1, 3);
  g->addItem(new QSpacerItem(20, 28, QSizePolicy::Minimum, QSizePolicy::Expanding), 10, 0);
  g->addWidget(m_checkCenter = Named<QCheckBox>(w, "m_checkCenter"), 11, 0);
  g->addWidget(m_labelLeft = GridLabel(w, "m_labelLeft"), 12, 0);
  g->addWidget(m_labelTop = GridLabel(w, "m_labelTop"), 12, 1);
  g->addWidget(m_DSBLeft = LengthBox(w, "m_DSBLeft"), 13, 0);
  g->addWidget(m_DSBTop = LengthBox(w, "m_DSBTop"), 13, 1);
  g->addWidget(m_labelThickness = GridLabel(w, "m_labelThickness"), 14, 0);
  g->addWidget(m_DSBThick = LengthBox(w, "m_DSBThick"), 15, 0);
  m_RBPortrait->setChecked(true);
  // Holds the box at 1 until SetNumberMax knows how many cells fit on a page.
  m_SBNumber->setRange(1, 1);
  for (QDoubleSpinBox* b : {m_DSBWidth, m_DSBHeight}) {
    // A larger value set from code is cut to 99.99, and the handler then receives that number.
    b->setRange(0, 99.99);
    // Width and height set each other: a typed number counts once it is
    // complete, not at every key, which would rewrite it under the cursor.
    b->setKeyboardTracking(false);
  }
  // Nothing but 0 is accepted until UpdatePaperUI or ChangeUnit sets the maxima from the free
  // space on the paper.
  for (QDoubleSpinBox* b : {m_DSBLeft, m_DSBTop, m_DSBThick}) b->setRange(0, 0);

  m_labelPaper = Make<QLabel>(this, "m_labelPaper", 11, 541, 671, 16);
  m_labelPaper->setLayoutDirection(Qt::LeftToRight);
  m_labelPaper->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  m_BtnCrop = Make<QPushButton>(this, "m_BtnCrop", 390, 510, 93, 28);
  m_BtnSetup = Make<QPushButton>(this, "m_BtnSetup", 490, 510, 191, 28);
  m_BtnPrev = Make<QPushButton>(this, "m_BtnPrev", 12, 569, 171, 28);
  m_BtnNext = Make<QPushButton>(this, "m_BtnNext", 200, 569, 171, 28);
  buttonBox = Make<QDialogButtonBox>(this, "buttonBox", 390, 570, 291, 31);
  buttonBox->setOrientation(Qt::Horizontal);
  buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  for (auto kind : {QDialogButtonBox::Ok, QDialogButtonBox::Cancel}) buttonBox->button(kind)->setMinimumSize(120, 30);

  setWindowTitle(FormText("Dialog"));
  m_labelSize->setText(FormText("Photo Size"));
  m_labelWidth->setText(FormText("Width"));
  m_labelHeight->setText(FormText("Height"));
  m_RBPortrait->setText(FormText("Photo Portrait"));
  m_RBLandscape->setText(FormText("Photo Landscape"));
  m_labelNumPrint->setText(FormText("Photos per page"));
  m_labelDPI->setText(FormText("DPI"));
  m_checkCenter->setText(FormText("Center"));
  m_labelLeft->setText(FormText("Left"));
  m_labelTop->setText(FormText("Top"));
  m_labelThickness->setText(FormText("Thickness"));
  m_labelPaper->setText(FormText("Paper"));
  m_BtnCrop->setText(FormText("Crop"));
  m_BtnSetup->setText(FormText("Page setup"));
  m_BtnPrev->setText(FormText("Previous page"));
  m_BtnNext->setText(FormText("Next page"));
  connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Has to come after the children exist and carry their names. The values and ranges set above
  // therefore run no handlers.
  QMetaObject::connectSlotsByName(this);

  m_preview = new QPrintPreviewWidget(printer, this);
  m_preview->setObjectName("m_preview");
  m_preview->setGeometry(10, 40, 361, 471);
  m_preview->fitInView();
  // The request passes through the dialog's own signal of the same name, and the next connection
  // hands it to the painting slot.
  connect(m_preview, &QPrintPreviewWidget::paintRequested, this, &CRZPrintDialog::paintRequested);
  connect(this, &CRZPrintDialog::paintRequested, this, &CRZPrintDialog::OnSetPrintPreview);
  connect(m_preview, &QPrintPreviewWidget::previewChanged, this, &CRZPrintDialog::OnPreviewChanged);
  // Created without a parent, so the destructor has to delete it.
  m_pTimer = new QTimer;
  // Changes made within half a second share one repaint, which matters because a repaint may load
  // and scale pictures.
  m_pTimer->setInterval(500);
  connect(m_pTimer, &QTimer::timeout, this, &CRZPrintDialog::OnPreview);
  m_pTimer->start();
}

CRZPrintDialog::~CRZPrintDialog() {
  // The timer goes first, so no tick can reach the preview once it is gone. The preview is a child
  // too; deleting it here takes it off the parent's list, so it is not deleted twice.
  delete m_pTimer;
  delete m_preview;
}

// Expects m_fileList and m_image to be filled already. It is meant to run once: a second call
// would append the two unit names again, and ChangeLanguage relabels them only when there are
// exactly two.
void CRZPrintDialog::InitDialog() {
  const int count = m_fileList.GetCount();
  // One crop entry and one bad-path flag per list entry, under the same index; CropAt and
  // IsPrintable depend on that match.
  m_crops.RemoveAll();
  m_badPaths.assign(static_cast<size_t>(count), false);
  int i = 0;
  for (const TStringW& path : m_fileList) {
    m_crops.AddTail(ST_PrintCrop());
    // A missing file takes no cell from the start; one that exists but does not load is marked
    // when its page is painted.
    if (!IsFile(path.c_str())) m_badPaths[static_cast<size_t>(i)] = true;
    ++i;
  }
  // Set again by every paint; known now, before the first one.
  m_bSinglePreview = count < 2;
  // Must precede the picture block, which fits the automatic size into the paper size read here.
  UpdatePaper(m_pPrinter);
  // Without a picture the construction defaults stand.
  if (m_image.IsValid() && m_image.GetHeight() > 0) {
    // Turned before its size is read, so that width, height and aspect describe the picture as it
    // will be printed.
    TurnAsPrinted(m_image, true);
    m_nPixelWidth = static_cast<int>(m_image.GetWidth());
    m_nPixelHeight = static_cast<int>(m_image.GetHeight());
    // The picture's own resolution counts only when it is higher than the one already held.
    if (m_image.GetXDPI() > m_dResolution) m_dResolution = m_image.GetXDPI();
    // Pixels per centimetre. At 300 DPI and 2.54 cm to the inch, 1200 × 1800 pixels make 10.16 ×
    // 15.24 cm.
    const double p = m_dResolution / K;
    m_dWidth = m_nPixelWidth / p;
    m_dHeight = m_nPixelHeight / p;
    m_fAspect = static_cast<float>(m_nPixelWidth) / static_cast<float>(m_nPixelHeight);
    m_dAutoWidth = RoundDecimal(m_nPixelWidth / p, 2);
    m_dAutoHeight = RoundDecimal(m_dWidth / m_fAspect, 2);
    // Shrinks the automatic size in proportion until it fits. On 20 × 28 cm paper, 30 × 42 cm
    // becomes 28 × 30 / 42 = 20 wide and 28 high. The width is computed first because the formula
    // needs the old height.
    if (m_dAutoHeight > m_dPaperHeight) {
      m_dAutoWidth = RoundDecimal(m_dPaperHeight * m_dAutoWidth / m_dAutoHeight, 2);
      m_dAutoHeight = RoundDecimal(m_dPaperHeight, 2);
    }
    if (m_dAutoWidth > m_dPaperWidth) {
      m_dAutoHeight = RoundDecimal(m_dPaperWidth * m_dAutoHeight / m_dAutoWidth, 2);
      m_dAutoWidth = RoundDecimal(m_dPaperWidth, 2);
    }
    // Left empty for pictures within the limit, or when the copy or the reduction fails; the
    // single picture page then paints its preview from m_image.
    m_previewImage.Destroy();
    if (std::max(m_nPixelWidth, m_nPixelHeight) > kPreviewImageSide) {
      CKXImage reduced;
      if (reduced.Copy(m_image, true, false, true, true) &&
          reduced.ResampleInFrame(kPreviewImageSide, kPreviewImageSide, true))
        m_previewImage.Transfer(reduced);
    }
  }
  // Needs the pixel size, resolution and page size set above; without a picture it works from
  // their defaults.
  SetNumberMax();
  // The order is fixed: the unit box's handler takes index 0 as centimetres and index 1 as inches.
  m_CBPixels->addItem(Tr(u"cm"));
  m_CBPixels->addItem(Tr(u"inches"));
  m_CBPixels->setCurrentIndex(0);
  // Runs the width handler, which limits the width to the paper and derives height and resolution
  // again, so the next line may set a different height than the one computed above.
  m_DSBWidth->setValue(m_dWidth);
  m_DSBHeight->setValue(m_dHeight);
  m_DSBLeft->setValue(m_dLeft);
  m_DSBTop->setValue(m_dTop);
  m_DSBThick->setValue(m_dThickness);
  m_SBNumber->setValue(m_nCopies);
  UpdatePaperUI();
  // Comes last because refilling the boxes selects a size row, which applies that size through the
  // handlers and needs the automatic size and the paper to be known.
  ChangeLanguage();
}

void CRZPrintDialog::ChangeLanguage() {
  const QString title = Tr(u"Print");
  setWindowTitle(title);
  if (m_pTitleBar) {
    m_pTitleBar->setText(title);
    m_pTitleBar->update();
  }
  m_labelSize->setText(Tr(u"Photo Size"));
  m_labelWidth->setText(Tr(u"Width"));
  m_labelHeight->setText(Tr(u"Height"));
  m_RBPortrait->setText(Tr(u"Photo Portrait"));
  m_RBLandscape->setText(Tr(u"Photo Landscape"));
  m_labelNumPrint->setText(Tr(u"Photos per page"));
  m_checkCenter->setText(Tr(u"Center"));
  m_labelLeft->setText(Tr(u"Left"));
  m_labelTop->setText(Tr(u"Top"));
  m_labelThickness->setText(Tr(u"Outline Thickness"));
  m_BtnCrop->setText(Tr(u"Crop"));
  m_BtnSetup->setText(Tr(u"Page setup"));
  m_BtnPrev->setText(Tr(u"Previous page"));
  m_BtnNext->setText(Tr(u"Next page"));
  buttonBox->button(QDialogButtonBox::Ok)->setText(Tr(u"Ok"));
  buttonBox->button(QDialogButtonBox::Cancel)->setText(Tr(u"Cancel"));
  // Relabels in place rather than refilling, so the current unit stays selected; before InitDialog
  // has added the items there is nothing to relabel.
  if (m_CBPixels->count() == 2) {
    m_CBPixels->setItemText(0, Tr(u"cm"));
    m_CBPixels->setItemText(1, Tr(u"inches"));
  }
  // The box's change handler follows every step; the table chosen before stays.
  const int table = m_nCodeTable;
  m_CBCode->clear();
  for (const char16_t* name : {u"Common", u"CN code", u"Jap. code", u"US code"})
    m_CBCode->insertItem(m_CBCode->count(), QIcon(), Tr(name), QVariant());
  // The first insertion made row 0 current and the handler stored table 0, so the saved number is
  // put back here; a saved -1 becomes 0.
  m_CBCode->setCurrentIndex(std::min(std::max(table, 0), 3));
  FillTable(m_nCodeTable);
}

// Reads three measures: the printable area in device pixels for the layout, the full sheet in
// millimetres for the label, and the printable area in the current unit as the limit for photo
// sizes.
void CRZPrintDialog::UpdatePaper(QPrinter* printer) {
  if (!printer) return;
  const QPageLayout layout = printer->pageLayout();
  const QRect page = layout.paintRectPixels(printer->resolution());
  m_pageSize = QSizeF(page.width(), page.height());
  m_paperSizeMM = layout.fullRect(QPageLayout::Millimeter).size();
  m_nPrinterDpi = static_cast<int16_t>(printer->logicalDpiX());
  // The resolution is a divisor just below and in the painting code, so it must not be zero or
  // negative.
  if (m_nPrinterDpi <= 0) m_nPrinterDpi = 72;
  float w = static_cast<float>(m_pageSize.width()) / m_nPrinterDpi;
  float h = static_cast<float>(m_pageSize.height()) / m_nPrinterDpi;
  // For example, 4800 printable pixels at 600 DPI are 8 inches, or 20.32 cm.
  m_dPaperWidth = m_nUnit == 2 ? w : w * K;
  m_dPaperHeight = m_nUnit == 2 ? h : h * K;
}

// Rounds to a whole number for display only; m_dResolution keeps its decimals for the cell size.
void CRZPrintDialog::ShowResolution() {
  m_strDPI.Format(u"%s %d PPI", gMultiLanguage.TranslateString(u"Print resolution"),
                  static_cast<int>(RoundDecimal(m_dResolution, 0)));
  m_labelDPI->setText(Q(m_strDPI.c_str()));
}

// Relies on m_nCellsPerPage being current, so SetNumberMax goes first.
void CRZPrintDialog::LimitCopies() {
  m_nCopies = std::min(m_nCellsPerPage, m_nCopies);
  m_SBNumber->setValue(m_nCopies);
}

// Derives orientation, resolution, cell pixels and aspect from the photo size. It expects the
// upright size that ApplyRow has just set: a second call in landscape without ApplyRow would swap
// the sides back.
void CRZPrintDialog::PortraitLandscapeSize() {
  if (!m_bPortrait) {
    // A 4 × 6 photo becomes 6 × 4; if it then exceeds the paper, both sides shrink in proportion,
    // first by height, then by width.
    std::swap(m_dWidth, m_dHeight);
    if (m_dHeight > m_dPaperHeight) {
      m_dWidth = RoundDecimal(m_dPaperHeight * m_dWidth / m_dHeight, 2);
      m_dHeight = RoundDecimal(m_dPaperHeight, 2);
    }
    if (m_dWidth > m_dPaperWidth) {
      m_dHeight = RoundDecimal(m_dPaperWidth * m_dHeight / m_dWidth, 2);
      m_dWidth = RoundDecimal(m_dPaperWidth, 2);
    }
  }
  // The width divides below and the height ends up in the aspect's divisor, so neither may stay at
  // zero.
  if (m_dWidth <= 0) m_dWidth = 1;
  if (m_dHeight <= 0) m_dHeight = 1;
  // The pixel width is spread over the photo width: 1200 pixels over 4 inches give 300. A height
  // of 6 inches then makes the pixel height 1800, so the pixel pair takes the photo's proportions,
  // not the picture's.
  m_dResolution = m_nUnit == 2 ? RoundDecimal(m_nPixelWidth / m_dWidth, 2) : RoundDecimal(m_nPixelWidth * K / m_dWidth, 2);
  const double ppu = m_nUnit == 2 ? m_dResolution : m_dResolution / K;
  // Rounded, not truncated: the resolution was rounded from these very
  // pixels, and cutting off 0.99 would lose a pixel at every turn.
  m_nPixelWidth = std::max(1, static_cast<int>(std::lround(ppu * m_dWidth)));
  m_nPixelHeight = std::max(1, static_cast<int>(std::lround(ppu * m_dHeight)));
  m_fAspect = static_cast<float>(m_nPixelWidth) / static_cast<float>(m_nPixelHeight);
  // Reads the resolution and pixel sizes set above, and gives the limit used for the copies on the
  // next line.
  SetNumberMax();
  m_nCopies = std::min(m_nCellsPerPage, m_nCopies);
  ShowResolution();
  // These boxes run the handlers that derive one side from the other, so m_fAspect must already
  // belong to the new size.
  m_DSBWidth->setValue(m_dWidth);
  m_DSBHeight->setValue(m_dHeight);
  m_SBNumber->setValue(m_nCopies);
  // A new size changes how many pages there are, so the view goes back to the first.
  m_nCurPage = 1;
  UpdatePaperUI();
  m_bPreviewDirty = true;
}

// Called after paints as well as by handlers, because painting is what updates the page count and
// the limits for margins and gap.
void CRZPrintDialog::UpdatePaperUI() {
  m_BtnNext->setEnabled(!(m_nPageCount == 1 || m_nCurPage >= m_nPageCount));
  m_BtnPrev->setEnabled(!(m_nPageCount == 1 || m_nCurPage <= 1));
  // With several pictures a page past the list has no picture to crop.
  const int count = m_fileList.GetCount();
  m_BtnCrop->setEnabled(count < 2 || (m_nCurPage >= 1 && m_nCurPage <= count));
  TStringW cur, total;
  // The trailing space separates the two halves, as in "Current Page:2 Total Page:3".
  cur.Format(u":%d ", m_nCurPage);
  total.Format(u":%d", m_nPageCount);
  TStringW page;
  page = gMultiLanguage.TranslateString(u"Current Page");
  page += cur;
  page += gMultiLanguage.TranslateString(u"Total Page");
  page += total;
  const bool inches = m_nUnit == 2;
  // Millimetres to centimetres, then to inches if needed; the label shows the full sheet, while
  // the photo limits use the printable area.
  double w = static_cast<float>(m_paperSizeMM.width()) / 10.0;
  double h = static_cast<float>(m_paperSizeMM.height()) / 10.0;
  if (inches) {
    w /= K;
    h /= K;
  }
  const WCHAR* unit = gMultiLanguage.TranslateString(inches ? u"inches" : u"cm");
  m_strPaper.Format(u"%s %.2f%s \u00D7 %.2f%s %s", gMultiLanguage.TranslateString(u"Paper"), w, unit, h, unit,
                    page.c_str());
  m_labelPaper->setText(Q(m_strPaper.c_str()));
  // The limits turn negative when the photo is larger than the paper, hence the floor at 0.
  // Lowering a maximum below the box's value changes that value and runs its handler.
  m_DSBLeft->setMaximum(std::max(0.0, m_dLeftMax));
  m_DSBTop->setMaximum(std::max(0.0, m_dTopMax));
  m_DSBThick->setMaximum(std::max(0.0, m_dThicknessMax));
}

// ---- handlers

void CRZPrintDialog::OnPreview() {
  if (!m_bPreviewDirty) return;
  // Cleared before the repaint, because painting a list page may set it again when unreadable
  // pictures have shortened the page count; clearing it afterwards would lose that request.
  m_bPreviewDirty = false;
  m_preview->updatePreview();
}

void CRZPrintDialog::OnPreviewChanged() {
  // For a single picture or its frames the preview holds the pages and its counters are right. For
  // a list it is given just the page m_nCurPage, so its own numbers would overwrite the real ones.
  if (!m_bSinglePreview) return;
  m_nCurPage = m_preview->currentPage();
  m_nPageCount = m_preview->pageCount();
  UpdatePaperUI();
}

void CRZPrintDialog::on_m_CBCode_currentIndexChanged(int index) {
  m_nCodeTable = index;
  // Reset before FillTable, which selects the row m_nSizeIndex names; an index from the old table
  // would mean another size in the new one.
  m_nSizeIndex = 0;
  FillTable(index);
  m_bPreviewDirty = true;
}

// The argument is not used, as ApplyRow reads the index from the box. ApplyRow must come first
// because it provides the size that the second call turns and fits.
void CRZPrintDialog::on_m_CBSizePrint_currentIndexChanged(int) {
  ApplyRow(m_nCodeTable);
  PortraitLandscapeSize();
}

// Converts the held lengths between units. With convertPhoto false the photo size is left alone,
// for callers about to set a new one in the new unit.
void CRZPrintDialog::ChangeUnit(int unit, bool convertPhoto) {
  if (unit == m_nUnit || (unit != 1 && unit != 2)) return;
  const double f = unit == 1 ? K : 1.0 / K;
  // Set before any box is touched, because the handlers those boxes run read m_nUnit.
  m_nUnit = unit;
  m_dPaperWidth *= f;
  m_dPaperHeight *= f;
  // Margins and the gap keep their length on paper.
  m_dLeftMax *= f;
  m_dTopMax *= f;
  m_dThicknessMax *= f;
  // Computed before the maxima change, since a lowered maximum can cut a box and let its handler
  // overwrite the member. A left margin of 5 cm becomes 1.97 inches, yet a new maximum of 3.94
  // would first store 3.94; the assignments below restore 1.97.
  const double left = RoundDecimal(m_dLeft * f, 2), top = RoundDecimal(m_dTop * f, 2);
  const double thick = RoundDecimal(m_dThickness * f, 2);
  m_DSBLeft->setMaximum(std::max(0.0, m_dLeftMax));
  m_DSBTop->setMaximum(std::max(0.0, m_dTopMax));
  m_DSBThick->setMaximum(std::max(0.0, m_dThicknessMax));
  m_dLeft = left;
  m_dTop = top;
  m_dThickness = thick;
  m_DSBLeft->setValue(left);
  m_DSBTop->setValue(top);
  m_DSBThick->setValue(thick);
  if (convertPhoto) {
    // A 4 inch side becomes 10.16 cm. The unrounded value goes into the member first, but a
    // changed box then stores the two-decimal one.
    m_dWidth *= f;
    m_dHeight *= f;
    m_DSBWidth->setValue(RoundDecimal(m_dWidth, 2));
    m_DSBHeight->setValue(RoundDecimal(m_dHeight, 2));
  }
  m_bPreviewDirty = true;
}

void CRZPrintDialog::on_m_CBPixels_currentIndexChanged(int index) {
  // Converts only when the box and m_nUnit disagree, so a box moved after ChangeUnit has no
  // further effect.
  if (index == 0 && m_nUnit == 2)
    ChangeUnit(1, true);
  else if (index == 1 && m_nUnit == 1)
    ChangeUnit(2, true);
  UpdatePaperUI();
}

// The typed width leads: it is held to the paper, then height, resolution, cells per page and
// copies follow in that order, each using the one before. The pixel size stays, so 1200 pixels
// widened from 4 to 5 inches drop from 300 to 240 PPI.
void CRZPrintDialog::on_m_DSBWidth_valueChanged(double value) {
  DepthGuard guard(m_nBoxDepth);
  m_dWidth = value;
  if (m_dHeight <= 0) m_dHeight = 1;
  if (m_dWidth <= 0) m_dWidth = 1;
  bool clamped = false;
  if (m_dWidth > m_dPaperWidth) {
    m_dWidth = RoundDecimal(m_dPaperWidth, 2);
    clamped = true;
  }
  // A paper width that rounds to zero would otherwise leave a zero divisor for the resolution.
  if (m_dWidth <= 0) m_dWidth = 1;
  m_dHeight = RoundDecimal(m_dWidth / m_fAspect, 2);
  m_dResolution = m_nUnit == 2 ? RoundDecimal(m_nPixelWidth / m_dWidth, 2) : RoundDecimal(m_nPixelWidth * K / m_dWidth, 2);
  ShowResolution();
  SetNumberMax();
  LimitCopies();
  // The box shows the width that holds.
  if (m_nBoxDepth < kMaxBoxDepth) {
    if (clamped) m_DSBWidth->setValue(m_dWidth);
    // The height box answers by setting the width box. This normally ends when a box is given the
    // value it already shows, as that emits no signal; the depth limit stops values that rounding
    // keeps moving.
    m_DSBHeight->setValue(RoundDecimal(m_dHeight, 2));
  }
  m_bPreviewDirty = true;
}

void CRZPrintDialog::on_m_DSBHeight_valueChanged(double value) {
  DepthGuard guard(m_nBoxDepth);
  m_dHeight = value;
  // The height is turned into a width, and only the width is checked against the paper; if that
  // changes the width box, its handler derives the height again.
  m_dWidth = RoundDecimal(m_fAspect * m_dHeight, 2);
  if (m_dHeight <= 0) m_dHeight = 1;
  if (m_dWidth <= 0) m_dWidth = 1;
  if (m_dWidth > m_dPaperWidth) m_dWidth = RoundDecimal(m_dPaperWidth, 2);
  if (m_dWidth <= 0) m_dWidth = 1;
  m_dResolution = m_nUnit == 2 ? RoundDecimal(m_nPixelWidth / m_dWidth, 2) : RoundDecimal(m_nPixelWidth * K / m_dWidth, 2);
  ShowResolution();
  SetNumberMax();
  LimitCopies();
  if (m_nBoxDepth < kMaxBoxDepth) m_DSBWidth->setValue(RoundDecimal(m_dWidth, 2));
  m_bPreviewDirty = true;
}

void CRZPrintDialog::on_m_SBNumber_valueChanged(int value) {
  m_nCopies = value;
  m_bPreviewDirty = true;
}

void CRZPrintDialog::on_m_checkCenter_stateChanged(int state) {
  // Qt passes 0 for an unchecked box. GridOrigin uses the left and top margins only in that state,
  // so their boxes are disabled otherwise.
  m_nCenter = state;
  m_bPreviewDirty = true;
  for (QWidget* w : std::initializer_list<QWidget*>{m_labelLeft, m_DSBLeft, m_labelTop, m_DSBTop})
    w->setEnabled(m_nCenter == 0);
}

void CRZPrintDialog::on_m_DSBLeft_valueChanged(double value) {
  m_dLeft = value;
  m_bPreviewDirty = true;
}

void CRZPrintDialog::on_m_DSBTop_valueChanged(double value) {
  m_dTop = value;
  m_bPreviewDirty = true;
}

void CRZPrintDialog::on_m_DSBThick_valueChanged(double value) {
  // Not checked here: ComputeGrid limits the gap to the free paper at the next paint.
  m_dThickness = value;
  m_bPreviewDirty = true;
}

void CRZPrintDialog::on_m_RBPortrait_clicked(bool checked) {
  // A click on the button already chosen must not turn the crop margins again. Going to landscape
  // and back gives each margin its old value.
  const bool changed = checked && !m_bPortrait;
  if (checked) m_bPortrait = true;
  // Turned back a quarter turn, as the picture is.
  if (changed)
    for (ST_PrintCrop& c : m_crops) c = ST_PrintCrop{c.bottom, c.left, c.top, c.right, c.bSet};
  // ApplyRow sets the copies to 1, so the number is kept here and put back below, limited to what
  // the new orientation fits.
  const int copies = m_nCopies;
  // Fetches the row's upright size again, since the current one may be swapped; a size typed by
  // hand gives way to the row's.
  ApplyRow(m_nCodeTable);
  PortraitLandscapeSize();
  m_nCopies = std::min(m_nCellsPerPage, copies);
  m_SBNumber->setValue(m_nCopies);
  m_bPreviewDirty = true;
}

void CRZPrintDialog::on_m_RBLandscape_clicked(bool checked) {
  // As for portrait, only a real change of orientation may turn the margins.
  const bool changed = checked && m_bPortrait;
  if (checked) m_bPortrait = false;
  // The picture turns a quarter turn counter-clockwise: its top becomes the left.
  if (changed)
    for (ST_PrintCrop& c : m_crops) c = ST_PrintCrop{c.top, c.right, c.bottom, c.left, c.bSet};
  const int copies = m_nCopies;
  // Starts from the row's upright size, which the next call swaps and fits to the paper.
  ApplyRow(m_nCodeTable);
  PortraitLandscapeSize();
  m_nCopies = std::min(m_nCellsPerPage, copies);
  m_SBNumber->setValue(m_nCopies);
  m_bPreviewDirty = true;
}

void CRZPrintDialog::on_m_BtnPrev_clicked() {
  if (m_nCurPage <= 1) return;
  m_nCurPage = std::max(m_nCurPage - 1, 1);
  // The preview already holds the pages of a single picture and only has to move; a list page has
  // to be painted anew.
  if (m_bSinglePreview)
    m_preview->setCurrentPage(m_nCurPage);
  else
    m_bPreviewDirty = true;
  UpdatePaperUI();
}

void CRZPrintDialog::on_m_BtnNext_clicked() {
  if (m_nCurPage >= m_nPageCount) return;
  // Moves by one page at most up to the last; the count may shrink later, when the paint finds
  // unreadable pictures.
  m_nCurPage = std::min(m_nCurPage + 1, m_nPageCount);
  if (m_bSinglePreview)
    m_preview->setCurrentPage(m_nCurPage);
  else
    m_bPreviewDirty = true;
  UpdatePaperUI();
}

void CRZPrintDialog::on_m_BtnSetup_clicked() {
  if (!m_pPrinter) return;
  // The page setup works on a temporary printer, so Cancel leaves the real one as it was.
  QPrinter temp(QPrinter::ScreenResolution);
  temp.setPageOrientation(m_pPrinter->pageLayout().orientation());
  temp.setPageSize(m_pPrinter->pageLayout().pageSize());
  temp.setPaperSource(m_pPrinter->paperSource());
  // Margins are read and written back in this same unit, so their numbers need no conversion.
  const QPageLayout::Unit unit = m_nUnit == 2 ? QPageLayout::Inch : QPageLayout::Millimeter;
  temp.setPageMargins(m_pPrinter->pageLayout().margins(unit), unit);
  QPageSetupDialog dlg(&temp, this);
  if (qv::RunModal(&dlg) != QDialog::Accepted) return;
  const QPageLayout chosen = temp.pageLayout();
  m_pPrinter->setPageSize(chosen.pageSize());
  m_pPrinter->setPaperSource(temp.paperSource());
  m_pPrinter->setPageMargins(chosen.margins(unit), unit);
  // The orientation goes to the printer and the preview widget alike, so that the view matches
  // what is printed.
  if (chosen.orientation() == QPageLayout::Landscape) {
    m_pPrinter->setPageOrientation(QPageLayout::Landscape);
    m_preview->setLandscapeOrientation();
  } else {
    m_pPrinter->setPageOrientation(QPageLayout::Portrait);
    m_preview->setPortraitOrientation();
  }
  // Reads the printer's layout, so it has to follow the changes above; the repaint then works with
  // the new paper.
  UpdatePaper(m_pPrinter);
  m_bPreviewDirty = true;
}
