/*
 * Holds id ranges with their handlers in two lists, one for commands and one for state updates,
 * and runs the entry that fits an id. A null pCmdUI selects the command list, and a false result
 * tells the caller that nothing here matched.
 */
#include "platform/ui/cmd_target.h"

namespace qv {

const CCmdTarget::Entry* CCmdTarget::Find(const std::vector<Entry>& map, UINT id) const {
  const Entry* range = nullptr;
  for (auto it = map.rbegin(); it != map.rend(); ++it) {
    if (it->first == id && it->last == id) return &*it;
    // Only remembered, as an exact entry may lie further back: with 10 registered first and 5-20
    // after it, id 10 still finds its own entry.
    if (!range && it->first <= id && id <= it->last) range = &*it;
  }
  return range;
}

bool CCmdTarget::OnCmdMsg(UINT id, CCmdUI* pCmdUI) {
  if (!pCmdUI) {
    const Entry* e = Find(commands_, id);
    if (!e) return false;
    auto fn = e->command;  // the handler may change the map
    fn(id);
    return true;
  }
  if (const Entry* e = Find(updates_, id)) {
    auto fn = e->update;
    fn(pCmdUI);
    return true;
  }
  // A command with a handler and no update rule is enabled.
  if (Find(commands_, id)) {
    // An enable state already set on pCmdUI is kept.
    if (!pCmdUI->IsEnableSet()) pCmdUI->Enable(TRUE);
    return true;
  }
  return false;
}

void CCmdTarget::OnCommand(UINT id, std::function<void()> fn) {
  commands_.push_back({id, id, [fn = std::move(fn)](UINT) { fn(); }, {}});
}

void CCmdTarget::OnCommandRange(UINT first, UINT last, std::function<void(UINT)> fn) {
  if (first > last) return;
  commands_.push_back({first, last, std::move(fn), {}});
}

void CCmdTarget::OnUpdate(UINT id, std::function<void(CCmdUI*)> fn) {
  updates_.push_back({id, id, {}, std::move(fn)});
}

void CCmdTarget::OnUpdateRange(UINT first, UINT last, std::function<void(CCmdUI*)> fn) {
  if (first > last) return;
  updates_.push_back({first, last, {}, std::move(fn)});
}

}  // namespace qv
