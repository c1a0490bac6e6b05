#include "batch/page_command.h"

#include "batch/batch_run.h"
#include "kxuilib/page/page_template.h"
#include "batch/qvbatch.h"
#include "kximage/graphicscombine.h"
#include "kximage/kxgraphics.h"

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
