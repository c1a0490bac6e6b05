// The gallery client's listings: any bytes as the folder tree and as a
// folder's page, read from the local cache as after a download. Never a
// crash; the tree within its depth and folder bounds, every name a plain one,
// and nothing made outside the cache.
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "browser/gallery/quorvane_client.h"
#include "kxuilib/lists/server_name.h"
#include "gui_app.h"
#include "seeds.h"

namespace {

QString Scratch() {
  const char* tmp = std::getenv("TMPDIR");
  return QString::fromLocal8Bit(tmp && *tmp ? tmp : "/tmp") + QStringLiteral("/gallery_listing_fuzz.%1").arg(getpid());
}

const WCHAR* W(const QString& s) { return reinterpret_cast<const WCHAR*>(s.utf16()); }

bool Write(const QString& path, const QByteArray& data) {
  QDir().mkpath(path.left(path.lastIndexOf('/')));
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// Depth and count of the tree; false when a name is not a plain one.
bool Walk(const ST_GalleryFolder& f, int depth, int* maxDepth, int* count) {
  *maxDepth = std::max(*maxDepth, depth);
  if (f.entries.size() > size_t(CQuorvaneClient::kMaxEntries)) return false;
  for (const auto& kv : f.folders) {
    ++*count;
    if (!IsSafeServerName(reinterpret_cast<const WCHAR*>(kv.first.c_str())) || kv.second->pParent != &f ||
        !Walk(*kv.second, depth + 1, maxDepth, count))
      return false;
  }
  return true;
}

}  // namespace

// Input: the tree, a NUL, the page of every folder listed.
void QvFuzzSeeds(std::vector<std::string>& seeds) {
  seeds.push_back(std::string("<Root FLC=\"1\"><D Name=\"A\" Attr=\"P\" FLC=\"2\"><D Name=\"B\" FLC=\"1\"/></D>"
                              "<D Name=\"..\" FLC=\"1\"/></Root>") +
                  '\0' + "<FileList><F Path=\"A/x.jpg\" Name=\"x\" Width=\"640\" Height=\"480\" SizeS=\"10\"/>"
                         "<F Path=\"../y.jpg\" Name=\"y\"/></FileList>");
  std::string deep = "<Root>";
  for (int i = 0; i < 70; ++i) deep += "<D Name=\"d\" FLC=\"1\">";
  seeds.push_back(deep + "</Root>");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  EnsureGuiApplication();
  const QString root = Scratch();
  QDir(root).removeRecursively();
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t cut = input.find('\0');
  const QByteArray tree = QByteArray::fromStdString(input.substr(0, cut));
  const QByteArray page = cut == std::string::npos ? QByteArray() : QByteArray::fromStdString(input.substr(cut + 1));
  CQuorvaneClient client;
  client.SetBaseURL(u"");  // nothing fetched: the cache serves
  if (!client.SetLocalFolder(W(root + "/cache"))) std::abort();
  const QString dir = QString::fromUtf16(reinterpret_cast<const char16_t*>(client.GetDirRoot().c_str()));
  Write(dir + "/PicDir.xml", tree);
  if (client.Refresh(-1, 0)) {
    int depth = 0, count = 0;
    if (!Walk(client.GetRootFolder(), 0, &depth, &count) || depth > CQuorvaneClient::kMaxDepth ||
        count > CQuorvaneClient::kMaxFolders)
      std::abort();
    // The root's pages and those of its first folders, from the same bytes.
    std::vector<QString> folders = {dir};
    for (const auto& kv : client.GetRootFolder().folders) {
      if (folders.size() > 3) break;
      folders.push_back(dir + "/" + QString::fromUtf16(kv.first.c_str()));
    }
    for (const QString& f : folders) {
      for (int i = 0; i < 3; ++i)
        Write(f + "/" + QString::fromUtf16(reinterpret_cast<const char16_t*>(CQuorvaneClient::PageName(i).c_str())), page);
      client.ListFolder(W(f), CQuorvaneClient::kAllPages + 1, -1, 0);
      int d = 0, c = 0;
      if (!Walk(client.GetRootFolder(), 0, &d, &c)) std::abort();
    }
  }
  // Everything the client made lies in its cache.
  for (const QString& e : QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
    if (e != "cache") std::abort();
  QDir(root).removeRecursively();
  return 0;
}
