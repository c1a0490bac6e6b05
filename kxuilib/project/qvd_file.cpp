/*
 * Packs a canvas into one zip archive in memory and reads it back. Saving holds the canvas lock
 * while each layer becomes a PNG entry and an XML element naming it, then writes the archive to
 * the target as the last step. Reading first adds up the sizes the picture headers declare, then
 * decodes into a CQVDProject, which needs no canvas. TakeQVDProject moves those layers onto a
 * canvas under the lock. The preview path shares the archive read and the reason text, which is
 * kept per thread.
 */
#include "kxuilib/project/qvd_file.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QString>

#include <algorithm>
#include <string>

#include "kximage/codecs/codec.h"
#include "kxuilib/model/qvcanvas.h"
#include "kxuilib/project/layer_xml.h"
#include "kxuilib/project/zip_memory.h"
#include "platform/slimxml/slimxml.h"

namespace {

const QString kIndexName = QStringLiteral("project.xml");
const QString kPreviewName = QStringLiteral("preview.png");
// Ceilings in bytes: 1 GiB for the archive on disk, 4 MiB for the index entry and 256 MiB for one
// picture entry.
constexpr qint64 kMaxFileBytes = qint64(1) << 30;
constexpr qint64 kMaxIndexBytes = 4 << 20;
constexpr qint64 kMaxPictureBytes = qint64(256) << 20;

// One text per thread, so a read on a worker does not overwrite the reason of a read on the window
// thread.
thread_local std::u16string t_why;

// Returns false, so a caller can record its reason and fail in one statement.
bool Refuse(const char16_t* why) {
  t_why = why;
  return false;
}

// PictureName("layer", 3) gives "layer3.png". The index stores the finished name and the reader
// follows it, so the numbering matters to the writer alone.
QString PictureName(const char* stem, int i) { return QString::fromLatin1("%1%2.png").arg(QLatin1String(stem)).arg(i); }

bool EncodePng(const CKXImage& pic, QByteArray& out) {
  QImage img = pic.ToQImage();
  if (img.isNull()) return false;
  // ARGB32 keeps alpha as a separate channel, not multiplied into the colours, so partly
  // transparent layers keep their colour values.
  img = img.convertToFormat(QImage::Format_ARGB32);
  QBuffer buf(&out);
  return buf.open(QIODevice::WriteOnly) && img.save(&buf, "PNG");
}

// The size a picture entry's header declares, within the picture library's
// limits; invalid otherwise. Nothing is decoded.
QSize DeclaredSize(const QByteArray& bytes) {
  // QBuffer wants a pointer to a non-const array. The copy shares its data with bytes, so it costs
  // little.
  QByteArray copy = bytes;
  QBuffer buf(&copy);
  buf.open(QIODevice::ReadOnly);
  QImageReader reader(&buf, "PNG");
  const QSize s = reader.size();
  // isValid comes first: an unreadable header gives sides of -1, which would turn into huge
  // numbers in the casts.
  return s.isValid() && kx::SizeAllowed(uint64_t(s.width()), uint64_t(s.height())) ? s : QSize();
}

// The sides widen before the multiplication, because 32768 x 32768 x 4 is 4,294,967,296, one more
// than 32 bits can hold.
uint64_t PictureBytes(const QSize& s) { return uint64_t(s.width()) * uint64_t(s.height()) * 4; }

// A picture entry decoded after its header's size has been checked.
bool DecodePng(const QByteArray& bytes, CKXImage& out) {
  if (!DeclaredSize(bytes).isValid()) return false;
  QByteArray copy = bytes;
  QBuffer buf(&copy);
  buf.open(QIODevice::ReadOnly);
  QImageReader reader(&buf, "PNG");
  QImage img = reader.read();
  // A good header does not prove good picture data; damage further on shows up here as a null
  // image.
  if (img.isNull()) return false;
  return out.CreateFromQImage(img.convertToFormat(QImage::Format_ARGB32));
}

// The total allowance is 64 times the file's size, held between 64 MiB and 2 GiB. A 10 KiB file
// gets 64 MiB, a 4 MiB file 256 MiB, and from 32 MiB on the upper limit applies.
ZipReadLimits ProjectLimits(bool previewOnly, qint64 fileBytes) {
  ZipReadLimits lim;
  // A picture and a backup per layer, plus the index and the preview: 2 * 512 + 2 = 1026 entries.
  lim.maxEntries = 2 * kQvdMaxLayers + 2;
  // Pictures are stored compressed already: what the archive unpacks to
  // stays near its own size, so an archive of zip bombs stops early.
  lim.maxTotal = std::min(kMaxFileBytes * 2, std::max<qint64>(qint64(64) << 20, fileBytes * 64));
  // A preview read gives each name but the preview an allowance of 0, so the layer pictures get no
  // share of memory.
  lim.maxEntry = [previewOnly](const QString& name) -> qint64 {
    if (name == kPreviewName) return kMaxPictureBytes;
    if (previewOnly) return 0;
    return name == kIndexName ? kMaxIndexBytes : kMaxPictureBytes;
  };
  return lim;
}

bool ReadProject(const WCHAR* path, bool previewOnly, std::map<QString, QByteArray>& entries, uint64_t* room) {
  // Cleared before anything can fail, so a plain failure does not show the reason of an earlier
  // call.
  t_why.clear();
  QByteArray data;
  if (!path || !ReadWholeFile(QString::fromUtf16(path), kMaxFileBytes, data)) return false;
  *room = kx::RoomForFile(uint64_t(data.size()));
  return ReadZipFromMemory(data, ProjectLimits(previewOnly, data.size()), entries);
}

const char16_t kWhyTooLarge[] = u"The project's layers need more memory than one document may take.";

}  // namespace

