/*
 * Lists the capture nodes of a folder and streams one of them as bottom-up BGR frames. Open()
 * takes a node from the list, lets libv4lconvert pick a source format it can turn into RGB24, sets
 * that on the device and starts the reader thread. The thread converts each frame outside the lock
 * and swaps it into latest_ under mutex_, from where GrabFrame() copies it. Close() joins the
 * thread before it frees the converter and the device, because the thread uses both without a
 * lock.
 */
#include "platform/camera/v4l2_camera.h"

#include <QDir>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include <fcntl.h>
#include <libv4l-plugin.h>
#include <libv4l2.h>
#include <libv4lconvert.h>
#include <linux/videodev2.h>
#include <unistd.h>

namespace qv {

namespace {

// What libv4lconvert can turn into RGB24 (its source formats).
bool Convertible(uint32_t f) {
  static const uint32_t kFormats[] = {
      V4L2_PIX_FMT_RGB24,  V4L2_PIX_FMT_BGR24,  V4L2_PIX_FMT_YUYV,   V4L2_PIX_FMT_YVYU,    V4L2_PIX_FMT_UYVY,
      V4L2_PIX_FMT_YUV420, V4L2_PIX_FMT_YVU420, V4L2_PIX_FMT_NV12,   V4L2_PIX_FMT_MJPEG,   V4L2_PIX_FMT_JPEG,
      V4L2_PIX_FMT_RGB565, V4L2_PIX_FMT_GREY,   V4L2_PIX_FMT_SBGGR8, V4L2_PIX_FMT_SGBRG8,  V4L2_PIX_FMT_SGRBG8,
      V4L2_PIX_FMT_SRGGB8};
  return std::find(std::begin(kFormats), std::end(kFormats), f) != std::end(kFormats);
}

// libv4lconvert's calls on the node go through the device, so a double sees them too.
void* OpsInit(int) { return nullptr; }
// Does nothing, because the device belongs to the camera object, which closes it itself.
void OpsClose(void*) {}
// priv is the device given to v4lconvert_create_with_dev_ops. The descriptor argument is ignored,
// so a double whose Fd() is -1 works as well.
int OpsIoctl(void* priv, int, unsigned long request, void* arg) {
  return static_cast<IV4L2Device*>(priv)->Ioctl(request, arg);
}
ssize_t OpsRead(void* priv, int, void* buffer, size_t n) { return static_cast<IV4L2Device*>(priv)->Read(buffer, n); }
ssize_t OpsWrite(void*, int, const void*, size_t) {
  errno = EINVAL;
  return -1;
}
const libv4l_dev_ops kOps = {OpsInit, OpsClose, OpsIoctl, OpsRead, OpsWrite, nullptr, nullptr,
                             nullptr, nullptr,  nullptr,  nullptr, nullptr};

// Repeats a request that a signal cut short, so callers see only real failures.
int Xioctl(IV4L2Device* d, unsigned long request, void* arg) {
  int r;
  do r = d->Ioctl(request, arg);
  while (r < 0 && errno == EINTR);
  return r;
}

// Sizes of one node, each once.
CameraSizes EnumSizes(IV4L2Device* d) {
  // Keyed by size, so 640x480 offered by both YUYV and MJPEG is kept once.
  CameraSizes sizes;
  for (uint32_t i = 0;; ++i) {
    v4l2_fmtdesc desc{};
    desc.index = i;
    desc.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // The driver refuses the first index past its last format, which is the normal end. Any other
    // error also ends the list, with the sizes found so far.
    if (Xioctl(d, VIDIOC_ENUM_FMT, &desc) < 0) break;
    if (!Convertible(desc.pixelformat)) continue;
    for (uint32_t k = 0;; ++k) {
      v4l2_frmsizeenum fs{};
      fs.index = k;
      fs.pixel_format = desc.pixelformat;
      if (Xioctl(d, VIDIOC_ENUM_FRAMESIZES, &fs) < 0) break;
      if (fs.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
        const int w = static_cast<int>(fs.discrete.width), h = static_cast<int>(fs.discrete.height);
        if (w > 0 && h > 0) sizes[CameraSizeKey(w, h)] = {w, h};
      } else {
        // A range offers its largest size.
        const int w = static_cast<int>(fs.stepwise.max_width), h = static_cast<int>(fs.stepwise.max_height);
        if (w > 0 && h > 0) sizes[CameraSizeKey(w, h)] = {w, h};
        // A range is described by one entry at index 0, so there is no further index to ask for.
        // This leaves only the inner loop.
        break;
      }
    }
  }
  return sizes;
}

}  // namespace

bool CLibV4L2Device::Open(const QString& path) {
  // Otherwise the descriptor of a node still open would be overwritten and leak.
  Close();
  fd_ = ::open(path.toLocal8Bit().constData(), O_RDWR | O_CLOEXEC);
  if (fd_ < 0) return false;
  // With conversion disabled, Read() delivers the driver's own format, which is what ReadLoop()
  // hands to libv4lconvert.
  if (v4l2_fd_open(fd_, V4L2_DISABLE_CONVERSION) < 0) {
    // ::close may change errno, and the caller needs the reason of the failed v4l2_fd_open.
    const int e = errno;
    ::close(fd_);
    fd_ = -1;
    errno = e;
    return false;
  }
  return true;
}

void CLibV4L2Device::Close() {
  if (fd_ >= 0) v4l2_close(fd_);
  fd_ = -1;
}

int CLibV4L2Device::Ioctl(unsigned long request, void* arg) { return v4l2_ioctl(fd_, request, arg); }
ssize_t CLibV4L2Device::Read(void* buffer, size_t size) { return v4l2_read(fd_, buffer, size); }

CV4L2Camera::CV4L2Camera(const QString& folder, V4L2DeviceFactory makeDevice)
    : folder_(folder), make_(std::move(makeDevice)) {
  // From here on make_ can be called without a check.
  if (!make_) make_ = [] { return std::unique_ptr<IV4L2Device>(new CLibV4L2Device); };
}

CV4L2Camera::~CV4L2Camera() { Close(); }

// Rebuilds the list, so an index handed out earlier may mean another node afterwards. listed_ is
// set even when nothing is found, which keeps an empty folder from being scanned again for each
// name.
void CV4L2Camera::Refresh() {
  nodes_.clear();
  listed_ = true;
  QDir dir(folder_);
  // Device nodes are not regular files; QDir lists them only with the System flag.
  QStringList names = dir.entryList({QStringLiteral("video*")}, QDir::System | QDir::Files | QDir::NoDotAndDotDot);
  // Sorts by the number after "video", so video2 comes before video10. A tail that is no number
  // counts as 0, and equal numbers fall back to the whole name.
  std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
    return a.mid(5).toInt() != b.mid(5).toInt() ? a.mid(5).toInt() < b.mid(5).toInt() : a < b;
  });
  for (const QString& n : names) {
    std::unique_ptr<IV4L2Device> d = make_();
    const QString path = dir.filePath(n);
    if (!d->Open(path)) continue;
    v4l2_capability cap{};
    if (Xioctl(d.get(), VIDIOC_QUERYCAP, &cap) == 0) {
      // A node of a device with capture and output parts says what it is itself.
      const uint32_t caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
      if (caps & V4L2_CAP_VIDEO_CAPTURE)
        nodes_.push_back({path, QString::fromUtf8(reinterpret_cast<const char*>(cap.card),
                                                  static_cast<int>(strnlen(reinterpret_cast<const char*>(cap.card), sizeof cap.card)))});
    }
    d->Close();
  }
}

