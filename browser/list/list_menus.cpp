// The list's menus, their labels and update rules, the view commands and the
// view settings of local folders and of the gallery.
#include "browser/list/list_menus.h"

#include <QGuiApplication>
#include <QMenu>
#include <QScreen>

#include "browser/list/list_ids.h"
#include "browser/main_frame.h"
#include "browser/picture_list.h"
#include "browser/quorvane_shows_app.h"
#include "core/nrcore.h"
#include "foundation/cfg.h"
#include "foundation/pathfunc.h"
#include "platform/ui/menu.h"

// Builds the picture list's popup menus and binds their command ids to actions, enable and check
// rules, and saved view settings. The ids link the stages: RegisterListMenus lays out the menus,
// TranslateMenuText finds entries again by id or position, and RegisterCommands attaches handlers
// to the same ids. Menus have to be registered before they can be relabelled or shown. Handlers
// change the live members and the two global sort variables. LoadViewSettings fills a local and an
// online set from the configuration and makes the local one live, and SaveViewSettings writes both
// back.
void RegisterListMenus(qv::CContextMenuManager* menus) {
  using qv::MenuItem;
  // The order of the top-level entries matters, because submenus have id 0 and TranslateMenuText
  // can reach them only by position. Separators count as positions too: View, full-screen View,
  // Open With and the first separator take 0 to 3, so Process is 4, Wallpaper 5, Batch 6 and Open
  // Folder 7. Inserting or moving an entry above Open Folder means changing those numbers as well.
  menus->AddMenu(QStringLiteral("Picture List View"), IDR_PICTURE_LIST_VIEW,
                 {{ID_LIST_VIEW, u"View"},
                  {ID_LIST_VIEW_FULL, u"(Full Screen) View"},
                  {ID_LIST_OPEN_WITH, u"Open With ..."},
                  {0},
                  {0, u"Process",
                   {{ID_TOOL_EDIT, u"Edit"}, {ID_TOOL_EFFECT, u"Effect"}, {ID_TOOL_COSMET, u"Cosmet"},
                    {ID_TOOL_ERASE, u"Erase"}, {ID_TOOL_CUTOUT, u"Cutout"}, {ID_TOOL_PAGE, u"Page"},
                    {ID_TOOL_SPLIT, u"Split"}, {ID_TOOL_COMBINE, u"Combine"}, {ID_TOOL_RESIZE, u"Resize"},
                    {ID_TOOL_CROP, u"Crop"}}},
                  {0, u"Wallpaper",
                   {{ID_WALLPAPER_AUTO, u"Automatic "}, {ID_WALLPAPER_TILE, u"Tile"}, {ID_WALLPAPER_CENTER, u"Center"},
                    {ID_WALLPAPER_STRETCH, u"Stretch"}, {ID_WALLPAPER_KEEP_ASPECT, u"Keep Aspect"}, {0},
                    {ID_WALLPAPER_COPY_TO_FOLDER, u"Copy to Wallpaper Folder"},
                    {ID_WALLPAPER_OPEN_FOLDER, u"Open Wallpaper Folder"},
                    {ID_WALLPAPER_CONTROL_PANEL, u"Open Control Panel"}}},
                  {0, u"Batch",
                   {{ID_BATCH_COSMET, u"Cosmetology"}, {ID_BATCH_COLOR, u"Color"}, {ID_BATCH_CONVERT, u"Convert"},
                    {ID_BATCH_MULTI_SIZE, u"Multi-Size Output"}, {ID_BATCH_OPTIMIZE, u"Optimize"},
                    {ID_BATCH_ORGANIZE, u"Organize"}, {ID_BATCH_GRAY, u"Gray"}, {ID_BATCH_ROTATE, u"Rotate"},
                    {ID_BATCH_WATERMARK, u"Watermark"}, {ID_BATCH_BG_REPLACE, u"Auto BG Replace"}}},
                  {0, u"Open Folder",
                   {{ID_LIST_OPEN_FOLDER_SYSTEM, u"Open Folder - Windows"},
                    {ID_LIST_OPEN_FOLDER_BROWSER, u"Open Folder - Quorvane"}}},
                  {ID_LIST_PRINT, u"Print"},
                  {0},
                  {ID_LIST_NEW_FOLDER, u"New Folder"},
                  {ID_LIST_RENAME, u"Rename\tF2"},
                  {ID_LIST_REFRESH, u"Refresh\tF5"},
                  {0},
                  {ID_LIST_DELETE, u"Delete\tDelete"},
                  {0},
                  {ID_LIST_CUT, u"Cut\tCtrl+X"},
                  {ID_LIST_COPY, u"Copy\tCtrl+C"},
                  {ID_LIST_COPY_PICTURE, u"Copy to clipboard\tCtrl+B"},
                  {ID_LIST_COPY_FILE_NAME, u"Copy file name"},
                  {ID_LIST_PASTE, u"Paste\tCtrl+V"},
                  {0},
                  {ID_LIST_SELECT_ALL, u"Select All\tCtrl+A"},
                  {ID_LIST_DESELECT, u"Deselect"},
                  {ID_LIST_INVERT_SELECTION, u"Invert Selection"},
                  {ID_LIST_HIDE, u"Hide"},
                  {0},
                  {ID_LIST_FILE_INFO, u"File Info\tF1"}});
  menus->AddMenu(QStringLiteral("Sort Menu"), IDR_SORT_MENU,
                 {{ID_SORT_NAME, u"File name"}, {ID_SORT_SIZE, u"Size"}, {ID_SORT_TYPE, u"Type"},
                  {ID_SORT_CREATE, u"Create Date"}, {ID_SORT_MODIFY, u"Last Modified Date"}, {ID_SORT_NONE, u"No Sort"},
                  {0}, {ID_SORT_ASCEND, u"Ascend"}, {ID_SORT_DESCEND, u"Descend"}});
  menus->AddMenu(QStringLiteral("Icon Context"), IDR_ICON_CONTENT,
                 {{ID_SHOW_FILE_NAME, u"Show File Name"}, {ID_SHOW_FILE_SIZE, u"Show File Size"},
                  {ID_SHOW_FILE_DATE, u"Show File Date"}, {0}, {ID_ICON_KEEP_ASPECT, u"Keep Aspect"},
                  {ID_ICON_FULL_EXTENT, u"Full Extent"}, {0}, {ID_ICON_DEFAULT, u"Default"}});
  menus->AddMenu(QStringLiteral("Icon Size"), IDR_ICON_SIZE,
                 {{ID_ICON_SMALLEST, u"Smallest"}, {ID_ICON_SMALL, u"Small"}, {ID_ICON_NORMAL, u"Normal"},
                  {ID_ICON_LARGE, u"Large"}, {ID_ICON_LARGEST, u"Largest"}});
  // The favorite entries use the first id of a range. RegisterCommands binds the whole range up to
  // ID_COPY_TO_LAST or ID_MOVE_TO_LAST, so further ids in it already have a handler.
  menus->AddMenu(QStringLiteral("Export Menu"), IDR_EXPORT_MENU,
                 {{ID_LAST_OPERATE, u"Last operate"},
                  {0, u"Copy to", {{ID_COPY_TO_FIRST, u"Copy Favorite"}, {0}, {0}, {ID_COPY_SELECT_FOLDER, u"Select Folder"}}},
                  {0, u"Move to", {{ID_MOVE_TO_FIRST, u"Move to favorite"}, {0}, {0}, {ID_MOVE_SELECT_FOLDER, u"Select Folder"}}},
                  {ID_SAVE_AS, u"Save as"},
                  {0},
                  {ID_LIST_COPY_FILE_NAME, u"Copy file name"}});
}

