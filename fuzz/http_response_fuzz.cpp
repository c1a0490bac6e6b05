// The HTTP client's response header reader: any bytes from a server give a
// refusal or a header whose numbers hold together, never a crash.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/httpdownload.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string header(reinterpret_cast<const char*>(data), size);
  CHttpDownload::Response r;
  if (!CHttpDownload::ParseHttpHeader(header, r)) return 0;
  const bool ok = r.status >= 0 && r.status <= 999 && r.contentLength >= -1 && r.contentLength < 0x7FFFFFFF &&
                  (r.rangeStart < 0 || (r.rangeEnd >= r.rangeStart && r.rangeEnd < r.rangeTotal)) &&
                  header.find("\r\n\r\n") != std::string::npos &&
                  header.find('\0') > header.find("\r\n\r\n");
  if (!ok) std::abort();
  return 0;
}
