// QVInstX64: registers the suite with the desktop and removes it again.
#include <cstdio>
#include <unistd.h>

#include "foundation/pathfunc.h"
#include "installer/installer_main.h"
#include "installer/uninstall_ping.h"

int main(int argc, char** argv) {
  CModulePathStr folder;
  // Every entry names programs in this folder; without it nothing can be right.
  if (folder.IsEmpty()) return 1;
  int rc = qv::inst::RunInstaller(qv::inst::JoinCommandLine(argc, argv), folder.c_str());
  // The statistics request is not waited for; leave before its thread could
  // meet the program's own clean-up.
  if (qv::inst::UninstallPingRunning()) {
    std::fflush(nullptr);
    _exit(rc);
  }
  return rc;
}