// Points into the thread's own string, so the text must be used or copied before this thread's
// next read or SetQVDFailReason.
const char16_t* GetQVDFailReason() { return t_why.c_str(); }

bool LoadQVDPreview(CKXImage& out, const WCHAR* path) {
  std::map<QString, QByteArray> entries;
  uint64_t room = 0;
  if (!ReadProject(path, true, entries, &room)) return false;
  auto it = entries.find(kPreviewName);
  if (it == entries.end()) return false;
  const QSize s = DeclaredSize(it->second);
  // Compared before decoding, while only the header has been looked at.
  if (!s.isValid() || PictureBytes(s) > room) return Refuse(kWhyTooLarge);
  return DecodePng(it->second, out);
}

bool CQVCanvas::SaveToQVD(const WCHAR* path, int bPreview, int bBackup) {
  if (!path) return false;
  ZipEntries entries;
  {
    // Held for the encoding and the merge, so the layers and the index describe one state. Zipping
    // and writing need only entries and run after the lock is released.
    CQVCanvasLock lock(*this);
    // The reader refuses a project without a canvas layer or with more than 512 layers, so neither
    // is written.
    if (!m_layers.GetCanvasLayer() || m_layers.GetCount() > kQvdMaxLayers) return false;
    slim::XmlDocument doc;
    slim::XmlNode* root = doc.addChild(u"QVProject");
    root->setAttribute(u"Version", kQvdVersion);
    root->setAttribute(u"Width", m_geom.nWidth);
    root->setAttribute(u"Height", m_geom.nHeight);
    root->setAttribute(u"XDPI", int(m_geom.nXDPI));
    root->setAttribute(u"YDPI", int(m_geom.nYDPI));
    root->setAttribute(u"JpegQuality", int(m_nJpegQuality));
    root->setAttribute(u"LayerNo", m_nLayerNo);
    root->setAttribute(u"NextGroup", m_nNextGroup);
    root->setAttribute(u"Current", m_layers.GetCurrentIndex());
    root->setAttribute(u"Count", m_layers.GetCount());
    slim::XmlNode* layers = root->addChild(u"Layers");
    for (int i = 0; i < m_layers.GetCount(); ++i) {
      CLayerInfo* l = m_layers.GetLayer(i);
      QByteArray png, backupPng;
      if (!EncodePng(l->Image(), png)) return false;
      const QString pic = PictureName("layer", i);
      QString backup;
      entries.emplace_back(pic, png);
      // Without a valid backup the name stays empty, which the reader takes as "no backup".
      if (bBackup && l->BackupPicture().IsValid()) {
        if (!EncodePng(l->BackupPicture(), backupPng)) return false;
        backup = PictureName("backup", i);
        entries.emplace_back(backup, backupPng);
      }
      slim::XmlNode* n = WriteLayerElement(layers, *l, i, pic.toStdU16String(), backup.toStdU16String());
      if (SlotIndexOf(m_layers, i) >= 0) n->setAttribute(u"Slot", SlotIndexOf(m_layers, i));
    }
    std::vector<BYTE> xml;
    if (!doc.saveToMemory(xml, slim::UTF_8)) return false;
    // The index is finished last, since it names the pictures, but goes in as the first entry.
    entries.insert(entries.begin(), {kIndexName, QByteArray(reinterpret_cast<const char*>(xml.data()), int(xml.size()))});
    if (bPreview) {
      CKXImage merged;
      QByteArray png;
      if (!MergeAllLayerToImage(merged) || !EncodePng(merged, png)) return false;
      entries.emplace_back(kPreviewName, png);
    }
  }
  QByteArray zip;
  return WriteZipToMemory(entries, zip) && SaveFileReplacing(QString::fromUtf16(path), zip);
}