int CV4L2Camera::CountDevices() {
  if (!open_) Refresh();  // an open stream keeps the list it was chosen from
  return static_cast<int>(nodes_.size());
}

QString CV4L2Camera::GetDeviceName(int index) {
  if (!listed_) Refresh();
  return index >= 0 && index < static_cast<int>(nodes_.size()) ? nodes_[index].name : QString();
}

QString CV4L2Camera::NodePath(int index) const {
  return index >= 0 && index < static_cast<int>(nodes_.size()) ? nodes_[index].path : QString();
}

std::unique_ptr<IV4L2Device> CV4L2Camera::OpenNode(int index) {
  if (!listed_) Refresh();
  if (index < 0 || index >= static_cast<int>(nodes_.size())) return nullptr;
  std::unique_ptr<IV4L2Device> d = make_();
  if (!d->Open(nodes_[index].path)) return nullptr;
  return d;
}

// Works on a device object of its own and leaves device_ alone. A bad index or a node that does
// not open gives an empty result.
CameraSizes CV4L2Camera::ListSizes(int index) {
  std::unique_ptr<IV4L2Device> d = OpenNode(index);
  if (!d) return {};
  CameraSizes sizes = EnumSizes(d.get());
  d->Close();
  return sizes;
}

// Releases whatever Open() had set up so far. The error number is passed by value, so calls made
// in Close() cannot change it; EBUSY (16) is shown as hr=0x00000010.
bool CV4L2Camera::Fail(const char* request, int error) {
  // The request and its error number, as the dialog reports a refused device.
  error_ = QString::asprintf("%s ， hr=0x%08X", request, static_cast<unsigned>(error));
  Close();
  return false;
}

