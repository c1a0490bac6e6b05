// What the layout pieces' tests share: a private home, the application, a
// dialog run with a hand working it, and a folder of generated pictures.
#pragma once

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <functional>

#include "platform/ui/dialog.h"
#include "tools/shell/tests/shell_test_env.h"

namespace layouttest {

// Runs the dialog with act working it while it is open, then OK.
template <class T>
void Work(T& dlg, const std::function<void(T&)>& act) {
  qv::DialogHook old = qv::SetDialogHook([&](QDialog* shown) {
    if (shown == &dlg) {
      act(dlg);
      if (!dlg.IsEnded()) dlg.OnOK();
    }
    return qv::IDOK;
  });
  dlg.DoModal();
  qv::SetDialogHook(old);
}

// n pictures "pic0.png" .. of width 100 + 10 i and height 50 + 5 i.
inline QString MakePictureFolder(QTemporaryDir& dir, int n) {
  for (int i = 0; i < n; ++i) {
    QImage img(100 + 10 * i, 50 + 5 * i, QImage::Format_RGB32);
    img.fill(qRgb(40 * i % 255, 120, 200));
    img.save(dir.filePath(QStringLiteral("pic%1.png").arg(i)));
  }
  return dir.path();
}

}  // namespace layouttest
