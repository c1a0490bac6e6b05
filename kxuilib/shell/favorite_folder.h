// Favourite folders: named shortcuts the folder tree shows in a branch of
// their own, kept in the registry store under
// HKCU\Software\Nortaven\Quorvane\Favorites\<n> (Path, Name, Device, Icon,
// LastImport, LastBackup), shared by the suite's programs.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/tstring.h"

constexpr int kFavoriteIconCount = 8;

struct ST_FavFolder {
  TStringW strPath;
  TStringW strName;
  TStringW strDevice;     // the device whose pictures are imported into it; may be empty
  int nIcon = 0;          // 0 .. kFavoriteIconCount - 1
  int64_t nLastImport = 0;  // seconds since 1970; 0 when never
  int64_t nLastBackup = 0;
};

class CFavoriteFolder {
 public:
  CFavoriteFolder() = default;
  // Reads the store; false when it could not be read (the list is then empty).
  bool Load();
  // Writes the whole list back.
  bool Save();

  int GetCount() const { return static_cast<int>(items_.size()); }
  // Records stay where they are until removed.
  ST_FavFolder* GetAt(int index) const;
  int IndexOf(const ST_FavFolder* record) const;
  // The favourite of exactly this path (a trailing separator aside), or null.
  ST_FavFolder* GetFavFolder(const WCHAR* path) const;
  // The favourite bound to a device (by its key), or null.
  ST_FavFolder* GetFavFolderByDevice(const WCHAR* device) const;
  // The folder of the favourite named name (names compare without case), or null.
  const WCHAR* FindPathByName(const WCHAR* name) const;

  // Appends a favourite and saves; an existing favourite of the same path
  // is updated instead. The record, or null for an empty path.
  ST_FavFolder* Add(const WCHAR* path, const WCHAR* name, const WCHAR* device, int icon, int64_t lastImport);
  // Adds or updates the favourite of path: name, device, icon (-1 keeps it),
  // the import time, and with backup the backup time too. Saves.
  ST_FavFolder* UpdateKey(const WCHAR* path, const WCHAR* name, const WCHAR* device, int icon, int64_t time, bool backup);
  bool Remove(const ST_FavFolder* record);
  bool Remove(const WCHAR* path);

 private:
  ST_FavFolder* FindOrAppend(const WCHAR* path);
  std::vector<std::unique_ptr<ST_FavFolder>> items_;
};
