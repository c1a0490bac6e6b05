// The command handlers and the command table.
#include <algorithm>

#include "batch/batch_cad.h"
#include "batch/batch_run.h"
#include "batch/page_command.h"
#include "batch/qvbatch.h"
#include "kximage/graphicscombine.h"
#include "kximage/kxgraphics.h"

namespace {

typedef const WCHAR* const* Values;

// The parameter list shared by the handlers, so that all fit the one function type in the table.
// The trailing pointer has no name and no handler reads it.
#define BATCH_ARGS const WCHAR *in, const WCHAR *out, Values v, int n, void *

// The index is not checked here or in the two helpers below, so a handler first makes sure with
// BatchHasValues that n covers the highest index it reads.
long I(Values v, int i) { return BatchValueInt(v[i]); }
double D(Values v, int i) { return BatchValueDec(v[i]); }
float F(Values v, int i) { return static_cast<float>(BatchValueDec(v[i])); }

// Turned upside down, alpha with it, selection not.
bool FlipPicture(CKXImage& img) { return img.Flip(false, true); }

// The pattern the simple handlers follow: check the count, read the values into locals, then pass
// a lambda that changes the picture in place. Capturing by reference is enough because the run
// calls the lambda before it returns.
bool BatchCmdSkinSanding(BATCH_ARGS) {
  if (!BatchHasValues(n, 2)) return false;
  // Values are read before the run starts, not inside the lambda. BatchRunPicture asks
  // BatchValuesRead before it loads; a value first read inside the lambda would be noticed only at
  // the save, after all the work.
  double a = I(v, 0), b = I(v, 1);
  return BatchRunPicture(in, out, "SkinSanding", [&](CKXImage& img) { return img.SkinSanding(a, b); });
}

bool BatchCmdResize(BATCH_ARGS) {
  if (!BatchHasValues(n, 2)) return false;
  long w = I(v, 0), h = I(v, 1);
  // A false result from the operation ends the run without a save, and the command's name goes
  // into the message about refused values.
  return BatchRunPicture(in, out, "Resize", [&](CKXImage& img) { return img.Zoom(w, h); });
}

bool BatchCmdRotaryZoom(BATCH_ARGS) {
  if (!BatchHasValues(n, 3)) return false;
  float a = F(v, 0), zx = F(v, 1), zy = F(v, 2);
  return BatchRunPicture(in, out, "RotaryZoom", [&](CKXImage& img) { return img.RotaryZoom(a, zx, zy); });
}

bool BatchCmdFrame(BATCH_ARGS) {
  if (!BatchHasValues(n, 3)) return false;
  // A null path becomes an empty text, so neither call that takes framePath is handed a null
  // pointer.
  const WCHAR* framePath = v[0] ? v[0] : u"";
  // Read as a whole number and only then made a float, so fractions of a zoom step cannot be
  // given.
  float zoom = static_cast<float>(I(v, 1));
  int kind = static_cast<int>(I(v, 2));
  return BatchRunPicture(in, out, "Frame", [&](CKXImage& img) {
    // A frame that does not load is not reported: the picture is saved without one.
    CKXImage frame;
    frame.LoadxImage(framePath, GetImageTypeByExt(framePath));
    if (frame.IsValid()) CGraphicsCombine::CombineFrame(&img, &frame, zoom, kind);
    return true;
  });
}

// Grey depends on the pixel alone, so a JPEG may go through in bands. The final true tells the
// banded run that every resulting pixel is grey; Threshold passes it too, the other banded
// commands leave it false.
bool BatchCmdGrayScale(BATCH_ARGS) {
  return BatchRunPointPicture(in, out, "GrayScale", [](CKXImage& img) { return img.EffectGrayScale(); }, true);
}

bool BatchCmdColorTone(BATCH_ARGS) {
  if (!BatchHasValues(n, 2)) return false;
  // The first value is a colour and goes through its own reader, the second is a plain number.
  RGBQUAD c = BatchValueColour(v[0]);
  long amount = I(v, 1);
  return BatchRunPicture(in, out, "ColorTone", [&](CKXImage& img) { return img.EffectColorTone(c, amount); });
}

bool BatchCmdMosaic(BATCH_ARGS) {
  if (!BatchHasValues(n, 1)) return false;
  long a = I(v, 0);
  return BatchRunPicture(in, out, "Mosaic", [&](CKXImage& img) { return img.EffectMosaic(a); });
}

bool BatchCmdInvert(BATCH_ARGS) {
  // In the banded run the lambda can be called several times for one file, each time with a part
  // of it. It must therefore keep no state between calls and must not rely on the picture's full
  // height.
  return BatchRunPointPicture(in, out, "Invert", [](CKXImage& img) { return img.EffectInvert(); });
}

bool BatchCmdBlurMotion(BATCH_ARGS) {
  if (!BatchHasValues(n, 2)) return false;
  long a = I(v, 0), b = I(v, 1);
  return BatchRunPicture(in, out, "BlurMotion", [&](CKXImage& img) { return img.EffectBlurMotion(a, b); });
}

bool BatchCmdBlurRadial(BATCH_ARGS) {
  if (!BatchHasValues(n, 3)) return false;
  long a = I(v, 0);
  double x = D(v, 1), y = D(v, 2);
  return BatchRunPicture(in, out, "BlurRadial", [&](CKXImage& img) { return img.EffectBlurRadial(a, x, y); });
}

bool BatchCmdBlurZoom(BATCH_ARGS) {
  if (!BatchHasValues(n, 3)) return false;
  long a = I(v, 0);
  double x = D(v, 1), y = D(v, 2);
  return BatchRunPicture(in, out, "BlurZoom", [&](CKXImage& img) { return img.EffectBlurZoom(a, x, y); });
}

bool BatchCmdNoisify(BATCH_ARGS) {
  if (!BatchHasValues(n, 2)) return false;
  long a = I(v, 0);
  // Any number other than 0 turns this on.
  bool mono = I(v, 1) != 0;
  return BatchRunPicture(in, out, "Noisify", [&](CKXImage& img) { return img.EffectNoisify(a, mono); });
}

bool BatchCmdSplash(BATCH_ARGS) {
  if (!BatchHasValues(n, 1)) return false;
  long a = I(v, 0);
  return BatchRunPicture(in, out, "Splash", [&](CKXImage& img) { return img.EffectSplash(a); });
}

bool BatchCmdPosterize(BATCH_ARGS) {
  if (!BatchHasValues(n, 1)) return false;
  long a = I(v, 0);
  return BatchRunPointPicture(in, out, "Posterize", [&](CKXImage& img) { return img.EffectPosterize(a); });
}

bool BatchCmdGrid3D(BATCH_ARGS) {
  if (!BatchHasValues(n, 2)) return false;
  long a = I(v, 0), b = I(v, 1);
  return BatchRunPicture(in, out, "Grid3D", [&](CKXImage& img) {
    // The effect works on the picture turned upside down, and the second turn brings it upright
    // again. Its result is kept in ok meanwhile, so the picture is turned back whether or not the
    // effect succeeded, and a refusal still reaches the run.
    FlipPicture(img);
    const bool ok = img.Effect3DGrid(a, b);
    FlipPicture(img);
    return ok;
  });
}

bool BatchCmdShift(BATCH_ARGS) {
  if (!BatchHasValues(n, 1)) return false;
  long a = I(v, 0);
  return BatchRunPicture(in, out, "Shift", [&](CKXImage& img) { return img.EffectShift(a); });
}

bool BatchCmdRibbon(BATCH_ARGS) {
  if (!BatchHasValues(n, 2)) return false;
  long a = I(v, 0), b = I(v, 1);
  return BatchRunPicture(in, out, "Ribbon", [&](CKXImage& img) { return img.EffectRibbon(a, b); });
}

bool BatchCmdBulge(BATCH_ARGS) {
  if (!BatchHasValues(n, 3)) return false;
  long a = I(v, 0);
  double x = D(v, 1), y = D(v, 2);
  return BatchRunPicture(in, out, "Bulge", [&](CKXImage& img) {
    // Turned before and after as in Grid3D. x and y are handed over unchanged, so they apply to
    // the turned picture; dropping the two turns would move the effect vertically.
    FlipPicture(img);
    const bool ok = img.EffectBulge(a, x, y);
    FlipPicture(img);
    return ok;
  });
}

bool BatchCmdTwist(BATCH_ARGS) {
  if (!BatchHasValues(n, 4)) return false;
  long a = I(v, 0);
  // Read as a decimal and cut to a whole number towards zero: 12.9 becomes 12.
  long size = static_cast<long>(D(v, 1));
  double x = D(v, 2), y = D(v, 3);
  return BatchRunPicture(in, out, "Twist", [&](CKXImage& img) { return img.EffectTwist(a, size, x, y); });
}

bool BatchCmdIllusion(BATCH_ARGS) {
  if (!BatchHasValues(n, 1)) return false;
  long a = I(v, 0);
  return BatchRunPicture(in, out, "Illusion", [&](CKXImage& img) { return img.EffectIllusion(a); });
}

bool BatchCmdWave(BATCH_ARGS) {
  if (!BatchHasValues(n, 3)) return false;
  long a = I(v, 0), b = I(v, 1);
  double phase = D(v, 2);
  return BatchRunPicture(in, out, "Wave", [&](CKXImage& img) { return img.EffectWave(a, b, phase); });
}

bool BatchCmdRipple(BATCH_ARGS) {
  if (!BatchHasValues(n, 3)) return false;
  long a = I(v, 0), b = I(v, 1);
  // As with Noisify, 0 means false and every other number true.
  bool sine = I(v, 2) != 0;
  return BatchRunPicture(in, out, "Ripple", [&](CKXImage& img) { return img.EffectRipple(a, b, sine); });
}

bool BatchCmdTileReflection(BATCH_ARGS) {
  if (!BatchHasValues(n, 3)) return false;
  long a = I(v, 0), b = I(v, 1), c = I(v, 2);
  return BatchRunPicture(in, out, "TileReflection", [&](CKXImage& img) { return img.EffectTileReflection(a, b, c); });
}

// "Blinds" and "Threshold2": no operation, success at once.
bool BatchCmdBlinds(BATCH_ARGS) { return true; }

bool BatchCmdRaiseFrame(BATCH_ARGS) {
  if (!BatchHasValues(n, 1)) return false;
  long a = I(v, 0);
  return BatchRunPicture(in, out, "RaiseFrame", [&](CKXImage& img) { return img.EffectRaiseFrame(a); });
}

bool BatchCmdHalftoneM3(BATCH_ARGS) {
  return BatchRunPicture(in, out, "HalftoneM3", [](CKXImage& img) { return img.EffectHalftoneM3(); });
}

bool BatchCmdThreshold(BATCH_ARGS) {
  if (!BatchHasValues(n, 1)) return false;
  long a = I(v, 0);
  // The result is grey, so the last argument is true as for GrayScale.
  return BatchRunPointPicture(in, out, "Threshold", [&](CKXImage& img) { return img.EffectThreshold(a); }, true);
}

bool BatchCmdSolarize(BATCH_ARGS) {
  if (!BatchHasValues(n, 1)) return false;
  long a = I(v, 0);
  return BatchRunPointPicture(in, out, "Solarize", [&](CKXImage& img) { return img.EffectSolarize(a); });
}

bool BatchCmdBrightnessContrast(BATCH_ARGS) {
  if (!BatchHasValues(n, 2)) return false;
  long a = I(v, 0), b = I(v, 1);
  return BatchRunPointPicture(in, out, "BrightnessContrast",
                         [&](CKXImage& img) { return img.EffectBrightnessContrast(a, b); });
}

bool BatchCmdHueSaturation(BATCH_ARGS) {
  if (!BatchHasValues(n, 2)) return false;
  long a = I(v, 0), b = I(v, 1);
  return BatchRunPicture(in, out, "HueSaturation", [&](CKXImage& img) { return img.EffectHueSaturation(a, b); });
}

bool BatchCmdGamma(BATCH_ARGS) {
  if (!BatchHasValues(n, 1)) return false;
  long a = I(v, 0);
  return BatchRunPointPicture(in, out, "Gamma", [&](CKXImage& img) { return img.EffectGamma(a); });
}

bool BatchCmdShiftRGB(BATCH_ARGS) {
  if (!BatchHasValues(n, 3)) return false;
  long r = I(v, 0), g = I(v, 1), b = I(v, 2);
  return BatchRunPointPicture(in, out, "ShiftRGB", [&](CKXImage& img) { return img.EffectShiftRGB(r, g, b); });
}

// FlipPicture already has the shape of an operation and is passed as it is. Rows change places,
// the last becoming the first, so the picture has to be whole and the banded run is not possible.
bool BatchCmdFlip(BATCH_ARGS) { return BatchRunPicture(in, out, "Flip", FlipPicture); }

bool BatchCmdMirror(BATCH_ARGS) {
  // Unlike Flip, this moves pixels only within their own row, which is what the banded run
  // requires.
  return BatchRunPointPicture(in, out, "Mirror", [](CKXImage& img) { return img.Mirror(false, true); });
}

bool BatchCmdInvertedImage(BATCH_ARGS) {
  if (!BatchHasValues(n, 3)) return false;
  float r = F(v, 0), g = F(v, 1), b = F(v, 2);
  return BatchRunPicture(in, out, "InvertedImage", [&](CKXImage& img) { return img.EffectInvertedImage(r, g, b); });
}

// The values go on as they came; neither their count nor their content is looked at here.
bool BatchCmdPage(BATCH_ARGS) { return RunPageCommand(in, out, v, n); }

bool BatchCmdAutoControst(BATCH_ARGS) {
  return BatchRunPicture(in, out, "AutoControst", [](CKXImage& img) { return img.AutoControst(); });
}

bool BatchCmdAutoLevel(BATCH_ARGS) {
  return BatchRunPicture(in, out, "AutoLevel", [](CKXImage& img) { return img.AutoLevel(); });
}

// The background of a portrait replaced by a vertical gradient from A to B.
bool BatchCmdAutoPhotoBG(BATCH_ARGS) {
  // One colour is enough; the second is optional.
  if (!BatchHasValues(n, 1)) return false;
  RGBQUAD a = BatchValueColour(v[0]);
  // The second colour counts only when exactly two values were given. Otherwise b equals a and the
  // gradient is one flat colour.
  RGBQUAD b = n == 2 ? BatchValueColour(v[1]) : a;
  CKXImage photo;
  // Loading and saving are done here rather than through BatchRunPicture, because the picture
  // saved at the end is the gradient and not the one that was loaded.
  if (!BatchLoadPicture(photo, in)) return false;
  BatchPrint("AutoPhotoBG\r\n");
  // Two steps lead to 32 bits: anything below 24 is raised to 24, then 24 gains an alpha channel.
  // An 8-bit photo takes both. The alpha is needed because the result of Cutout is read from it
  // further down.
  if (photo.GetBpp() < 24) photo.IncreaseBpp(24);
  if (photo.IsValid24bits()) photo.Convert24To32();
  // Kept as signed numbers, since the rows of the hints are found by subtracting from H.
  const long W = static_cast<long>(photo.GetWidth()), H = static_cast<long>(photo.GetHeight());
  const RECT R{0, 0, static_cast<LONG>(W), static_cast<LONG>(H)};

  CKXImage gradient;
  // Copying gives the gradient the photo's size and depth. This has to come after the conversion
  // to 32 bits and before Cutout changes the photo.
  gradient.Copy(photo, true, true, true, true);
  // The selection spans the whole picture, so the fill is not held to a part of it.
  gradient.SelectionAddRectKX(R, 255);
  gradient.FillGradient(a, b, 1);
  // Turning the filled picture exchanges the ends of the gradient, which decides which colour lies
  // at the top.
  FlipPicture(gradient);

  // Hints for the cut-out: red is background, green foreground.
  CKXImage mask;
  mask.Create(W, H, 32, 0);
  // Every pixel starts at zero, alpha included, so only the four rectangles set below carry a
  // hint.
  mask.SetRectColor(R, RGBQUAD{0, 0, 0, 0}, true);
  // The number holds red in its lowest byte, as a Windows COLORREF does, so 0x0000FF is red.
  RGBQUAD red = CKXGraphicsColor::RGBtoRGBQUAD(0x0000FF);
  RGBQUAD green = CKXGraphicsColor::RGBtoRGBQUAD(0x00FF00);
  // Alpha 255 sets the hints apart from the untouched pixels, whose alpha is 0.
  red.rgbReserved = green.rgbReserved = 255;
  // The hints are laid out top-down (background in the upper corners);
  // the picture counts rows from the bottom.
  auto hint = [&](double l, double t, double r, double btm, RGBQUAD c) {
    // Fractions become pixels, with rows counted from the bottom. For a picture 800 wide and 1000
    // high, the first hint covers columns 0 to 80 and rows 1000 down to 700, which is the top 30
    // percent at the left edge.
    mask.SetRectColor(long(l * W), H - long(t * H), long(r * W), H - long(btm * H), c, true);
  };
  hint(0, 0, 0.1, 0.3, red);
  hint(0.9, 0, 1.0, 0.3, red);
  // Foreground is a middle column and a wider band low in the picture, roughly the head and
  // shoulders of a portrait. The two overlap, which does no harm as they have the same colour.
  hint(0.4, 0.2, 0.6, 0.8, green);
  hint(0.2, 0.7, 0.8, 0.9, green);
  // The cut-out is left in the photo itself: pixels with alpha 0 afterwards are background.
  photo.Cutout(&mask, 500, 500);

  // The hints have served their purpose, so the same picture is used again as the blend mask. It
  // is blackened first, or leftover red and green would take part in the blend.
  mask.SetRectColor(R, RGBQUAD{0, 0, 0, 255}, false);
  const RGBQUAD white{255, 255, 255, 255};
  // Any alpha above 0 counts as foreground, so 1 and 255 both become white. The mask is hard-edged
  // at this point; the blur that follows softens the border.
  for (long y = 0; y < H; ++y)
    for (long x = 0; x < W; ++x)
      if (photo.GetPixelColor(x, y, true).rgbReserved != 0) mask.SetPixelColor(x, y, white, false);
  float mw = static_cast<float>(mask.GetWidth()), mh = static_cast<float>(mask.GetHeight());
  // The blur grows with the picture so that the soft edge keeps its proportion. Up to 500 pixels a
  // side it is 4; at 2000 by 1500 the largest factor is 4, giving 16.
  mask.GaussianBlur(4.0f * std::max({1.0f, mw / 500.0f, mh / 500.0f}));

  // The gradient is the target and the photo is laid over it through the mask, so the finished
  // picture is in gradient.
  CGraphicsCombine::CombineImageMask(&gradient, &photo, &mask, 0, 0, 255);
  // The format follows the input's extension, so this matters when the input is a JPEG.
  gradient.SetJpegQuality(100);
  return BatchSavePicture(gradient, in, out);
}

bool BatchCmdFaceLift(BATCH_ARGS) {
  return BatchRunPicture(in, out, "FaceLift", [](CKXImage& img) {
    // No values to refuse: a picture without a face is saved unchanged.
    img.FaceLift();
    return true;
  });
}

bool BatchCmdEyeEnlarge(BATCH_ARGS) {
  return BatchRunPicture(in, out, "EyeEnlarge", [](CKXImage& img) {
    // No values to refuse: a picture without a face is saved unchanged.
    img.EyeEnlarge();
    return true;
  });
}

// Beauty operations chosen by the bits of one mask, in a fixed order.
bool BatchCmdAutoCosmet(BATCH_ARGS) {
  if (!BatchHasValues(n, 1)) return false;
  // Each bit chooses one step: 5 is 4 + 1 and runs FaceLift, then SkinSanding. With 0 no step
  // runs, and the picture is loaded and saved as it is.
  long bits = I(v, 0);
  // Refused before anything is loaded or written.
  if (!BatchValuesRead()) return false;
  CKXImage img;
  if (!BatchLoadPicture(img, in)) return false;
  // The steps run in the order 8, 4, 1, 2, not by rising bit value. Each works on the result of
  // the one before, so changing the order changes the picture.
  if (bits & 8) {
    BatchPrint("EyeEnlarge\r\n");
    img.EyeEnlarge();
  }
  if (bits & 4) {
    BatchPrint("FaceLift\r\n");
    img.FaceLift();
  }
  if (bits & 1) {
    BatchPrint("SkinSanding\r\n");
    // Fixed strengths take the place of the two values that the SkinSanding command reads.
    img.SkinSanding(4.0, 8.0);
  }
  if (bits & 2) {
    BatchPrint("AutoLevel\r\n");
    img.AutoLevel();
  }
  return BatchSavePicture(img, in, out);
}

// The three CAD handlers differ only in the command they pass. The values stay unread here because
// RunCadCommand turns them into arguments for Qt first.
bool BatchCmdCADtoImage(BATCH_ARGS) { return RunCadCommand(CAD_TO_IMAGE, in, out, v, n); }
bool BatchCmdCADtoSVG(BATCH_ARGS) { return RunCadCommand(CAD_TO_SVG, in, out, v, n); }
bool BatchCmdCADtoPDF(BATCH_ARGS) { return RunCadCommand(CAD_TO_PDF, in, out, v, n); }

}  // namespace

