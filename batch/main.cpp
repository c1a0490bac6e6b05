// QVBatchX64: one picture operation on one file, from the command line.
#include "batch/qvbatch.h"

int main(int argc, char** argv) {
  // Linux hands the arguments over as UTF-8; the parser takes them to UTF-16.
  gBatchCmdLine.ParseArgs(const_cast<const char* const*>(argv + 1), argc - 1);
  return gBatchCmdLine.GetExitCode();
}
