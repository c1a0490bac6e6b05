// Video input devices as the camera dialog sees them: a list of devices, the
// frame sizes each offers, and a stream whose newest frame is copied out on
// demand. Frames are 24-bit BGR, bottom row first, rows 4-byte aligned.
#pragma once

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/win/wintypes.h"

namespace qv {

// Frame sizes keyed by width × 10000 + height: one entry per size, the
// largest key last.
typedef std::map<int, std::pair<int, int>> CameraSizes;
inline int CameraSizeKey(int w, int h) { return w * 10000 + h; }

// Row stride of a 24-bit frame.
inline int CameraStride(int width) { return ((width * 3) + 3) & ~3; }

class ICameraSource {
 public:
  virtual ~ICameraSource() = default;
  virtual int CountDevices() = 0;
  virtual QString GetDeviceName(int index) = 0;
  // The sizes device index offers; empty when it cannot be asked.
  virtual CameraSizes ListSizes(int index) = 0;
  // Opens and starts streaming at width × height (0 × 0: the largest size).
  // False with LastError() set when the device refuses.
  virtual bool Open(int index, int width, int height) = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  virtual int FrameWidth() const = 0;
  virtual int FrameHeight() const = 0;
  virtual int BitCount() const { return 24; }
  // Copies the newest frame (waiting up to 500 ms only for the first).
  // False when none came.
  virtual bool GrabFrame(std::vector<BYTE>* frame) = 0;
  virtual QString LastError() const = 0;
};

// Makes the source the dialog uses; tests set their own.
typedef std::function<std::unique_ptr<ICameraSource>()> CameraFactory;
void SetCameraFactory(CameraFactory factory);
std::unique_ptr<ICameraSource> CreateCameraSource();
// The folder whose video* nodes are listed ("/dev").
void SetCameraDeviceFolder(const QString& folder);
QString CameraDeviceFolder();

// A moving, asymmetric test pattern at the sizes given, for each device name.
class CFakeCamera : public ICameraSource {
 public:
  struct Device {
    QString name;
    std::vector<std::pair<int, int>> sizes;
  };
  explicit CFakeCamera(std::vector<Device> devices) : devices_(std::move(devices)) {}
  int CountDevices() override { return static_cast<int>(devices_.size()); }
  QString GetDeviceName(int index) override;
  CameraSizes ListSizes(int index) override;
  bool Open(int index, int width, int height) override;
  void Close() override { open_ = false; }
  bool IsOpen() const override { return open_; }
  int FrameWidth() const override { return open_ ? w_ : 0; }
  int FrameHeight() const override { return open_ ? h_ : 0; }
  bool GrabFrame(std::vector<BYTE>* frame) override;
  QString LastError() const override { return error_; }
  int OpenedDevice() const { return device_; }
  int OpenCount() const { return opens_; }
  // The pattern's colour at (x, y) counted from the top, for frame n.
  static void PatternAt(int x, int y, int w, int h, int n, BYTE* b, BYTE* g, BYTE* r);

 private:
  std::vector<Device> devices_;
  bool open_ = false;
  int device_ = -1, w_ = 0, h_ = 0, n_ = 0, opens_ = 0;
  QString error_;
};

}  // namespace qv
