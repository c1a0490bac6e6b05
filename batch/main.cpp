// QVBatchX64: one picture operation on one file, from the command line.
#include <cstdio>
#include <string>

#include "batch/qvbatch.h"
#include "platform/win/text.h"

int main(int argc, char** argv) {
  // Linux hands the arguments over as UTF-8; the parser takes them to UTF-16.
  if (!gBatchCmdLine.ParseArgs(const_cast<const char* const*>(argv + 1), argc - 1)) {
    // A refused switch or value: said, never a silent exit.
    const std::u16string why(gBatchCmdLine.GetErrorText());
    if (!why.empty()) std::printf("Error : %s\n", qv::ToUtf8(why).c_str());
  }
  return gBatchCmdLine.GetExitCode();
}
