// The layout dialogs open in a skin, for looking at them (not a test):
// qv_layout_dialogs_demo SKIN 496|640|615. The rotate dialog previews on a
// box picture shown beside it.
#include <QApplication>
#include <QLabel>
#include <QPixmap>

#include <cstdlib>

#include "core/nrcore.h"
#include "tools/layout/dialogs/dlg_page_layer_rotate.h"
#include "tools/layout/dialogs/dlg_page_open_size.h"
#include "tools/layout/dialogs/dlg_position.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  gQtSkin.ChangeSkin(argc > 1 ? atoi(argv[1]) : 1);
  const int which = argc > 2 ? atoi(argv[2]) : 496;
  if (which == 640) {
    CDlgPageOpenSize dlg;
    dlg.m_nSize = 2500;
    dlg.DoModal();
  } else if (which == 615) {
    CDlgPosition dlg;
    ST_RandomLayout l;
    l.nSizeMin = 300;
    l.nSizeMax = 400;
    l.nSecondMin = 330;
    l.nSecondMax = 390;
    l.nValues[0] = 1;
    l.nValues[1] = 4;
    l.nValues[2] = 3;
    dlg.SetFrom(l, 2000);
    dlg.DoModal();
  } else {
    CKXImage box;
    box.Create(160, 100, 24);
    box.SetRectColor(0, 0, 160, 100, RGBQUAD{200, 120, 40, 255});
    box.SetRectColor(20, 20, 80, 60, RGBQUAD{40, 200, 240, 255});
    QLabel shown;
    shown.setMinimumSize(240, 240);
    shown.setAlignment(Qt::AlignCenter);
    shown.setPixmap(QPixmap::fromImage(box.ToQImage()));
    shown.move(40, 40);
    shown.show();
    // A repaint of the "control" shows the previewed picture.
    struct Shower : QObject {
      QLabel* l;
      CKXImage* b;
      bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::UpdateRequest) l->setPixmap(QPixmap::fromImage(b->ToQImage()));
        return false;
      }
    } shower;
    shower.l = &shown;
    shower.b = &box;
    shown.installEventFilter(&shower);
    CDlgPageLayerRotate dlg;
    dlg.m_pBoxPicture = &box;
    dlg.m_pBoxCtrl = &shown;
    dlg.m_nAngle = 0;
    dlg.DoModal();
  }
  return 0;
}
