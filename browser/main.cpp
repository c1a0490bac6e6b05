// QuorvaneShowsX64: the picture browser.
#include "browser/quorvane_shows_app.h"
#include "core/nrcore.h"

int main(int argc, char** argv) {
  NRCore_PreInit();
  CQuorvaneShowsApp app;
  // When InitInstance fails, Run is skipped and ExitInstance supplies the exit code.
  if (!app.InitInstance(argc, argv)) return app.ExitInstance();
  return app.Run();
}
