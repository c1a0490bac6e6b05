// The V4L2 camera against a video node double that answers the driver's
// requests and feeds YUYV or MJPEG frames: listing, sizes, the format set,
// frames converted upright in BGR, and refused requests reported.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <map>
#include <thread>

#include <linux/videodev2.h>

#include "platform/camera/v4l2_camera.h"

namespace {

using qv::CV4L2Camera;
using qv::IV4L2Device;

// What one node of the double is.
struct FakeNode {
  std::string card = "Fake Cam";
  // Offers read/write but not streaming, matching the double below, which delivers frames only
  // through Read.
  uint32_t caps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_READWRITE;
  std::vector<uint32_t> formats = {V4L2_PIX_FMT_YUYV};
  // Must hold at least one size before a format is tried or set, because sizes[0] is the fallback
  // there.
  std::vector<std::pair<int, int>> sizes;
  int refuseSetFormat = 0;  // errno S_FMT answers with
};

// Picture the double sends: left half red, right half blue, bottom quarter green.
QRgb Expected(int x, int y, int w, int h) {
  // Tested before the halves, so green spans the full width. At 322 × 240 it starts at row 180,
  // and above it columns 0 to 160 are red.
  if (y >= h * 3 / 4) return qRgb(0, 200, 0);
  return x < w / 2 ? qRgb(220, 0, 0) : qRgb(0, 0, 220);
}

// Plays the driver for one opened node. The node map and the list of set formats belong to the
// fixture and are only pointed to, so a test can change a node after the camera exists and the
// next request sees it.
class FakeDevice : public IV4L2Device {
 public:
  explicit FakeDevice(std::map<QString, FakeNode>* nodes, std::vector<uint32_t>* setFormats)
      : nodes_(nodes), set_(setFormats) {}
  bool Open(const QString& path) override {
    // Only the file name is looked up, so the temporary folder's path plays no part. A miss sets
    // errno as a failed system open would.
    auto it = nodes_->find(QFileInfo(path).fileName());
    if (it == nodes_->end()) {
      errno = ENODEV;
      return false;
    }
    node_ = &it->second;
    return true;
  }
  void Close() override { node_ = nullptr; }
  int Fd() const override { return -1; }
  int Ioctl(unsigned long request, void* arg) override {
    switch (request) {
      case VIDIOC_QUERYCAP: {
        auto* c = static_cast<v4l2_capability*>(arg);
        memset(c, 0, sizeof *c);
        strncpy(reinterpret_cast<char*>(c->card), node_->card.c_str(), sizeof c->card - 1);
        strcpy(reinterpret_cast<char*>(c->driver), "fake");
        // V4L2 callers trust device_caps only when this flag is present in capabilities, so both
        // fields are filled.
        c->capabilities = node_->caps | V4L2_CAP_DEVICE_CAPS;
        c->device_caps = node_->caps;
        return 0;
      }
      case VIDIOC_ENUM_FMT: {
        auto* f = static_cast<v4l2_fmtdesc*>(arg);
        // EINVAL past the last index is how V4L2 ends an enumeration; a caller counts up from 0
        // until it arrives.
        if (f->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || f->index >= node_->formats.size()) return Err(EINVAL);
        f->pixelformat = node_->formats[f->index];
        f->flags = f->pixelformat == V4L2_PIX_FMT_MJPEG ? V4L2_FMT_FLAG_COMPRESSED : 0;
        return 0;
      }
      case VIDIOC_ENUM_FRAMESIZES: {
        auto* s = static_cast<v4l2_frmsizeenum*>(arg);
        // Each listed format reports the same sizes, so a caller that merges formats meets every
        // size more than once.
        if (!HasFormat(s->pixel_format) || s->index >= node_->sizes.size()) return Err(EINVAL);
        s->type = V4L2_FRMSIZE_TYPE_DISCRETE;
        s->discrete.width = static_cast<uint32_t>(node_->sizes[s->index].first);
        s->discrete.height = static_cast<uint32_t>(node_->sizes[s->index].second);
        return 0;
      }
      case VIDIOC_TRY_FMT:
      case VIDIOC_S_FMT: {
        auto* f = static_cast<v4l2_format*>(arg);
        // Only S_FMT can be refused; TRY_FMT still succeeds, so a node can look usable until the
        // format is really set.
        if (request == VIDIOC_S_FMT && node_->refuseSetFormat) return Err(node_->refuseSetFormat);
        // Like a real driver, adjusts what it cannot do instead of failing: an unlisted format
        // becomes the first one, and an unlisted size becomes sizes[0]. The caller has to read the
        // structure back to learn what it got.
        if (!HasFormat(f->fmt.pix.pixelformat)) f->fmt.pix.pixelformat = node_->formats[0];
        bool known = false;
        for (auto& wh : node_->sizes)
          known |= wh.first == static_cast<int>(f->fmt.pix.width) && wh.second == static_cast<int>(f->fmt.pix.height);
        if (!known) f->fmt.pix.width = node_->sizes[0].first, f->fmt.pix.height = node_->sizes[0].second;
        f->fmt.pix.field = V4L2_FIELD_NONE;
        const bool yuyv = f->fmt.pix.pixelformat == V4L2_PIX_FMT_YUYV;
        // Compressed data has no fixed row length, hence 0. YUYV at 322 × 240 gives 644 bytes a
        // row and 154560 a frame; MJPEG announces three bytes a pixel as room for the JPEG.
        f->fmt.pix.bytesperline = yuyv ? f->fmt.pix.width * 2 : 0;
        f->fmt.pix.sizeimage = f->fmt.pix.width * f->fmt.pix.height * (yuyv ? 2 : 3);
        if (request == VIDIOC_S_FMT) {
          // TRY_FMT leaves the current format and the log untouched; Read and G_FMT work from what
          // S_FMT stored here.
          current_ = *f;
          set_->push_back(f->fmt.pix.pixelformat);
        }
        return 0;
      }
      case VIDIOC_G_FMT:
        *static_cast<v4l2_format*>(arg) = current_;
        return 0;
      default:
        return Err(ENOTTY);
    }
  }
  ssize_t Read(void* buffer, size_t size) override {
    // Paces the frames, so a loop that reads without pause gets at most about 200 a second instead
    // of spinning.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const int w = static_cast<int>(current_.fmt.pix.width), h = static_cast<int>(current_.fmt.pix.height);
    if (current_.fmt.pix.pixelformat == V4L2_PIX_FMT_YUYV) {
      // BT.601 limited range, as cameras send it.
      auto yuv = [](QRgb c, int* y, int* u, int* v) {
        // Integer form of the conversion, scaled by 256. Red (220, 0, 0) becomes Y 73, U 95, V
        // 224.
        const int r = qRed(c), g = qGreen(c), b = qBlue(c);
        *y = ((66 * r + 129 * g + 25 * b + 128) >> 8) + 16;
        *u = ((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128;
        *v = ((112 * r - 94 * g - 18 * b + 128) >> 8) + 128;
      };
      const size_t need = static_cast<size_t>(w) * h * 2;
      if (size < need) return Err(EINVAL);
      BYTE* p = static_cast<BYTE*>(buffer);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; x += 2, p += 4) {
          int y0, u, v, y1, u1, v1;
          yuv(Expected(x, y, w, h), &y0, &u, &v);
          yuv(Expected(x + 1, y, w, h), &y1, &u1, &v1);
          // Two pixels share four bytes, Y0 U Y1 V, with the chroma of the left one; u1 and v1 are
          // dropped. At width 322 the pair 160/161 straddles the red and blue halves, so pixel 161
          // gets red's chroma.
          p[0] = static_cast<BYTE>(y0), p[1] = static_cast<BYTE>(u), p[2] = static_cast<BYTE>(y1), p[3] = static_cast<BYTE>(v);
        }
      return static_cast<ssize_t>(need);
    }
    // Encoded on the first MJPEG read and sent again afterwards, as the picture does not change
    // from frame to frame.
    if (jpeg_.isEmpty()) {
      QImage img(w, h, QImage::Format_RGB32);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.setPixel(x, y, Expected(x, y, w, h));
      QBuffer b(&jpeg_);
      b.open(QIODevice::WriteOnly);
      img.save(&b, "JPEG", 95);
    }
    if (size < static_cast<size_t>(jpeg_.size())) return Err(EINVAL);
    memcpy(buffer, jpeg_.constData(), static_cast<size_t>(jpeg_.size()));
    return jpeg_.size();
  }

 private:
  // Reports failure as system calls do, -1 with errno set, so the camera's error handling runs
  // unchanged.
  static int Err(int e) {
    errno = e;
    return -1;
  }
  bool HasFormat(uint32_t f) const {
    return std::find(node_->formats.begin(), node_->formats.end(), f) != node_->formats.end();
  }
  std::map<QString, FakeNode>* nodes_;
  std::vector<uint32_t>* set_;
  FakeNode* node_ = nullptr;
  v4l2_format current_{};
  QByteArray jpeg_;
};

class V4L2CameraTest : public ::testing::Test {
 protected:
  // A node needs both parts: an empty file so the folder listing finds the name, and a map entry
  // under the same name so FakeDevice can open it.
  void AddNode(const QString& name, const FakeNode& node) {
    QFile f(dir.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    nodes[name] = node;
  }
  std::unique_ptr<CV4L2Camera> Camera() {
    // The callback captures the fixture and passes pointers to its members, so the camera must go
    // before the fixture does. The tests ensure this by holding it in a local variable.
    return std::make_unique<CV4L2Camera>(dir.path(), [this] { return std::unique_ptr<IV4L2Device>(new FakeDevice(&nodes, &setFormats)); });
  }
  QTemporaryDir tmp;
  // Must stay declared after tmp, since members are initialised in declaration order and this one
  // reads tmp's path.
  QDir dir{tmp.path()};
  std::map<QString, FakeNode> nodes;
  std::vector<uint32_t> setFormats;
};

TEST(V4L2Camera, AFolderWithoutNodesListsNothingAndOpensNothing) {
  QTemporaryDir empty;
  CV4L2Camera cam(empty.path());  // the real libv4l2 path: no node to open
  EXPECT_EQ(cam.CountDevices(), 0);
  EXPECT_TRUE(cam.ListSizes(0).empty());
  EXPECT_FALSE(cam.Open(0, 0, 0));
  std::vector<BYTE> f;
  EXPECT_FALSE(cam.GrabFrame(&f));
}

TEST_F(V4L2CameraTest, ListsCaptureNodesInNumberOrderWithTheirCardNames) {
  FakeNode a;
  a.card = "Front";
  a.sizes = {{640, 480}};
  FakeNode b = a;
  b.card = "Back";
  FakeNode out = a;
  out.card = "Output only";
  out.caps = V4L2_CAP_VIDEO_OUTPUT;
  // As text "video10" sorts before "video2", so Front coming first shows that the numbers are
  // compared. video3 is dropped for lacking capture, and "other" for its name despite having it.
  AddNode("video10", b);
  AddNode("video2", a);
  AddNode("video3", out);
  AddNode("other", a);
  auto cam = Camera();
  ASSERT_EQ(cam->CountDevices(), 2);
  EXPECT_EQ(cam->GetDeviceName(0), "Front");
  EXPECT_EQ(cam->GetDeviceName(1), "Back");
}

TEST_F(V4L2CameraTest, SizesOfEveryConvertibleFormatEachOnceLargestLast) {
  FakeNode n;
  n.formats = {V4L2_PIX_FMT_YUYV, V4L2_PIX_FMT_MJPEG, v4l2_fourcc('H', '2', '6', '4')};
  // 640 × 480 is listed twice and repeated again by each format, yet shares the single key
  // 6400480. The expected order follows the keys: 6400480, 12800720, 19201080.
  n.sizes = {{640, 480}, {1920, 1080}, {1280, 720}, {640, 480}};
  AddNode("video0", n);
  auto cam = Camera();
  qv::CameraSizes s = cam->ListSizes(0);
  std::vector<std::pair<int, int>> got;
  for (auto& e : s) got.push_back(e.second);
  EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{640, 480}, {1280, 720}, {1920, 1080}}));
}

