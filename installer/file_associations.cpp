/*
 * Makes the picture browser the default handler of its extensions and undoes that again. Both
 * directions first remove an earlier MIME package and work out a MimePlan, then walk the extension
 * list in step with the plan's types, so registering and unregistering visit their pairs in the
 * same order. The registry store carries each displaced default from the one to the other.
 * Registration writes icons, package and application entry before the defaults that depend on
 * them; removal takes the defaults back first and the application entry last.
 */
#include "installer/file_associations.h"

#include "foundation/regpath.h"
#include "installer/associations.h"
#include "platform/desktop/desktop_entry.h"
#include "platform/desktop/file_util.h"
#include "platform/desktop/mime_apps.h"
#include "platform/desktop/mime_types.h"
#include "platform/desktop/theme_icons.h"
#include "platform/win/registry.h"
#include "platform/win/text.h"

namespace qv::inst {

namespace {

using qv::desktop::IconContext;
using qv::desktop::MimeTypeInfo;

const WCHAR kShowsProgram[] = u"QuorvaneShowsX64";
// A kept desktop-file id is at most kMaxNameBytes + ".desktop" units long.
constexpr int kBackupBytes = 1024;

std::u16string OurDesktopId() { return qv::desktop::DesktopFileId(kShowsEntryId); }

bool FileExists(const std::u16string& path) { return qv::desktop::IsRegularFile(qv::ToUtf8(path)); }

// Icon/<ext>.svg, else Icon/commom.svg; empty when neither is there.
std::u16string IconSource(const std::u16string& folder, const std::u16string& ext) {
  std::u16string own = folder + u"Icon/" + ext + u".svg";
  if (FileExists(own)) return own;
  std::u16string common = folder + u"Icon/commom.svg";
  return FileExists(common) ? common : std::u16string();
}

// Our package's types that draw an icon of ours: the suite's own formats and
// types new to the system. A type the system knows keeps its theme's icon.
std::u16string PackageIconName(const MimeTypeInfo& info) {
  // An icon already named in the plan wins. Otherwise the answer depends on the database at the
  // moment of the call, so ask while our package is absent: once installed, it would make a type
  // that only we define count as known, and the name would come back empty.
  if (!info.icon.empty()) return info.icon;
  if (qv::desktop::MimeTypeKnown(info.type)) return std::u16string();
  return qv::desktop::MimeTypeIconName(info.type);
}

// The plan against the system's database alone: an earlier package of ours
// would hide the types the system lacks from it.
bool PlanWithoutOurPackage(MimePlan* plan) {
  // A failed removal is reported, but the plan is still made so that the caller can go on with its
  // other steps.
  bool ok = true;
  if (qv::desktop::MimePackageExists(kMimePackageName))
    ok = qv::desktop::RemoveMimePackage(kMimePackageName);
  *plan = PlanMimeTypes();
  return ok;
}

// State passed through the untyped data pointer of EnumAssociationExts. index is the place in
// plan->extTypes that belongs to the extension being visited; the pairing holds only because
// extTypes is in list order.
struct ExtWalk {
  const MimePlan* plan;
  std::u16string desktopId;
  size_t index = 0;
  bool ok = true;
  bool (*step)(const std::u16string&, const std::u16string&, const std::u16string&);
};

bool WalkStep(const WCHAR* ext, const WCHAR* /*program*/, void* data) {
  auto* walk = static_cast<ExtWalk*>(data);
  // False ends the whole enumeration, so it is returned only when the plan has fewer types than
  // the list has extensions.
  if (walk->index >= walk->plan->extTypes.size()) return false;
  // The step stands left of && so that it runs even after an earlier extension failed; ok
  // remembers the failure.
  walk->ok = walk->step(ext, walk->plan->extTypes[walk->index++], walk->desktopId) && walk->ok;
  return true;
}

bool ForEachExt(const MimePlan& plan,
                bool (*step)(const std::u16string&, const std::u16string&, const std::u16string&)) {
  ExtWalk walk;
  walk.plan = &plan;
  walk.desktopId = OurDesktopId();
  walk.step = step;
  bool all = EnumAssociationExts(WalkStep, &walk);
  // all is false when the types ran out early, which counts as a failure even if the steps that
  // did run succeeded.
  return all && walk.ok;
}

// The registry key HKCR\.<ext> goes once nothing of anyone is left in it.
void DeleteKeyIfEmpty(const std::u16string& sub) {
  HKEY key;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, sub.c_str(), 0, KEY_READ, &key) != 0) return;
  // Both counts start as "occupied", so the key can go only on zeros that the query itself
  // delivered.
  DWORD subKeys = 1, values = 1;
  LSTATUS rc = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values,
                                nullptr, nullptr, nullptr, nullptr);
  RegCloseKey(key);
  if (rc == 0 && subKeys == 0 && values == 0) RegDeleteKeyW(HKEY_CLASSES_ROOT, sub.c_str());
}

}  // namespace

std::u16string BackupValuePath(const std::u16string& ext) {
  // The last component is the value's name; the part before it is the key that DeleteKeyIfEmpty
  // looks at after the value is gone.
  return u"HKCR\\." + ext + u"\\" + kProgramName + u".bak";
}

