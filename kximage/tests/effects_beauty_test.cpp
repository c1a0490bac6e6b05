// Portrait retouches. The face picture is scikit-image's "astronaut"
// (Debian package python3-skimage, public domain NASA portrait), read at
// test time from its installed place; the tests skip without it or
// without the cascades of opencv-data.
#include <gtest/gtest.h>

#include <unistd.h>

#include "effects_support.h"

namespace {

const char* kPortrait = "/usr/lib/python3/dist-packages/skimage/data/astronaut.png";

// The tests cut off early here: access() comes first so that a missing file never reaches Load,
// and FindFaces runs only on a loaded picture. Finding no face, as happens without the cascades,
// also gives false, which the caller turns into a skip.
bool LoadPortrait(CKXImage& img) {
  return access(kPortrait, R_OK) == 0 && img.Load(kxt::W(kPortrait).c_str()) && img.FindFaces() > 0;
}

// Box of the pixels that differ (left, bottom inclusive; right, top exclusive).
bool ChangedBox(const CxImage& a, const CxImage& b, RECT& box) {
  // The box starts inside out (left at the width, bottom at the height, right and top at 0), so
  // the first differing pixel sets all four sides. One pixel at (3, 4) gives left 3, right 4,
  // bottom 4, top 5. When nothing differs the box stays inside out and must not be used.
  box = RECT{LONG(a.GetWidth()), 0, 0, LONG(a.GetHeight())};
  bool any = false;
  for (long y = 0; y < long(a.GetHeight()); ++y)
    for (long x = 0; x < long(a.GetWidth()); ++x) {
      RGBQUAD p = a.GetPixelColor(x, y), q = b.GetPixelColor(x, y);
      // Alpha is not compared, so an operation that changes only alpha counts as no change.
      if (p.rgbRed == q.rgbRed && p.rgbGreen == q.rgbGreen && p.rgbBlue == q.rgbBlue) continue;
      any = true;
      box.left = std::min<LONG>(box.left, x);
      box.right = std::max<LONG>(box.right, x + 1);
      box.bottom = std::min<LONG>(box.bottom, y);
      box.top = std::max<LONG>(box.top, y + 1);
    }
  return any;
}

struct FaceOp {
  const char* name;
  std::function<bool(CKXImage&)> run;
};

std::vector<FaceOp> FaceOps() {
  // Static, so the EyeShadow lambda can use it without a capture and it still exists when the
  // returned list is run.
  static const DWORD shadow[3] = {0xCC800044, 0xCC800044, 0xCC800044};
  return {
      {"EyeEnlarge", [](CKXImage& i) { return i.EyeEnlarge(); }},
      {"FaceLift", [](CKXImage& i) { return i.FaceLift(); }},
      {"LipGloss", [](CKXImage& i) { return i.LipGloss(RGBQUAD{255, 0, 255, 76}); }},
      {"Blush", [](CKXImage& i) { return i.Blush(u"", 0x4C0000FF); }},
      {"EyeShadow", [](CKXImage& i) { return i.EyeShadow(u"", shadow); }},
      {"RedEyeRemove", [](CKXImage& i) { return i.RedEyeRemove(0.8f); }},
  };
}

}  // namespace

TEST(EffectBeauty, FaceOperationsChangeOnlyTheFace) {
  CKXImage portrait;
  if (!LoadPortrait(portrait)) GTEST_SKIP() << "portrait or cascades missing";
  std::vector<RECT> faces;
  // Exactly one face is required because the limits below come from faces[0] alone.
  ASSERT_EQ(portrait.FindFaces(&faces), 1);
  const RECT f = faces[0];
  // A tenth of the face width serves as the slack on all four sides; a face 200 wide may be
  // exceeded by 20 pixels.
  const long margin = (f.right - f.left) / 10;
  for (const FaceOp& op : FaceOps()) {
    SCOPED_TRACE(op.name);
    CKXImage img(portrait);
    bool done = op.run(img);
    RECT box;
    bool changed = ChangedBox(img, portrait, box);
    if (std::string(op.name) == "RedEyeRemove") {
      // The portrait has no red eyes: the eyes are found, nothing is red.
      EXPECT_TRUE(done);
      if (!changed) continue;
    } else {
      EXPECT_TRUE(done);
      ASSERT_TRUE(changed);
    }
    EXPECT_GE(box.left, f.left - margin);
    EXPECT_LE(box.right, f.right + margin);
    EXPECT_GE(box.bottom, f.bottom - margin);
    EXPECT_LE(box.top, f.top + margin);
  }
}

