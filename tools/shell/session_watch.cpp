/*
 * Forwards two desktop signals to the start page: Qt's commit request ends the session, and
 * logind's sleep signal, once it carries false, reports the resume.
 */
#include "tools/shell/session_watch.h"

#include <QDBusConnection>
#include <QGuiApplication>

#include "tools/shell/start_page.h"

CSessionWatch::CSessionWatch(CMainFrameStartPage* page) : QObject(page), m_pPage(page) {
  QObject::connect(qGuiApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) {
    m_pPage->OnQueryEndSession();
  });
  // No system bus (a container, a test) leaves only the resume unwatched.
  QDBusConnection::systemBus().connect(QStringLiteral("org.freedesktop.login1"),
                                       QStringLiteral("/org/freedesktop/login1"),
                                       QStringLiteral("org.freedesktop.login1.Manager"),
                                       QStringLiteral("PrepareForSleep"), this, SLOT(onPrepareForSleep(bool)));
}

void CSessionWatch::onPrepareForSleep(bool sleeping) {
  if (!sleeping) m_pPage->OnPowerResume();
}

void WatchSession(CMainFrameStartPage* page) { new CSessionWatch(page); }
