/*
 * Keeps a list of the living effect hosts, which the host constructor and destructor maintain, so
 * that dialogs can look one up by kind or test a stored pointer.
 */
#include "tools/effects/dialogs/effect_host.h"

#include <algorithm>
#include <vector>

#include "platform/ui/win_app.h"
#include "platform/ui/wnd.h"

namespace {
// Hosts are frames: made, used and destroyed on the window thread.
std::vector<CEffectHost*>& Hosts() {
  // Built on first use, so it exists before the first host registers.
  static std::vector<CEffectHost*> hosts;
  return hosts;
}
}  // namespace

CEffectHost::CEffectHost() { Hosts().push_back(this); }

CEffectHost::~CEffectHost() {
  auto& h = Hosts();
  h.erase(std::remove(h.begin(), h.end(), this), h.end());
}

CEffectHost* EffectHostOf(qv::CWnd* wnd) { return dynamic_cast<CEffectHost*>(wnd); }

CEffectHost* GetEffectHost() { return EffectHostOf(qv::AfxGetMainWnd()); }

CEffectHost* FindEffectHost(EFFECT_HOST_KIND kind) {
  for (CEffectHost* h : Hosts())
    if (h->GetEffectHostKind() == kind) return h;
  return nullptr;
}

bool IsEffectHostAlive(const CEffectHost* host) {
  const auto& h = Hosts();
  // Compares addresses without dereferencing host, so a pointer to a destroyed host may be passed.
  return host && std::find(h.begin(), h.end(), host) != h.end();
}