bool RegisterExtAssociation(const std::u16string& ext, const std::u16string& type,
                            const std::u16string& desktopId) {
  bool ok = true;
  // When two extensions share a type, the second one finds desktopId already in place and writes
  // no backup. The earlier default then lies under the first extension only, and the removal walk
  // meets that one first and restores it.
  std::u16string previous = qv::desktop::QueryDefaultApplication(type);
  // A second registration finds itself and keeps the first one's backup.
  if (!previous.empty() && previous != desktopId)
    ok = RegSetPathValueW(BackupValuePath(ext).c_str(), previous.c_str(), REG_SZ, 0);
  return qv::desktop::SetDefaultApplication(type, desktopId) && ok;
}

bool UnregisterExtAssociation(const std::u16string& ext, const std::u16string& type,
                              const std::u16string& desktopId) {
  std::u16string path = BackupValuePath(ext);
  // 1024 bytes make 512 units. The query is offered 1022 bytes, so the last unit stays zero and
  // the text is terminated even when the value fills the buffer.
  WCHAR kept[kBackupBytes / sizeof(WCHAR)] = {0};
  bool ok;
  if (RegQueryPathValueW(path.c_str(), kept, sizeof(kept) - sizeof(WCHAR)) > 0 && kept[0]) {
    // The backup goes only once its default is back, so a failed write loses nothing.
    ok = qv::desktop::RestoreDefaultApplication(type, desktopId, kept);
    if (ok) ok = RegDeletePathValueW(path.c_str());
  } else {
    // An empty backup value lands here too and is treated like a missing one.
    ok = qv::desktop::RemoveDefaultApplication(type, desktopId);
  }
  // This has to follow the deletion of the backup. After a failed restore the value is still
  // there, so the key is not empty and stays.
  DeleteKeyIfEmpty(u"." + ext);
  return ok;
}

bool RegisterAssociations(const std::u16string& folder, const std::u16string& title,
                          const std::u16string& description) {
  MimePlan plan;
  bool ok = PlanWithoutOurPackage(&plan);

  bool appIcon = false;
  std::u16string appIconFile = folder + u"Icon/" + kProgramName + u".svg";
  if (FileExists(appIconFile))
    appIcon = qv::desktop::InstallThemeIcon(IconContext::Apps, qv::desktop::kScalableIcon, kShowsEntryId,
                                            appIconFile);
  for (MimeTypeInfo& info : plan.package) {
    std::u16string name = PackageIconName(info);
    // front() needs at least one extension in the package entry; it is evaluated only for a type
    // that gets an icon of ours.
    std::u16string source = name.empty() ? std::u16string() : IconSource(folder, info.extensions.front());
    bool installed = !source.empty() && qv::desktop::InstallThemeIcon(
                                            IconContext::MimeTypes, qv::desktop::kScalableIcon, name, source);
    // Settled before the package is written, so that the package names an icon only if its file
    // was installed.
    info.icon = installed ? name : std::u16string();
  }
  if (!plan.package.empty()) ok = qv::desktop::WriteMimePackage(kMimePackageName, plan.package) && ok;

  qv::desktop::DesktopEntry entry;
  entry.name = title;
  entry.comment = description;
  entry.exec = {folder + kShowsProgram};
  entry.execFieldCode = u"%F";
  entry.mimeTypes = plan.types;
  entry.categories = {u"Graphics", u"Viewer"};
  if (appIcon) entry.icon = kShowsEntryId;
  // mimeapps.list never names an entry that is not there.
  if (!qv::desktop::WriteApplicationEntry(kShowsEntryId, entry)) return false;

  // The walk stands left of && so that the defaults are set even when an icon-independent step
  // such as the package failed.
  return ForEachExt(plan, RegisterExtAssociation) && ok;
}

bool UnregisterAssociations() {
  MimePlan plan;
  // With our package gone, the types it defined count as unknown again, so PackageIconName gives
  // the names used at registration, unless the system's database has changed since.
  bool ok = PlanWithoutOurPackage(&plan);
  ok = ForEachExt(plan, UnregisterExtAssociation) && ok;
  for (const MimeTypeInfo& info : plan.package) {
    std::u16string name = PackageIconName(info);
    if (!name.empty()) ok = qv::desktop::RemoveThemeIcon(IconContext::MimeTypes, name) && ok;
  }
  ok = qv::desktop::RemoveThemeIcon(IconContext::Apps, kShowsEntryId) && ok;
  return qv::desktop::RemoveApplicationEntry(kShowsEntryId) && ok;
}

bool IsDefaultViewer() {
  if (!qv::desktop::ApplicationEntryExists(kShowsEntryId)) return false;
  // jpg alone stands for the whole list here; its usual type serves when the database has no
  // answer.
  std::u16string type = qv::desktop::MimeTypeForExtension(u"jpg");
  if (type.empty()) type = u"image/jpeg";
  return qv::desktop::EffectiveDefaultApplication(type) == OurDesktopId();
}

}  // namespace qv::inst
