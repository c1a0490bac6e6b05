#include "tools/shell/session_watch.h"

#include <QDBusConnection>
#include <QGuiApplication>

#include "tools/shell/start_page.h"

CSessionWatch::CSessionWatch(CMainFrameStartPage* page) : QObject(page), page_(page) {
  QObject::connect(qGuiApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) {
    page_->OnQueryEndSession();
  });
  // No system bus (a container, a test) leaves only the resume unwatched.
  QDBusConnection::systemBus().connect(QStringLiteral("org.freedesktop.login1"),
                                       QStringLiteral("/org/freedesktop/login1"),
                                       QStringLiteral("org.freedesktop.login1.Manager"),
                                       QStringLiteral("PrepareForSleep"), this, SLOT(onPrepareForSleep(bool)));
}

void CSessionWatch::onPrepareForSleep(bool sleeping) {
  if (!sleeping) page_->OnPowerResume();
}

void WatchSession(CMainFrameStartPage* page) { new CSessionWatch(page); }
