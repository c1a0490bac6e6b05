// Project archives: the zip reader over any bytes (names checked, sizes
// bounded whatever the headers claim), and the project preview loader.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kxuilib/project/qvd_file.h"
#include "kxuilib/project/zip_memory.h"
#include "platform/win/text.h"
#include "gui_app.h"
#include "seeds.h"

namespace {

// The process id keeps harnesses running side by side off each other's file. An empty TMPDIR
// counts as unset.
std::string ScratchFile() {
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp && *tmp ? tmp : "/tmp") + "/project_archive_fuzz." + std::to_string(getpid()) + ".qvd";
}

}  // namespace

void QvFuzzSeeds(std::vector<std::string>& seeds) {
  EnsureGuiApplication();
  QByteArray zip;
  // Only the 8-byte PNG signature. The length is given below because the array also holds a
  // terminator.
  const char png[] = "\x89PNG\r\n\x1a\n";
  if (WriteZipToMemory({{"index.xml", "<Project version='1'><Layer file='a.png'/></Project>"},
                        {"a.png", QByteArray(png, 8)}, {"preview.png", QByteArray(png, 8)}},
                       zip))
    seeds.push_back(zip.toStdString());
  // The first name climbs out of its folder, so this seed leads straight to the name check.
  if (WriteZipToMemory({{"../evil", "x"}, {"a/b.png", "y"}}, zip)) seeds.push_back(zip.toStdString());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  EnsureGuiApplication();
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<int>(size));
  ZipReadLimits limits;
  // Small limits keep runs cheap and within reach of short inputs: four entries at the full 262144
  // bytes already use up the 1048576-byte total.
  limits.maxEntries = 64;
  limits.maxTotal = 1 << 20;
  limits.maxEntry = [](const QString&) { return qint64(1) << 18; };
  std::map<QString, QByteArray> out;
  if (ReadZipFromMemory(bytes, limits, out)) {
    // The limits are checked again on what was really unpacked, not on the sizes the headers
    // state.
    qint64 total = 0;
    for (const auto& e : out) {
      if (!IsSafeRelativePath(e.first) || e.second.size() > (1 << 18)) std::abort();
      total += e.second.size();
    }
    if (total > (1 << 20) || out.size() > 64) std::abort();
  }
  // The preview loader takes a path, so the same bytes go through a file, rewritten and removed on
  // each run.
  const std::string path = ScratchFile();
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    CKXImage preview;
    LoadQVDPreview(preview, qv::FromUtf8(path.c_str()).c_str());
    std::remove(path.c_str());
  }
  return 0;
}