// Picks a starting icon size from a screen width. Widths from 1501 to 2000 match none of the three
// tests and get the normal size: 1366 gives small, 1920 normal, 2560 large and 3840 largest. The
// bounds are strict, so exactly 3000 is still large and exactly 2000 still normal.
int DefaultIconSizeForWidth(int w) {
  if (w > 3000) return QVLS_ICON_LARGEST;
  if (w > 2000) return QVLS_ICON_LARGE;
  if (w <= 1500) return QVLS_ICON_SMALL;
  return QVLS_ICON_NORMAL;
}

namespace {

// Qt reports the geometry in device-independent pixels, so a 3840-pixel screen scaled to 200%
// counts as 1920 wide and gets normal icons, not the largest. primaryScreen() can be null when no
// screen is attached; 1920 then leads to the normal size too.
int PrimaryScreenWidth() {
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->geometry().width() : 1920;
}

// Pairs a command id with the text handed to ShowsTr. That key is separate from the label given at
// registration and may differ from it.
struct Label {
  UINT id;
  const WCHAR* key;
};

// Sets the translated text of each listed id. A null menu is skipped, so callers can pass the
// result of GetMenuById unchecked.
void Relabel(QMenu* menu, std::initializer_list<Label> labels) {
  if (!menu) return;
  for (const Label& l : labels) qv::SetMenuItemText(menu, l.id, ShowsTr(l.key));
}

}  // namespace

