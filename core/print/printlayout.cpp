// The print dialog's pages: the cell grid, where it starts, how pictures and
// their copies are spread over the pages, and how each is turned, cut and
// fitted into its cells. The same painting serves the preview and the printer.
#include <QImage>
#include <QImageReader>
#include <QPaintEngine>
#include <QPainter>
#include <QPrinter>
#include <QSpinBox>
#include <algorithm>
#include <cmath>
#include <functional>

#include "core/dialog_util.h"
#include "core/print/rzprintdialog.h"
#include "foundation/sysfunc.h"

using namespace coreui;

namespace {
constexpr double K = CRZPrintDialog::kInchCm;
// The preview holds pages at this resolution at most: enough to zoom in on
// screen, and far less to load and scale than the printer's.
constexpr double kPreviewDpi = 150;

int CeilDiv(int a, int b) { return b > 0 ? (a + b - 1) / b : 0; }

// The item that starts page p (from 0) and how many of its copies earlier
// pages hold; the items are counted, not loaded. -1 when there is none.
int FirstItemOfPage(int count, int p, int cells, int copies, const std::function<bool(int)>& counts, int* done) {
  int sum = 0;
  *done = 0;
  for (int i = 0; i < count; ++i) {
    if (!counts(i)) continue;
    sum += copies;
    if (sum > p * cells) {
      *done = copies - ((sum - p * cells) % copies);
      if (p == 0 || *done == copies) *done = 0;
      return i;
    }
  }
  return -1;
}

// The picture as the painter takes it: an opaque 24-bit one straight into
// RGB32 (no alpha for the printer to look at), others through ToQImage.
QImage CellImage(const CKXImage& pic) {
  if (!pic.IsValid24bits() || pic.AlphaIsValid()) return pic.ToQImage();
  const int w = static_cast<int>(pic.GetWidth()), h = static_cast<int>(pic.GetHeight());
  QImage out(w, h, QImage::Format_RGB32);
  if (out.isNull()) return QImage();
  for (int y = 0; y < h; ++y) {
    // Rows count from the bottom in the picture, from the top in the QImage.
    const BYTE* s = pic.GetBits(static_cast<DWORD>(h - 1 - y));
    QRgb* d = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < w; ++x, s += 3) d[x] = qRgb(s[2], s[1], s[0]);
  }
  return out;
}
}  // namespace

CRZPrintDialog::CellGrid CRZPrintDialog::ComputeGrid(bool allowSwap) {
  CellGrid g;
  const double dpi = m_nPrinterDpi > 0 ? m_nPrinterDpi : 72;
  g.ppu = m_nUnit == 2 ? dpi : dpi / K;
  int a = m_nPixelWidth, b = m_nPixelHeight;
  if (allowSwap && !m_bPortrait && a > 0 && static_cast<float>(b) / static_cast<float>(a) > 1) std::swap(a, b);
  const double res = m_dResolution > 0 ? m_dResolution : 72;
  g.cellW = std::max(1, static_cast<int>(dpi * a / res));
  g.cellH = std::max(1, static_cast<int>(dpi * b / res));
  m_dThicknessMax = std::min(RoundDecimal(m_dPaperHeight - m_dHeight, 2), RoundDecimal(m_dPaperWidth - m_dWidth, 2));
  if (m_dThicknessMax <= 0.1) m_dThicknessMax = 0.1;
  if (m_dThickness > m_dThicknessMax) m_dThickness = m_dThicknessMax;
  g.gap = static_cast<int>(m_dThickness * g.ppu);
  if (g.gap < 0) {
    g.gap = 0;
    m_dThickness = 0;
  }
  g.stepX = g.cellW + g.gap;
  g.stepY = g.cellH + g.gap;
  g.cols = static_cast<int>((m_pageSize.width() + g.gap) / g.stepX);
  if (g.cols == 0) g.cols = 1;
  g.rowsFit = static_cast<int>((m_pageSize.height() + g.gap) / g.stepY);
  return g;
}

void CRZPrintDialog::SetNumberMax() {
  const CellGrid g = ComputeGrid(false);
  const int rows = static_cast<int>((m_pageSize.height() + g.gap) / (g.cellH + g.gap));
  m_nCellsPerPage = g.cols * rows;
  if (m_nCellsPerPage == 0) m_nCellsPerPage = 1;
  m_SBNumber->setMinimum(1);
  m_SBNumber->setMaximum(m_nCellsPerPage);
}

