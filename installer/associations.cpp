/*
 * Holds the names, extensions and MIME types used to associate picture and project files with the
 * program, and works out which MIME types have to be installed. The extensions exist twice: as a
 * semicolon-separated string that EnumAssociationExts walks for a callback, and as a table that
 * PlanMimeTypes compares with the desktop's MIME database. An extension added to one must be added
 * to the other, as nothing here checks that they agree. ProgId and ProgIdDescription build the
 * per-extension names, and the plan reuses the latter to describe new types.
 */
#include "installer/associations.h"

#include "platform/desktop/theme_icons.h"

namespace qv::inst {

const WCHAR kProgramName[] = u"QuorvaneShows";
const WCHAR kShowsEntryId[] = u"QuorvaneShowsX64";
const WCHAR kOpenTitle[] = u"Quorvane Shows";
const WCHAR kAppDescription[] =
    u"Quorvane integrates picture browsing, editing, layout, frames, and cosmetic effects into one set.";
// The pieces join into one string, so each but the last must end in a semicolon; without it "png"
// and "pcx" would become "pngpcx".
const WCHAR kAssociationExts[] =
    u"qvd;QNimage;QNpage;bmp;dib;rle;gif;ico;heic;cur;jbg;jp2;j2k;jpc;j2c;jpg;jpe;jpeg;mng;jng;png;"
    u"pcx;pgx;pnm;pgm;ppm;psd;ras;nef;crw;cr2;mrw;raf;erf;3fr;dcr;raw;rw2;dng;pef;x3f;arw;sr2;mef;"
    u"orf;ska;tga;tif;tiff;wbm;wbmp;webp;wmf;emf";
const WCHAR kMimePackageName[] = u"quorvane-shows";

// Built on the first call and shared afterwards. The last value of a row marks the program's own
// formats, whose type is used without asking the database.
const std::vector<AssociationExt>& AssociationExtTable() {
  // Types as shared-mime-info names them; x- names of our own where it has none.
  static const std::vector<AssociationExt> table = {
      {u"qvd", u"application/x-quorvane-project", true},
      {u"QNimage", u"image/x-quorvane-qnimage", true},
      {u"QNpage", u"application/x-quorvane-qnpage", true},
      {u"bmp", u"image/bmp", false},
      {u"dib", u"image/bmp", false},
      {u"rle", u"image/rle", false},
      {u"gif", u"image/gif", false},
      {u"ico", u"image/vnd.microsoft.icon", false},
      {u"heic", u"image/heif", false},
      {u"cur", u"image/x-win-bitmap", false},
      {u"jbg", u"image/x-jbig", false},
      {u"jp2", u"image/jp2", false},
      {u"j2k", u"image/x-jp2-codestream", false},
      {u"jpc", u"image/x-jp2-codestream", false},
      {u"j2c", u"image/x-jp2-codestream", false},
      {u"jpg", u"image/jpeg", false},
      {u"jpe", u"image/jpeg", false},
      {u"jpeg", u"image/jpeg", false},
      {u"mng", u"video/x-mng", false},
      {u"jng", u"image/x-jng", false},
      {u"png", u"image/png", false},
      {u"pcx", u"image/vnd.zbrush.pcx", false},
      {u"pgx", u"image/x-pgx", false},
      {u"pnm", u"image/x-portable-anymap", false},
      {u"pgm", u"image/x-portable-graymap", false},
      {u"ppm", u"image/x-portable-pixmap", false},
      {u"psd", u"image/vnd.adobe.photoshop", false},
      {u"ras", u"image/x-cmu-raster", false},
      {u"nef", u"image/x-nikon-nef", false},
      {u"crw", u"image/x-canon-crw", false},
      {u"cr2", u"image/x-canon-cr2", false},
      {u"mrw", u"image/x-minolta-mrw", false},
      {u"raf", u"image/x-fuji-raf", false},
      {u"erf", u"image/x-epson-erf", false},
      {u"3fr", u"image/x-hasselblad-3fr", false},
      {u"dcr", u"image/x-kodak-dcr", false},
      {u"raw", u"image/x-panasonic-rw", false},
      {u"rw2", u"image/x-panasonic-rw2", false},
      {u"dng", u"image/x-adobe-dng", false},
      {u"pef", u"image/x-pentax-pef", false},
      {u"x3f", u"image/x-sigma-x3f", false},
      {u"arw", u"image/x-sony-arw", false},
      {u"sr2", u"image/x-sony-sr2", false},
      {u"mef", u"image/x-mamiya-mef", false},
      {u"orf", u"image/x-olympus-orf", false},
      {u"ska", u"image/x-ska", false},
      {u"tga", u"image/x-tga", false},
      {u"tif", u"image/tiff", false},
      {u"tiff", u"image/tiff", false},
      {u"wbm", u"image/vnd.wap.wbmp", false},
      {u"wbmp", u"image/vnd.wap.wbmp", false},
      {u"webp", u"image/webp", false},
      {u"wmf", u"image/wmf", false},
      {u"emf", u"image/emf", false},
  };
  return table;
}

// Returns false as soon as the callback refuses or an entry is too long; entries before that have
// already been reported.
bool EnumAssociationExts(AssociationExtProc proc, void* data) {
  const size_t kBufferChars = 128;  // an entry must fit with its terminator
  const WCHAR* p = kAssociationExts;
  while (*p) {
    const WCHAR* end = p;
    while (*end && *end != u';') ++end;
    std::u16string ext(p, end);
    // 127 characters pass, 128 stop the walk.
    if (ext.size() >= kBufferChars) return false;
    if (!proc(ext.c_str(), kProgramName, data)) return false;
    // Steps over the separator, or stays on the terminator so that the loop ends.
    p = *end ? end + 1 : end;
  }
  return true;
}

std::u16string ProgId(const std::u16string& ext) { return std::u16string(kProgramName) + u"." + ext; }

std::u16string ProgIdDescription(const std::u16string& ext) {
  return std::u16string(kProgramName) + u" (" + ext + u")";
}

// extTypes gets one type per table row, in row order, while types keeps each type once. The
// package gets only what the database can't resolve from the extension.
MimePlan PlanMimeTypes() {
  MimePlan plan;
  for (const AssociationExt& row : AssociationExtTable()) {
    // The database's answer wins over the table's type, except for own formats.
    std::u16string known = row.ownType ? std::u16string() : qv::desktop::MimeTypeForExtension(row.ext);
    std::u16string type = known.empty() ? std::u16string(row.mimeType) : known;
    plan.extTypes.push_back(type);
    bool seen = false;
    for (const auto& t : plan.types) seen = seen || t == type;
    if (!seen) plan.types.push_back(type);
    // An extension the database already maps needs no package entry.
    if (!known.empty()) continue;
    qv::desktop::MimeTypeInfo* info = nullptr;
    // Rows with the same type share an entry: if j2k, jpc and j2c are all unmapped, they give one
    // entry with three extensions, and a new type is described by the first, "QuorvaneShows
    // (j2k)".
    for (auto& p : plan.package)
      if (p.type == type) info = &p;
    if (!info) {
      // A type the database has already (only the glob is missing) keeps its
      // own description; a new one is described like its ProgID.
      bool newType = row.ownType || !qv::desktop::MimeTypeKnown(type);
      plan.package.push_back({type, newType ? ProgIdDescription(row.ext) : std::u16string(), {},
                              row.ownType ? qv::desktop::MimeTypeIconName(type) : std::u16string()});
      // Taken after the push, which may move the entries; the pointer is looked up afresh for each
      // row and must not be kept.
      info = &plan.package.back();
    }
    info->extensions.push_back(row.ext);
  }
  return plan;
}

}  // namespace qv::inst
