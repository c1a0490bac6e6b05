// A shell record: where an item of a folder, a removable volume or a device
// lives. Paths stand where the system's item ids stood; the device key names
// the volume or device the path lies on (empty for fixed disks).
#pragma once

#include "foundation/tstring.h"

class CShellCopyItem {
 public:
  CShellCopyItem() = default;
  CShellCopyItem(const WCHAR* path, const WCHAR* deviceKey) : m_strPath(path), m_strDevice(deviceKey) {}

  bool IsEmpty() const { return m_strPath.IsEmpty(); }
  // Items of a device (a phone or camera mounted by the desktop) have no trash.
  bool IsDevice() const { return m_bDevice; }
  void Empty() {
    m_strPath.Empty();
    m_strDevice.Empty();
    m_strName.Empty();
    m_bDevice = false;
  }
  bool operator==(const CShellCopyItem& o) const { return m_strPath == o.m_strPath && m_strDevice == o.m_strDevice; }
  bool operator!=(const CShellCopyItem& o) const { return !(*this == o); }

  TStringW m_strPath;    // the item's path
  TStringW m_strDevice;  // the device or volume key; empty on a fixed disk
  TStringW m_strName;    // what the desktop calls the device or volume
  bool m_bDevice = false;
};
