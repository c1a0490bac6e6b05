// The export's arithmetic and writing: grids, names, types, margins, and
// the pieces written on several threads.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <QFileInfo>

#include "kximage/kximage.h"
#include "tools/layout/split/piece_writer.h"

using namespace split;

namespace {

CKXImage Picture(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(QColor(10, 200, 30));
  QPainter p(&img);
  p.fillRect(0, 0, w / 2, h / 2, QColor(250, 0, 0));
  CKXImage pic;
  pic.CreateFromQImage(img);
  return pic;
}

TEST(SplitGrid, PieceSizeAndCounts) {
  struct Row {
    int w, h;
    bool uniform;
    int rows, cols;
    float pw, ph;
    ST_PieceGrid want;
  } rows[] = {
      // 1000 x 600 in 3 x 3: whole pixels, the last column of the picture left over.
      {1000, 600, true, 3, 3, 333.33f, 200.f, {333, 200, 3, 3}},
      // A uniform 2 x 2 grid cuts another picture into its own halves.
      {800, 800, true, 2, 2, 500.f, 300.f, {400, 400, 2, 2}},
      // Typed sizes: counts round to the nearest, x.5 up.
      {1000, 600, false, 3, 3, 300.f, 300.f, {300, 300, 2, 3}},
      {1000, 600, false, 3, 3, 400.f, 400.f, {400, 400, 2, 3}},
      // A typed 1 x 1 piece would be millions of files: held at 100 x 100.
      {6000, 4000, false, 3, 3, 1.f, 1.f, {60, 40, 100, 100}},
      // A size typed as 0 divides nothing by zero.
      {50, 40, false, 3, 3, 0.f, 0.f, {1, 1, 40, 50}},
      // Narrower than its columns: pieces of one pixel, not of none.
      {2, 2, true, 3, 3, 0.67f, 0.67f, {1, 1, 2, 2}},
  };
  for (const Row& r : rows) {
    const ST_PieceGrid g = GridForPicture(r.w, r.h, r.uniform, r.rows, r.cols, r.pw, r.ph);
    EXPECT_EQ(g.pieceWidth, r.want.pieceWidth) << r.w << "x" << r.h;
    EXPECT_EQ(g.pieceHeight, r.want.pieceHeight) << r.w << "x" << r.h;
    EXPECT_EQ(g.rows, r.want.rows) << r.w << "x" << r.h;
    EXPECT_EQ(g.columns, r.want.columns) << r.w << "x" << r.h;
  }
  EXPECT_TRUE(IsUniformGrid(1000, 600, 3, 3, 333.33f, 200.f));
  EXPECT_FALSE(IsUniformGrid(1000, 600, 3, 3, 300.f, 300.f));
}

TEST(SplitGrid, NamesTypesAndMargins) {
  EXPECT_EQ(GridFolderName("photo", 2, 3), QString::fromUtf8("photo_2\u00d73"));
  EXPECT_EQ(PieceFileName("photo", 1, 3, "png"), "photo_1_3.png");
  EXPECT_EQ(ExportTitle("/a/b/Photo.Big.JPG"), "Photo.Big");
  EXPECT_EQ(ExportTitle(""), "Untitled");

  struct TypeRow {
    const char* path;
    DWORD code;
    DWORD type;
    const char* ext;
  } types[] = {
      {"/p/Photo.JPG", 0, CXIMAGE_FORMAT_JPG, "JPG"},  // capitals kept
      {"/p/a.webp", 0, CXIMAGE_FORMAT_WEBP, "webp"},
      {"", 0, CXIMAGE_FORMAT_PNG, "png"},             // handed over: no source type
      {"/p/noext", 0, CXIMAGE_FORMAT_PNG, "png"},
      {"/p/a.jpg", CXIMAGE_FORMAT_BMP, CXIMAGE_FORMAT_BMP, "bmp"},
  };
  for (const TypeRow& t : types) {
    DWORD type = 0;
    QString ext;
    ResolveExportType(t.path, t.code, &type, &ext);
    EXPECT_EQ(type, t.type) << t.path;
    EXPECT_EQ(ext, QString(t.ext)) << t.path;
  }

  // A rectangle (100, 60)-(600, 360) of 1000 x 600 on a 2000 x 1000 picture.
  ST_CropMargins m{0.1f, 0.4f, 0.1f, 0.4f};
  const RECT r = CropRectFromMargins(2000, 1000, m);
  EXPECT_EQ(r.left, 200);
  EXPECT_EQ(r.top, 100);
  EXPECT_EQ(r.right, 1200);
  EXPECT_EQ(r.bottom, 600);
  const RECT whole = CropRectFromMargins(640, 480, ST_CropMargins());
  EXPECT_EQ(whole.right, 640);
  EXPECT_EQ(whole.bottom, 480);
  EXPECT_EQ(QualityOfPosition(0), 0);
  EXPECT_EQ(QualityOfPosition(6), 90);
}

TEST(SplitWrite, PiecesRowFirstOnThreads) {
  QTemporaryDir dir;
  const CKXImage pic = Picture(1000, 600);
  const ST_PieceGrid g = GridForPicture(1000, 600, true, 3, 3, 333.33f, 200.f);
  ST_WriteReport report;
  WritePieces(pic, g, dir.path(), "photo", "png", CXIMAGE_FORMAT_PNG, 0, 4, &report);
  ASSERT_EQ(report.written.size(), 9);
  EXPECT_TRUE(report.failed.isEmpty());
  EXPECT_EQ(report.written.first(), dir.path() + "/photo_1_1.png");
  EXPECT_EQ(report.written[5], dir.path() + "/photo_2_3.png");
  for (const QString& f : report.written) {
    QImage piece(f);
    EXPECT_EQ(piece.size(), QSize(333, 200)) << f.toStdString();
  }
  // The top-left piece is the red quarter, the bottom-right one green.
  EXPECT_EQ(QImage(report.written.first()).pixelColor(10, 10), QColor(250, 0, 0));
  EXPECT_EQ(QImage(report.written.last()).pixelColor(10, 10), QColor(10, 200, 30));
}

TEST(SplitWrite, FailedWriteNamedAndOldFileKept) {
  QTemporaryDir dir;
  // An old piece, and a folder standing where the second piece goes.
  const QString old = dir.path() + "/photo_1_1.png";
  QFile f(old);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("old");
  f.close();
  ASSERT_TRUE(QDir().mkpath(dir.path() + "/photo_1_2.png/inside"));
  ST_WriteReport report;
  WritePieces(Picture(200, 100), GridForPicture(200, 100, true, 1, 2, 100.f, 100.f), dir.path(), "photo", "png",
              CXIMAGE_FORMAT_PNG, 0, 2, &report);
  EXPECT_EQ(report.written, QStringList{old});
  EXPECT_EQ(report.failed, QStringList{dir.path() + "/photo_1_2.png"});
  EXPECT_FALSE(report.firstReason.isEmpty());
  EXPECT_EQ(QImage(old).size(), QSize(100, 100));  // replaced whole
  EXPECT_TRUE(QFileInfo(dir.path() + "/photo_1_2.png/inside").isDir());
}

}  // namespace