// Defaulted here and not in the header, where CLayerInfo is only declared: destroying a unique_ptr
// needs the complete type.
CQVDProject::CQVDProject() = default;
CQVDProject::~CQVDProject() = default;
CQVDProject::CQVDProject(CQVDProject&&) noexcept = default;
CQVDProject& CQVDProject::operator=(CQVDProject&&) noexcept = default;

void SetQVDFailReason(const char16_t* why) { t_why = why ? why : u""; }

// Works in two passes over the Layer elements, one for names and declared sizes, one for decoding.
// out is filled after the last check, so a failed read leaves it empty.
bool ReadQVDProject(const WCHAR* path, CQVDProject& out, const QVDProgress& progress) {
  out = CQVDProject();
  std::map<QString, QByteArray> entries;
  uint64_t room = 0;
  if (!ReadProject(path, false, entries, &room)) return false;
  auto idx = entries.find(kIndexName);
  if (idx == entries.end()) return false;
  slim::XmlDocument doc;
  if (!doc.loadFromMemory(idx->second.constData(), size_t(idx->second.size()))) return false;
  const slim::XmlNode* root = doc.getRootElement();
  if (!root || std::u16string(root->getName()) != u"QVProject") return false;
  const int version = root->readAttributeAsInt(u"Version", 0);
  if (version < 1 || version > kQvdVersion) return false;  // a newer suite wrote it
  const int w = root->readAttributeAsInt(u"Width", 0), h = root->readAttributeAsInt(u"Height", 0);
  // The default of -1 makes a missing Count fail the range check below.
  const int count = root->readAttributeAsInt(u"Count", -1);
  if (w <= 0 || h <= 0 || !kx::SizeAllowed(uint64_t(w), uint64_t(h)) || count < 1 || count > kQvdMaxLayers)
    return false;
  const int xdpi = root->readAttributeAsInt(u"XDPI", 96), ydpi = root->readAttributeAsInt(u"YDPI", 96);
  const slim::XmlNode* layers = root->findChild(u"Layers");
  if (!layers) return false;

  // What every picture the layers name declares, a picture named twice
  // counted twice, with the canvas and its composite, against the room the
  // file may take: a few hundred bytes never ask for gigabytes.
  uint64_t need = PictureBytes(QSize(w, h));
  int named = 0;
  for (const slim::XmlNode* n = layers->findChild(u"Layer"); n; n = n->findNextSibling(u"Layer")) {
    if (++named > count) return false;
    const std::u16string picture = n->readAttributeAsString(u"Picture", u"");
    const std::u16string backup = n->readAttributeAsString(u"Backup", u"");
    for (const std::u16string* name : {&picture, &backup}) {
      // Backup may be empty, but an empty Picture is still looked up like any other name.
      if (name == &backup && backup.empty()) continue;
      auto e = entries.find(QString::fromStdU16String(*name));
      if (e == entries.end()) return false;
      const QSize s = DeclaredSize(e->second);
      if (!s.isValid()) return Refuse(kWhyTooLarge);
      need += PictureBytes(s);
    }
    if (need > room) return Refuse(kWhyTooLarge);
  }

  std::vector<std::unique_ptr<CLayerInfo>> list;
  for (const slim::XmlNode* n = layers->findChild(u"Layer"); n; n = n->findNextSibling(u"Layer")) {
    if (int(list.size()) >= count) return false;
    auto l = std::make_unique<CLayerInfo>();
    CKXImage pic;
    auto picIt = entries.find(QString::fromUtf16(n->readAttributeAsString(u"Picture", u"")));
    if (picIt == entries.end() || !DecodePng(picIt->second, pic) || !l->SetImage(pic)) return false;
    const std::u16string backupName = n->readAttributeAsString(u"Backup", u"");
    if (!backupName.empty()) {
      auto b = entries.find(QString::fromStdU16String(backupName));
      if (b == entries.end() || !DecodePng(b->second, l->BackupPicture())) return false;
    }
    if (!ReadLayerElement(n, *l)) return false;
    const bool first = list.empty();
    if (first != (l->GetType() == LAYER_CANVAS)) return false;  // the canvas layer comes first, once
    // The canvas picture must have the size the index states, because TakeQVDProject later sizes
    // the history from the index's numbers.
    if (first && (l->Image().GetWidth() != DWORD(w) || l->Image().GetHeight() != DWORD(h))) return false;
    list.push_back(std::move(l));
    if (progress && !progress(int(list.size()), count)) return false;
  }
  if (int(list.size()) != count) return false;
  list[0]->Image().SetXDPI(xdpi);
  list[0]->Image().SetYDPI(ydpi);

  out.width = w;
  out.height = h;
  // count is at least 1 here, so the range is not empty; Current 9 in a project of 5 layers
  // becomes 4.
  out.current = std::clamp(root->readAttributeAsInt(u"Current", 0), 0, count - 1);
  out.jpegQuality = std::clamp(root->readAttributeAsInt(u"JpegQuality", 90), 0, 100);
  out.layerNo = std::max(1, root->readAttributeAsInt(u"LayerNo", 1));
  out.nextGroup = std::max(0, root->readAttributeAsInt(u"NextGroup", 0));
  out.layers = std::move(list);
  return true;
}

