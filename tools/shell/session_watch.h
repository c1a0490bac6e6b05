// What the desktop session tells the start page: the end of the session
// (the session manager's commit request) and the resume after standby
// (logind's PrepareForSleep(false)).
#pragma once

#include <QObject>

class CMainFrameStartPage;

class CSessionWatch : public QObject {
  Q_OBJECT
 public:
  explicit CSessionWatch(CMainFrameStartPage* page);

 public slots:
  void onPrepareForSleep(bool sleeping);

 private:
  CMainFrameStartPage* m_pPage;
};

// Starts watching for page (the watch lives as the page's child).
void WatchSession(CMainFrameStartPage* page);