// Replaces the registered labels with translated ones. The keys here decide the final text: the
// entry registered as "Cosmet" is looked up as "Cosmetology", and "File Info" as "File
// Information". A changed wording therefore has to be made here as well as in RegisterListMenus.
// The keys also leave out the tab and shortcut part that some registered labels carry.
void CPictureListView::TranslateMenuText() {
  qv::CContextMenuManager* menus = qv::GetContextMenuManager();
  Relabel(menus->GetMenuById(IDR_SORT_MENU),
          {{ID_SORT_NAME, u"File name"}, {ID_SORT_SIZE, u"Size"}, {ID_SORT_TYPE, u"Type"},
           {ID_SORT_CREATE, u"Create Time"}, {ID_SORT_MODIFY, u"Last Modified Time"}, {ID_SORT_NONE, u"No Sort"},
           {ID_SORT_ASCEND, u"Ascend"}, {ID_SORT_DESCEND, u"Descend"}});
  if (QMenu* item = menus->GetMenuById(IDR_PICTURE_LIST_VIEW)) {
    // The tool, wallpaper and batch ids sit in submenus but are passed with the top-level menu, so
    // this depends on SetMenuItemText finding nested entries.
    Relabel(item, {{ID_LIST_VIEW, u"View"}, {ID_LIST_OPEN_WITH, u"Open With ..."}, {ID_TOOL_EDIT, u"Edit"},
                   {ID_TOOL_EFFECT, u"Effect"}, {ID_TOOL_COSMET, u"Cosmetology"}, {ID_TOOL_ERASE, u"Erase"},
                   {ID_TOOL_CUTOUT, u"Cutout"}, {ID_TOOL_PAGE, u"Page"}, {ID_TOOL_SPLIT, u"Split"},
                   {ID_TOOL_COMBINE, u"Combine"}, {ID_TOOL_RESIZE, u"Resize"}, {ID_TOOL_CROP, u"Crop"},
                   {ID_WALLPAPER_AUTO, u"Automatic"}, {ID_WALLPAPER_TILE, u"Tile"}, {ID_WALLPAPER_CENTER, u"Center"},
                   {ID_WALLPAPER_STRETCH, u"Stretch"}, {ID_WALLPAPER_KEEP_ASPECT, u"Keep Aspect"},
                   {ID_WALLPAPER_COPY_TO_FOLDER, u"Copy to Wallpaper Folder"},
                   {ID_WALLPAPER_OPEN_FOLDER, u"Open Wallpaper Folder"},
                   {ID_WALLPAPER_CONTROL_PANEL, u"Open Control Panel"}, {ID_BATCH_COSMET, u"Cosmetology"},
                   {ID_BATCH_COLOR, u"Color"}, {ID_BATCH_CONVERT, u"Convert"},
                   {ID_BATCH_MULTI_SIZE, u"Multi-Size Output"}, {ID_BATCH_OPTIMIZE, u"Optimize"},
                   {ID_BATCH_ORGANIZE, u"Organize"}, {ID_BATCH_GRAY, u"Gray"}, {ID_BATCH_ROTATE, u"Rotate"},
                   {ID_BATCH_WATERMARK, u"Watermark"}, {ID_BATCH_BG_REPLACE, u"Auto BG Replace"},
                   {ID_LIST_PRINT, u"Print"}, {ID_LIST_NEW_FOLDER, u"New Folder"}, {ID_LIST_RENAME, u"Rename"},
                   {ID_LIST_REFRESH, u"Refresh"}, {ID_LIST_DELETE, u"Delete"}, {ID_LIST_CUT, u"Cut"},
                   {ID_LIST_COPY, u"Copy"}, {ID_LIST_COPY_PICTURE, u"Copy to clipboard"},
                   {ID_LIST_COPY_FILE_NAME, u"Copy file name"}, {ID_LIST_PASTE, u"Paste"},
                   {ID_LIST_SELECT_ALL, u"Select All"}, {ID_LIST_DESELECT, u"Deselect"},
                   {ID_LIST_INVERT_SELECTION, u"Invert Selection"}, {ID_LIST_HIDE, u"Hide"},
                   {ID_LIST_FILE_INFO, u"File Information"}});
    // Combined labels are assembled from separately translated parts, giving "View (Full Screen)"
    // when the keys come back unchanged. The two-argument arg() fills both places in one pass, so
    // a percent sign followed by a digit in the first translation is not taken for a placeholder.
    qv::SetMenuItemText(item, ID_LIST_VIEW_FULL, QStringLiteral("%1 (%2)").arg(ShowsTr(u"View"), ShowsTr(u"Full Screen")));
    qv::SetMenuItemText(item, ID_LIST_OPEN_FOLDER_SYSTEM,
                        QStringLiteral("%1 - %2").arg(ShowsTr(u"Open Folder"), ShowsTr(u"File Manager")));
    qv::SetMenuItemText(item, ID_LIST_OPEN_FOLDER_BROWSER, QStringLiteral("%1 - Quorvane").arg(ShowsTr(u"Open Folder")));
    // Submenu titles have no command id, so they are addressed by their zero-based position,
    // separators included.
    qv::SetMenuItemTextByPos(item, 4, ShowsTr(u"Process"));
    qv::SetMenuItemTextByPos(item, 5, ShowsTr(u"Wallpaper"));
    qv::SetMenuItemTextByPos(item, 6, ShowsTr(u"Batch"));
    qv::SetMenuItemTextByPos(item, 7, ShowsTr(u"Open Folder"));
  }
  Relabel(menus->GetMenuById(IDR_ICON_CONTENT),
          {{ID_SHOW_FILE_NAME, u"Show File Name"}, {ID_SHOW_FILE_SIZE, u"Show File Size"},
           {ID_SHOW_FILE_DATE, u"Show File Date"}, {ID_ICON_KEEP_ASPECT, u"Keep Aspect"},
           {ID_ICON_FULL_EXTENT, u"Full Extent"}, {ID_ICON_DEFAULT, u"Default"}});
  Relabel(menus->GetMenuById(IDR_ICON_SIZE), {{ID_ICON_SMALLEST, u"Smallest"}, {ID_ICON_SMALL, u"Small"},
                                              {ID_ICON_NORMAL, u"Normal"}, {ID_ICON_LARGE, u"Large"},
                                              {ID_ICON_LARGEST, u"Largest"}});
}

