// The editor's speed beside what a user would compare it with, in one run:
//   open: a 24 MP JPEG opened and shown fitted (open call to the first
//         fitted frame) beside ImageMagick "convert x.jpg ppm:-" (the decode);
//   undo: undo and redo of Edge on that picture beside one memcpy of the layer;
//   drag: a layer dragged on a 4000 x 3000 canvas of 10 layers, frames per
//         second, beside a plain QPainter drawing the ten pictures each frame;
//   memory: the 10 layers' process memory against their pixel bytes;
//   large: peak memory opening a 20000 x 20000 PNG and after one Negative
//          (OK in its dialog), against the picture's pixel bytes.
// Run offscreen: QT_QPA_PLATFORM=offscreen build/bench/editor_bench [folder] [large side]
// (a side of 0 leaves the large case out).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "tools/editor/child_frame.h"
#include "tools/editor/main_frame.h"
#include "tools/editor/pic_edit_view.h"
#include "tools/effects/dialogs/effect_dialog.h"
#include "tools/shell/quorvane_tools_app.h"

namespace {

double Ms(QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

long StatusKb(const char* key) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  const int n = int(std::strlen(key));
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(key)) return line.mid(n).trimmed().split(' ').value(0).toLong();
  return 0;
}
long RssKb() { return StatusKb("VmRSS:"); }
long PeakKb() { return StatusKb("VmHWM:"); }
// Starts the peak over from the resident size of now.
void ResetPeak() {
  QFile f(QStringLiteral("/proc/self/clear_refs"));
  if (f.open(QIODevice::WriteOnly)) f.write("5");
}

QImage Photo(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < w; ++x) row[x] = qRgb((x * 7 + y) & 255, (y * 3) & 255, ((x ^ y) * 5) & 255);
  }
  return img;
}

void Flush() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// The large picture is written by a child run of this program, so that its
// making does not count in this process's peak.
bool MakeLarge(const QString& path, int side) {
  if (QFile::exists(path)) return true;
  return QProcess::execute(QCoreApplication::applicationFilePath(),
                           {QStringLiteral("--write-large"), path, QString::number(side)}) == 0;
}

