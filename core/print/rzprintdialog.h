// CRZPrintDialog: the photo print dialog. The user picks a standard photo
// size (four tables) or types one, the unit, the photo orientation, copies,
// margins or centring, the gap between photos, crops and the page setup; the
// preview on the left shows the sheet as it prints. Pages are painted by
// OnSetPrintPreview, for the preview and for the printer alike.
#pragma once

#include <QPoint>
#include <QSizeF>
#include <vector>

#include "core/rzdialog.h"
#include "foundation/tlist.h"
#include "foundation/tstring.h"
#include "kximage/kximage.h"

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QDoubleSpinBox;
class QGridLayout;
class QImage;
class QLabel;
class QPainter;
class QPrintPreviewWidget;
class QPrinter;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTimer;

// The crop of one picture: the fraction of its width or height cut away at
// each side, measured on the picture as the crop dialog shows it.
struct ST_PrintCrop {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;
  bool bSet = false;
};

class CRZPrintDialog : public RZDialog {
  Q_OBJECT
 public:
  static constexpr double kInchCm = 2.539999918;

  // The printer stays the caller's.
  explicit CRZPrintDialog(QPrinter* printer, QWidget* parent = nullptr);
  ~CRZPrintDialog() override;

  // Once, after the file list and the picture are in place.
  void InitDialog();
  void ChangeLanguage();
  // Turns the photo size for the orientation, then resolution and controls.
  void PortraitLandscapeSize();
  // Page and paper size and the printer's resolution.
  void UpdatePaper(QPrinter* printer);
  // Page buttons, paper label, margin and gap maxima.
  void UpdatePaperUI();

  // ---- size tables: fill the size box, apply its current row
  void SetOLDPrintSizesCombo();
  void SetCNPrintSizesCombo();
  void SetJAPPrintSizesCombo();
  void SetUSPrintSizesCombo();
  void GetOLDPrintSizesCombo();
  void GetCNPrintSizesCombo();
  void GetJAPPrintSizesCombo();
  void GetUSPrintSizesCombo();

  // ---- layout and painting
  // Cells per page and the copies box's range.
  void SetNumberMax();
  void UpdatePicturePage(QPainter* painter);
  void UpdateSinglePicturePage(QPainter* painter);
  void UpdateMultiFramePage(QPainter* painter);
  // Every page of several pictures, one after another.
  void UpdateMultiPrintPage(QPainter* painter);

  QPrintPreviewWidget* m_preview = nullptr;
  QPrinter* m_pPrinter = nullptr;
  CKXImage m_image;
  QSizeF m_pageSize{0, 0};    // printable area, device pixels
  QSizeF m_paperSizeMM{0, 0};
  TStringList m_fileList;
  TList<ST_PrintCrop> m_crops;
  bool m_bPreviewDirty = false;
  bool m_bPortrait = true;
  bool m_bSinglePreview = true;  // the preview widget holds every page itself
  bool m_bPrinting = false;      // every page of several pictures is painted
  int m_nSizeIndex = 0;
  int m_nUnit = 1;  // 1 centimetres, 2 inches
  double m_dWidth = 800;
  double m_dHeight = 600;
  double m_dPaperWidth = 0;
  double m_dPaperHeight = 0;
  int m_nStretch = 0;
  int m_nPixelWidth = 800;
  int m_nPixelHeight = 600;
  double m_dAutoWidth = 800;
  double m_dAutoHeight = 600;
  float m_fAspect = 800.0f / 600.0f;
  double m_dResolution = 72;
  int16_t m_nPrinterDpi = 72;
  TStringW m_strDPI;
  int m_nCenter = 0;
  double m_dLeft = 0;
  double m_dLeftMax = 0;
  double m_dTop = 0;
  double m_dTopMax = 0;
  int m_nCopies = 1;
  int m_nCellsPerPage = 1;
  int m_nCurPage = 1;
  int m_nPageCount = 1;
  double m_dThickness = 0.1;
  double m_dThicknessMax = 0;
  TStringW m_strPaper;
  int m_nCodeTable = 0;

