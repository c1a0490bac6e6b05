// The suite's private picture format on a real X clipboard: other programs
// see it beside the plain image (xclip), and it brings back alpha and the
// selection that a plain image loses.
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QProcess>

#include "kxuilib/view/canvas_clipboard.h"
#include "tools/editor/editor_ids.h"
#include "tools/editor/tests/editor_test_env.h"

namespace {

using editortest::EditorFixture;

// Runs an X tool while this process answers its clipboard requests.
QString RunPumping(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  shelltest::WaitUntil([&] { return p.state() == QProcess::NotRunning; }, 20000);
  return QString::fromUtf8(p.readAllStandardOutput());
}

// A 32-bit picture whose left half is half transparent.
CKXImage HalfClear(int w = 64, int h = 48) {
  QImage img(w, h, QImage::Format_ARGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgba(200, x * 4, y * 5, x < w / 2 ? 100 : 255));
  CKXImage pic;
  pic.CreateFromQImage(img);
  return pic;
}

class EditorClipboardTest : public EditorFixture {};

TEST_F(EditorClipboardTest, CopyKeepsAlphaThroughThePrivateFormat) {
  CChildFrame* child = frame->NewDocumentWindow(frame->NextUntitledTitle());
  ASSERT_NE(child, nullptr);
  CPicEditView* v = child->GetView();
  ASSERT_TRUE(v->CreateCanvasFromImage(HalfClear()));
  ASSERT_EQ(v->CopySelection(), 1);
  ASSERT_TRUE(shelltest::WaitUntil([] {
    const QMimeData* d = QApplication::clipboard()->mimeData();
    return d && d->hasFormat(kPrivateClipMime);
  }));
  const QString targets = RunPumping("xclip", {"-selection", "clipboard", "-t", "TARGETS", "-o"});
  EXPECT_TRUE(targets.contains(kPrivateClipMime)) << targets.toStdString();
  EXPECT_TRUE(targets.contains("image/png")) << targets.toStdString();

  frame->RunCommand(ID_EDITOR_PASTE);
  ASSERT_EQ(v->GetCanvas().LayerListCount(), 2);
  const QImage back = v->GetCanvas().GetCurrentLayer()->Image().ToQImage().convertToFormat(QImage::Format_ARGB32);
  EXPECT_EQ(qAlpha(back.pixel(5, 5)), 100);
  EXPECT_EQ(qAlpha(back.pixel(60, 5)), 255);
  EXPECT_EQ(back.pixel(60, 40), HalfClear().ToQImage().convertToFormat(QImage::Format_ARGB32).pixel(60, 40));
}

TEST_F(EditorClipboardTest, ThePrivateBlockCarriesTheSelection) {
  CKXImage pic = HalfClear();
  ASSERT_TRUE(pic.SelectionCreate());
  ASSERT_TRUE(pic.SelectionAddRect(RECT{4, 4, 20, 20}));
  ASSERT_TRUE(CopyPictureToClipboard(pic));
  ASSERT_TRUE(shelltest::WaitUntil([] { return IsClipboardPictureThere(); }));
  CKXImage back;
  ASSERT_TRUE(ReadPictureFromClipboard(back));
  EXPECT_TRUE(back.SelectionIsValid());
  EXPECT_EQ(back.SelectionIsInside(10, 10), pic.SelectionIsInside(10, 10));
  EXPECT_EQ(back.SelectionIsInside(40, 40), pic.SelectionIsInside(40, 40));
  // A plain picture from another program is read from the image.
  QImage plain(30, 20, QImage::Format_RGB32);
  plain.fill(qRgb(10, 200, 30));
  QApplication::clipboard()->setImage(plain);
  ASSERT_TRUE(shelltest::WaitUntil([] {
    const QMimeData* d = QApplication::clipboard()->mimeData();
    return d && d->hasImage() && !d->hasFormat(kPrivateClipMime);
  }));
  ASSERT_TRUE(ReadPictureFromClipboard(back));
  EXPECT_EQ(back.GetWidth(), 30u);
  EXPECT_FALSE(back.SelectionIsValid());
}

}  // namespace
