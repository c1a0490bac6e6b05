/*
 * Puts a stdio stream and a growing memory block behind the same kind of read, write and seek
 * calls. A file opened for writing goes to a temporary file first, and Write remembers short
 * writes in m_failed. Close checks that flag and commits the temporary file only if everything
 * reached it, so its result must be checked to know that a save worked.
 */
#include "kximage/xfile.h"

#include <cstring>
#include <string>

#include <unistd.h>

#include "kximage/core/dib.h"
#include "platform/win/temp_file.h"
#include "platform/win/text.h"

CxIOFile::CxIOFile(FILE* fp) : m_fp(fp) {}

CxIOFile::~CxIOFile() { Close(); }

bool CxIOFile::Open(const WCHAR* filename, const WCHAR* mode) {
  if (m_fp || !filename || !mode) return false;
  std::string path = qv::ToUtf8(filename), m = qv::ToUtf8(mode);
  if (path.empty() || m.empty()) return false;
  // Only modes starting with 'w' take the temporary file; others open the named file directly.
  if (m[0] == 'w') {
    m_temp = new qv::fs::TempFile;
    m_fp = m_temp->Create(path) ? m_temp->OpenStream(m.c_str()) : nullptr;
  } else {
    m_fp = std::fopen(path.c_str(), m.c_str());
  }
  m_owned = m_fp != nullptr;
  m_failed = false;
  if (!m_fp) {
    delete m_temp;
    m_temp = nullptr;
  }
  return m_fp != nullptr;
}

bool CxIOFile::Close() {
  bool ok = true;
  if (m_fp && m_owned) {
    ok = std::fflush(m_fp) == 0 && !std::ferror(m_fp) && !m_failed;
    // The stream is closed before Commit, so buffered bytes are written out and a late write error
    // still stops the commit.
    ok = (std::fclose(m_fp) == 0) && ok;
  }
  m_fp = nullptr;
  m_owned = false;
  if (m_temp) {
    ok = ok && m_temp->Commit();
    delete m_temp;  // removes what was not put in place
    m_temp = nullptr;
  }
  return ok;
}

size_t CxIOFile::Read(void* buffer, size_t size, size_t count) {
  return m_fp ? std::fread(buffer, size, count, m_fp) : 0;
}

size_t CxIOFile::Write(const void* buffer, size_t size, size_t count) {
  if (!m_fp) return 0;
  size_t n = std::fwrite(buffer, size, count, m_fp);
  if (n != count) m_failed = true;
  return n;
}

bool CxIOFile::Seek(int64_t offset, int origin) { return m_fp && fseeko(m_fp, offset, origin) == 0; }
int64_t CxIOFile::Tell() { return m_fp ? ftello(m_fp) : -1; }
// Measures by seeking to the end, then restores the position.
int64_t CxIOFile::Size() {
  if (!m_fp) return -1;
  int64_t pos = ftello(m_fp);
  fseeko(m_fp, 0, SEEK_END);
  int64_t size = ftello(m_fp);
  fseeko(m_fp, pos, SEEK_SET);
  return size;
}
bool CxIOFile::Flush() { return m_fp && std::fflush(m_fp) == 0; }
bool CxIOFile::Eof() { return !m_fp || std::feof(m_fp); }
bool CxIOFile::Error() { return !m_fp || m_failed || std::ferror(m_fp); }

size_t CxMemFile::Read(void* buffer, size_t size, size_t count) {
  if (!size) return 0;
  // Only whole items are read: 10 bytes left with size 4 gives 2 items. A position past the end
  // counts as nothing left.
  size_t avail = (m_data.size() - std::min(m_pos, m_data.size())) / size;
  size_t n = std::min(count, avail);
  std::memcpy(buffer, m_data.data() + m_pos, n * size);
  m_pos += n * size;
  return n;
}

size_t CxMemFile::Write(const void* buffer, size_t size, size_t count) {
  size_t bytes = size * count;
  if (m_pos + bytes > m_data.size()) m_data.resize(m_pos + bytes);
  std::memcpy(m_data.data() + m_pos, buffer, bytes);
  m_pos += bytes;
  return count;
}

bool CxMemFile::Seek(int64_t offset, int origin) {
  int64_t base = origin == SEEK_SET ? 0 : origin == SEEK_CUR ? static_cast<int64_t>(m_pos) : static_cast<int64_t>(m_data.size());
  int64_t p = base + offset;
  if (p < 0) return false;
  // Positions past the end are accepted; the next Write grows the block.
  m_pos = static_cast<size_t>(p);
  return true;
}