// The same picture goes through each operation in turn, so it has to be unchanged after each
// refusal, not just at the end.
TEST(EffectBeauty, NoFaceLeavesThePictureUnchanged) {
  CKXImage img = kxt::Pattern(200, 150, 24);
  const CKXImage before(img);
  EXPECT_EQ(img.FindFaces(), 0);
  for (const FaceOp& op : FaceOps()) {
    SCOPED_TRACE(op.name);
    EXPECT_FALSE(op.run(img));
    EXPECT_EQ(kxt::MaxDiff(img, before), 0);
  }
  EXPECT_FALSE(img.EyeBrow(u"/nonexistent/brow.png", RGBQUAD{0, 0, 0, 255}));
  EXPECT_FALSE(img.EyeLash(u"", 0xFF000000));
  EXPECT_EQ(kxt::MaxDiff(img, before), 0);
}

// The selection covers columns 0 to 19. Inside it red must fall from 220 to below 60, while column
// 30 keeps its 220.
TEST(EffectBeauty, RedEyeInsideTheSelectionOnly) {
  CKXImage img = kxe::Flat(40, 20, RGBQUAD{30, 30, 220, 255});
  ASSERT_TRUE(img.SelectionAddRect(RECT{0, 20, 20, 0}, 255));
  ASSERT_TRUE(img.RedEyeRemove(1.0f));
  EXPECT_LT(img.GetPixelColor(5, 5).rgbRed, 60);
  EXPECT_EQ(img.GetPixelColor(30, 5).rgbRed, 220);
}

// The 5 x 5 blemish is 75 levels below the skin in red and 80 in blue, so a tolerance of 20 can't
// pass unless it was really healed. A centre outside the picture is refused.
TEST(EffectBeauty, AcneIsHealedFromItsSurroundings) {
  const RGBQUAD skin{140, 170, 225, 255};
  CKXImage img = kxe::Flat(60, 60, skin);
  for (long y = 28; y < 33; ++y)
    for (long x = 28; x < 33; ++x) img.SetPixelColor(x, y, RGBQUAD{60, 60, 150, 255});
  img.SetPixelColor(2, 2, RGBQUAD{0, 0, 0, 255});  // outside the box: stays
  ASSERT_TRUE(img.RemoveAcne(30, 30, 16, 16));
  RGBQUAD c = img.GetPixelColor(30, 30);
  EXPECT_NEAR(c.rgbRed, skin.rgbRed, 20);
  EXPECT_NEAR(c.rgbBlue, skin.rgbBlue, 20);
  EXPECT_EQ(img.GetPixelColor(2, 2).rgbRed, 0);
  EXPECT_FALSE(img.RemoveAcne(500, 500, 16, 16));
}

// Success doesn't imply a change: the blue picture must return true and yet keep its noise
// exactly.
TEST(EffectBeauty, SkinSandingSmoothsSkinOnly) {
  CKXImage skin = kxe::Flat(80, 60, RGBQUAD{140, 170, 225, 255}), clean(skin);
  skin.EffectNoisify(8, true);
  const CKXImage noisy(skin);
  ASSERT_TRUE(skin.SkinSanding(4.0, 0.0));
  EXPECT_LT(kxt::MeanDiff(skin, clean), kxt::MeanDiff(noisy, clean));
  CKXImage sky = kxe::Flat(80, 60, RGBQUAD{230, 120, 40, 255});
  sky.EffectNoisify(8, true);
  const CKXImage before(sky);
  ASSERT_TRUE(sky.SkinSanding(4.0, 8.0));
  EXPECT_EQ(kxt::MaxDiff(sky, before), 0);
  ASSERT_TRUE(skin.SkinSanding(0.0, 0.0));
}