QPoint CRZPrintDialog::GridOrigin(const CellGrid& g, int n) {
  int x0 = 0, y0 = 0;
  const double pw = m_pageSize.width(), ph = m_pageSize.height();
  if (m_nCenter == 0) {
    m_dLeftMax = RoundDecimal(m_dPaperWidth - m_dWidth, 2);
    m_dTopMax = RoundDecimal(m_dPaperHeight - m_dHeight, 2);
    if (m_dLeft > m_dLeftMax) m_dLeft = m_dLeftMax;
    if (m_dTop > m_dTopMax) m_dTop = m_dTopMax;
    x0 = static_cast<int>(m_dLeft * g.ppu);
    y0 = static_cast<int>(m_dTop * g.ppu);
    if (x0 < 0) {
      x0 = 0;
      m_dLeft = 0;
    }
    if (y0 < 0) {
      y0 = 0;
      m_dTop = 0;
    }
    return QPoint(x0, y0);
  }
  // The block of cells actually used is centred; the gap after it does not count.
  const int r = n / g.cols, q = n % g.cols;
  if (r == 0) {
    x0 = static_cast<int>(pw + g.gap - static_cast<double>(g.stepX) * q) / 2;
    y0 = static_cast<int>(ph - g.cellH) / 2;
  } else {
    x0 = static_cast<int>(pw + g.gap - static_cast<double>(g.stepX) * g.cols) / 2;
    if (r < g.rowsFit)
      y0 = static_cast<int>(ph + g.gap - static_cast<double>(g.stepY) * (q > 0 ? r + 1 : r)) / 2;
    else if (g.rowsFit >= 1)
      y0 = static_cast<int>(ph + g.gap - static_cast<double>(g.stepY) * g.rowsFit) / 2;
    else
      y0 = 0;
  }
  return QPoint(std::max(0, x0), std::max(0, y0));
}

bool CRZPrintDialog::PrepareForCell(CKXImage& pic, const CellGrid& g, const ST_PrintCrop* crop) {
  if (!pic.IsValid()) return false;
  // The preview is made at a lower resolution; the cell keeps its place and shape.
  int cw = g.cellW, ch = g.cellH;
  if (m_bPreviewPaint && m_nPrinterDpi > kPreviewDpi) {
    const double f = kPreviewDpi / m_nPrinterDpi;
    cw = std::max(1, static_cast<int>(cw * f));
    ch = std::max(1, static_cast<int>(ch * f));
  }
  const long W = pic.GetWidth(), H = pic.GetHeight();
  const bool smaller = cw < W || ch < H;
  bool ok;
  if (crop && crop->bSet) {
    // Rows count from the bottom: the seen top margin comes off the high rows.
    RECT r{static_cast<LONG>(W * crop->left), static_cast<LONG>(H * (1 - crop->top)),
           static_cast<LONG>(W * (1 - crop->right)), static_cast<LONG>(H * crop->bottom)};
    ok = smaller ? pic.CropZoomIncFrame(r, cw, ch) : pic.Crop(r);
  } else if (m_nStretch) {
    ok = smaller ? pic.Zoom(cw, ch) : true;
  } else {
    ok = smaller ? pic.CropZoomIncFrame(cw, ch) : pic.CropMax(cw, ch);
  }
  return ok && pic.IsValid();
}

void CRZPrintDialog::DrawCell(QPainter* painter, const QImage& image, int x, int y, const CellGrid& g) {
  if (m_bBreakDue) {
    if (QPrinter* printer = dynamic_cast<QPrinter*>(painter->device())) printer->newPage();
    m_bBreakDue = false;
  }
  // Scaled to the cell: a smaller picture is enlarged here, a stretched one distorted.
  painter->drawImage(QRect(x, y, g.cellW, g.cellH), image);
  m_bDeviceUsed = true;
}

void CRZPrintDialog::PlaceCopies(QPainter* painter, const QImage& image, const CellGrid& g, QPoint origin,
                                 int rowsNeeded, int copies, int cells, int& done, int& placed) {
  // From the next free cell rightwards, then on the next rows from column 0.
  int row = placed / g.cols, col = placed % g.cols;
  while (row < rowsNeeded) {
    if (!image.isNull()) DrawCell(painter, image, origin.x() + col * g.stepX, origin.y() + row * g.stepY, g);
    ++done;
    ++placed;
    if (done >= copies || placed >= cells) break;
    if (++col >= g.cols) {
      col = 0;
      ++row;
    }
  }
  done = 0;
}