struct FrameCase {
  const char* name;
  uint32_t format;
  // Largest difference accepted per colour channel, since YUV rounding and JPEG compression both
  // alter the values slightly.
  int tolerance;
};

class V4L2FrameTest : public V4L2CameraTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(V4L2FrameTest, OpensAtTheLargestSizeAndDeliversUprightBgrRows) {
  FakeNode n;
  n.formats = {GetParam().format};
  // Width 322 makes rows of 966 bytes, padded to 968, so code that ignored row padding would fail
  // here. The largest size also comes second, so taking the first one fails too.
  n.sizes = {{160, 120}, {322, 240}};
  AddNode("video0", n);
  auto cam = Camera();
  ASSERT_TRUE(cam->Open(0, 0, 0)) << cam->LastError().toStdString();
  EXPECT_EQ(cam->FrameWidth(), 322);
  EXPECT_EQ(cam->FrameHeight(), 240);
  ASSERT_EQ(setFormats.back(), GetParam().format);
  std::vector<BYTE> f;
  ASSERT_TRUE(cam->GrabFrame(&f));
  const int w = 322, h = 240, stride = qv::CameraStride(w);
  ASSERT_EQ(stride, 968);
  ASSERT_EQ(f.size(), static_cast<size_t>(stride) * h);
  // Probe away from the colour edges (chroma is shared by pixel pairs).
  for (QPoint p : {QPoint(40, 30), QPoint(280, 30), QPoint(40, 220), QPoint(280, 220)}) {
    // Picture row 30 is stored as row 209, so a frame delivered upside down would show green where
    // red or blue is expected.
    const BYTE* px = f.data() + static_cast<size_t>(h - 1 - p.y()) * stride + 3 * p.x();  // bottom-up
    QRgb want = Expected(p.x(), p.y(), w, h);
    EXPECT_NEAR(px[2], qRed(want), GetParam().tolerance) << p.x() << "," << p.y();
    EXPECT_NEAR(px[1], qGreen(want), GetParam().tolerance) << p.x() << "," << p.y();
    EXPECT_NEAR(px[0], qBlue(want), GetParam().tolerance) << p.x() << "," << p.y();
  }
  cam->Close();
  EXPECT_FALSE(cam->IsOpen());
  // A frame was delivered before Close, so this checks that a closed camera does not hand out an
  // old one.
  EXPECT_FALSE(cam->GrabFrame(&f));
}

