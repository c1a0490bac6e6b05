// The command line and its list files, and the file-dialog filters.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileDialog>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "core/nrcore.h"
#include "foundation/txtfile.h"
#include "tools/shell/cmdline_ui.h"
#include "tools/shell/file_filters.h"
#include "tools/shell/tests/shell_test_env.h"

namespace {

// fromUtf16 without a length reads up to the terminating zero.
QString Q(const TStringW& s) { return QString::fromUtf16(s.c_str()); }

// Walks the list by its pNext links from GetFirst to End, so the result keeps the list's order and
// a comparison also checks the order of the pictures.
QStringList Files(const CQVCmdUI& c) {
  QStringList out;
  for (TListIter it = c.m_lstFiles.GetFirst(); it != c.m_lstFiles.End(); it = it->pNext)
    out << QString::fromUtf16(TStringList::GetAt(it).c_str());
  return out;
}

// args is taken by value so that the pointers in argv hold for as long as ParseArgs runs, and no
// longer. No program name is put in front: element 0 is already the first real argument.
bool Parse(CQVCmdUI& c, std::vector<std::string> args) {
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  return c.ParseArgs(argv.data(), static_cast<int>(argv.size()));
}

// Command line ----------------------------------------------------------------

TEST(ToolsCommandLine, SwitchesAndPictures) {
  {
    // A dash introduces a switch just as a slash does, and a path with a space stays one picture
    // because it is one argument.
    CQVCmdUI c;
    ASSERT_TRUE(Parse(c, {"-editor", "/p/a b.jpg", "/p/c.jpg"}));
    EXPECT_TRUE(c.editor);
    EXPECT_FALSE(c.page);
    EXPECT_EQ(Files(c), QStringList({"/p/a b.jpg", "/p/c.jpg"}));
  }
  {
    CQVCmdUI c;
    ASSERT_TRUE(Parse(c, {"/effect", "/cutout"}));
    EXPECT_TRUE(c.effect);
    EXPECT_TRUE(c.CutOut);
    EXPECT_TRUE(Files(c).isEmpty());
  }
  {
    CQVCmdUI c;
    // A trailing minus is accepted as part of a switch and leaves its flag false. Switch names are
    // matched without regard to case.
    ASSERT_TRUE(Parse(c, {"/editor-", "/COMBINE"}));
    EXPECT_FALSE(c.editor);
    EXPECT_TRUE(c.combine);
  }
  {
    CQVCmdUI c;
    ASSERT_TRUE(Parse(c, {"/batch"}));
    EXPECT_TRUE(c.batch);
    // batch sets its own flag but does not count as a tool switch.
    EXPECT_FALSE(c.HasToolSwitch());
  }
  {
    CQVCmdUI c;
    EXPECT_FALSE(Parse(c, {"/nosuchswitch"}));  // the program then ends silently
  }
}

class ListFileTest : public ::testing::Test {
 protected:
  // The file is closed, and so flushed, when f goes out of scope, before the caller hands the path
  // to the parser. EXPECT is used because ASSERT cannot return from a function that yields a
  // value.
  QString Write(const QString& name, const QByteArray& bytes) {
    QString path = dir.path() + "/" + name;
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }
  // Puts the byte order mark FF FE before the text's 16-bit units, two bytes each. The units are
  // copied in the machine's own order, so they agree with the mark on a little-endian machine.
  static QByteArray Utf16(const QString& text) {
    QByteArray b("\xFF\xFE", 2);
    b.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return b;
  }
  QTemporaryDir dir;
};

TEST_F(ListFileTest, ListIsReadOnceAndDeleted) {
  // Three names must come out of four lines: the empty line is dropped, the space does not split a
  // name, and the Cyrillic one shows that the text is read as UTF-16.
  QString list = Write("list.txt", Utf16("/p/one.jpg\r\n/p/two words.png\r\n\r\n/p/три.webp\r\n"));
  CQVCmdUI c;
  ASSERT_TRUE(Parse(c, {"/combine", "/il", list.toStdString()}));
  EXPECT_EQ(Files(c), QStringList({"/p/one.jpg", "/p/two words.png", "/p/три.webp"}));
  EXPECT_FALSE(QFile::exists(list));
}

TEST_F(ListFileTest, EightBitListIsKeptAndNothingPending) {
  // These bytes carry no byte order mark. Parsing still succeeds, but neither name is taken and
  // the file stays on disk, unlike the UTF-16 list.
  QString list = Write("list8.txt", "/p/one.jpg\r\n/p/two.jpg\r\n");
  CQVCmdUI c;
  ASSERT_TRUE(Parse(c, {"/page", "/il", list.toStdString()}));
  EXPECT_TRUE(Files(c).isEmpty());
  EXPECT_TRUE(QFile::exists(list));
}

TEST_F(ListFileTest, OnlyTheFirstArgumentIsTheList) {
  QString list = Write("list.txt", Utf16("/p/x.jpg\r\n"));
  CQVCmdUI c;
  // The list need not follow "/il" directly: "/editor" in between is still read as a switch, the
  // first plain argument is the list, and the later path is not added as a picture.
  ASSERT_TRUE(Parse(c, {"/il", "/editor", list.toStdString(), "/p/ignored.jpg"}));
  EXPECT_EQ(Files(c), QStringList({"/p/x.jpg"}));
  EXPECT_TRUE(c.editor);
  // A missing list leaves nothing pending and does not fail the start.
  CQVCmdUI d;
  ASSERT_TRUE(Parse(d, {"/il", (dir.path() + "/missing.txt").toStdString()}));
  EXPECT_TRUE(Files(d).isEmpty());
}

// Filters ------------------------------------------------------------------------

TEST(FileFilters, RowsAsTheDialogsShowThem) {
  QString open = Q(GetOpenPictureFilter());
  EXPECT_TRUE(open.startsWith("All Supported Picture Files|*.qvd;*.QNimage;*.QNpage;*.bmp;"));
  EXPECT_TRUE(open.contains("|GIF Files (*.gif)|*.gif|"));
  EXPECT_TRUE(open.contains("|JPG Files (*.jpg;*.jpe;*.jpeg)|*.jpg;*.jpe;*.jpeg|"));
  EXPECT_TRUE(open.endsWith("|All Files (*.*)|*.*||"));
  // The single hit is the one in the first row, so page documents can be opened but have no row of
  // their own.
  EXPECT_EQ(open.count("QNpage"), 1);
  EXPECT_EQ(open.count("*.svg"), 1);
  EXPECT_EQ(FilterRowPatterns(GetOpenPictureFilter().c_str(), 23), QStringList({"*.wmf", "*.emf"}));

  EXPECT_EQ(Q(GetOpenPngWebpFilter()),
            "All Supported Picture Files|*.mng;*.jng;*.png;*.webp|MNG Files|*.mng;*.jng;*.png|WEBP Files|*.webp|"
            "All Files|*.*||");
  QString save = Q(GetSavePictureFilter());
  EXPECT_TRUE(save.startsWith("Quorvane Tools (*.QNimage)|*.QNimage|JPG files (*.jpg)|*.jpg|"));
  EXPECT_TRUE(save.endsWith("TGA files (*.tga)|*.tga||"));
  QStringList rows = ToQtNameFilters(GetSavePictureFilter().c_str());
  ASSERT_EQ(rows.size(), 8);
  // The row's text keeps its own brackets and the patterns for Qt follow in a second pair, hence
  // the "(" after "(*.jpg)".
  EXPECT_TRUE(rows[1].startsWith("JPG files (*.jpg) ("));
  QString page = Q(GetSavePageFilter());
  EXPECT_TRUE(page.startsWith("Quorvane Page Document (*.QNpage)|*.QNpage|Quorvane Tools (*.QNimage)|"));
  EXPECT_EQ(ToQtNameFilters(GetSavePageFilter().c_str()).size(), 7);
  EXPECT_TRUE(page.endsWith("||"));
}

TEST(FileFilters, SaveFilterIndexOfAPath) {
  // Indexes count from 1 in the order of the save filter's rows, and 0 means that no row fits.
  // Several extensions can share a row: mng, jng and png all give 4. A dot in a folder name is not
  // an extension, so "/a.dir/b" gives 0, and a backslash separates folders too. ".pngx" still
  // gives 4, while ".j" is too short for any row.
  struct {
    const WCHAR* path;
    int index;
  } rows[] = {{u"/a/b.JPEG", 2}, {u"/a/b.jpg", 2},  {u"/a/b.webp", 3}, {u"/a/b.tiff", 0}, {u"/a.dir/b", 0},
              {u"/a/b.pngx", 4}, {u"/a/b.qvd", 1},  {u"/a/b.qnimage", 1}, {u"c.Mng", 4}, {u"c.jng", 4},
              {u"c.BMP", 5},     {u"c.gif", 6},     {u"c.ico", 7},   {u"c.tga", 8},   {u"c.", 0},
              {u"x\\y.z\\c.png", 4}, {u"c.j", 0},   {nullptr, 0}};
  for (const auto& r : rows) EXPECT_EQ(GetSaveFilterIndex(r.path), r.index) << (r.path ? QString::fromUtf16(r.path).toStdString() : "null");
}

TEST(FileFilters, PatternsMatchTheirExtensionInAnyCase) {
  QStringList rows = ToQtNameFilters(GetOpenPictureFilter().c_str());
  // Qt's own reading of a filter: the patterns inside the last brackets.
  QString jpg = rows.filter(QRegularExpression("^JPG ")).value(0);
  ASSERT_FALSE(jpg.isEmpty());
  // Takes what follows the last opening bracket and drops the closing one, since the row's own
  // text has brackets as well.
  QString inner = jpg.mid(jpg.lastIndexOf('(') + 1).chopped(1);
  bool matched = false;
  for (const QString& pattern : inner.split(' ')) {
    // The expression is anchored at both ends and case-sensitive, so the pattern itself has to
    // cover "JPG" in capitals, and "JPGX" must fail for each pattern.
    QRegularExpression re(QRegularExpression::wildcardToRegularExpression(pattern));
    if (re.match("IMG_1.JPG").hasMatch()) matched = true;
    EXPECT_FALSE(re.match("IMG_1.JPGX").hasMatch());
  }
  EXPECT_TRUE(matched);
  // "*.*" has to become "*", because as a Qt wildcard it would leave out names without a dot.
  EXPECT_TRUE(rows.last().endsWith("(*)"));
}

class SaveDialogTest : public ::testing::Test {
 protected:
  SaveDialogTest() { shelltest::App(); }
  // The hook's lambda refers to locals of the test body, so it must not stay installed after the
  // test.
  ~SaveDialogTest() override { qv::SetDialogHook(nullptr); }
};

TEST_F(SaveDialogTest, StartsOnTheGivenTypeAndAddsItsExtension) {
  QTemporaryDir dir;
  QString shown;
  // The hook plays the user: it gets the dialog, works on it and returns its result. Any other
  // kind of dialog is rejected.
  qv::SetDialogHook([&](QDialog* d) {
    auto* fd = qobject_cast<QFileDialog*>(d);
    if (!fd) return int(QDialog::Rejected);
    shown = fd->selectedNameFilter();
    EXPECT_EQ(fd->defaultSuffix(), "jpg");
    fd->selectNameFilter(fd->nameFilters()[3]);  // PNG, as the user picks it
    // Emitted by hand, as a user's choice would do, so that the code following the type can change
    // the suffix.
    emit fd->filterSelected(fd->selectedNameFilter());
    EXPECT_EQ(fd->defaultSuffix(), "png");
    // The name has no extension: the ".png" expected at the end can only come from the default
    // suffix.
    fd->selectFile(dir.path() + "/shot");
    return int(QDialog::Accepted);
  });
  QString path;
  int row = 0;
  // The start row 2 is JPG, counted from 1. The row handed back counts the same way, so
  // nameFilters()[3] returns as 4.
  ASSERT_TRUE(ShowSaveFileDialog(nullptr, "Save", GetSavePictureFilter().c_str(), dir.path(), "x", 2, &path, &row));
  EXPECT_EQ(shown, "JPG files (*.jpg)");
  EXPECT_EQ(row, 4);
  EXPECT_TRUE(path.endsWith("/shot.png")) << path.toStdString();
}

}  // namespace

int main(int argc, char** argv) {
  shelltest::PrivateHome();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
