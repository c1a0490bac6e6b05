// CxFile: the byte stream the encoders write to; CxIOFile over a file,
// CxMemFile over memory.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "platform/win/wintypes.h"

namespace qv {
namespace fs {
class TempFile;
}
}  // namespace qv

class CxFile {
 public:
  virtual ~CxFile() = default;
  virtual bool Close() = 0;
  virtual size_t Read(void* buffer, size_t size, size_t count) = 0;
  virtual size_t Write(const void* buffer, size_t size, size_t count) = 0;
  virtual bool Seek(int64_t offset, int origin) = 0;
  virtual int64_t Tell() = 0;
  virtual int64_t Size() = 0;
  virtual bool Flush() = 0;
  virtual bool Eof() = 0;
  virtual bool Error() = 0;
  bool PutC(BYTE c) { return Write(&c, 1, 1) == 1; }
};

class CxIOFile : public CxFile {
 public:
  // Over an open stream (not closed by us), or none until Open.
  explicit CxIOFile(FILE* fp = nullptr);
  ~CxIOFile() override;
  // Writing modes go to a temporary beside the file, put in its place by Close.
  bool Open(const WCHAR* filename, const WCHAR* mode);
  bool Close() override;
  size_t Read(void* buffer, size_t size, size_t count) override;
  size_t Write(const void* buffer, size_t size, size_t count) override;
  bool Seek(int64_t offset, int origin) override;
  int64_t Tell() override;
  int64_t Size() override;
  bool Flush() override;
  bool Eof() override;
  bool Error() override;
  FILE* GetFP() const { return m_fp; }

 private:
  FILE* m_fp = nullptr;
  bool m_owned = false;
  bool m_failed = false;
  qv::fs::TempFile* m_temp = nullptr;
};

class CxMemFile : public CxFile {
 public:
  CxMemFile() = default;
  CxMemFile(const BYTE* data, size_t size) : m_data(data, data + size) {}
  bool Close() override { return true; }
  size_t Read(void* buffer, size_t size, size_t count) override;
  size_t Write(const void* buffer, size_t size, size_t count) override;
  bool Seek(int64_t offset, int origin) override;
  int64_t Tell() override { return static_cast<int64_t>(m_pos); }
  int64_t Size() override { return static_cast<int64_t>(m_data.size()); }
  bool Flush() override { return true; }
  bool Eof() override { return m_pos >= m_data.size(); }
  bool Error() override { return false; }
  const std::vector<BYTE>& GetData() const { return m_data; }

 private:
  std::vector<BYTE> m_data;
  size_t m_pos = 0;
};