bool CV4L2Camera::Open(int index, int width, int height) {
  Close();
  error_.clear();
  device_ = OpenNode(index);
  if (!device_) return Fail("open", errno);
  // Without a usable size, the last entry in key order is taken.
  if (width <= 0 || height <= 0) {
    CameraSizes sizes = EnumSizes(device_.get());
    if (sizes.empty()) return Fail("VIDIOC_ENUM_FRAMESIZES", EINVAL);
    width = sizes.rbegin()->second.first;
    height = sizes.rbegin()->second.second;
  }
  // The converter keeps the device pointer for its callbacks, so device_ must outlive it.
  convert_ = v4lconvert_create_with_dev_ops(device_->Fd(), device_.get(), &kOps);
  if (!convert_) return Fail("v4lconvert_create", errno ? errno : ENOMEM);

  v4l2_format dst{}, src{};
  dst.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  dst.fmt.pix.pixelformat = V4L2_PIX_FMT_RGB24;
  dst.fmt.pix.width = static_cast<uint32_t>(width);
  dst.fmt.pix.height = static_cast<uint32_t>(height);
  dst.fmt.pix.field = V4L2_FIELD_ANY;
  // Fills src with the format to ask of the camera for the wanted dst. The next call must
  // therefore set src, not dst.
  if (v4lconvert_try_format(convert_, &dst, &src) < 0) return Fail("VIDIOC_TRY_FMT", errno ? errno : EINVAL);
  if (Xioctl(device_.get(), VIDIOC_S_FMT, &src) < 0) return Fail("VIDIOC_S_FMT", errno);
  // The driver may have given another size; the picture follows the source.
  dst.fmt.pix.width = src.fmt.pix.width;
  dst.fmt.pix.height = src.fmt.pix.height;
  // Packed rows without padding, as ReadLoop() expects: 640x480 gives 1920 bytes a row and 921600
  // in all.
  dst.fmt.pix.bytesperline = dst.fmt.pix.width * 3;
  dst.fmt.pix.sizeimage = dst.fmt.pix.bytesperline * dst.fmt.pix.height;
  if (src.fmt.pix.width == 0 || src.fmt.pix.height == 0) return Fail("VIDIOC_S_FMT", EINVAL);
  srcFormat_.assign(reinterpret_cast<BYTE*>(&src), reinterpret_cast<BYTE*>(&src) + sizeof src);
  dstFormat_.assign(reinterpret_cast<BYTE*>(&dst), reinterpret_cast<BYTE*>(&dst) + sizeof dst);
  width_ = static_cast<int>(dst.fmt.pix.width);
  height_ = static_cast<int>(dst.fmt.pix.height);
  // No lock is needed against the reader, as Close() has joined the previous one. The zero count
  // makes GrabFrame() wait for a frame of this stream.
  frames_ = 0;
  latest_.clear();
  open_ = true;
  // Must be set before the thread starts, or ReadLoop() could see false and leave at once.
  running_ = true;
  reader_ = std::thread(&CV4L2Camera::ReadLoop, this);
  return true;
}

void CV4L2Camera::ReadLoop() {
  v4l2_format src, dst;
  memcpy(&src, srcFormat_.data(), sizeof src);
  memcpy(&dst, dstFormat_.data(), sizeof dst);
  // At least three bytes per pixel, so a small or zero sizeimage from the driver still leaves a
  // usable buffer.
  const size_t srcSize = std::max<size_t>(src.fmt.pix.sizeimage, static_cast<size_t>(src.fmt.pix.width) * src.fmt.pix.height * 3);
  std::vector<BYTE> raw(srcSize), rgb(dst.fmt.pix.sizeimage), frame;
  const int w = width_, h = height_, stride = CameraStride(w);
  while (running_) {
    const ssize_t n = device_->Read(raw.data(), raw.size());
    if (n < 0) {
      // No frame is ready yet; the pause keeps the loop from spinning. Any other error ends the
      // thread.
      if (errno == EINTR || errno == EAGAIN) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        continue;
      }
      break;
    }
    if (n == 0) continue;
    if (v4lconvert_convert(convert_, &src, &dst, raw.data(), static_cast<int>(n), rgb.data(),
                           static_cast<int>(rgb.size())) < 0)
      continue;  // a damaged frame (a cut JPEG) is dropped
    // RGB top-down to BGR bottom-up, rows 4-byte aligned.
    frame.assign(static_cast<size_t>(stride) * h, 0);
    for (int y = 0; y < h; ++y) {
      const BYTE* s = rgb.data() + static_cast<size_t>(y) * w * 3;
      // Source row 0 goes to the last row, with h = 480 to row 479.
      BYTE* d = frame.data() + static_cast<size_t>(h - 1 - y) * stride;
      for (int x = 0; x < w; ++x, s += 3, d += 3) {
        d[0] = s[2];
        d[1] = s[1];
        d[2] = s[0];
      }
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Swapping keeps the lock short and hands the old buffer back for reuse.
      latest_.swap(frame);
      ++frames_;
    }
    arrived_.notify_all();
  }
}

bool CV4L2Camera::GrabFrame(std::vector<BYTE>* frame) {
  if (!open_ || !frame) return false;
  std::unique_lock<std::mutex> lock(mutex_);
  // Only the first frame is waited for, at most 500 ms. Later calls return the newest frame at
  // once, which may be the same one twice.
  if (frames_ == 0) arrived_.wait_for(lock, std::chrono::milliseconds(500), [this] { return frames_ > 0; });
  if (frames_ == 0) return false;
  *frame = latest_;
  return true;
}

// May be called repeatedly and on a half-finished Open(). running_ is checked between reads, so
// join() waits until the current Read() returns.
void CV4L2Camera::Close() {
  running_ = false;
  if (reader_.joinable()) reader_.join();
  if (convert_) v4lconvert_destroy(convert_);
  convert_ = nullptr;
  if (device_) device_->Close();
  device_.reset();
  open_ = false;
  width_ = height_ = 0;
}

}  // namespace qv
