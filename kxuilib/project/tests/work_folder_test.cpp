/*
 * Checks zipping a folder, unpacking it and making work folders, all on real temporary folders. A
 * folder must come back unchanged, an archive with one bad entry name must write nothing at all,
 * and two work folders asked for under the same name must differ.
 */
#include <gtest/gtest.h>
#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "kxuilib/project/zip_memory.h"

namespace {

std::u16string U(const QString& s) { return s.toStdU16String(); }

// Creates the parent folders as needed; the data is flushed and the file closed when f goes out of
// scope, before the caller zips it.
void WriteFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

}  // namespace

TEST(WorkFolder, FolderRoundTripsThroughAZip) {
  QTemporaryDir dir;
  const QString src = dir.filePath("src"), out = dir.filePath("out");
  // The three files cover the top level, a subfolder and a dot file, which folder listings often
  // leave out.
  WriteFile(src + "/main.xml", "<QVPage/>");
  WriteFile(src + "/pages/Image1.webp", QByteArray(5000, 'x'));
  WriteFile(src + "/.hidden", "h");
  const QString zip = dir.filePath("doc.QNpage");
  ASSERT_TRUE(CompressFolderToZip(U(src).c_str(), U(zip).c_str()));
  ASSERT_TRUE(ExtractZipToFolder(U(zip).c_str(), U(out).c_str()));
  QFile a(out + "/pages/Image1.webp");
  ASSERT_TRUE(a.open(QIODevice::ReadOnly));
  EXPECT_EQ(a.readAll(), QByteArray(5000, 'x'));
  EXPECT_TRUE(QFile::exists(out + "/.hidden"));
  EXPECT_FALSE(ExtractZipToFolder(u"/nonexistent.zip", U(out).c_str()));
}

TEST(WorkFolder, EscapingEntriesWriteNothing) {
  QTemporaryDir dir;
  const char* names[] = {"../escape.txt", "a/../../escape.txt", "/tmp/escape-abs.txt", "a//b", "a\\..\\b"};
  int n = 0;
  for (const char* name : names) {
    // n++ stands in the second declarator, which runs after the first, so bad0.zip belongs to
    // out0/w.
    const QString zip = dir.filePath(QString("bad%1.zip").arg(n)), out = dir.filePath(QString("out%1/w").arg(n++));
    QuaZip z(zip);
    ASSERT_TRUE(z.open(QuaZip::mdCreate));
    // The harmless entry comes first, so unpacking that checked names one at a time would already
    // have written it.
    for (const char* entry : {"fine.txt", name}) {
      QuaZipFile f(&z);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly, QuaZipNewInfo(entry)));
      f.write("data");
      f.close();
    }
    z.close();
    EXPECT_FALSE(ExtractZipToFolder(U(zip).c_str(), U(out).c_str())) << name;
    EXPECT_FALSE(QFile::exists(out + "/fine.txt")) << name;  // checked before anything is written
  }
  EXPECT_FALSE(QFile::exists(dir.filePath("escape.txt")));
  EXPECT_FALSE(QFile::exists("/tmp/escape-abs.txt"));
}

TEST(WorkFolder, WorkFoldersAreUnique) {
  const std::u16string a = CreateWorkFolder(u"~page"), b = CreateWorkFolder(u"~page");
  ASSERT_FALSE(a.empty());
  ASSERT_FALSE(b.empty());
  EXPECT_NE(a, b);
  // Other users of the machine may neither read nor write the folder.
  EXPECT_EQ(QFileInfo(QString::fromStdU16String(a)).permissions() & (QFile::ReadOther | QFile::WriteOther), 0);
  QDir(QString::fromStdU16String(a)).removeRecursively();
  QDir(QString::fromStdU16String(b)).removeRecursively();
}
