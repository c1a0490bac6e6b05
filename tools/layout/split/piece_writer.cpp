/*
 * Works out how a picture is divided or cropped, names the results and writes them as files.
 * GridForPicture gives the grid, and WritePieces cuts it on several threads, passing each piece to
 * WritePictureFile, which encodes in memory before it touches the target. ResolveExportType
 * settles format and extension first, since piece names need them. Crops travel as shares of a
 * picture, which CropRectFromMargins turns back into pixels for CropTopDown.
 */
#include "tools/layout/split/piece_writer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/sysfunc.h"
#include "kximage/kximage.h"
#include "kxuilib/lists/compute_threads.h"
#include "kxuilib/project/zip_memory.h"
#include "tools/editor/editor_text.h"

namespace split {

using editor::Tr;
using editor::W;

// The first entry has code 0 and no extension; ResolveExportType answers code 0 from the source
// path and never looks it up here.
const ST_ExportType kExportTypes[kExportTypeCount] = {
    {u"Qriginal Format", 0, u""},         {u"JPEG", CXIMAGE_FORMAT_JPG, u"jpg"},
    {u"PNG", CXIMAGE_FORMAT_PNG, u"png"}, {u"WEBP", CXIMAGE_FORMAT_WEBP, u"webp"},
    {u"BMP", CXIMAGE_FORMAT_BMP, u"bmp"}, {u"GIF", CXIMAGE_FORMAT_GIF, u"gif"},
};

// Positions outside the slider are held at its ends: -1 gives 0 and 9 gives 100. WritePictureFile
// takes 0 as "set no quality".
int QualityOfPosition(int pos) {
  static const int kQuality[8] = {0, 40, 50, 60, 70, 80, 90, 100};
  return kQuality[std::clamp(pos, 0, 7)];
}

bool IsUniformGrid(int width, int height, int rows, int columns, float pieceWidth, float pieceHeight) {
  if (rows < 1 || columns < 1) return false;
  // The division is in whole pixels, so 1000 / 3 gives 333 against a shown 333.33; the tolerance
  // absorbs that loss. A typed 300 is 33 away and ends the uniform grid.
  return std::fabs(float(width / columns) - pieceWidth) < 2.f && std::fabs(float(height / rows) - pieceHeight) < 2.f;
}

ST_PieceGrid GridForPicture(int w, int h, bool uniform, int rows, int columns, float pieceWidth, float pieceHeight) {
  ST_PieceGrid g;
  if (uniform) {
    g.pieceWidth = w / std::max(1, columns);
    g.pieceHeight = h / std::max(1, rows);
  } else {
    g.pieceWidth = int(pieceWidth);
    g.pieceHeight = int(pieceHeight);
  }
  // A picture narrower than its columns, or a size typed as 0, still gives
  // whole pieces; too many pieces are held at the bar's range.
  g.pieceWidth = std::max({1, g.pieceWidth, (w + kMaxGridCount - 1) / kMaxGridCount});
  // Division rounded up: a height of 4000 needs pieces of at least 40 for 100 rows to cover it.
  g.pieceHeight = std::max({1, g.pieceHeight, (h + kMaxGridCount - 1) / kMaxGridCount});
  // Counts come from the final piece size, not from the arguments. 600 / 400 is 1.5 and gives 2
  // rows, the second reaching past the picture; a picture 2 wide asked for 3 columns gets 2.
  g.rows = std::clamp(int(std::floor(double(h) / g.pieceHeight + 0.5)), 1, kMaxGridCount);
  g.columns = std::clamp(int(std::floor(double(w) / g.pieceWidth + 0.5)), 1, kMaxGridCount);
  return g;
}

QString GridFolderName(const QString& title, int rows, int columns) {
  return QStringLiteral("%1_%2%3%4").arg(title).arg(rows).arg(QChar(0x00D7)).arg(columns);
}

QString PieceFileName(const QString& title, int row, int column, const QString& ext) {
  return QStringLiteral("%1_%2_%3.%4").arg(title).arg(row).arg(column).arg(ext);
}

QString ExportTitle(const QString& path) {
  // Only the last suffix goes: "Photo.Big.JPG" gives "Photo.Big". A name such as ".png" has
  // nothing before its dot and falls back to "Untitled".
  const QString title = path.isEmpty() ? QString() : QFileInfo(path).completeBaseName();
  return title.isEmpty() ? Tr(u"Untitled") : title;
}

RECT CropRectFromMargins(int w, int h, const ST_CropMargins& m) {
  RECT r;
  r.left = LONG(std::floor(w * m.left));
  // Right and bottom are shares measured from the far edge, so all zeros mean the whole picture.
  // With 0.4 on a width of 2000 the edge lands at 1200.
  r.right = LONG(std::floor((1.f - m.right) * w));
  r.top = LONG(std::floor(h * m.top));
  r.bottom = LONG(std::floor((1.f - m.bottom) * h));
  // Left and top are clamped before right and bottom, which use them as lower bound. Margins that
  // cross therefore give an empty rectangle, not an inverted one.
  r.left = std::clamp<LONG>(r.left, 0, w);
  r.right = std::clamp<LONG>(r.right, r.left, w);
  r.top = std::clamp<LONG>(r.top, 0, h);
  r.bottom = std::clamp<LONG>(r.bottom, r.top, h);
  return r;
}

bool CropTopDown(CxImage& pic, const RECT& r) {
  if (r.right - r.left < 1 || r.bottom - r.top < 1) return false;
  // With H = 600, rows 60 to 360 from the top become 540 and 240 from the bottom.
  const long H = long(pic.GetHeight());
  if (r.left == 0 && r.top == 0 && r.right == long(pic.GetWidth()) && r.bottom == H) return true;
  // Picture rows count from the bottom.
  return pic.Crop(r.left, H - r.top, r.right, H - r.bottom);
}

void ResolveExportType(const QString& sourcePath, DWORD code, DWORD* type, QString* ext) {
  if (code != 0) {
    *type = code;
    // A code missing from the table still sets *type but leaves *ext as the caller had it.
    for (const ST_ExportType& t : kExportTypes)
      if (t.code == code) *ext = QString::fromUtf16(t.ext);
    return;
  }
  const QString suffix = sourcePath.isEmpty() ? QString() : QFileInfo(sourcePath).suffix();
  const DWORD own = suffix.isEmpty() ? DWORD(CXIMAGE_FORMAT_UNKNOWN) : CxImage::GetTypeFromFileName(W(sourcePath));
  if (own == CXIMAGE_FORMAT_UNKNOWN) {
    // Nothing to keep: a picture from another tool, or a name without a type.
    *type = CXIMAGE_FORMAT_PNG;
    *ext = QStringLiteral("png");
    return;
  }
  *type = own;
  *ext = suffix;
}

void ST_WriteReport::Merge(const ST_WriteReport& other) {
  written << other.written;
  // Must run before the append below: an empty failed list is what shows that no earlier reason
  // exists.
  if (failed.isEmpty() && !other.failed.isEmpty()) firstReason = other.firstReason;
  failed << other.failed;
}

bool WritePictureFile(const CxImage& pic, const QString& path, DWORD type, int quality, QString* reason) {
  std::vector<BYTE> bytes;
  bool encoded;
  // The quality is set on the picture object itself, and pic is const, so a copy carries it. If
  // the copy fails, nothing is encoded.
  if (quality > 0) {
    CxImage copy;
    encoded = copy.Copy(pic) && (copy.SetJpegQuality(BYTE(quality)), copy.Encode(bytes, type));
  } else {
    encoded = pic.Encode(bytes, type);
  }
  if (!encoded || bytes.empty()) {
    if (reason) *reason = Tr(u"The picture could not be encoded");
    return false;
  }
  if (!SaveFileReplacing(path, QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size())))) {
    // The reason is worked out after the failure from the folder alone: any failure in an existing
    // folder reads as denied access.
    if (reason) *reason = QFileInfo(path).absoluteDir().exists() ? Tr(u"Access denied") : Tr(u"Folder not found");
    return false;
  }
  return true;
}

