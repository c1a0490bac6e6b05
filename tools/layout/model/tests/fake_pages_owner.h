// A tool window as a page collection sees it, for tests: message targets
// that count what they receive, a list lock, flags and a canvas.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "kxuilib/model/qvcanvas.h"
#include "tools/layout/model/pages_owner.h"

namespace layouttest {

class CountingWnd : public QObject, public qv::CMsgWnd {
 public:
  CountingWnd() : qv::CMsgWnd(this) {}
  LRESULT WindowProc(UINT msg, WPARAM, LPARAM) override {
    ++got[msg];
    return 0;
  }
  std::map<UINT, int> got;
};

class FakeOwner : public IPagesOwner {
 public:
  std::recursive_mutex& GetPageListMutex() override { return listMutex; }
  qv::CMsgWnd* GetPageListWnd() override { return &list; }
  qv::CMsgWnd* GetMainBarWnd() override { return &bar; }
  qv::CMsgWnd* GetViewWnd() override { return &view; }
  void RelayoutPageList() override { ++relayouts; }
  void SetViewChanged() override { changed = true; }
  void SetModified() override { modified = true; }
  bool IsMainWindow() const override { return main; }
  bool TakeNewLayoutFlag() override { return newLayout.exchange(false); }
  CQVCanvas* GetCanvas() override { return &canvas; }
  void OpenPictureForCurrentSlot() override { ++openRequests; }

  std::recursive_mutex listMutex;
  CountingWnd list, bar, view;
  std::atomic<int> relayouts{0};
  std::atomic<bool> changed{false}, modified{false}, newLayout{false};
  bool main = true;
  int openRequests = 0;
  CQVCanvas canvas;
};

// Events are delivered until done() holds; false after the time allowed
// (generous: the machine may be busy).
inline bool WaitFor(const std::function<bool()>& done, int ms = 60000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

struct Box {
  int x, y, w, h;
  double angle = 0;
  int border = 0;
};

// n slots of w x h side by side, 10 pixels apart.
inline std::vector<Box> RowOfSlots(int n, int w, int h) {
  std::vector<Box> b;
  for (int i = 0; i < n; ++i) b.push_back({10 + (w + 10) * i, 10, w, h});
  return b;
}

// A slot file of rectangular slots.
inline bool WriteTemplate(const QString& path, const std::vector<Box>& boxes) {
  QString xml = QStringLiteral("<Slots Transparent=\"on\" Move=\"on\">\n");
  for (const Box& b : boxes)
    xml += QString("<Slot a=\"%1\" border=\"%2\" bordercolor=\"FF0000FF\" fill=\"FF808080\">"
                   "<box x=\"%3\" y=\"%4\" width=\"%5\" height=\"%6\"/>"
                   "<rect x=\"0\" y=\"0\" width=\"%5\" height=\"%6\"/></Slot>\n")
               .arg(b.angle)
               .arg(b.border)
               .arg(b.x)
               .arg(b.y)
               .arg(b.w)
               .arg(b.h);
  xml += QStringLiteral("</Slots>\n");
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(xml.toUtf8()) > 0;
}

inline std::u16string U(const QString& s) { return s.toStdU16String(); }

inline CKXImage Solid(int w, int h, RGBQUAD c) {
  CKXImage img;
  img.Create(DWORD(w), DWORD(h), 32);
  img.SetRectColor(0, h, w, 0, c, true);
  return img;
}

}  // namespace layouttest
