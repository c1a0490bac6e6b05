// The effect tool's speed beside what a user would compare it with, in one run:
//   open:   a 24 MP JPEG opened and painted, beside the picture library's decode;
//   lists:  from the open until both effect lists and the frame list are full;
//   preview: a frame preview run on the full picture, start to shown;
//   frame:  the frame laid at full size beside QVBatchX64 Frame and ImageMagick
//           composing it (both less their own load and save);
//   thumbs: every frame thumbnail after a picture change beside ImageMagick
//           convert making each.
// Run: build/bench/effect_tool_bench [folder] (offscreen, or under Xvfb).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

#include "kximage/graphicscombine.h"
#include "kximage/kximage.h"
#include "tools/effects/frames/dlg_frame_main.h"
#include "tools/effects/lists/effect_listview.h"
#include "tools/effects/lists/frame_listview.h"
#include "tools/effects/view/frame_view.h"
#include "tools/effects/window/frame_method_bar.h"
#include "tools/effects/window/main_frame_effect.h"
#include "tools/shell/quorvane_tools_app.h"

namespace {

double Ms(QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }
const WCHAR* W(const QString& s) { return reinterpret_cast<const WCHAR*>(s.utf16()); }

QImage Photo(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < w; ++x) row[x] = qRgb((x * 7 + y) & 255, (y * 3) & 255, ((x ^ y) * 5) & 255);
  }
  return img;
}

