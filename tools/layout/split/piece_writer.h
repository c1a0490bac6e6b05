// What the split tool's export computes and writes, without any window: the
// grid of a picture, the names of folders and pieces, the crop of the other
// pictures of the list, the file types, and the parallel writing of pieces.
#pragma once

#include <QString>
#include <QStringList>

#include "platform/win/wintypes.h"

class CKXImage;
class CxImage;

namespace split {

// Rows and columns an export may give a picture (the settings bar's range).
constexpr int kMaxGridCount = 100;

struct ST_PieceGrid {
  int pieceWidth = 0;
  int pieceHeight = 0;
  int rows = 0;
  int columns = 0;
};

// Whether the bar's rows and columns still describe the grid shown: the
// typed piece size lies within a pixel of the picture divided by them.
bool IsUniformGrid(int width, int height, int rows, int columns, float pieceWidth, float pieceHeight);
// The grid of a w x h picture: uniform cuts every picture into rows x
// columns; otherwise the exact piece size is kept. R and C round to the
// nearest whole count, within 1 to 100; a piece is never below 1 pixel.
ST_PieceGrid GridForPicture(int w, int h, bool uniform, int rows, int columns, float pieceWidth, float pieceHeight);

// "<title>_<R>×<C>" and "<title>_<r>_<c>.<ext>" (both 1-based).
QString GridFolderName(const QString& title, int rows, int columns);
QString PieceFileName(const QString& title, int row, int column, const QString& ext);
// The file title of path, "Untitled" (translated) when it has none.
QString ExportTitle(const QString& path);

// A crop rectangle's place as shares of the picture (left, right, top, bottom).
struct ST_CropMargins {
  float left = 0.f, right = 0.f, top = 0.f, bottom = 0.f;
  bool IsEmpty() const { return left == 0.f && right == 0.f && top == 0.f && bottom == 0.f; }
};
// The same shares on a w x h picture, top-down, right and bottom exclusive.
RECT CropRectFromMargins(int w, int h, const ST_CropMargins& m);
// Cuts pic to r (top-down); false when nothing is left.
bool CropTopDown(CxImage& pic, const RECT& r);

// The export dialog's file types.
struct ST_ExportType {
  const char16_t* text;  // a key ("Qriginal Format" is translated)
  DWORD code;            // 0: the source's own format
  const char16_t* ext;
};
constexpr int kExportTypeCount = 6;
extern const ST_ExportType kExportTypes[kExportTypeCount];
// The quality of a slider position 0 to 7 (0 is the library's own).
int QualityOfPosition(int pos);
// Type and extension of a piece: with code 0 the source's own (as its name
// has it, capitals kept); a source without a known type writes PNG.
void ResolveExportType(const QString& sourcePath, DWORD code, DWORD* type, QString* ext);

// What a write did: the files written, and the ones that were not with the
// first reason.
struct ST_WriteReport {
  QStringList written;
  QStringList failed;
  QString firstReason;
  void Fail(const QString& path, const QString& reason) {
    if (failed.isEmpty()) firstReason = reason;
    failed << path;
  }
  void Merge(const ST_WriteReport& other);
};

// Encodes pic in memory and writes it over path (a failed write leaves the old file).
bool WritePictureFile(const CxImage& pic, const QString& path, DWORD type, int quality, QString* reason);
// The pieces of grid, row by row, into folder as PieceFileName(title, …),
// cut and encoded on `threads` threads (at least 1). written keeps the
// row-first order; a piece that could not be written is in failed.
void WritePieces(const CKXImage& pic, const ST_PieceGrid& grid, const QString& folder, const QString& title,
                 const QString& ext, DWORD type, int quality, int threads, ST_WriteReport* report);
// The threads a picture's pieces are written on: the processors but one.
int PieceWriterThreads();

}  // namespace split
