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
  if (player_) return true;
  owner_ = owner;
  player_ = new QMediaPlayer;
  QObject::connect(player_, &QMediaPlayer::mediaStatusChanged, player_, [this](QMediaPlayer::MediaStatus s) {
    if (s == QMediaPlayer::EndOfMedia && owner_) owner_->PostMessage(WM_QV_MUSIC_MODE, 0, MCI_MODE_STOP);
  });
  return true;
}

int CMCIControl::Open(const WCHAR* path) {
  if (!player_ || !path || !*path) return 1;
  const QString file = QString::fromUtf16(path);
  if (!QFileInfo(file).isFile()) return 1;
  player_->stop();
  player_->setMedia(QUrl::fromLocalFile(file));
  return player_->error() == QMediaPlayer::NoError ? 0 : 1;
}

bool CMCIControl::Stop() {
  m_bPlaying = false;
  if (!player_) return false;
  const int mode = GetMode();
  if (mode != MCI_MODE_PLAY && mode != MCI_MODE_PAUSE) return false;
  player_->stop();
  player_->setPosition(0);
  return true;
}

bool CMCIControl::Play() {
  if (!player_) return false;
  const int mode = GetMode();
  if (mode != MCI_MODE_PAUSE && mode != MCI_MODE_STOP) return false;
  player_->play();
  return player_->error() == QMediaPlayer::NoError;
}

bool CMCIControl::Pause() {
  if (!player_ || GetMode() != MCI_MODE_PLAY) return false;
  player_->pause();
  return true;
}

bool CMCIControl::SetVolume(double percent) {
  if (!player_) return false;
  const int v = std::max(0, std::min(1000, static_cast<int>(percent * 10.0)));
  player_->setVolume(v / 10);
  return true;
}

int CMCIControl::GetMode() const {
  if (!player_) return 0;
  switch (player_->state()) {
    case QMediaPlayer::PlayingState: return MCI_MODE_PLAY;
    case QMediaPlayer::PausedState: return MCI_MODE_PAUSE;
    default: return MCI_MODE_STOP;
  }
}

void CMCIControl::Close() {
  if (!player_) return;
  Stop();
  delete player_;
  player_ = nullptr;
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
