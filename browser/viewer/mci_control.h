// CMCIControl: the slideshow's music player over Qt Multimedia (GStreamer).
// Mode follows the three states the frame asks about; the end of a track is
// reported to the frame as a posted message.
#pragma once

#include <QObject>

#include "platform/win/wintypes.h"

class QMediaPlayer;
namespace qv {
class CMsgWnd;
}

constexpr UINT WM_QV_MUSIC_MODE = 0x0400 + 0x0200 + 8;  // a track ended: the mode is stopped
constexpr int MCI_MODE_STOP = 525;
constexpr int MCI_MODE_PLAY = 526;
constexpr int MCI_MODE_PAUSE = 529;

class CMCIControl {
 public:
  CMCIControl() = default;
  virtual ~CMCIControl();
  CMCIControl(const CMCIControl&) = delete;
  CMCIControl& operator=(const CMCIControl&) = delete;

  // The player, telling owner when a track has ended; true when it exists.
  bool Create(qv::CMsgWnd* owner);
  bool IsCreated() const { return m_player != nullptr; }
  // 0 on success, as the MCI open did; the track is then stopped at its start.
  int Open(const WCHAR* path);
  bool Stop();
  bool Play();
  bool Pause();
  bool SetVolume(double percent);
  int GetMode() const;
  void Close();
  QMediaPlayer* GetPlayer() const { return m_player; }

  bool m_bPlaying = false;

 private:
  QMediaPlayer* m_player = nullptr;
  qv::CMsgWnd* m_owner = nullptr;
};

// The viewer's notice sound (":/sound/178.wav"), played without waiting; a
// second notice while one sounds starts it again.
void PlayNoticeSound();
