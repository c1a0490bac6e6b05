// Page documents (.QNpage): a zip of "main.xml" (the canvas layers and the
// pages with their outlines), one WebP picture per layer, the merged
// "~preview", one per page, and the template ("Image0.xml") for templates
// and scenes. Saving builds the archive in memory and replaces the target
// at once; loading checks the whole archive before anything changes.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <map>

#include "kxuilib/lists/qvimagefile.h"
#include "kxuilib/model/qvcanvas.h"
#include "kxuilib/project/zip_memory.h"
#include "platform/slimxml/slimxml.h"
#include "tools/layout/model/pages_manage.h"

namespace {

// The qint64 matters: LoadPageDocument doubles this limit to 2^31 for the unpacked total, which a
// 32-bit int could not hold.
constexpr qint64 kMaxDocumentBytes = qint64(1) << 30;
constexpr qint64 kMaxIndexBytes = 16 << 20;
constexpr qint64 kMaxTemplateBytes = 4 << 20;
constexpr qint64 kMaxPictureBytes = qint64(256) << 20;
constexpr int kMaxEntries = 4096;
const char16_t kIndexName[] = u"main.xml";
const char16_t kTemplateName[] = u"Image0.xml";
// Attribute names in x, y pairs: index j belongs to point j / 2, even j being x and odd j being y.
// Saving and loading both walk this table, so its order and spelling are part of the format.
const char* const kPoints[] = {"x0", "y0", "x1", "y1", "x2", "y2", "x3", "y3", "x4", "y4"};

QString Entry(const char* stem, int i) { return QString::fromLatin1("%1%2.webp").arg(QLatin1String(stem)).arg(i); }
QByteArray Bytes(const std::vector<BYTE>& v) { return QByteArray(reinterpret_cast<const char*>(v.data()), int(v.size())); }

// Encodes every picture on its own thread (they are copies).
bool EncodeAll(std::vector<std::pair<QString, CKXImage>>& pictures, ZipEntries& out, int threads) {
  // One element per picture, sized beforehand, so that the threads write to different elements and
  // need no lock.
  std::vector<QByteArray> bytes(pictures.size());
  std::atomic<bool> ok{true};
  qvwork::CComputeThreads::ForEach(int(pictures.size()), threads, [&](int i) {
    std::vector<BYTE> v;
    if (!pictures[size_t(i)].second.Encode(v, CXIMAGE_FORMAT_WEBP)) ok = false;
    bytes[size_t(i)] = Bytes(v);
    // Dropped as soon as it is encoded, so the pictures and their encoded bytes do not all pile up
    // in memory together.
    pictures[size_t(i)].second.Destroy();
  });
  // Appended in the order of the pictures, whichever thread finished first. After a failure the
  // entries are incomplete, so the caller must give up on false.
  for (size_t i = 0; i < pictures.size(); ++i) out.emplace_back(pictures[i].first, bytes[i]);
  return ok;
}

std::u16string Utf16(const QString& s) { return s.toStdU16String(); }

}  // namespace

