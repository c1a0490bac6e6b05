/*
 * Keeps thumbnails and previews with their file and folder records and puts those records in
 * order. A picture pointer and its ready-to-draw copy are changed together through the setters,
 * which also decide whether the old picture is deleted. The sort functions build on one natural
 * name comparison, used as the main key or to settle equal sizes, times and types. Nothing here
 * locks, so callers sharing records between threads must do so themselves.
 */
#include "kxuilib/lists/list_items.h"

#include <QChar>

#include <algorithm>

int gQVListView_SortType = QVLS_SORT_NONE;
bool gQVListView_bSortAscend = true;

CQVListFile::~CQVListFile() { DeleteImage(); }

// The shared bit still describes the old picture when the delete is decided, so it must be updated
// only afterwards. Passing the current pointer again deletes nothing and keeps m_shown; it merely
// updates the ownership and loaded bits.
void CQVListFile::SetImage(CQVImageFile* image, bool shared) {
  if (m_pImage && m_pImage != image && !(m_nState & QVLS_SHARED_IMAGE)) delete m_pImage;
  if (m_pImage != image) m_shown = QImage();
  m_pImage = image;
  if (shared)
    m_nState |= QVLS_SHARED_IMAGE;
  else
    m_nState &= ~QVLS_SHARED_IMAGE;
  if (image)
    m_nState |= QVLS_LOADED;
  else
    m_nState &= ~QVLS_LOADED;
}

// A null or invalid picture leaves the stored values alone, and they are what the caller gets.
// Each output pointer may be null.
bool CQVListFile::GetImageInfo(int32_t* width, int32_t* height, int32_t* bpp, const CxImage* from) {
  if (from && from->IsValid()) {
    m_info.nWidth = static_cast<int32_t>(from->GetWidth());
    m_info.nHeight = static_cast<int32_t>(from->GetHeight());
    m_info.nBpp = from->GetBpp();
  }
  if (width) *width = m_info.nWidth;
  if (height) *height = m_info.nHeight;
  if (bpp) *bpp = m_info.nBpp;
  return m_info.nWidth > 0 && m_info.nHeight > 0;
}

CQVListFolder::~CQVListFolder() { SetPreview(nullptr); }

// Takes ownership of image; setting the same pointer again keeps it and rebuilds the drawn copy.
// Premultiplied ARGB is the format Qt paints fastest, so the conversion is paid once here instead
// of at each draw.
void CQVListFolder::SetPreview(CQVImageFile* image) {
  if (m_pPreview != image) delete m_pPreview;
  m_pPreview = image;
  m_shownPreview = image && image->IsValid() ? image->ToQImage().convertToFormat(QImage::Format_ARGB32_Premultiplied)
                                             : QImage();
}

int CQVListFolder::GetNextIndex(int index, int dir, bool wrap) const {
  const int n = GetFileCount();
  if (n == 0) return -1;
  // An index outside the sequence enters it from the end that dir leads away from: with 5 files,
  // -1 gives 0 going forward and 4 going back.
  if (index < 0 || index >= n) return dir >= 0 ? 0 : n - 1;
  int next = index + (dir >= 0 ? 1 : -1);
  if (next >= n) return wrap ? 0 : index;
  if (next < 0) return wrap ? n - 1 : index;
  return next;
}

CQVListFile* CQVListFolder::GetFile(int index) const {
  return index >= 0 && index < GetFileCount() ? m_files[index].get() : nullptr;
}

CQVListFolder* CQVListFolder::GetFolder(int index) const {
  return index >= 0 && index < GetFolderCount() ? m_folders[index].get() : nullptr;
}

// Folder records die at once, so pointers from GetFolder become invalid. File records are shared
// and live on while someone else holds a reference.
void CQVListFolder::Clear() {
  m_folders.clear();
  m_files.clear();
}

namespace {

inline bool IsDigit(WCHAR c) { return c >= u'0' && c <= u'9'; }
// ASCII is folded by hand to spare the common case a Unicode table lookup.
inline WCHAR Fold(WCHAR c) {
  if (c < 0x80) return (c >= u'A' && c <= u'Z') ? static_cast<WCHAR>(c - u'A' + u'a') : c;
  return static_cast<WCHAR>(QChar::toCaseFolded(static_cast<ushort>(c)));
}

// The extension after the last dot of the name, or the empty text.
const WCHAR* ExtOf(const TStringW& name) {
  const WCHAR* s = name.c_str();
  const WCHAR* dot = nullptr;
  for (const WCHAR* p = s; *p; ++p) {
    // A name may be a relative path, so a slash discards the dot found before it: "a.b/c" has no
    // extension, "a.b/c.png" has "png".
    if (*p == u'.') dot = p;
    if (*p == u'/') dot = nullptr;
  }
  static const WCHAR empty[1] = {0};
  return dot ? dot + 1 : empty;
}

template <class T>
int CompareKey(T a, T b) {
  return a < b ? -1 : (a > b ? 1 : 0);
}

}  // namespace

