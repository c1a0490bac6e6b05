// The thumbnail list's menus as the application registers them: the item
// menu (422), the sort menu (216), the icon-content (423) and icon-size (524)
// menus and the export menu (285).
#pragma once

namespace qv {
class CContextMenuManager;
}

void RegisterListMenus(qv::CContextMenuManager* menus);