bool CQVCanvas::TakeQVDProject(CQVDProject& project) {
  // An empty project, as a failed read leaves it, is turned away before Clear, so the canvas keeps
  // its layers.
  if (project.layers.empty()) return false;
  CQVCanvasLock lock(*this);
  Clear();
  // Inserting at the current count appends, which keeps the canvas layer first. The layers must be
  // in place before the current index is set and GetCanvasLayer is used.
  for (auto& l : project.layers) m_layers.InsertLayer(m_layers.GetCount(), std::move(l));
  project.layers.clear();
  m_layers.SetCurrentLayer(project.current);
  m_history.Clear();
  m_history.GetHistorySizeFromImageSize(project.width, project.height);
  // The cast loses nothing on a project from ReadQVDProject, which clamps the quality to 0 to 100.
  m_nJpegQuality = BYTE(project.jpegQuality);
  m_layers.GetCanvasLayer()->Image().SetJpegQuality(m_nJpegQuality);
  m_nLayerNo = project.layerNo;
  m_nNextGroup = project.nextGroup;
  SyncGeometry();
  UpdateAllLayersRealToLocation();
  return UpdateCanvas();
}

bool CQVCanvas::OpenFromQVD(const WCHAR* path) {
  // Everything is read and checked before the canvas is touched.
  CQVDProject project;
  return ReadQVDProject(path, project) && TakeQVDProject(project);
}