int PieceWriterThreads() { return std::max(1, GetProcessorCount() - 1); }

void WritePieces(const CKXImage& pic, const ST_PieceGrid& grid, const QString& folder, const QString& title,
                 const QString& ext, DWORD type, int quality, int threads, ST_WriteReport* report) {
  // A grid with no columns stops here, before the divisions by grid.columns below.
  const int count = grid.rows * grid.columns;
  if (count <= 0) return;
  struct Result {
    QString path;
    bool ok = false;
    QString reason;
  };
  // One slot per piece, allocated before the threads start. Each call writes only to its own slot,
  // so no lock is needed. With 3 columns, index 5 is row 1, column 2 for CropImage and "_2_3" in
  // the file name.
  std::vector<Result> results(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i)
    results[size_t(i)].path = folder + QLatin1Char('/') + PieceFileName(title, i / grid.columns + 1, i % grid.columns + 1, ext);
  // Each piece is a copy cut from the shared picture, which is only read.
  qvwork::CComputeThreads::ForEach(count, threads, [&](int i) {
    Result& r = results[size_t(i)];
    CKXImage piece;
    if (!const_cast<CKXImage&>(pic).CropImage(grid.pieceWidth, grid.pieceHeight, i / grid.columns, i % grid.columns,
                                              &piece)) {
      r.reason = Tr(u"The piece lies outside the picture");
      return;
    }
    r.ok = WritePictureFile(piece, r.path, type, quality, &r.reason);
  });
  // Filling the report after the parallel loop keeps it on the calling thread and in row-first
  // order, whichever piece finished first.
  for (const Result& r : results) {
    if (r.ok)
      report->written << r.path;
    else
      report->Fail(r.path, r.reason);
  }
}

}  // namespace split