// Walks both texts together, comparing runs of digits as numbers and other characters folded. Null
// counts as empty text. Differences that folding or leading zeros hide are remembered in tie and
// decide only when all else is equal, so 0 means the texts are identical.
int CompareNaturalNoCase(const WCHAR* a, const WCHAR* b) {
  if (!a) a = u"";
  if (!b) b = u"";
  int tie = 0;  // the first difference the folding or leading zeros hid
  while (*a && *b) {
    if (IsDigit(*a) && IsDigit(*b)) {
      const WCHAR *sa = a, *sb = b;
      while (*sa == u'0') ++sa;
      while (*sb == u'0') ++sb;
      const WCHAR *ea = sa, *eb = sb;
      while (IsDigit(*ea)) ++ea;
      while (IsDigit(*eb)) ++eb;
      // Without leading zeros the longer run is the larger number, so nothing is converted and no
      // length can overflow: "2" against "10" is 1 digit against 2. Runs of equal length are
      // compared digit by digit.
      if (ea - sa != eb - sb) return (ea - sa) < (eb - sb) ? -1 : 1;
      for (; sa < ea; ++sa, ++sb)
        if (*sa != *sb) return *sa < *sb ? -1 : 1;
      // "img02" and "img2" both have the value 2; the run lengths 2 and 1 set tie to 1, placing
      // "img02" second.
      if (!tie && (ea - a) != (eb - b)) tie = (ea - a) < (eb - b) ? -1 : 1;
      a = ea;
      b = eb;
      continue;
    }
    WCHAR fa = Fold(*a), fb = Fold(*b);
    if (fa != fb) return fa < fb ? -1 : 1;
    if (!tie && *a != *b) tie = *a < *b ? -1 : 1;
    ++a;
    ++b;
  }
  // One text is a prefix of the other at this point, and the shorter goes first, even over an
  // earlier tie.
  if (*a || *b) return *a ? 1 : -1;
  return tie;
}

bool FileSortsBefore(const CQVListFile& a, const CQVListFile& b, int sortType, bool ascend) {
  int c = 0;
  switch (sortType) {
    case QVLS_SORT_SIZE: c = CompareKey(a.m_nSize, b.m_nSize); break;
    case QVLS_SORT_MODIFY: c = CompareKey(a.m_nModifyTime, b.m_nModifyTime); break;
    case QVLS_SORT_CREATE: c = CompareKey(a.m_nCreateTime, b.m_nCreateTime); break;
    case QVLS_SORT_TYPE: c = CompareNaturalNoCase(ExtOf(a.m_strName), ExtOf(b.m_strName)); break;
    default: break;
  }
  if (c == 0) c = CompareNaturalNoCase(a.m_strName.c_str(), b.m_strName.c_str());
  // Descending swaps the test to c > 0 instead of negating c < 0, so equal records precede each
  // other in neither direction. std::stable_sort requires that.
  return ascend ? c < 0 : c > 0;
}

// Folders have no size or type key here, so those orders fall through to the name.
bool FolderSortsBefore(const CQVListFolder& a, const CQVListFolder& b, int sortType, bool ascend) {
  int c = 0;
  if (sortType == QVLS_SORT_MODIFY) c = CompareKey(a.m_nModifyTime, b.m_nModifyTime);
  if (sortType == QVLS_SORT_CREATE) c = CompareKey(a.m_nCreateTime, b.m_nCreateTime);
  if (c == 0) c = CompareNaturalNoCase(a.m_strName.c_str(), b.m_strName.c_str());
  return ascend ? c < 0 : c > 0;
}

// "No sort" keeps the order a folder is read in, which is name order here as
// on the file systems the suite was made for.
void SortFiles(std::vector<std::shared_ptr<CQVListFile>>& files, int sortType, bool ascend) {
  // Without a chosen order the comparison falls to the name, and the direction setting is ignored.
  if (sortType == QVLS_SORT_NONE) ascend = true;
  std::stable_sort(files.begin(), files.end(), [&](const std::shared_ptr<CQVListFile>& a, const std::shared_ptr<CQVListFile>& b) {
    return FileSortsBefore(*a, *b, sortType, ascend);
  });
}

void SortFolders(std::vector<std::unique_ptr<CQVListFolder>>& folders, int sortType, bool ascend) {
  if (sortType == QVLS_SORT_NONE) ascend = true;
  std::stable_sort(folders.begin(), folders.end(), [&](const std::unique_ptr<CQVListFolder>& a, const std::unique_ptr<CQVListFolder>& b) {
    return FolderSortsBefore(*a, *b, sortType, ascend);
  });
}