// Pairs each command name with its handler. The row of nulls marks the end, so new commands go
// above it. A handler may serve several names, as Blinds and Threshold2 show.
const ST_BatchCommand gBatchCommands[] = {
    {u"SkinSanding", BatchCmdSkinSanding, nullptr},
    {u"Resize", BatchCmdResize, nullptr},
    {u"RotaryZoom", BatchCmdRotaryZoom, nullptr},
    {u"Frame", BatchCmdFrame, nullptr},
    {u"GrayScale", BatchCmdGrayScale, nullptr},
    {u"ColorTone", BatchCmdColorTone, nullptr},
    {u"Mosaic", BatchCmdMosaic, nullptr},
    {u"Invert", BatchCmdInvert, nullptr},
    {u"BlurMotion", BatchCmdBlurMotion, nullptr},
    {u"BlurRadial", BatchCmdBlurRadial, nullptr},
    {u"BlurZoom", BatchCmdBlurZoom, nullptr},
    {u"Noisify", BatchCmdNoisify, nullptr},
    {u"Splash", BatchCmdSplash, nullptr},
    {u"Posterize", BatchCmdPosterize, nullptr},
    {u"Grid3D", BatchCmdGrid3D, nullptr},
    {u"Shift", BatchCmdShift, nullptr},
    {u"Ribbon", BatchCmdRibbon, nullptr},
    {u"Bulge", BatchCmdBulge, nullptr},
    {u"Twist", BatchCmdTwist, nullptr},
    {u"Illusion", BatchCmdIllusion, nullptr},
    {u"Wave", BatchCmdWave, nullptr},
    {u"Ripple", BatchCmdRipple, nullptr},
    {u"TileReflection", BatchCmdTileReflection, nullptr},
    {u"Blinds", BatchCmdBlinds, nullptr},
    {u"RaiseFrame", BatchCmdRaiseFrame, nullptr},
    {u"HalftoneM3", BatchCmdHalftoneM3, nullptr},
    {u"Threshold", BatchCmdThreshold, nullptr},
    {u"Threshold2", BatchCmdBlinds, nullptr},
    {u"Solarize", BatchCmdSolarize, nullptr},
    {u"BrightnessContrast", BatchCmdBrightnessContrast, nullptr},
    {u"HueSaturation", BatchCmdHueSaturation, nullptr},
    {u"Gamma", BatchCmdGamma, nullptr},
    {u"ShiftRGB", BatchCmdShiftRGB, nullptr},
    {u"Flip", BatchCmdFlip, nullptr},
    {u"Mirror", BatchCmdMirror, nullptr},
    {u"InvertedImage", BatchCmdInvertedImage, nullptr},
    {u"Page", BatchCmdPage, nullptr},
    {u"AutoControst", BatchCmdAutoControst, nullptr},
    {u"AutoLevel", BatchCmdAutoLevel, nullptr},
    {u"AutoPhotoBG", BatchCmdAutoPhotoBG, nullptr},
    {u"FaceLift", BatchCmdFaceLift, nullptr},
    {u"EyeEnlarge", BatchCmdEyeEnlarge, nullptr},
    {u"AutoCosmet", BatchCmdAutoCosmet, nullptr},
    {u"CADtoImage", BatchCmdCADtoImage, nullptr},
    {u"CADtoSVG", BatchCmdCADtoSVG, nullptr},
    {u"CADtoPDF", BatchCmdCADtoPDF, nullptr},
    {nullptr, nullptr, nullptr},
};
