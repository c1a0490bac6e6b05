// What the page view's tests share: a page window as the view sees it (host
// and page owner in one, counting what it is asked), template, scene and
// free-scene files made in a temporary folder, and pixel reads.
#pragma once

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include "core/nrcore.h"
#include "tools/layout/model/tests/fake_pages_owner.h"
#include "tools/layout/page/page_composition.h"
#include "tools/layout/page/page_view.h"
#include "tools/shell/quorvane_tools_app.h"
#include "tools/shell/tests/shell_test_env.h"

namespace pagetest {

using layouttest::Box;
using layouttest::U;

class FakePageWindow : public IPageViewHost, public IPagesOwner {
 public:
  FakePageWindow() : pages(this) {
    view.SetHost(this);
    view.SetPages(&pages);
    view.resize(800, 600);
    view.show();
    pages.SetOwnerClientRect(RECT{0, 0, 300, 300});
  }
  ~FakePageWindow() override { pages.StopWorkers(); }

  // IPageViewHost
  bool IsPageToolMain() const override { return main; }
  void OpenPictureForCurrentSlot() override { ++opens; }
  bool RefreshShotsCtrl() override {
    ++shots;
    return true;
  }
  void UpdateSourceListButtons() override { ++sourceButtons; }
  void DeleteCurrentPage() override { ++deletes; }
  void UpdateZoomSlider() override {}
  void SetDocumentChanged() override { changed = true; }
  void RefreshPageList() override { ++listRefreshes; }
  void ClearPageListCache(int index) override { clearedCache.push_back(index); }
  void ShowPageInMainBar(int index) override { mainBarShown.push_back(index); }
  void ClearBoxPicture() override { ++boxCleared; }
  void ShowCanvasSize(const QString& label, const QString& size) override { sizeLabel = label + " " + size; }

  // IPagesOwner
  std::recursive_mutex& GetPageListMutex() override { return listMutex; }
  qv::CMsgWnd* GetPageListWnd() override { return &list; }
  qv::CMsgWnd* GetMainBarWnd() override { return &bar; }
  qv::CMsgWnd* GetViewWnd() override { return &view; }
  void RelayoutPageList() override {}
  void SetViewChanged() override {}
  void SetModified() override {}
  bool IsMainWindow() const override { return main; }
  CQVCanvas* GetCanvas() override { return &view.GetCanvas(); }

