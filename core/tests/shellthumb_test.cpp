// Thumbnails from the picture library and the user's standard folders.
#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>

#include "core/shellthumb.h"
#include "core/tests/core_fixture.h"

using namespace coretest;

namespace {

class ShellThumb : public PrivateHome {};

TEST_F(ShellThumb, ReducedPicturesOfFiles) {
  App();
  struct { const char* name; const char* format; int w, h; } cases[] = {
      {"wide.png", "PNG", 640, 240}, {"tall.jpg", "JPG", 300, 900}, {"small.png", "PNG", 40, 30}};
  // The expected size comes from fitting each picture into 128 x 96 with its proportions kept: 640
  // x 240 gives 128 x 48 and 300 x 900 gives 32 x 96. One pixel either way is allowed for
  // rounding.
  for (auto& c : cases) {
    QImage src(c.w, c.h, QImage::Format_RGB32);
    src.fill(QColor(200, 40, 40));
    std::string path = home + "/" + c.name;
    ASSERT_TRUE(src.save(QString::fromStdString(path), c.format));
    std::u16string w = W(path);
    QImage* t = GetFileShellThumbQImage(w.c_str());
    ASSERT_NE(t, nullptr) << c.name;
    QSize expected = QSize(c.w, c.h).scaled(128, 96, Qt::KeepAspectRatio);
    // scaled() would enlarge 40 x 30 to 128 x 96, but a picture that already fits must come back
    // at its own size.
    if (c.w <= 128 && c.h <= 96) expected = QSize(c.w, c.h);
    EXPECT_LE(std::abs(t->width() - expected.width()), 1) << c.name;
    EXPECT_LE(std::abs(t->height() - expected.height()), 1) << c.name;
    // The colour gets a tolerance because JPEG is lossy.
    EXPECT_NEAR(qRed(t->pixel(t->width() / 2, t->height() / 2)), 200, 6);
    // The returned image belongs to the caller.
    delete t;
    QPixmap pm;
    EXPECT_TRUE(GetFileShellThumbQPixmap(w.c_str(), pm));
    EXPECT_FALSE(pm.isNull());
  }
  std::string text = home + "/notes.txt";
  FILE* f = fopen(text.c_str(), "w");
  fputs("not a picture", f);
  fclose(f);
  std::u16string wt = W(text);
  EXPECT_EQ(GetFileShellThumbQImage(wt.c_str()), nullptr);
  EXPECT_EQ(GetFileShellThumbQPixmap(wt.c_str()), nullptr);
  // A failed call must leave the caller's pixmap as it was, so this one keeps its size.
  QPixmap keep(3, 3);
  EXPECT_FALSE(GetFileShellThumbQPixmap(u"/nonexistent/x.png", keep));
  EXPECT_EQ(keep.size(), QSize(3, 3));
}

TEST_F(ShellThumb, KnownFoldersFollowTheUserDirs) {
  EXPECT_EQ(U8(GetKnownFolder(QStandardPaths::DownloadLocation).c_str()), home + "/Down");
  EXPECT_EQ(U8(GetKnownFolder(QStandardPaths::PicturesLocation).c_str()), home + "/Pics");
  EXPECT_EQ(U8(GetKnownFolder(QStandardPaths::DocumentsLocation).c_str()), home + "/Docs");
  // Null and a name without a folder part must both be refused.
  EXPECT_FALSE(OpenFolderAndSelectFile(nullptr));
  EXPECT_FALSE(OpenFolderAndSelectFile(u"relative-name-without-folder"));
}

}  // namespace
