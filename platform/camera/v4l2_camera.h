// Cameras over V4L2: the capture nodes of a folder (video*), their names from
// the driver's card text, the frame sizes of the formats libv4lconvert turns
// into RGB24, and a reader thread that keeps the newest frame.
#pragma once

#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/types.h>

#include "platform/camera/camera_source.h"

struct v4lconvert_data;

namespace qv {

// The calls made on one video node; libv4l2 in the program, a double in tests.
class IV4L2Device {
 public:
  virtual ~IV4L2Device() = default;
  // False (errno set) when the node cannot be opened.
  virtual bool Open(const QString& path) = 0;
  virtual void Close() = 0;
  // As ioctl(2): -1 with errno on failure.
  virtual int Ioctl(unsigned long request, void* arg) = 0;
  // As read(2): one frame of the format set.
  virtual ssize_t Read(void* buffer, size_t size) = 0;
  // A descriptor libv4lconvert may look at; -1 when there is none.
  virtual int Fd() const = 0;
};

// The node through libv4l2 without its own conversion (which is ours), so
// read() works also on drivers that only stream through buffers.
class CLibV4L2Device : public IV4L2Device {
 public:
  ~CLibV4L2Device() override { Close(); }
  bool Open(const QString& path) override;
  void Close() override;
  int Ioctl(unsigned long request, void* arg) override;
  ssize_t Read(void* buffer, size_t size) override;
  int Fd() const override { return fd_; }

 private:
  int fd_ = -1;
};

typedef std::function<std::unique_ptr<IV4L2Device>()> V4L2DeviceFactory;

class CV4L2Camera : public ICameraSource {
 public:
  // Nodes are video* files of folder; makeDevice opens each (libv4l2 by default).
  explicit CV4L2Camera(const QString& folder, V4L2DeviceFactory makeDevice = {});
  ~CV4L2Camera() override;

  int CountDevices() override;
  QString GetDeviceName(int index) override;
  CameraSizes ListSizes(int index) override;
  bool Open(int index, int width, int height) override;
  void Close() override;
  bool IsOpen() const override { return open_; }
  int FrameWidth() const override { return width_; }
  int FrameHeight() const override { return height_; }
  bool GrabFrame(std::vector<BYTE>* frame) override;
  QString LastError() const override { return error_; }
  QString NodePath(int index) const;

 private:
  struct Node {
    QString path;
    QString name;
  };
  void Refresh();
  std::unique_ptr<IV4L2Device> OpenNode(int index);
  bool Fail(const char* request, int error);
  void ReadLoop();

  QString folder_;
  V4L2DeviceFactory make_;
  std::vector<Node> nodes_;
  bool listed_ = false;

  std::unique_ptr<IV4L2Device> device_;
  v4lconvert_data* convert_ = nullptr;
  std::vector<BYTE> srcFormat_, dstFormat_;  // struct v4l2_format, kept opaque here
  bool open_ = false;
  int width_ = 0, height_ = 0;
  QString error_;

  std::thread reader_;
  std::atomic<bool> running_{false};
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<BYTE> latest_;
  int frames_ = 0;
};

}  // namespace qv
