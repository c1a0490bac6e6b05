// Helpers of the effect dialogs' tests: a busy picture, picture comparison,
// and running a dialog modally while a test works it.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QProcess>
#include <QStringList>

#include <string>
#include <vector>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "platform/ui/dialog.h"
#include "platform/ui/tests/ui_test_app.h"
#include "tools/effects/dialogs/effect_dialog.h"
#include "tools/effects/tests/test_host.h"

namespace fxt {

// Gradients and stripes: every effect of the table changes some of it.
inline CKXImage Busy(long w, long h, WORD bpp = 24) {
  CKXImage img;
  img.Create(DWORD(w), DWORD(h), bpp);
  for (long y = 0; y < h; ++y)
    for (long x = 0; x < w; ++x) {
      const BYTE s = ((x / 8 + y / 8) & 1) ? 60 : 0;
      img.SetPixelColor(x, y, RGBQUAD{BYTE(x * 255 / w), BYTE(y * 255 / h), BYTE(std::min(255, 120 + s)), 255});
    }
  return img;
}

// Largest channel difference (alpha too); -1 when the sizes differ.
inline int MaxDiff(const CxImage& a, const CxImage& b) {
  if (!a.IsValid() || !b.IsValid()) return a.IsValid() == b.IsValid() ? 0 : -1;
  if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) return -1;
  int d = 0;
  for (long y = 0; y < long(a.GetHeight()); ++y)
    for (long x = 0; x < long(a.GetWidth()); ++x) {
      const RGBQUAD p = a.GetPixelColor(x, y, true), q = b.GetPixelColor(x, y, true);
      d = std::max({d, std::abs(p.rgbRed - q.rgbRed), std::abs(p.rgbGreen - q.rgbGreen),
                    std::abs(p.rgbBlue - q.rgbBlue), std::abs(p.rgbReserved - q.rgbReserved)});
    }
  return d;
}

// The picture of the host's current layer.
inline CKXImage LayerPicture(CTestHostFrame& host) {
  CQVCanvasLock lock(host.Canvas());
  CLayerInfo* l = host.Canvas().GetCurrentLayer();
  return l ? CKXImage(l->Image()) : CKXImage();
}

inline void Click(qv::CDialog& dlg, UINT id) {
  if (auto* b = qobject_cast<QAbstractButton*>(dlg.GetDlgItem(id))) b->click();
}

// DoModal with act working the open dialog; the dialog's own result, or
// IDCANCEL when act left it open (it is then cancelled).
inline INT_PTR RunDialog(CKXEffectDialog& dlg, const std::function<void(CKXEffectDialog&)>& act) {
  qv::DialogHook old = qv::SetDialogHook([&](QDialog*) {
    act(dlg);
    if (!dlg.IsEnded()) dlg.OnCancel();
    return qv::IDCANCEL;
  });
  const INT_PTR r = dlg.DoModal();
  qv::SetDialogHook(old);
  return r;
}

// Waits until the layer's picture differs from before (a preview arrived).
inline bool WaitForChange(CTestHostFrame& host, const CxImage& before, int ms = 8000) {
  return qvtest::WaitUntil([&] { return MaxDiff(LayerPicture(host), before) != 0; }, ms);
}

// Runs argv (no shell); its exit code, and stdout with stderr into *out.
inline int RunTool(const std::vector<std::string>& argv, std::string* out = nullptr) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  QStringList args;
  for (size_t i = 1; i < argv.size(); ++i) args << QString::fromStdString(argv[i]);
  p.start(QString::fromStdString(argv[0]), args);
  if (!p.waitForFinished(60000)) return -1;
  if (out) *out = p.readAll().toStdString();
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

}  // namespace fxt