  // The form.
  QWidget* layoutWidget = nullptr;
  QGridLayout* gridLayout = nullptr;
  QLabel* m_labelSize = nullptr;
  QComboBox* m_CBSizePrint = nullptr;
  QComboBox* m_CBCode = nullptr;
  QLabel* m_labelWidth = nullptr;
  QLabel* m_labelHeight = nullptr;
  QDoubleSpinBox* m_DSBWidth = nullptr;
  QDoubleSpinBox* m_DSBHeight = nullptr;
  QComboBox* m_CBPixels = nullptr;
  QRadioButton* m_RBPortrait = nullptr;
  QRadioButton* m_RBLandscape = nullptr;
  QLabel* m_labelNumPrint = nullptr;
  QSpinBox* m_SBNumber = nullptr;
  QLabel* m_labelDPI = nullptr;
  QCheckBox* m_checkCenter = nullptr;
  QLabel* m_labelLeft = nullptr;
  QLabel* m_labelTop = nullptr;
  QDoubleSpinBox* m_DSBLeft = nullptr;
  QDoubleSpinBox* m_DSBTop = nullptr;
  QLabel* m_labelThickness = nullptr;
  QDoubleSpinBox* m_DSBThick = nullptr;
  QLabel* m_labelPaper = nullptr;
  QPushButton* m_BtnCrop = nullptr;
  QPushButton* m_BtnSetup = nullptr;
  QPushButton* m_BtnPrev = nullptr;
  QPushButton* m_BtnNext = nullptr;
  QDialogButtonBox* buttonBox = nullptr;
  QTimer* m_pTimer = nullptr;

 signals:
  void paintRequested(QPrinter* printer);

 public slots:
  void OnSetPrintPreview(QPrinter* printer);
  void OnPreviewChanged();
  void OnPreview();
  void on_m_CBSizePrint_currentIndexChanged(int index);
  void on_m_CBCode_currentIndexChanged(int index);
  void on_m_CBPixels_currentIndexChanged(int index);
  void on_m_DSBWidth_valueChanged(double value);
  void on_m_DSBHeight_valueChanged(double value);
  void on_m_SBNumber_valueChanged(int value);
  void on_m_checkCenter_stateChanged(int state);
  void on_m_DSBLeft_valueChanged(double value);
  void on_m_DSBTop_valueChanged(double value);
  void on_m_DSBThick_valueChanged(double value);
  void on_m_BtnPrev_clicked();
  void on_m_BtnNext_clicked();
  void on_m_BtnSetup_clicked();
  void on_m_RBPortrait_clicked(bool checked);
  void on_m_RBLandscape_clicked(bool checked);
  void on_m_BtnCrop_clicked();

 private:
  // The grid of cells on a page, in printer pixels.
  struct CellGrid {
    double ppu = 0;  // pixels per unit
    int cellW = 1;
    int cellH = 1;
    int gap = 0;
    int stepX = 1;
    int stepY = 1;
    int cols = 1;
    int rowsFit = 0;
  };
  CellGrid ComputeGrid(bool allowSwap);
  // Top-left of the grid for n copies still to place (centred), else at the margins.
  QPoint GridOrigin(const CellGrid& g, int n);
  // The picture cut and fitted to a cell; false when nothing is left to draw.
  bool PrepareForCell(CKXImage& pic, const CellGrid& g, const ST_PrintCrop* crop);
  void DrawCell(QPainter* painter, const QImage& image, int x, int y, const CellGrid& g);
  // An item's copies into the cells after `placed`, until its copies are all
  // placed (done) or the page is full; done is 0 again afterwards.
  void PlaceCopies(QPainter* painter, const QImage& image, const CellGrid& g, QPoint origin, int rowsNeeded,
                   int copies, int cells, int& done, int& placed);
  // A picture of the list as it prints (loaded, 32 bits, turned); false when it
  // does not load. needPixels > 0: a JPEG may decode reduced down to that side.
  bool LoadListPicture(int index, CKXImage& pic, int needPixels);
  // Turns a still picture or a frame as it prints: wide ones upright, then for landscape.
  void TurnAsPrinted(CKXImage& pic, bool upright);
  const ST_PrintCrop* CropAt(int index);
  // Pictures of the list that print: paths found not to load are skipped.
  int PrintableCount() const;
  bool IsPrintable(int index) const;
  void ChangeUnit(int unit, bool convertPhoto);
  void ApplyRow(int table);
  void FillTable(int table);
  void ShowResolution();
  void LimitCopies();

  // Paths found not to load, by position in the file list.
  std::vector<bool> m_badPaths;
  // While painting: the paint goes to the preview, not the printer.
  bool m_bPreviewPaint = false;
  // The still picture reduced for the preview (made once by InitDialog).
  CKXImage m_previewImage;
  // Several pictures: a page break is due before the next cell drawn.
  bool m_bBreakDue = false;
  bool m_bDeviceUsed = false;
  // How deep the width and height boxes are in setting each other.
  int m_nBoxDepth = 0;
};