template <class F>
bool Until(F done, int ms = 60000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

double RunMs(const QString& program, const QStringList& args) {
  QElapsedTimer t;
  t.start();
  QProcess p;
  p.start(program, args);
  p.waitForFinished(600000);
  return p.exitCode() == 0 ? Ms(t) : -1;
}

bool ListDone(CQVFrameListView* list) {
  for (int i = 0; i < list->GetItemCount(); ++i) {
    CQVListFile* f = list->GetListFile(i);
    if (!f || (f->m_nLoadState != QVLOAD_DONE && f->m_nLoadState != QVLOAD_FAILED)) return false;
  }
  return list->GetItemCount() > 0;
}

void CopyData(const QString& from, const QString& to) {
  QDir().mkpath(to);
  for (const QFileInfo& f : QDir(from).entryInfoList(QDir::Files)) QFile::copy(f.filePath(), to + "/" + f.fileName());
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QTemporaryDir home;
  qputenv("XDG_DATA_HOME", home.path().toUtf8());
  qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
  QApplication app(argc, argv);
  const QString bin = QCoreApplication::applicationDirPath() + "/../bin";
  CopyData(bin + "/Data/Editor/Filter", home.path() + "/Quorvane/Data/Editor/Filter");
  CopyData(bin + "/Data/Frame/Frame", home.path() + "/Quorvane/Data/Frame/Frame");
  QTemporaryDir tmp;
  const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : tmp.path();
  QDir().mkpath(dir);
  const QString jpg = dir + "/24mp.jpg";
  if (!QFile::exists(jpg)) Photo(6000, 4000).save(jpg, "JPG", 90);
  const QString framePng = bin + "/Data/Frame/Frame/Wood_1.png";

  auto* frame = new CMainFrameEffect;
  if (!frame->LoadFrame()) return 1;
  frame->resize(1600, 1000);
  frame->show();
  theToolsApp.m_pMainWnd = frame;
  theToolsApp.m_pEffectFrame = frame;
  CFrameMethodBar* bar = frame->GetMethodBar();
  Until([&] { return ListDone(bar->GetFrameList()); });

  // ---- open and lists ----
  double decode = 1e9;
  for (int run = 0; run < 3; ++run) {
    QElapsedTimer t;
    t.start();
    CKXImage img;
    img.Load(W(jpg));
    decode = std::min(decode, Ms(t));
  }
  QElapsedTimer t;
  t.start();
  if (!frame->OpenPictureOrProject(W(jpg))) return 1;
  frame->GetView()->repaint();
  const double open = Ms(t);
  Until([&] {
    return !bar->GetLightList()->IsBuilding() && !bar->GetFilterList()->IsBuilding() && ListDone(bar->GetFrameList());
  });
  const double lists = Ms(t);
  std::printf("open   24 MP JPEG painted %8.0f ms, decode alone %6.0f ms: %+6.0f ms (aim +150), ratio %.2f\n", open,
              decode, open - decode, open / decode);
  std::printf("lists  both effect lists and the frame list full after the open %6.0f ms (aim 2000)\n", lists);

  // ---- the frame call alone, on a copy of the picture ----
  double combine = 0, copyMs = 0;
  {
    CKXImage src, frm;
    src.Load(W(jpg));
    frm.Load(W(framePng));
    QElapsedTimer c;
    c.start();
    CKXImage work(src);
    copyMs = Ms(c);
    c.restart();
    CGraphicsCombine::CombineFrame(&work, &frm, 1.f, 2);
    combine = Ms(c);
  }

  // ---- frame preview and OK ----
  CDlgFrameMain dlg(frame);
  dlg.m_strFramePath = W(framePng);
  dlg.m_nFrameType = 4;
  dlg.m_nFrameKind = 2;
  double preview = 0, okMs = 0;
  qv::SetDialogHook([&](QDialog*) {
    Until([&] { return dlg.GetAppliedRuns() >= 1; });
    QElapsedTimer p;
    p.start();
    dlg.RestartPreview();
    Until([&] { return dlg.GetAppliedRuns() >= 2; });
    preview = Ms(p);
    p.restart();
    dlg.RestartPreview();
    dlg.OnOK();
    okMs = Ms(p);
    return int(qv::IDOK);
  });
  dlg.DoModal();
  qv::SetDialogHook(nullptr);
  const QString batch = bin + "/QVBatchX64", out = dir + "/out.jpg";
  const double batchFrame = RunMs(batch, {"Frame", jpg, out, framePng, "1", "2"});
  // The same call with a frame that does not load: its load and save alone.
  const double batchPlain = RunMs(batch, {"Frame", jpg, out, dir + "/no-frame.png", "1", "2"});
  const double magickFrame =
      RunMs("convert", {jpg, "(", framePng, "-resize", "6000x4000!", ")", "-composite", out});
  const double magickPlain = RunMs("convert", {jpg, out});
  const double batchNet = batchFrame - batchPlain, magickNet = magickFrame - magickPlain;
  std::printf("preview frame run on 24 MP, start to shown %6.0f ms (aim < 150); of it the copy %.0f ms and the frame"
              " call %.0f ms\n", preview, copyMs, combine);
  std::printf("frame  OK at full size %6.0f ms; QVBatchX64 Frame less load/save %6.0f ms: ratio %.2f (aim <= 1.10)\n",
              okMs, batchNet, okMs / std::max(1.0, batchNet));
  std::printf("frame  ImageMagick composite less load/save %6.0f ms: ratio %.2f (aim < 1)\n", magickNet,
              okMs / std::max(1.0, magickNet));

  // ---- thumbnails after a picture change ----
  CQVFrameListView* list = bar->GetFrameList();
  t.restart();
  list->ReloadAllListItemImage();
  Until([&] { return ListDone(list); });
  const double thumbs = Ms(t);
  const QString thumbSrc = dir + "/thumb_src.png";
  list->GetBackground().ToQImage().save(thumbSrc);
  QElapsedTimer m;
  m.start();
  int n = 0;
  for (const QFileInfo& f : QDir(bin + "/Data/Frame/Frame").entryInfoList({"*.png"}, QDir::Files)) {
    RunMs("convert", {thumbSrc, "(", f.filePath(), "-resize", "128x80!", ")", "-composite", dir + "/t.png"});
    ++n;
  }
  const double magickThumbs = Ms(m);
  std::printf("thumbs %d frame thumbnails %6.0f ms; ImageMagick convert each %6.0f ms: ratio %.2f (aim < 1)\n", n,
              thumbs, magickThumbs, thumbs / magickThumbs);
  frame->GetView()->GetCanvas().GetHistory().Save();
  frame->DestroyWindow();
  QCoreApplication::processEvents();
  return 0;
}