void CRZPrintDialog::TurnAsPrinted(CKXImage& pic, bool upright) {
  const bool wide = upright && pic.GetHeight() > 0 &&
                    static_cast<float>(pic.GetWidth()) / static_cast<float>(pic.GetHeight()) > 1;
  const bool landscape = !m_bPortrait;
  // A wide picture stands up a quarter turn clockwise; landscape turns it a
  // quarter turn back. Both together leave it as it is.
  if (wide && landscape) return;
  if (wide) pic.RotateRight();
  if (landscape) pic.RotateLeft();
}

bool CRZPrintDialog::LoadListPicture(int index, CKXImage& pic, int needPixels) {
  TListIter it = m_fileList.FindIndex(index);
  if (it == m_fileList.End()) return false;
  const TStringW& path = TStringList::GetAt(it);
  pic.Destroy();
  pic.SetJpegScale(1);
  if (needPixels > 0) {
    // A JPEG decodes at a fraction of its size when that still covers the cell.
    const QSize full = QImageReader(Q(path.c_str())).size();
    const int shorter = std::min(full.width(), full.height());
    for (BYTE s : {8, 4, 2})
      if (shorter > 0 && shorter / s >= needPixels) {
        pic.SetJpegScale(s);
        break;
      }
  }
  if (!pic.LoadFile(path.c_str()) || !pic.IsValid()) return false;
  // Opaque 24-bit pictures stay 24-bit: a quarter of the memory to turn and cut.
  if (!pic.IsValid24bits() || pic.AlphaIsValid()) pic.Convert24To32();
  TurnAsPrinted(pic, true);
  return pic.IsValid();
}

const ST_PrintCrop* CRZPrintDialog::CropAt(int index) {
  TListIter it = m_crops.FindIndex(index);
  return it == m_crops.End() ? nullptr : &TList<ST_PrintCrop>::GetAt(it);
}

bool CRZPrintDialog::IsPrintable(int index) const {
  return index >= 0 && (static_cast<size_t>(index) >= m_badPaths.size() || !m_badPaths[static_cast<size_t>(index)]);
}

int CRZPrintDialog::PrintableCount() const {
  int n = 0;
  for (int i = 0; i < m_fileList.GetCount(); ++i) n += IsPrintable(i) ? 1 : 0;
  return n;
}

void CRZPrintDialog::OnSetPrintPreview(QPrinter* printer) {
  QPainter painter;
  if (!printer || !painter.begin(printer)) return;
  painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
  m_bPreviewPaint = painter.paintEngine() && painter.paintEngine()->type() == QPaintEngine::Picture;
  m_bBreakDue = false;
  m_bDeviceUsed = false;
  if (m_fileList.GetCount() < 2) {
    if (m_image.GetNumFrames() > 1)
      UpdateMultiFramePage(&painter);
    else
      UpdateSinglePicturePage(&painter);
  } else if (m_bPrinting) {
    UpdateMultiPrintPage(&painter);
  } else {
    UpdatePicturePage(&painter);
  }
  UpdatePaperUI();
  painter.end();
  m_bPreviewPaint = false;
}

void CRZPrintDialog::UpdateSinglePicturePage(QPainter* painter) {
  m_bSinglePreview = true;
  const CellGrid g = ComputeGrid(true);
  const int full = m_nCopies / g.cols, rest = m_nCopies % g.cols;
  CKXImage pic;
  const CKXImage& source = (m_bPreviewPaint && m_previewImage.IsValid()) ? m_previewImage : m_image;
  if (!pic.Copy(source, true, true, true, true) || !pic.IsValid()) return;
  if (!m_bPortrait) pic.RotateLeft();  // a quarter turn counter-clockwise
  if (!PrepareForCell(pic, g, CropAt(0))) return;
  const QPoint o = GridOrigin(g, m_nCopies);
  const QImage image = CellImage(pic);
  for (int j = 0; j < full; ++j)
    for (int k = 0; k < g.cols; ++k) DrawCell(painter, image, o.x() + k * g.stepX, o.y() + j * g.stepY, g);
  for (int k = 0; k < rest; ++k) DrawCell(painter, image, o.x() + k * g.stepX, o.y() + full * g.stepY, g);
}