  bool main = true;
  int opens = 0, shots = 0, sourceButtons = 0, deletes = 0, listRefreshes = 0, boxCleared = 0;
  bool changed = false;
  std::vector<int> clearedCache, mainBarShown;
  QString sizeLabel;
  std::recursive_mutex listMutex;
  layouttest::CountingWnd list, bar;
  CPageView view;
  CPagesManage pages;
};

inline void Init() {
  shelltest::PrivateHome();
  shelltest::App();
  theCfg.SetSubKey(u"Nortaven\\QuorvanePageViewTest");
}

// A page picture w x h of colour `frame`, clear inside each slot box, and its
// slot file beside it (".xml"). Returns the picture's path.
inline QString WritePage(const QString& folder, const QString& name, int w, int h, const std::vector<Box>& boxes,
                         QRgb frame = qRgb(0, 0, 255), bool overlay = true, bool swap = true) {
  QImage img(w, h, QImage::Format_ARGB32);
  img.fill(frame);
  QPainter p(&img);
  p.setCompositionMode(QPainter::CompositionMode_Clear);
  for (const Box& b : boxes) p.fillRect(b.x, b.y, b.w, b.h, Qt::transparent);
  p.end();
  const QString pic = folder + "/" + name + ".png";
  img.save(pic);
  QString xml = QString("<Slots Transparent=\"%1\" Move=\"%2\">\n").arg(overlay ? "on" : "off", swap ? "on" : "off");
  for (const Box& b : boxes)
    xml += QString("<Slot a=\"0\" border=\"0\" bordercolor=\"FF000000\" fill=\"FF808080\">"
                   "<box x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\"/>"
                   "<rect x=\"0\" y=\"0\" width=\"%3\" height=\"%4\"/></Slot>\n")
               .arg(b.x)
               .arg(b.y)
               .arg(b.w)
               .arg(b.h);
  xml += "</Slots>\n";
  QFile f(folder + "/" + name + ".xml");
  f.open(QIODevice::WriteOnly);
  f.write(xml.toUtf8());
  return pic;
}

inline CKXImage Solid(int w, int h, int r, int g, int b) {
  return layouttest::Solid(w, h, RGBQUAD{BYTE(b), BYTE(g), BYTE(r), 255});
}

// The merged page's colour at a canvas point (top row first).
inline QRgb MergedAt(CQVCanvas& c, int x, int y) {
  CKXImage out;
  if (!c.MergeAllLayerToImage(out)) return 0;
  const RGBQUAD q = out.GetPixelColor(x, long(out.GetHeight()) - 1 - y);
  return qRgb(q.rgbRed, q.rgbGreen, q.rgbBlue);
}

inline bool Near(QRgb a, QRgb b, int tol = 8) {
  return std::abs(qRed(a) - qRed(b)) <= tol && std::abs(qGreen(a) - qGreen(b)) <= tol &&
         std::abs(qBlue(a) - qBlue(b)) <= tol;
}

inline int CountKind(CQVCanvas& c, int kind) {
  int n = 0;
  CLayeredManage& m = c.GetLayeredManage();
  for (int i = 0; i < m.GetCount(); ++i) n += m.GetLayer(i)->GetType() == kind;
  return n;
}

inline CLayerInfo* Nth(CQVCanvas& c, int kind, int nth = 0) {
  CLayeredManage& m = c.GetLayeredManage();
  for (int i = 0; i < m.GetCount(); ++i)
    if (m.GetLayer(i)->GetType() == kind && nth-- == 0) return m.GetLayer(i);
  return nullptr;
}

// The client point at a layer's middle.
inline QPoint MiddleOf(CPageView& v, CLayerInfo* l) {
  const CKXPointF at = v.GetCanvas().RealToClient(l->GetRealCenter());
  return QPoint(int(at.x), int(at.y));
}

// Until every page's slot or free layer shows the page's colour.
inline bool WaitForRendered(FakePageWindow& w, int expectedLayers, int kind) {
  return layouttest::WaitFor([&] {
    QCoreApplication::processEvents();
    return !w.pages.IsRendering() && CountKind(w.view.GetCanvas(), kind) >= expectedLayers;
  });
}

}  // namespace pagetest

namespace pagetest {

// Until the merged page shows colour at a canvas point.
inline bool WaitForColour(CQVCanvas& c, int x, int y, QRgb colour) {
  return layouttest::WaitFor([&] { return Near(MergedAt(c, x, y), colour); });
}

// A template of two 150 x 100 slots on a 400 x 300 page, opened with one
// red and one green page rendered into it.
struct TwoSlotPage {
  QTemporaryDir dir;
  QString path;
  std::vector<Box> boxes{{20, 20, 150, 100}, {220, 20, 150, 100}};
  explicit TwoSlotPage(FakePageWindow& w, int mode = 2, bool swap = true) {
    path = WritePage(dir.path(), "two", 400, 300, boxes, qRgb(0, 0, 255), true, swap);
    CKXImage red = Solid(300, 200, 255, 0, 0), green = Solid(300, 200, 0, 255, 0);
    w.pages.AddImagePage(red, true, 0, u"red");
    w.pages.AddImagePage(green, true, 0, u"green");
    w.pages.m_nSCT = mode;
    EXPECT_TRUE(w.view.OpenTemplate(reinterpret_cast<const WCHAR*>(U(path).c_str())));
    w.pages.RenderAllPages();
  }
  bool Rendered(FakePageWindow& w, QRgb first, QRgb second) {
    return WaitForColour(w.view.GetCanvas(), 95, 70, first) && WaitForColour(w.view.GetCanvas(), 295, 70, second);
  }
};

}  // namespace pagetest