// ---- view settings

void CPictureListView::StoreLiveSetting(ST_ListViewSetting& s) const {
  // Copies the seven live values into a set. ApplyViewSetting is the exact reverse, and a field
  // added to one has to be added to the other, or its value would carry over between local folders
  // and the gallery.
  s.bShowFileName = m_bShowFileName;
  s.bShowFileSize = m_bShowFileSize;
  s.bShowFileDate = m_bShowFileDate;
  s.nAspect = m_nAspectMode;
  s.nIconSize = GetIconSize();
  // Sort type and direction live in globals, not in the view, so every user of these variables
  // sees the same sort state.
  s.nSortType = gQVListView_SortType;
  s.bAscend = gQVListView_bSortAscend;
}

// Makes a stored set live by overwriting the current values. Whatever must survive has to be saved
// with StoreLiveSetting beforehand.
void CPictureListView::ApplyViewSetting(const ST_ListViewSetting& s) {
  m_bShowFileName = s.bShowFileName;
  m_bShowFileSize = s.bShowFileSize;
  m_bShowFileDate = s.bShowFileDate;
  m_nAspectMode = s.nAspect;
  gQVListView_SortType = s.nSortType;
  gQVListView_bSortAscend = s.bAscend;
  // The size comes last so that ChangeIconSize runs with the new text flags, aspect mode and sort
  // state already in place.
  ChangeIconSize(s.nIconSize, false);
}

// Reads both sets, corrects out-of-range numbers and then activates the local one. The last
// argument of each GetInt call is the value used when the key has not been stored, and the
// defaults differ between the sets: file names are shown in local folders but not in the gallery.
void CPictureListView::LoadViewSettings() {
  m_bSettingsDirty = false;
  // The stored value works as a switch: anything other than 0 turns into 10, so a stored 3 also
  // gives 10.
  m_nSmallFileFilter = theCfg.GetInt(nullptr, u"SmallFileFilter", 0) ? 10 : 0;
  m_bLoadAnimation = theCfg.GetInt(nullptr, u"LoadAni", 1) != 0;
  m_bShowVideo = theCfg.GetInt(nullptr, u"ShowVideo", 1) != 0;
  m_local.bShowFileName = theCfg.GetInt(nullptr, u"ShowFileName", 1) != 0;
  m_local.bShowFileSize = theCfg.GetInt(nullptr, u"ShowFileSize", 0) != 0;
  m_local.bShowFileDate = theCfg.GetInt(nullptr, u"ShowFileDate", 0) != 0;
  m_local.nAspect = theCfg.GetInt(nullptr, u"IconAspect", 0);
  // The screen-based size is just the default; a size stored earlier wins even if the screen has
  // changed since.
  m_local.nIconSize = theCfg.GetInt(nullptr, u"IconSize", DefaultIconSizeForWidth(PrimaryScreenWidth()));
  m_local.bAscend = theCfg.GetInt(nullptr, u"IconSortAscend", 1) != 0;
  // The sort type is not read from the configuration, nor does SaveViewSettings write it. Each
  // load starts from 0, while the sort direction is remembered.
  m_local.nSortType = 0;
  m_online.bShowFileName = theCfg.GetInt(nullptr, u"Online_ShowFileName", 0) != 0;
  m_online.bShowFileSize = theCfg.GetInt(nullptr, u"Online_ShowFileSize", 0) != 0;
  m_online.bShowFileDate = theCfg.GetInt(nullptr, u"Online_ShowFileDate", 0) != 0;
  m_online.nAspect = theCfg.GetInt(nullptr, u"Online_IconAspect", 1);
  m_online.nIconSize = theCfg.GetInt(nullptr, u"Online_IconSize", 4);
  m_online.bAscend = theCfg.GetInt(nullptr, u"Online_IconSortAscend", 1) != 0;
  m_online.nSortType = 0;
  // Stored numbers may be out of range, so both sets are corrected in place through pointers. A
  // size of -1 becomes 0, one that is too large becomes kIconSizeCount - 1, and a nonzero aspect
  // such as 7 becomes 1, since the menu checks know just 0 and 1.
  for (ST_ListViewSetting* s : {&m_local, &m_online}) {
    s->nIconSize = std::max(0, std::min(kIconSizeCount - 1, s->nIconSize));
    s->nAspect = s->nAspect ? 1 : 0;
  }
  // Has to follow the correction above, because it passes the size straight on to ChangeIconSize.
  ApplyViewSetting(m_local);
}

