/*
 * Wraps one QMediaPlayer so that a single music track can be opened, played, paused and stopped,
 * and plays a short notice sound apart from it. Create has to come first, since the other calls
 * fail or do nothing without a player; Open then loads a file and Play starts it. The end of a
 * track goes to the owner as a posted message, so the next track is chosen in the owner's message
 * handling and not inside the player's signal.
 */
#include "browser/viewer/mci_control.h"

#include <QFileInfo>
#include <QCoreApplication>
#include <QMediaPlayer>
#include <QPointer>
#include <QSoundEffect>
#include <QUrl>

#include "platform/ui/msg_wnd.h"

CMCIControl::~CMCIControl() { Close(); }

bool CMCIControl::Create(qv::CMsgWnd* owner) {
  if (m_player) return true;
  m_owner = owner;
  m_player = new QMediaPlayer;
  // The player is also the connection's context object, so deleting it in Close ends the lambda
  // that captures this.
  QObject::connect(m_player, &QMediaPlayer::mediaStatusChanged, m_player, [this](QMediaPlayer::MediaStatus s) {
    if (s == QMediaPlayer::EndOfMedia && m_owner) m_owner->PostMessage(WM_QV_MUSIC_MODE, 0, MCI_MODE_STOP);
  });
  return true;
}

int CMCIControl::Open(const WCHAR* path) {
  if (!m_player || !path || !*path) return 1;
  const QString file = QString::fromUtf16(path);
  if (!QFileInfo(file).isFile()) return 1;
  m_player->stop();
  m_player->setMedia(QUrl::fromLocalFile(file));
  // setMedia returns before the file is loaded, so 0 means that no error is known yet, not that
  // the track can be decoded.
  return m_player->error() == QMediaPlayer::NoError ? 0 : 1;
}

bool CMCIControl::Stop() {
  m_bPlaying = false;
  if (!m_player) return false;
  const int mode = GetMode();
  if (mode != MCI_MODE_PLAY && mode != MCI_MODE_PAUSE) return false;
  m_player->stop();
  m_player->setPosition(0);
  return true;
}

bool CMCIControl::Play() {
  if (!m_player) return false;
  const int mode = GetMode();
  if (mode != MCI_MODE_PAUSE && mode != MCI_MODE_STOP) return false;
  m_player->play();
  return m_player->error() == QMediaPlayer::NoError;
}

bool CMCIControl::Pause() {
  if (!m_player || GetMode() != MCI_MODE_PLAY) return false;
  m_player->pause();
  return true;
}

bool CMCIControl::SetVolume(double percent) {
  if (!m_player) return false;
  // Clamped in tenths of a percent, then cut to whole ones: 55.57 gives 555 and a volume of 55,
  // while 120 gives 1000 and a volume of 100.
  const int v = std::max(0, std::min(1000, static_cast<int>(percent * 10.0)));
  m_player->setVolume(v / 10);
  return true;
}

int CMCIControl::GetMode() const {
  if (!m_player) return 0;
  switch (m_player->state()) {
    case QMediaPlayer::PlayingState: return MCI_MODE_PLAY;
    case QMediaPlayer::PausedState: return MCI_MODE_PAUSE;
    default: return MCI_MODE_STOP;
  }
}

void CMCIControl::Close() {
  if (!m_player) return;
  Stop();
  delete m_player;
  m_player = nullptr;
}

void PlayNoticeSound() {
  if (!QCoreApplication::instance()) return;
  // Loaded once and kept with the application: the first notice waits for no decode the next time.
  static QPointer<QSoundEffect> effect;
  if (!effect) {
    effect = new QSoundEffect(QCoreApplication::instance());
    effect->setSource(QUrl(QStringLiteral("qrc:/sound/178.wav")));
  }
  if (effect->isPlaying()) effect->stop();
  effect->play();
}