void CRZPrintDialog::UpdatePicturePage(QPainter* painter) {
  m_bSinglePreview = false;
  const CellGrid g = ComputeGrid(true);
  const int cells = std::max(1, m_nCellsPerPage), copies = std::max(1, m_nCopies);
  const int total = copies * PrintableCount();
  m_nPageCount = std::max(1, CeilDiv(total, cells));
  if (total == 0) return;
  const int p = std::max(0, std::min(m_nCurPage, m_nPageCount) - 1);
  const int remaining = total - p * cells;
  const int rowsNeeded = CeilDiv(remaining, g.cols);
  // The page's first picture, and how many of its copies earlier pages hold;
  // the list up to it is walked without loading anything.
  const int count = m_fileList.GetCount();
  int done = 0;
  const int start = FirstItemOfPage(count, p, cells, copies, [this](int i) { return IsPrintable(i); }, &done);
  if (start < 0) return;
  const int need = static_cast<int>(std::max(g.cellW, g.cellH) * std::min(1.0, kPreviewDpi / m_nPrinterDpi));
  int placed = 0;
  for (int i = start; i < count && placed < cells; ++i) {
    if (!IsPrintable(i)) continue;
    CKXImage pic;
    if (!LoadListPicture(i, pic, m_bPreviewPaint ? need : 0)) {
      // Takes no cell; the next picture starts where it would have.
      if (static_cast<size_t>(i) < m_badPaths.size()) m_badPaths[static_cast<size_t>(i)] = true;
      done = 0;
      continue;
    }
    const QImage image = PrepareForCell(pic, g, CropAt(i)) ? CellImage(pic) : QImage();
    PlaceCopies(painter, image, g, GridOrigin(g, remaining), rowsNeeded, copies, cells, done, placed);
  }
  if (m_bPrinting) return;
  // Pictures found unreadable here shorten the list: the count shown follows,
  // and a page now past the end gives way to the last one at the next paint
  // (else the label read "Current Page:3 Total Page:2").
  m_nPageCount = std::max(1, CeilDiv(copies * PrintableCount(), cells));
  if (m_nCurPage > m_nPageCount) {
    m_nCurPage = m_nPageCount;
    m_bPreviewDirty = true;
  }
}

void CRZPrintDialog::UpdateMultiPrintPage(QPainter* painter) {
  m_bBreakDue = false;
  m_bDeviceUsed = false;
  // Pictures found not to load on one page shorten the rest.
  for (m_nCurPage = 1;; ++m_nCurPage) {
    const int pages = CeilDiv(std::max(1, m_nCopies) * PrintableCount(), std::max(1, m_nCellsPerPage));
    if (m_nCurPage > pages) break;
    m_bBreakDue = m_bDeviceUsed;
    UpdatePicturePage(painter);
  }
}

void CRZPrintDialog::UpdateMultiFramePage(QPainter* painter) {
  m_bSinglePreview = true;
  const CellGrid g = ComputeGrid(true);
  const int cells = std::max(1, m_nCellsPerPage), copies = std::max(1, m_nCopies);
  const int frames = static_cast<int>(m_image.GetNumFrames());
  const int total = copies * frames;
  m_nPageCount = CeilDiv(total, cells);
  m_nCurPage = 0;
  if (m_nPageCount == 0) return;
  QPrinter* printer = dynamic_cast<QPrinter*>(painter->device());
  for (int p = 0; p < m_nPageCount; ++p) {
    if (p > 0 && printer) printer->newPage();
    const int remaining = total - p * cells;
    const int rowsNeeded = CeilDiv(remaining, g.cols);
    int done = 0;
    const int start = FirstItemOfPage(frames, p, cells, copies, [](int) { return true; }, &done);
    int placed = 0;
    for (int f = start; f >= 0 && f < frames && placed < cells; ++f) {
      const CxImage* src = m_image.GetFrame(f);
      CKXImage pic;
      if (!src || !pic.Copy(*src, true, true, true, true) || !pic.IsValid()) {
        done = 0;
        continue;
      }
      // Turned as the still picture is, so that crop entry 0 cuts the same sides.
      TurnAsPrinted(pic, true);
      pic.Convert24To32();
      const QImage image = PrepareForCell(pic, g, CropAt(0)) ? CellImage(pic) : QImage();
      PlaceCopies(painter, image, g, GridOrigin(g, remaining), rowsNeeded, copies, cells, done, placed);
    }
    ++m_nCurPage;
  }
}
