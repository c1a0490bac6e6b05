// libFuzzer side of the seeds: with QV_FUZZ_SEED_DIR set, the harness's own
// seeds are written there before the corpus folder is read.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "seeds.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* dir = std::getenv("QV_FUZZ_SEED_DIR");
  if (!dir || !QvFuzzSeeds) return 0;
  std::vector<std::string> seeds;
  QvFuzzSeeds(seeds);
  for (size_t i = 0; i < seeds.size(); ++i) {
    const std::string path = std::string(dir) + "/seed" + std::to_string(i);
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
      std::fwrite(seeds[i].data(), 1, seeds[i].size(), f);
      std::fclose(f);
    }
  }
  return 0;
}
