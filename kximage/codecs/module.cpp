/*
 * Opens modules with dlopen from the folder of the library holding this code, and caches each
 * outcome, success or failure, for the life of the process under file and entry. A failure's text
 * is copied to the calling thread's own string, also when it comes from the cache, so a thread
 * reads the reason of its own last failure.
 */
#include "kximage/codecs/module.h"

#include <dlfcn.h>

#include <map>
#include <mutex>

namespace kx {
namespace {

thread_local std::string tError;

std::string OwnFolder() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<const void*>(&OpenModule), &info) || !info.dli_fname) return std::string();
  std::string path = info.dli_fname;
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

const void* OpenModule(const char* file, const char* entry, const char* what) {
  struct Opened {
    const void* table = nullptr;
    std::string error;
  };
  static std::mutex lock;
  static std::map<std::string, Opened> opened;
  std::lock_guard<std::mutex> hold(lock);
  const std::string key = std::string(file) + "\n" + entry;
  auto it = opened.find(key);
  if (it == opened.end()) {
    Opened o;
    const std::string path = OwnFolder() + file;
    // RTLD_LOCAL: the module's libraries stay out of the process's lookups.
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    const void* (*get)() = nullptr;
    if (h) get = reinterpret_cast<const void* (*)()>(dlsym(h, entry));
    if (get) o.table = get();
    if (!o.table) {
      // Read before dlclose, which could replace the text. It is null when entry was found but
      // returned no table, hence the other wording.
      const char* why = dlerror();
      o.error = std::string(what) + " support is not installed (" + (why ? why : path + ": no " + entry) + ")";
      if (h) dlclose(h);
    }
    it = opened.emplace(key, std::move(o)).first;
  }
  if (!it->second.table) tError = it->second.error;
  return it->second.table;
}

const std::string& ModuleError() { return tError; }
void ClearModuleError() { tError.clear(); }

}  // namespace kx