// Collects the XML and the pictures under the locks, then encodes and zips without them. Writing
// the target is the last step, so each earlier failure returns false with an existing document
// unchanged.
bool CPagesManage::SavePageDocument(const WCHAR* path, CQVCanvas& canvas) {
  if (!path || !*path) return false;
  const QFileInfo info(QString::fromUtf16(path));
  // Only the last extension is replaced: "trip.v2.jpg" becomes "trip.v2.QNpage". A name like
  // ".abc" has an empty base name and is kept whole, giving ".abc.QNpage".
  const QString target = info.dir().filePath(info.completeBaseName().isEmpty() ? info.fileName() : info.completeBaseName()) +
                         QStringLiteral(".QNpage");
  slim::XmlDocument doc;
  slim::XmlNode* root = doc.addChild(u"QVPage");
  root->setAttribute(u"Version", 1);
  slim::XmlNode* layers = root->addChild(u"Layers");
  std::vector<std::pair<QString, CKXImage>> pictures;
  {
    CQVCanvasLock lock(canvas);
    CLayeredManage& list = canvas.GetLayeredManage();
    if (!list.GetCanvasLayer()) return false;
    // The same i goes into the layer's XML and its picture name, which ties the two together. One
    // missing layer fails the save, as a gap would break that numbering.
    for (int i = 0; i < list.GetCount(); ++i) {
      CLayerInfo* l = list.GetLayer(i);
      if (!l || !canvas.ExportLayerToXML(layers, i, l, true)) return false;
      pictures.emplace_back(Entry("Image", i), CKXImage());
      pictures.back().second.CopyShared(l->Image());
    }
    pictures.emplace_back(QStringLiteral("~preview.webp"), CKXImage());
    if (!canvas.MergeAllLayerToImage(pictures.back().second)) return false;
  }
  slim::XmlNode* pages = root->addChild(u"Pages");
  pages->setAttribute(u"SCT", m_nSCT);
  {
    std::lock_guard<std::mutex> g(m_PageMutex);
    for (size_t k = 0; k < m_pages.size(); ++k) {
      const ST_PageInfo& p = *m_pages[k];
      slim::XmlNode* e = pages->addChild(u"Page");
      if (!e || !p.pImage) return false;
      e->setAttribute(u"Update", p.nUpdate);
      const auto& pt = p.outline.GetPoints();
      for (int j = 0; j < 10; ++j) {
        // For j = 5 this is point 2 and its y. An outline with fewer than five points is filled up
        // with zeros.
        const size_t i = size_t(j / 2);
        const int v = i < pt.size() ? int(j % 2 ? pt[i].y : pt[i].x) : 0;
        e->setAttribute(Utf16(QLatin1String(kPoints[j])).c_str(), v);
      }
      // The page's position is its only link to its picture; loading counts the Page elements to
      // find the name again.
      pictures.emplace_back(Entry("page", int(k)), CKXImage());
      pictures.back().second.CopyShared(*p.pImage);
    }
  }
  std::vector<BYTE> xml;
  if (!doc.saveToMemory(xml)) return false;
  ZipEntries entries;
  entries.emplace_back(QString::fromUtf16(kIndexName), Bytes(xml));
  if (m_nSCT != 0) {
    QByteArray tpl;
    if (!ReadWholeFile(QString::fromStdU16String(m_strTemplateCopy), kMaxTemplateBytes, tpl)) return false;
    entries.emplace_back(QString::fromUtf16(kTemplateName), tpl);
  }
  if (!EncodeAll(pictures, entries, m_nWorkerCount + 1)) return false;
  QByteArray zip;
  auto stored = [](const QString& name) { return name.endsWith(QLatin1String(".webp")); };
  return WriteZipToMemory(entries, zip, stored) && SaveFileReplacing(target, zip);
}