// Writes both sets if something changed. Called in gallery mode it also has a lasting effect on
// the view: it ends that mode and brings the local settings back, even when nothing needs writing.
void CPictureListView::SaveViewSettings() {
  // The live values must be stored before the local set is applied, since applying overwrites
  // them. With a gallery size of 4 and a local size of 2, m_online keeps 4 and the live size
  // becomes 2. Code that turns gallery mode on must have put the local values in m_local first, or
  // outdated ones return here.
  if (m_bOnlineMode) {
    // The gallery's live values are its set; the local set comes back.
    StoreLiveSetting(m_online);
    ApplyViewSetting(m_local);
    m_bOnlineMode = false;
  }
  if (!m_bSettingsDirty) return;
  // The local keys are written from the live values, not from m_local. That is correct in both
  // modes, because the block above has already made the local set live.
  theCfg.SetInt(nullptr, u"ShowFileName", m_bShowFileName ? 1 : 0);
  theCfg.SetInt(nullptr, u"ShowFileSize", m_bShowFileSize ? 1 : 0);
  theCfg.SetInt(nullptr, u"ShowFileDate", m_bShowFileDate ? 1 : 0);
  theCfg.SetInt(nullptr, u"IconAspect", m_nAspectMode);
  theCfg.SetInt(nullptr, u"IconSize", GetIconSize());
  theCfg.SetInt(nullptr, u"IconSortAscend", gQVListView_bSortAscend ? 1 : 0);
  // The gallery keys come from m_online, which the block above refreshed if the gallery was
  // showing and which otherwise still holds its last stored values.
  theCfg.SetInt(nullptr, u"Online_ShowFileName", m_online.bShowFileName ? 1 : 0);
  theCfg.SetInt(nullptr, u"Online_ShowFileSize", m_online.bShowFileSize ? 1 : 0);
  theCfg.SetInt(nullptr, u"Online_ShowFileDate", m_online.bShowFileDate ? 1 : 0);
  theCfg.SetInt(nullptr, u"Online_IconAspect", m_online.nAspect);
  theCfg.SetInt(nullptr, u"Online_IconSize", m_online.nIconSize);
  theCfg.SetInt(nullptr, u"Online_IconSortAscend", m_online.bAscend ? 1 : 0);
  m_bSettingsDirty = false;
}

// Resets just the live values of the current mode. The other mode's set is left alone, and a
// gallery reset reaches m_online when SaveViewSettings stores it.
void CPictureListView::OnViewDefault() {
  SetDirty();
  gQVListView_SortType = 0;
  gQVListView_bSortAscend = true;
  m_bShowFileSize = false;
  m_bShowFileDate = false;
  int size;
  // The branches match the LoadViewSettings defaults for file name and aspect. Local folders get a
  // size worked out afresh from the screen, so a 1920-wide screen returns to normal icons whatever
  // was stored.
  if (m_bOnlineMode) {
    m_bShowFileName = false;
    m_nAspectMode = 1;
    size = QVLS_ICON_LARGEST;
  } else {
    m_bShowFileName = true;
    m_nAspectMode = 0;
    size = DefaultIconSizeForWidth(PrimaryScreenWidth());
  }
  ChangeIconSize(size, true);
}

