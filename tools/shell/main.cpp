// QuorvaneToolsX64: the tool suite.
#include "core/nrcore.h"
#include "tools/shell/quorvane_tools_app.h"

// Written at configuration: the register functions of the tools in the build.
void RegisterTools();

int main(int argc, char** argv) {
  NRCore_PreInit();
  RegisterTools();
  if (!theToolsApp.InitInstance(argc, argv)) return theToolsApp.ExitInstance();
  return theToolsApp.Run();
}
