// QuorvaneRecordX64: the screen recorder.
#include "core/nrcore.h"
#include "recorder/record_app.h"

int main(int argc, char** argv) {
  NRCore_PreInit();
  if (!theRecordApp.InitInstance(argc, argv)) {
    // A failed start is cleaned up here, while Run calls ExitInstance by itself.
    theRecordApp.ExitInstance();
    return 1;
  }
  return theRecordApp.Run();
}