// ---- the command map

void CPictureListView::RegisterCommands() {
  // Two shared enable rules that differ only in the second argument to GetHoverItem. The result is
  // an index, so 0 is a valid item and only a negative value disables the entry.
  auto hoverAny = [this](qv::CCmdUI* ui) { ui->Enable(GetHoverItem(true, true) >= 0); };
  auto hoverFile = [this](qv::CCmdUI* ui) { ui->Enable(GetHoverItem(true, false) >= 0); };

  // file operations
  OnCommand(ID_LIST_NEW_FOLDER, [this] { OnNewFolder(); });
  OnCommand(ID_LIST_RENAME, [this] { OnRename(); });
  OnCommand(ID_LIST_DELETE, [this] { OnDelete(); });
  OnCommand(ID_LIST_COPY, [this] { OnCopy(); });
  OnCommand(ID_LIST_CUT, [this] { OnCut(); });
  OnCommand(ID_LIST_PASTE, [this] { OnPaste(); });
  OnCommand(ID_LIST_SELECT_ALL, [this] { OnSelectAll(); });
  OnCommand(ID_LIST_DESELECT, [this] { OnDeselect(); });
  OnCommand(ID_LIST_INVERT_SELECTION, [this] { OnInvertSelection(); });
  OnCommand(ID_LIST_HIDE, [this] { OnHide(); });
  OnCommand(ID_LIST_REFRESH, [this] { Refresh(0); });
  OnUpdate(ID_LIST_NEW_FOLDER, [this](qv::CCmdUI* ui) { ui->Enable(m_bFolderWritable); });
  // Rename and Delete, like Cut, need an item that is not the folder's own.
  OnUpdate(ID_LIST_RENAME, hoverAny);
  OnUpdate(ID_LIST_DELETE, hoverAny);
  // Cutting takes files out of this folder, so it needs write access in addition to an item,
  // whereas Copy below needs just the item.
  OnUpdate(ID_LIST_CUT, [this](qv::CCmdUI* ui) { ui->Enable(GetHoverItem(true, true) >= 0 && m_bFolderWritable); });
  OnUpdate(ID_LIST_PASTE, [this](qv::CCmdUI* ui) { ui->Enable(HasPendingCopyCut() && m_bFolderWritable); });
  OnUpdate(ID_LIST_SELECT_ALL, [this](qv::CCmdUI* ui) { ui->Enable(GetItemCount() > 0); });
  OnUpdate(ID_LIST_DESELECT, [this](qv::CCmdUI* ui) { ui->Enable(GetItemCount() > 0); });
  // Invert counts files, while Select All and Deselect count all items, so it can be disabled when
  // the other two are not.
  OnUpdate(ID_LIST_INVERT_SELECTION, [this](qv::CCmdUI* ui) { ui->Enable(GetFileCount() > 0); });
  for (UINT id : {ID_LIST_VIEW, ID_LIST_VIEW_FULL, ID_LIST_COPY_FILE_NAME, ID_LIST_COPY, ID_LIST_HIDE, ID_LIST_FILE_INFO})
    OnUpdate(id, hoverAny);

  // tool launches
  OnCommand(ID_TOOL_EDIT, [this] { OnOpenInEditor(); });
  OnCommand(ID_TOOL_COSMET, [this] { LaunchToolsProgramForFile(u"/cosmet"); });
  OnCommand(ID_TOOL_EFFECT, [this] { LaunchToolsProgramForFile(u"/effect"); });
  // Erase and Cutout start the same /effect tool as Effect does, with one more switch to select
  // the function.
  OnCommand(ID_TOOL_ERASE, [this] { LaunchToolsProgramForFile(u"/effect /Inpaint"); });
  OnCommand(ID_TOOL_CUTOUT, [this] { LaunchToolsProgramForFile(u"/effect /cutout"); });
  OnCommand(ID_TOOL_SPLIT, [this] { LaunchToolsProgramForFile(u"/split"); });
  OnCommand(ID_TOOL_CROP, [this] { LaunchToolsProgramForFile(u"/crop"); });
  OnCommand(ID_TOOL_COMBINE, [this] { LaunchToolsProgram(u"/combine", 25); });
  OnCommand(ID_TOOL_PAGE, [this] { LaunchToolsProgram(u"/page", 16); });
  OnCommand(ID_TOOL_RESIZE, [this] { OnResizeFromList(); });
  for (UINT id : {ID_TOOL_EDIT, ID_TOOL_SPLIT, ID_TOOL_COMBINE, ID_TOOL_COSMET, ID_TOOL_ERASE, ID_TOOL_PAGE, ID_TOOL_EFFECT,
                  ID_TOOL_CUTOUT, ID_TOOL_RESIZE, ID_TOOL_CROP, ID_LIST_COPY_PICTURE, ID_WALLPAPER_AUTO,
                  ID_WALLPAPER_CENTER, ID_WALLPAPER_TILE, ID_WALLPAPER_STRETCH, ID_WALLPAPER_KEEP_ASPECT,
                  ID_WALLPAPER_COPY_TO_FOLDER})
    OnUpdate(id, hoverFile);

  // picture actions
  OnCommand(ID_LIST_VIEW, [this] { OnView(false); });
  OnCommand(ID_LIST_VIEW_FULL, [this] { OnView(true); });
  OnCommand(ID_LIST_OPEN_WITH, [this] { OnOpenWith(); });
  OnUpdate(ID_LIST_OPEN_WITH, hoverAny);
  OnCommand(ID_LIST_OPEN_FOLDER_SYSTEM, [this] { OnOpenFolderInExplorer(); });
  OnCommand(ID_LIST_OPEN_FOLDER_BROWSER, [this] { OnOpenFolderInBrowser(); });
  OnCommand(ID_LIST_COPY_PICTURE, [this] { OnCopyPictureToClipboard(); });
  OnCommand(ID_LIST_COPY_FILE_NAME, [this] { OnCopyFileNames(); });
  OnCommand(ID_LIST_FILE_INFO, [this] { OnFileInformation(); });
  const struct {
    UINT id;
    int style;
  } wallpapers[] = {{ID_WALLPAPER_AUTO, 4}, {ID_WALLPAPER_TILE, 1}, {ID_WALLPAPER_CENTER, 0},
                    {ID_WALLPAPER_STRETCH, 2}, {ID_WALLPAPER_KEEP_ASPECT, 3}};
  for (const auto& w : wallpapers) {
    // The handler runs long after this table has gone out of scope, so it captures a copy of the
    // number. Capturing w by reference would leave it dangling. The sort and icon size loops
    // capture by value for the same reason.
    const int style = w.style;
    OnCommand(w.id, [this, style] { SetWallpaperFromList(style); });
  }
  OnCommand(ID_WALLPAPER_COPY_TO_FOLDER, [this] { CopyToWallpaperFolder(); });

  // sort
  const struct {
    UINT id;
    int type;
  } sorts[] = {{ID_SORT_NAME, QVLS_SORT_NAME},     {ID_SORT_SIZE, QVLS_SORT_SIZE}, {ID_SORT_MODIFY, QVLS_SORT_MODIFY},
               {ID_SORT_CREATE, QVLS_SORT_CREATE}, {ID_SORT_TYPE, QVLS_SORT_TYPE}, {ID_SORT_NONE, QVLS_SORT_NONE}};
  for (const auto& s : sorts) {
    const int type = s.type;
    OnCommand(s.id, [this, type] {
      // Checked before SetDirty, so a refused sort command leaves no trace in the settings.
      if (IsOperateDisabled(true)) return;
      SetDirty();
      SetSortType(type);
    });
    // "No Sort" gets no check rule, so no handler here marks it when it is the current choice.
    if (type != QVLS_SORT_NONE) OnUpdate(s.id, [type](qv::CCmdUI* ui) { ui->SetCheck(gQVListView_SortType == type); });
  }
  OnCommand(ID_SORT_ASCEND, [this] {
    if (IsOperateDisabled(true)) return;
    SetDirty();
    SetSortAscend(true);
  });
  OnCommand(ID_SORT_DESCEND, [this] {
    if (IsOperateDisabled(true)) return;
    SetDirty();
    SetSortAscend(false);
  });
  OnUpdate(ID_SORT_ASCEND, [](qv::CCmdUI* ui) { ui->SetCheck(gQVListView_bSortAscend); });
  OnUpdate(ID_SORT_DESCEND, [](qv::CCmdUI* ui) { ui->SetCheck(!gQVListView_bSortAscend); });

  // icon content
  OnCommand(ID_SHOW_FILE_NAME, [this] {
    SetDirty();
    m_bShowFileName = !m_bShowFileName;
    // A text toggle changes no size, so kIconSizeCurrent is passed, but ChangeIconSize still has
    // to run for the new flag to take effect.
    ChangeIconSize(kIconSizeCurrent, true);
  });
  OnCommand(ID_SHOW_FILE_SIZE, [this] {
    SetDirty();
    m_bShowFileSize = !m_bShowFileSize;
    ChangeIconSize(kIconSizeCurrent, true);
  });
  OnCommand(ID_SHOW_FILE_DATE, [this] {
    SetDirty();
    m_bShowFileDate = !m_bShowFileDate;
    ChangeIconSize(kIconSizeCurrent, true);
  });
  OnCommand(ID_ICON_FULL_EXTENT, [this] {
    SetDirty();
    m_nAspectMode = 1;
    // Full extent also switches off the name and date, and Keep Aspect switches the name back on.
    // Choosing one after the other therefore doesn't restore a date that was showing before.
    m_bShowFileName = false;
    m_bShowFileDate = false;
    // Unlike the text toggles, an aspect change needs new item images. ChangeIconSize gets false
    // here, and the reload, layout and repaint follow explicitly.
    ChangeIconSize(kIconSizeCurrent, false);
    ReloadAllListItemImage();
    Recalclayout();
    viewport()->update();
  });
  OnCommand(ID_ICON_KEEP_ASPECT, [this] {
    SetDirty();
    m_nAspectMode = 0;
    m_bShowFileName = true;
    ChangeIconSize(kIconSizeCurrent, false);
    ReloadAllListItemImage();
    Recalclayout();
    viewport()->update();
  });
  OnCommand(ID_ICON_DEFAULT, [this] { OnViewDefault(); });
  OnUpdate(ID_SHOW_FILE_NAME, [this](qv::CCmdUI* ui) { ui->SetCheck(m_bShowFileName); });
  OnUpdate(ID_SHOW_FILE_SIZE, [this](qv::CCmdUI* ui) { ui->SetCheck(m_bShowFileSize); });
  OnUpdate(ID_SHOW_FILE_DATE, [this](qv::CCmdUI* ui) { ui->SetCheck(m_bShowFileDate); });
  OnUpdate(ID_ICON_FULL_EXTENT, [this](qv::CCmdUI* ui) { ui->SetCheck(m_nAspectMode == 1); });
  OnUpdate(ID_ICON_KEEP_ASPECT, [this](qv::CCmdUI* ui) { ui->SetCheck(m_nAspectMode == 0); });

  // icon size
  const UINT sizes[] = {ID_ICON_SMALLEST, ID_ICON_SMALL, ID_ICON_NORMAL, ID_ICON_LARGE, ID_ICON_LARGEST};
  // The loop index doubles as the icon size, so the order of sizes[] must match the QVLS_ICON
  // values, and the limit of 5 must match its length. Choosing Normal, for instance, calls
  // ChangeIconSize(2, true), and its check mark shows while GetIconSize() returns 2.
  for (int i = 0; i < 5; ++i) {
    OnCommand(sizes[i], [this, i] {
      SetDirty();
      ChangeIconSize(i, true);
      // Slow volumes made their thumbnails at the smaller size.
      if (i >= QVLS_ICON_LARGE && !m_bFixedDrive) Refresh(0);
    });
    OnUpdate(sizes[i], [this, i](qv::CCmdUI* ui) { ui->SetCheck(GetIconSize() == i); });
  }

  // export menu
  OnCommand(ID_LAST_OPERATE, [this] { LastOperate(); });
  // One handler serves the whole id range and receives the id, which tells it the entry that was
  // chosen.
  OnCommandRange(ID_COPY_TO_FIRST, ID_COPY_TO_LAST, [this](UINT id) { OnCopyToFolderCommand(id); });
  OnCommandRange(ID_MOVE_TO_FIRST, ID_MOVE_TO_LAST, [this](UINT id) { OnMoveToFolderCommand(id); });
  OnCommand(ID_COPY_SELECT_FOLDER, [this] { OnSelectFolderCommand(false); });
  OnCommand(ID_MOVE_SELECT_FOLDER, [this] { OnSelectFolderCommand(true); });
  // Moving removes files from the current folder and so needs it to be writable. The copy entries
  // have no such rule, because copying leaves the source as it is.
  OnUpdateRange(ID_MOVE_TO_FIRST, ID_MOVE_TO_LAST, [this](qv::CCmdUI* ui) { ui->Enable(m_bFolderWritable); });
  OnUpdate(ID_MOVE_SELECT_FOLDER, [this](qv::CCmdUI* ui) { ui->Enable(m_bFolderWritable); });
}

void CPictureListView::OnContextMenu(const QPoint& globalPos) {
  // Shifts the menu up and left of the pointer: a click at (500, 300) asks for (480, 290).
  // Positions are global screen coordinates, not relative to the view.
  qv::GetContextMenuManager()->ShowPopupMenu(IDR_PICTURE_LIST_VIEW, globalPos - QPoint(20, 10), this);
}