// Works in three stages: unpack and check, try everything on throwaway objects, then replace the
// collection. False is returned only before StopWorkers, so a failed load leaves the open pages
// and canvas as they were.
bool CPagesManage::LoadPageDocument(const WCHAR* path, CQVCanvas& canvas) {
  if (!path) return false;
  QByteArray data;
  if (!ReadWholeFile(QString::fromUtf16(path), kMaxDocumentBytes, data)) return false;
  ZipReadLimits lim;
  lim.maxEntries = kMaxEntries;
  lim.maxTotal = kMaxDocumentBytes * 2;
  // Limits by name; any name the format does not use gets 0.
  lim.maxEntry = [](const QString& name) -> qint64 {
    if (name == QString::fromUtf16(kIndexName)) return kMaxIndexBytes;
    if (name == QString::fromUtf16(kTemplateName)) return kMaxTemplateBytes;
    return name.endsWith(QLatin1String(".webp")) ? kMaxPictureBytes : 0;
  };
  std::map<QString, QByteArray> entries;
  if (!ReadZipFromMemory(data, lim, entries)) return false;
  data.clear();
  auto idx = entries.find(QString::fromUtf16(kIndexName));
  if (idx == entries.end()) return false;
  slim::XmlDocument doc;
  if (!doc.loadFromMemory(idx->second.constData(), size_t(idx->second.size()))) return false;
  const slim::XmlNode* root = doc.getRootElement();
  if (!root || std::u16string(root->getName()) != u"QVPage") return false;
  // A document without a version is accepted; one with a version other than 1 is refused.
  if (root->hasAttribute(u"Version") && std::u16string(root->readAttributeAsString(u"Version")) != u"1") return false;
  const slim::XmlNode* pagesNode = root->findChild(u"Pages");
  if (!pagesNode || !root->findChild(u"Layers")) return false;
  const int sct = pagesNode->readAttributeAsInt(u"SCT", 0);
  if (sct < 0 || sct > 2) return false;

  // The canvas library reads pictures from a folder: a private one, gone
  // whatever happens.
  const std::u16string folder = CreateWorkFolder(u"qv-page");
  if (folder.empty()) return false;
  // Cleans up on every return below. The folder must last until the final CreateSlotFromQPD, which
  // still reads layer pictures from it.
  struct Remove {
    QString dir;
    ~Remove() { QDir(dir).removeRecursively(); }
  } remove{QString::fromStdU16String(folder)};
  const QDir work(remove.dir);
  for (const auto& e : entries)
    if (!SaveFileReplacing(work.filePath(e.first), e.second)) return false;
  entries.clear();

  // Everything is read and checked before the pages or the canvas change.
  CKXImage background;
  // The picture of layer 0 doubles as the canvas background, so a document without it cannot be
  // opened.
  if (!background.LoadFile(Utf16(work.filePath(QStringLiteral("Image0.webp"))).c_str())) return false;
  const std::u16string tplPath = Utf16(work.filePath(QString::fromUtf16(kTemplateName)));
  const bool hasTemplate = QFile::exists(QString::fromStdU16String(tplPath));
  if (sct != 0) {
    CPageParser probe;
    if (!hasTemplate || !probe.OpenParse(tplPath.c_str())) return false;
  }
  {
    // A rehearsal of the canvas calls made further down, with a canvas and parser of its own, so a
    // bad layer is found while the real ones are untouched.
    CQVCanvas probe;
    CPageParser probeParser;
    if (hasTemplate) probeParser.OpenParse(tplPath.c_str());
    if (!probe.CreateCanvas(background) || !probe.CreateSlotFromQPD(root, probeParser, folder.c_str())) return false;
  }
  struct Loaded {
    std::vector<CKXImage> frames;
    int update = 1;
    std::vector<POINT> points;
  };
  std::vector<Loaded> loaded;
  for (const slim::XmlNode* e = pagesNode->findChild(u"Page"); e; e = e->findNextSibling(u"Page")) {
    Loaded l;
    const std::u16string file = Utf16(work.filePath(Entry("page", int(loaded.size()))));
    // A page whose picture is missing is left out, as it cannot be shown.
    if (!ReadPictureFile(file.c_str(), false, l.frames)) {
      // An empty entry keeps the count in step with the file names: without page1.webp, the third
      // Page element must still read page2.webp.
      loaded.push_back(Loaded());
      continue;
    }
    l.update = e->readAttributeAsInt(u"Update", 1) ? 1 : 0;
    for (int j = 0; j < 10; j += 2)
      l.points.push_back(POINT{e->readAttributeAsInt(Utf16(QLatin1String(kPoints[j])).c_str(), 0),
                               e->readAttributeAsInt(Utf16(QLatin1String(kPoints[j + 1])).c_str(), 0)});
    loaded.push_back(std::move(l));
  }

  // The collection emptied and filled again.
  StopWorkers();
  {
    // Tasks name pages by index, so old ones would be applied to the new pages.
    std::lock_guard<std::mutex> g(m_PageMutex);
    m_tasks.clear();
  }
  ClearRenderCache();
  m_parser.Lock();
  m_parser.Clear();
  m_parser.m_bCombine = false;
  m_parser.UnLock();
  {
    // The list mutex is taken before m_PageMutex, here and below; keep that order, as the reverse
    // could deadlock. Without an owner the lock is empty and holds nothing.
    auto list = m_pOwner ? std::unique_lock<std::recursive_mutex>(m_pOwner->GetPageListMutex())
                         : std::unique_lock<std::recursive_mutex>();
    std::lock_guard<std::mutex> g(m_PageMutex);
    m_pages.clear();
  }
  m_nSCT = sct;
  if (hasTemplate) OpenPageTemplate(tplPath.c_str());
  // Set again so that the document's value holds whatever OpenPageTemplate leaves behind.
  m_nSCT = sct;
  canvas.CreateCanvas(background);
  canvas.CreateSlotFromQPD(root, m_parser, folder.c_str());

  // Pages by their stored order, flags and outlines, bound to the slots of
  // their positions.
  std::vector<uint64_t> ids;
  {
    CQVCanvasLock lock(canvas);
    m_parser.Lock();
    // Slots refer to layers by index, pages by id, so ids[i] translates slot i. A slot without a
    // layer gives 0.
    for (const ST_PageSlot& s : m_parser.m_arrItem) {
      const CLayerInfo* l = s.layer >= 0 ? canvas.GetLayeredManage().GetLayer(s.layer) : nullptr;
      ids.push_back(l ? l->GetId() : 0);
    }
    m_parser.UnLock();
  }
  {
    auto list = m_pOwner ? std::unique_lock<std::recursive_mutex>(m_pOwner->GetPageListMutex())
                         : std::unique_lock<std::recursive_mutex>();
    std::lock_guard<std::mutex> g(m_PageMutex);
    for (Loaded& l : loaded) {
      // Later pages move up: if the second of three is missing, the third becomes page 1 and takes
      // ids[1], but keeps its own outline.
      if (l.frames.empty()) continue;
      auto page = std::make_unique<ST_PageInfo>();
      auto* img = new CQVImageFile;
      img->Transfer(l.frames[0]);
      page->pImage = img;
      page->nUpdate = l.update;
      page->outline.CreateHitPoints(l.points.data(), int(l.points.size()));
      page->outline.Rotate(0);
      page->outline.InitHitRect();
      const size_t k = m_pages.size();
      if (m_nSCT != 0 && k < ids.size()) page->nLayerId = ids[k];
      m_pages.push_back(std::move(page));
    }
    m_nCurPage = m_pages.empty() ? -1 : 0;
  }
  if (m_nSCT != 0) {
    // Slots the document has no page for get placeholders.
    m_parser.Lock();
    // Copied, so that the parser is not locked while placeholder pages are added.
    std::vector<ST_PageSlot> items = m_parser.m_arrItem;
    std::vector<ST_PageBox> boxes = m_parser.m_arrRect;
    m_parser.UnLock();
    // With 3 pages and 5 boxes, j runs over 3 and 4.
    for (size_t j = size_t(GetPageCount()); j < boxes.size(); ++j) {
      const ST_PageSlot it = j < items.size() ? items[j] : ST_PageSlot();
      const DWORD c = it.fillColor;
      m_nCurPage = int(j) - 1;
      // The colour is unpacked from its lowest byte, blue first: 0x00112233 gives blue 0x33, green
      // 0x22, red 0x11. A slot without a size of its own takes its box's.
      if (AddPlaceholderPage(RGBQUAD{BYTE(c), BYTE(c >> 8), BYTE(c >> 16), BYTE(c >> 24)},
                             it.width > 0 ? it.width : int(boxes[j].width), it.height > 0 ? it.height : int(boxes[j].height))) {
        // Locked only after the page is added. This mutex is not recursive, so PageAt and
        // FitPictureToSlot must not lock it themselves.
        std::lock_guard<std::mutex> g(m_PageMutex);
        if (j < ids.size() && PageAt(int(j))) PageAt(int(j))->nLayerId = ids[j];
        FitPictureToSlot(int(j), true);
      }
    }
    m_nCurPage = GetPageCount() ? 0 : -1;
    // Must run with m_PageMutex released, since queueing the tasks locks it, and after the ids are
    // set, since the workers copy them into their results.
    RenderAllPages();
  } else {
    std::lock_guard<std::mutex> g(m_PageMutex);
    m_parser.Lock();
    // Without a template, pages and layers are paired only when their counts agree: 3 pages and 3
    // items pair one to one, 3 and 2 are left unpaired and the items stay. The match also keeps
    // ids[i] in range, as ids has one element per item.
    if (m_pages.size() == m_parser.m_arrItem.size()) {
      for (size_t i = 0; i < m_pages.size(); ++i) m_pages[i]->nLayerId = ids[i];
      m_parser.m_arrItem.clear();
    }
    m_parser.UnLock();
  }
  return true;
}
