// What the editor's tests share: the shell's private home and boxes, an
// editor frame as the application's main window, small pictures made here.
#pragma once

#include <QFileDialog>
#include <QImage>
#include <QPainter>
#include <QProcess>

#include "tools/editor/child_frame.h"
#include "tools/editor/main_frame.h"
#include "tools/editor/pic_edit_view.h"
#include "tools/shell/quorvane_tools_app.h"
#include "tools/shell/tests/shell_test_env.h"

namespace editortest {

// A picture with edges: a gradient with a dark box and a light disc.
inline QImage TestPicture(int w = 160, int h = 120) {
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, 128));
  QPainter p(&img);
  p.fillRect(w / 8, h / 8, w / 3, h / 3, QColor(20, 20, 30));
  p.setBrush(QColor(240, 240, 220));
  p.setPen(Qt::NoPen);
  p.drawEllipse(QPoint(w * 2 / 3, h * 2 / 3), w / 6, h / 6);
  return img;
}

inline QString WritePicture(const QString& path, const QImage& img = TestPicture()) {
  img.save(path);
  return path;
}

// The merged canvas of a view as a QImage (top row first).
inline QImage Merged(CPicEditView* v) {
  CKXImage out;
  if (!v || !v->GetCanvas().MergeAllLayerToImage(out)) return QImage();
  return out.ToQImage().convertToFormat(QImage::Format_ARGB32);
}

inline QString Run(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  p.waitForFinished(30000);
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// An editor frame made, loaded and shown, the application's main window.
class EditorFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    shelltest::PrivateHome();
    shelltest::App();
    frame = new CMainFrame;
    ASSERT_TRUE(frame->LoadFrame());
    frame->resize(900, 700);
    frame->show();
    theToolsApp.m_pMainWnd = frame;
    theToolsApp.m_pEditorFrame = frame;
  }
  void TearDown() override {
    if (frame && theToolsApp.m_pEditorFrame == frame) {
      // Documents go without questions.
      for (qv::CMDIChildWnd* c : frame->GetMDIChildren()) c->DestroyWindow();
      frame->DestroyWindow();
    }
    theToolsApp.m_pMainWnd = nullptr;
    theToolsApp.m_pEditorFrame = nullptr;
    shelltest::Pump(20);
  }
  QString TempPath(const QString& name) const { return dir.path() + "/" + name; }
  CPicEditView* Open(const QString& path) {
    boxes.texts.clear();
    if (!frame->OpenFileInEditor(reinterpret_cast<const WCHAR*>(path.utf16()))) return nullptr;
    shelltest::Pump(30);
    return GetActiveEditView();
  }
  // The update pass the idle timer runs.
  QString Caption(CPicEditView* v) {
    frame->UpdateCmdUI();
    return v->GetChildFrame()->windowTitle();
  }
  // Save dialogs answer with path (empty: cancel).
  void AnswerSaveWith(const QString& path) {
    boxes.other = [path](QDialog* d) {
      auto* fd = qobject_cast<QFileDialog*>(d);
      if (!fd || path.isEmpty()) return int(QDialog::Rejected);
      fd->selectFile(path);
      return int(QDialog::Accepted);
    };
  }

  QTemporaryDir dir;
  shelltest::Boxes boxes;
  CMainFrame* frame = nullptr;
};

}  // namespace editortest