// Open, then Negative through its dialog with OK; the peaks against the pixels.
void LargeCase(CMainFrame* frame, const QString& path, int side) {
  Flush();
  const long base = RssKb();
  ResetPeak();
  QElapsedTimer t;
  t.start();
  if (!frame->OpenFileInEditor(reinterpret_cast<const WCHAR*>(path.utf16()))) {
    std::printf("large: open failed\n");
    return;
  }
  CPicEditView* v = GetActiveEditView();
  v->repaint();
  Flush();
  const double openMs = Ms(t);
  const long openPeak = PeakKb(), openRss = RssKb();
  bool changed = false;
  qv::DialogHook old = qv::SetDialogHook([&](QDialog* d) {
    auto* fx = dynamic_cast<CKXEffectDialog*>(d);
    if (!fx) return int(qv::IDCANCEL);
    // The run the dialog starts on its first tick, as a user would wait for it.
    const BYTE was = fx->GetSource().GetPixelColor(5, 5).rgbRed;
    QElapsedTimer w;
    w.start();
    while (!changed && w.elapsed() < 600000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      CQVCanvasLock lock(v->GetCanvas());
      const CLayerInfo* l = v->GetCanvas().GetCurrentLayer();
      changed = l && l->Image().GetPixelColor(5, 5).rgbRed != was;
    }
    if (!fx->IsEnded()) fx->OnOK();
    return int(qv::IDOK);
  });
  t.restart();
  frame->RunCommand(33055);
  qv::SetDialogHook(old);
  v->repaint();
  Flush();
  const double negMs = Ms(t);
  const long negPeak = PeakKb(), negRss = RssKb();
  const double pixelMb = double(side) * side * 4 / 1048576.0;
  auto mb = [&](long kb) { return (kb - base) / 1024.0; };
  std::printf("large %dx%d PNG     open peak %8.1f MB  ratio %.2f, then %.2f (%.0f ms)\n", side, side, mb(openPeak),
              mb(openPeak) / pixelMb, mb(openRss) / pixelMb, openMs);
  std::printf("  Negative with OK       peak %8.1f MB  ratio %.2f, then %.2f (%.0f ms)%s   pixels %.1f MB, aim 2.50\n",
              mb(negPeak), mb(negPeak) / pixelMb, mb(negRss) / pixelMb, negMs, changed ? "" : "  (no change seen)",
              pixelMb);
  v->GetChildFrame()->DestroyWindow();
  Flush();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--write-large") == 0) {
    QGuiApplication app(argc, argv);
    const int side = atoi(argv[3]);
    return Photo(side, side).save(QString::fromLocal8Bit(argv[2]), "PNG", 80) ? 0 : 1;
  }
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  QTemporaryDir tmp;
  const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : tmp.path();
  QDir().mkpath(dir);
  const QString jpg = dir + QStringLiteral("/24mp.jpg");
  if (!QFile::exists(jpg)) Photo(6000, 4000).save(jpg, "JPG", 90);
  const int side = argc > 2 ? atoi(argv[2]) : 20000;
  const QString large = dir + QStringLiteral("/large-%1.png").arg(side);
  if (side > 0 && !MakeLarge(large, side)) return 1;

  auto* frame = new CMainFrame;
  if (!frame->LoadFrame()) return 1;
  frame->resize(1600, 1000);
  frame->show();
  theToolsApp.m_pMainWnd = frame;
  theToolsApp.m_pEditorFrame = frame;
  Flush();
  // First, while the process is small, so its peak is the case's own.
  if (side > 0) LargeCase(frame, large, side);

  // ---- open ----
  double open = 1e9;
  for (int run = 0; run < 3; ++run) {
    QElapsedTimer t;
    t.start();
    frame->OpenFileInEditor(reinterpret_cast<const WCHAR*>(jpg.utf16()));
    CPicEditView* v = GetActiveEditView();
    if (!v) return 1;
    v->repaint();
    open = std::min(open, Ms(t));
    if (run < 2) v->GetChildFrame()->DestroyWindow();
    Flush();
  }
  double decode = 1e9;
  for (int run = 0; run < 3; ++run) {
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(QStringLiteral("convert"), {jpg, QStringLiteral("ppm:-")});
    p.waitForFinished(120000);
    decode = std::min(decode, Ms(t));
  }
  std::printf("open 24 MP fitted      %8.1f ms   convert decode %8.1f ms   ratio %.2f\n", open, decode, open / decode);

  // ---- undo and redo of Edge ----
  CPicEditView* v = GetActiveEditView();
  {
    QElapsedTimer p;
    p.start();
    v->GetCanvas().UpdateCanvas();
    const double compose = Ms(p);
    p.restart();
    v->ZoomView();
    v->repaint();
    const double paint = Ms(p);
    p.restart();
    v->ApplyEdge();
    std::printf("  (compose %.1f ms, fitted cache and paint %.1f ms, Edge %.1f ms)\n", compose, paint, Ms(p));
  }
  QElapsedTimer t;
  t.start();
  v->Undo();
  v->repaint();
  const double undo = Ms(t);
  t.restart();
  v->Redo();
  v->repaint();
  const double redo = Ms(t);
  const CKXImage& layer = v->GetCanvas().GetCurrentLayer()->Image();
  const size_t bytes = size_t(layer.GetEffWidth()) * layer.GetHeight();
  std::vector<unsigned char> copy(bytes);
  t.restart();
  std::memcpy(copy.data(), layer.GetBits(), bytes);
  const double mem = Ms(t);
  std::printf("undo Edge 24 MP        %8.1f ms   redo %8.1f ms   memcpy %6.1f ms   ratio %.1f / %.1f\n", undo, redo,
              mem, undo / mem, redo / mem);
  v->GetChildFrame()->DestroyWindow();
  Flush();

  // ---- ten layers of 4000 x 3000: memory, then a drag ----
  const long before = RssKb();
  CChildFrame* child = frame->NewDocumentWindow(QStringLiteral("drag"));
  v = child->GetView();
  v->CreateBlankCanvas(RGBQUAD{255, 255, 255, 255}, 4000, 3000, 96, 255);
  QImage part = Photo(4000, 3000).convertToFormat(QImage::Format_ARGB32);
  std::vector<QImage> peers;
  for (int i = 1; i < 10; ++i) {
    CKXImage pic;
    pic.CreateFromQImage(part);
    v->GetCanvas().AddLayerImage(pic);
  }
  v->GetCanvas().UpdateCanvas();
  v->repaint();
  const long after = RssKb();
  const double pixelMb = 10.0 * 4000 * 3000 * 4 / 1048576.0;
  std::printf("10 layers 4000x3000    %8.1f MB   pixels %8.1f MB   ratio %.2f (history %.1f MB)\n",
              (after - before) / 1024.0, pixelMb, (after - before) / 1024.0 / pixelMb,
              v->GetCanvas().GetHistory().ByteSize() / 1048576.0);
  // A small layer on top, dragged 2 pixels a frame.
  CKXImage small;
  small.CreateFromQImage(Photo(400, 300).convertToFormat(QImage::Format_ARGB32));
  CLayerInfo* moving = v->GetCanvas().AddLayerImage(small);
  v->GetCanvas().UpdateCanvas();
  v->repaint();
  const int frames = 60;
  t.restart();
  for (int i = 0; i < frames; ++i) {
    CQVCanvasLock lock(v->GetCanvas());
    RECT was = v->GetCanvas().GetLayerCanvasRect(moving);
    moving->SetReal(CKXPointF(moving->GetReal().x + 2, moving->GetReal().y + 1));
    v->GetCanvas().UpdateRealToLocation(moving);
    RECT now = v->GetCanvas().GetLayerCanvasRect(moving);
    RECT u{std::min(was.left, now.left), std::min(was.top, now.top), std::max(was.right, now.right),
           std::max(was.bottom, now.bottom)};
    v->GetCanvas().UpdateCanvasRect(u);
    v->GetCanvas().NotifyChanged(u);
    v->repaint();
  }
  const double fps = frames * 1000.0 / Ms(t);
  // The peer: ten pictures drawn by QPainter into a view-sized frame.
  for (int i = 0; i < 10; ++i) peers.push_back(part);
  QImage screen(v->size(), QImage::Format_ARGB32_Premultiplied);
  const double z = v->GetZoom();
  t.restart();
  for (int i = 0; i < frames; ++i) {
    QPainter p(&screen);
    p.scale(z, z);
    for (const QImage& img : peers) p.drawImage(0, 0, img);
  }
  const double peerFps = frames * 1000.0 / Ms(t);
  std::printf("drag on 10 layers      %8.1f fps  QPainter ten pictures %8.1f fps   ratio %.2f\n", fps, peerFps,
              fps / peerFps);
  for (qv::CMDIChildWnd* c : frame->GetMDIChildren()) c->DestroyWindow();
  frame->DestroyWindow();
  theToolsApp.m_pMainWnd = nullptr;
  theToolsApp.m_pEditorFrame = nullptr;
  return 0;
}
