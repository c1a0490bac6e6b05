// Opens photo printing for the pictures on the command line, as the tool
// suite's Print tile does: `core_print_show SKIN PICTURE...`. For looking at
// the dialogs under an X server; the tests drive the same call in-process.
#include <QApplication>
#include <cstdlib>

#include "core/nrcore.h"
#include "platform/win/text.h"

int main(int argc, char** argv) {
  NRCore_PreInit();
  QApplication app(argc, argv);
  gNRCore.Init(u"Nortaven\\Quorvane\\QuorvaneTools");
  gQtSkin.ChangeSkin(argc > 1 ? std::atoi(argv[1]) : 5);
  TStringList paths;
  for (int i = 2; i < argc; ++i) paths.AddTail(TStringW(qv::FromUtf8(argv[i]).c_str()));
  gNRCore.ShowDlgPrints(paths, nullptr);
  gNRCore.Release();
  return 0;
}