INSTANTIATE_TEST_SUITE_P(Formats, V4L2FrameTest,
                         ::testing::Values(FrameCase{"YUYV", V4L2_PIX_FMT_YUYV, 16},
                                           FrameCase{"MJPEG", V4L2_PIX_FMT_MJPEG, 16}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(V4L2CameraTest, AChosenSizeIsSetAndARefusalNamesTheRequestAndItsError) {
  FakeNode n;
  n.sizes = {{160, 120}, {320, 240}};
  AddNode("video0", n);
  auto cam = Camera();
  // Asks for the smaller size, so falling back to the largest would be noticed.
  ASSERT_TRUE(cam->Open(0, 160, 120));
  EXPECT_EQ(cam->FrameWidth(), 160);
  cam->Close();
  // Takes effect on the existing camera because its devices read the fixture's map. EBUSY is 16 on
  // Linux, which the message shows as eight hex digits, 00000010.
  nodes["video0"].refuseSetFormat = EBUSY;
  EXPECT_FALSE(cam->Open(0, 320, 240));
  EXPECT_EQ(cam->LastError(), QString::fromUtf8("VIDIOC_S_FMT ， hr=0x00000010"));
  EXPECT_FALSE(cam->IsOpen());
}

}  // namespace

int main(int argc, char** argv) {
  // Built before the tests run and alive until main returns; Qt removes the arguments it
  // recognises before GoogleTest reads the rest.
  QGuiApplication app(argc, argv);  // JPEG writing for the double
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
