#include "batch/page_command.h"

#include <sys/stat.h>

#include <cmath>
#include <string>

#include "batch/batch_run.h"
#include "kxuilib/page/page_template.h"
#include "batch/qvbatch.h"
#include "kximage/codecs/codec.h"
#include "kximage/graphicscombine.h"
#include "kximage/kxgraphics.h"
#include "platform/win/text.h"

namespace {

// The photo covering the box, cut around its centre, turned, bordered and
// masked by the outline; false when a photo does not load or the cut fails.
bool MakeSlotPiece(const WCHAR* photoPath, const ST_PageSlot& slot, const ST_PageBox& box,
                   const CKXGraphicsPath& outline, CKXImage& piece) {
  CKXImage photo;
  if (!photo.LoadxImage(photoPath, GetImageTypeByExt(photoPath))) {
    BatchPrintPath("Error : fail to load %ws\n", photoPath);
    return false;
  }
  if (!photo.IsValid()) return false;

  const float sx = static_cast<float>(box.width / static_cast<double>(photo.GetWidth()));
  const float sy = static_cast<float>(box.height / static_cast<double>(photo.GetHeight()));
  const float s = sx > sy ? sx : sy;
  const float zw = static_cast<float>(photo.GetWidth()) * s, zh = static_cast<float>(photo.GetHeight()) * s;
  photo.Zoom(static_cast<long>(zw), static_cast<long>(zh));

  const SIZE want{static_cast<LONG>(box.width), static_cast<LONG>(box.height)};
  const RECT all{0, 0, static_cast<LONG>(photo.GetWidth()), static_cast<LONG>(photo.GetHeight())};
  photo.Crop(CKXImage::CalcFitWindowSize(want, all), &piece);
  if (!piece.IsValid()) return false;

  if (static_cast<float>(slot.angle) != 0) piece.Rotate(static_cast<float>(slot.angle));
  // Outlines are top-down: draw on the picture turned upside down.
  piece.Flip(false, true);
  piece.Convert32To24();
  {
    CKXGraphics g(&piece);
    CKXPen pen(BatchColourFromARGB(slot.borderColor), static_cast<float>(slot.border));
    pen.m_nStyle = 2;
    g.DrawPath(&pen, &outline);
  }
  {
    CKXGraphics g(&piece);
    g.ClearMask();
    g.CreateMask();
    g.FillPathMask(&outline, 255);
  }
  piece.Convert24To32();
  piece.Flip(false, true);
  return true;
}

// Boxes get the limits of pictures: each a size a picture may have, placed
// where a page can be, and all the pieces cut for them together no more than
// the pictures of a file of the template's size may claim.
bool BoxesWithinLimits(const ST_PageTemplate& tpl, const std::u16string& templatePath) {
  struct stat st;
  const uint64_t fileBytes = ::stat(qv::ToUtf8(templatePath.c_str()).c_str(), &st) == 0 ? uint64_t(st.st_size) : 0;
  const uint64_t room = kx::RoomForFile(fileBytes);
  constexpr double kFar = 65535;
  uint64_t need = 0;
  for (const ST_PageBox& b : tpl.boxes) {
    if (!std::isfinite(b.x) || !std::isfinite(b.y) || !std::isfinite(b.width) || !std::isfinite(b.height) ||
        std::fabs(b.x) > kFar || std::fabs(b.y) > kFar)
      return false;
    if (b.width <= 0 || b.height <= 0) continue;  // such a slot fails on its own
    const uint64_t w = uint64_t(std::ceil(b.width)), h = uint64_t(std::ceil(b.height));
    if (!kx::SizeAllowed(w, h)) return false;
    need += w * h * 4;
    if (need > room) return false;
  }
  return true;
}

}  // namespace

bool RunPageCommand(const WCHAR* inFile, const WCHAR* outFile, const WCHAR* const* photos, int count) {
  const std::u16string templatePath = GetPageTemplatePath(inFile);
  CKXImage page;
  if (!BatchLoadPicture(page, inFile)) return false;
  BatchPrint("Page\r\n");
  CKXImage untouched;
  untouched.Copy(page, true, true, true, true);

  ST_PageTemplate tpl;
  LoadPageTemplate(tpl, templatePath.c_str());
  if (!tpl.bPaired) {
    BatchPrintPath("Error : bad page template %ws\n", templatePath.c_str());
    return false;
  }
  if (!BoxesWithinLimits(tpl, templatePath)) {
    BatchPrintPath("Error : page template %ws has a box larger than a picture may be\n", templatePath.c_str());
    return false;
  }
  const long pageHeight = static_cast<long>(page.GetHeight());
  const int slots = static_cast<int>(tpl.boxes.size());
  for (int i = 0; i < slots && i < count; ++i) {
    CKXImage piece;
    if (!MakeSlotPiece(photos[i], tpl.slots[i], tpl.boxes[i], tpl.outlines[i], piece)) return false;
    // Boxes are placed from the page's top left; the picture counts rows from the bottom.
    const long x = static_cast<long>(tpl.boxes[i].x);
    const long y = pageHeight - static_cast<long>(tpl.boxes[i].y) - static_cast<long>(piece.GetHeight());
    CGraphicsCombine::CombineImage(&page, &piece, x, y);
  }
  if (tpl.bTransparent) CGraphicsCombine::CombineImage(&page, &untouched, 0, 0);
  return BatchSavePicture(page, inFile, outFile);
}
