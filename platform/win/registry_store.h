// The SQLite side of the registry: the per-process connection, transactions,
// cached statements and the table of open key handles. Used by registry.cpp.
#pragma once

#include <sqlite3.h>

#include <mutex>
#include <string>

#include "platform/win/registry.h"

namespace qv {
namespace regstore {

// Ids of the six root keys; their rows always exist.
constexpr int64_t kRootIds = 6;

// This boot of the machine; volatile keys carry it and go with a later boot.
const std::string& BootId();

// A key as a handle names it.
struct KeyRef {
  int64_t id = 0;
  REGSAM access = 0;
};

// One registry call: holds the store's lock, the connection (opened or
// re-opened for the current path) and one transaction, rolled back unless
// Commit is called. BEGIN IMMEDIATE for writers, so two writers never need
// to upgrade a read lock and deadlock.
class Session {
 public:
  explicit Session(bool write);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // ERROR_SUCCESS while the connection and the transaction are usable.
  LSTATUS status() const { return status_; }
  LSTATUS Commit();

  // The key a handle names, its existence checked in this transaction:
  // ERROR_INVALID_HANDLE for a handle that is not open, ERROR_KEY_DELETED for
  // a key removed since it was opened.
  LSTATUS Resolve(HKEY h, KeyRef* key);
  // A new handle for a key; null when the table is full.
  HKEY NewHandle(int64_t id, REGSAM access);

  // A cached statement, reset when the Stmt that runs it goes away.
  sqlite3_stmt* Prepare(const char* sql);
  sqlite3* db() const;
  // Records a failed SQLite result for the rest of the session; returns its code.
  LSTATUS Fail(int rc);

 private:
  std::unique_lock<std::mutex> lock_;
  LSTATUS status_ = ERROR_SUCCESS;
  bool open_ = false;
};

// Forgets a handle; ERROR_INVALID_HANDLE when it was not open.
LSTATUS CloseHandle(HKEY h);

// Runs one cached statement: bind, step, read columns. Resets it when done.
class Stmt {
 public:
  Stmt(Session& s, const char* sql);
  ~Stmt();
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;

  Stmt& Bind(int i, int64_t v);
  Stmt& Bind(int i, const std::u16string& text);   // as UTF-16LE bytes
  Stmt& Bind(int i, const void* data, size_t n);   // never NULL, even when empty
  Stmt& BindNull(int i);
  // The folded name, big-endian, so that byte order sorts like code-unit
  // order: the order Windows lists sub-keys in.
  Stmt& BindFolded(int i, const std::u16string& name);
  // True for a row; false at the end or on failure (then the session fails).
  bool Step();
  // Step to the end; false on failure.
  bool Run();

  int64_t Int(int col) const;
  bool IsNull(int col) const;
  std::u16string Text(int col) const;              // a UTF-16LE blob
  const void* Blob(int col) const;
  size_t Size(int col) const;

 private:
  Session& s_;
  sqlite3_stmt* st_;
};

}  // namespace regstore
}  // namespace qv
