// The context bar's strips in an editor frame: which strip each tool shows,
// the records they keep and what reaches the active view.
#include <QCheckBox>
#include <QDockWidget>
#include <QProcess>

#include "kxuilib/controls/num_edit.h"
#include "kxuilib/controls/pickers.h"
#include "kxuilib/shapes/shapeinfo.h"
#include "platform/ui/color_button.h"
#include "tools/editor/editor_ids.h"
#include "tools/editor/strips/editor_strips.h"
#include "tools/editor/tests/editor_test_env.h"

namespace {

using editortest::EditorFixture;
using editortest::WritePicture;

// Each test opens a small picture, selects a tool through the frame, works the strip's controls by
// id and then reads the result in the frame's tool settings, the active view or both. Strips hang
// off the context bar, which is fetched afresh through Bar(), so a picture must be open and the
// tool selected before a strip's values mean anything.
class EditorStripsTest : public EditorFixture {
 protected:
  CDlgEditorContextBar* Bar() { return GetEditorContextBar(); }
  // The cast to CDialog is unchecked, so the strip must really be a dialog. The cast to CQVNumEdit
  // is checked: an id that belongs to another kind of control gives null, which Type() would then
  // dereference.
  CQVNumEdit* Edit(QWidget* strip, UINT id) { return qobject_cast<CQVNumEdit*>(static_cast<qv::CDialog*>(strip)->GetDlgItem(id)); }
  void Type(CQVNumEdit* e, int v) {
    e->setText(QString::number(v));
    // Qt raises textEdited for a user's typing but not for setText, so it is emitted by hand.
    // Without it the strip would show the number and never act on it.
    emit e->textEdited(e->text());
  }
};

TEST_F(EditorStripsTest, EachToolShowsItsStrip) {
  ASSERT_TRUE(Open(WritePicture(TempPath("a.png"), editortest::TestPicture(600, 400))));
  CDlgEditorContextBar* bar = Bar();
  ASSERT_TRUE(bar);
  // Several commands share one strip, which works in a different mode for each tool. A null strip
  // means that the whole bar must be hidden.
  const struct {
    UINT command;
    QWidget* strip;
  } rows[] = {{ID_TOOL_CROP, bar->m_pCrop},    {ID_TOOL_LINE, bar->m_pLine},      {ID_TOOL_BRUSH, bar->m_pPaint},
              {ID_TOOL_PEN, bar->m_pPaint},    {ID_TOOL_ERASER, bar->m_pPaint},   {ID_TOOL_GRADIENT, bar->m_pGradient},
              {ID_TOOL_MOSAIC, bar->m_pPen},   {ID_TOOL_BLUR, bar->m_pPen},       {ID_TOOL_STAMP, bar->m_pPen},
              {ID_TOOL_WARP_GROW, bar->m_pPen}, {ID_TOOL_SELECT_RECT, nullptr},   {ID_TOOL_FILL, nullptr}};
  for (const auto& r : rows) {
    frame->SelectTool(r.command);
    if (!r.strip) {
      EXPECT_FALSE(frame->GetContextBar()->isVisible()) << r.command;
      // With the bar hidden, the strip it last showed is of no interest, so the remaining checks
      // are skipped.
      continue;
    }
    EXPECT_TRUE(frame->GetContextBar()->isVisible()) << r.command;
    EXPECT_EQ(bar->GetShownStrip(), r.strip) << r.command;
    // The casts give the list a single element type. isVisibleTo(bar) asks whether a strip would
    // show inside the bar, whatever the state of the windows above it, so exactly one of the five
    // must answer yes.
    for (QWidget* w : {(QWidget*)bar->m_pCrop, (QWidget*)bar->m_pLine, (QWidget*)bar->m_pPaint, (QWidget*)bar->m_pPen,
                       (QWidget*)bar->m_pGradient})
      EXPECT_EQ(w->isVisibleTo(bar), w == r.strip) << r.command;
  }
  // History keeps the strip that was up.
  frame->SelectTool(ID_TOOL_LINE);
  frame->SelectTool(ID_TOOL_HISTORY);
  EXPECT_EQ(bar->GetShownStrip(), bar->m_pLine);
}

TEST_F(EditorStripsTest, WarperRangeIsHalfTheSmallerSide) {
  ASSERT_TRUE(Open(WritePicture(TempPath("a.png"), editortest::TestPicture(600, 400))));
  CDlgEditorContextBar* bar = Bar();
  frame->SelectTool(ID_TOOL_WARP_GROW);
  EXPECT_EQ(bar->m_pPen->m_nSizeMin, 3);
  // The picture is 600 x 400, so the limit is 400 / 2 = 200.
  EXPECT_EQ(bar->m_pPen->m_nSizeMax, 200);
  EXPECT_FALSE(bar->m_pPen->GetDlgItem(1058)->isVisibleTo(bar->m_pPen));
  frame->SelectTool(ID_TOOL_BLUR);
  // Blur shares the strip but has a fixed limit of 100 here, so the warp tool's range must not
  // stay behind after the switch.
  EXPECT_EQ(bar->m_pPen->m_nSizeMax, 100);
  frame->SelectTool(ID_TOOL_MOSAIC);
  EXPECT_TRUE(bar->m_pPen->GetDlgItem(1058)->isVisibleTo(bar->m_pPen));
}

TEST_F(EditorStripsTest, PaintModesKeepTheirOwnRecords) {
  CPicEditView* v = Open(WritePicture(TempPath("a.png")));
  ASSERT_TRUE(v);
  CDlgEditorPaint* paint = Bar()->m_pPaint;
  frame->SelectTool(ID_TOOL_BRUSH);
  Type(Edit(paint, 1057), 77);
  Type(Edit(paint, 1058), 50);
  EXPECT_EQ(v->m_nBrushSize, 77);
  // 50 % of 255 is 127.5 and the fraction is dropped, so 127 is stored.
  EXPECT_EQ(frame->m_toolSettings.m_brush.m_nOpacity, 127);
  // 100 % is 255.
  Type(Edit(paint, 1058), 100);
  EXPECT_EQ(v->m_nBrushOpacity, 255);
  // Goes back to 50 so that the return from the eraser below has a value other than the full 100
  // to bring back.
  Type(Edit(paint, 1058), 50);
  frame->SelectTool(ID_TOOL_ERASER);
  EXPECT_TRUE(paint->GetDlgItem(1558)->isVisibleTo(paint));
  // The eraser gets a size of its own. If both modes shared one record, the brush would come back
  // with 9 instead of 77.
  Type(Edit(paint, 1057), 9);
  frame->SelectTool(ID_TOOL_BRUSH);
  EXPECT_FALSE(paint->GetDlgItem(1558)->isVisibleTo(paint));
  EXPECT_EQ(Edit(paint, 1057)->GetValue(), 77);
  // The stored 127 is 49.8 %, so showing 50 again depends on rounding when the record is read
  // back; truncating would show 49 and lose one percent at each switch.
  EXPECT_EQ(Edit(paint, 1058)->GetValue(), 50);
  // Automatic step: size / 4, and the step controls stay off.
  Type(Edit(paint, 1057), 50);
  // The division is in whole numbers: 50 / 4 gives 12.
  EXPECT_EQ(v->m_nBrushSpacing, 12);
  EXPECT_FALSE(paint->GetDlgItem(1425)->isEnabled());
  // click() toggles the box and raises the clicked signal as a mouse would, so the strip's handler
  // runs and frees the step controls.
  static_cast<QCheckBox*>(paint->GetDlgItem(1516))->click();
  EXPECT_TRUE(paint->GetDlgItem(1425)->isEnabled());
}

TEST_F(EditorStripsTest, PenCellsSetTheSizeAndFamiliesReachTheView) {
  CPicEditView* v = Open(WritePicture(TempPath("a.png")));
  ASSERT_TRUE(v);
  CDlgEditorPaint* paint = Bar()->m_pPaint;
  frame->SelectTool(ID_TOOL_PEN);
  EXPECT_EQ(paint->GetTextureName(), "pen.webp");
  EXPECT_EQ(static_cast<CImageListPicker*>(paint->GetDlgItem(1434))->count(), 8);
  // The four sizes repeat in cells 4 to 7, so a size alone does not identify a cell. That is why
  // the tip index is checked next to it.
  const int sizes[8] = {3, 10, 30, 50, 3, 10, 30, 50};
  for (int cell = 0; cell < 8; ++cell) {
    paint->ChooseTexture(cell);
    EXPECT_EQ(v->m_nBrushSize, sizes[cell]) << cell;
    EXPECT_EQ(v->m_nBrushTip, cell);
  }
  // In Brush mode the size does not follow the tip.
  frame->SelectTool(ID_TOOL_BRUSH);
  Type(Edit(paint, 1057), 40);
  // For the Pen, cell 4 would set the size to 3; here the typed 40 has to survive.
  paint->ChooseTexture(4);
  EXPECT_EQ(v->m_nBrushSize, 40);
  paint->ChooseFamily(32930);
  EXPECT_EQ(paint->GetTextureName(), "Nature.webp");
  // The new family has 16 cells against the Pen's 8, which shows that the picker was refilled and
  // not just renamed.
  EXPECT_EQ(static_cast<CImageListPicker*>(paint->GetDlgItem(1434))->count(), 16);
  EXPECT_EQ(v->m_nBrushSet, 2);
  // The Pen keeps its own family.
  frame->SelectTool(ID_TOOL_PEN);
  EXPECT_EQ(paint->GetTextureName(), "pen.webp");
}

TEST_F(EditorStripsTest, CropRatiosAndAssignRatio) {
  CPicEditView* v = Open(WritePicture(TempPath("a.png"), editortest::TestPicture(1000, 800)));
  ASSERT_TRUE(v);
  frame->SelectTool(ID_TOOL_CROP);
  CDlgEditorCrop* crop = Bar()->m_pCrop;
  auto* list = static_cast<CQVComboBox*>(crop->GetDlgItem(1428));
  ASSERT_EQ(list->count(), 27);
  EXPECT_EQ(list->itemText(21), "16:9");
  // Ratios are kept as height over width, so 16:9 is 9 / 16 = 0.5625. Multiplying a width by the
  // ratio gives the height.
  EXPECT_FLOAT_EQ(CDlgEditorCrop::RatioOf(21), 0.5625f);
  EXPECT_FLOAT_EQ(CDlgEditorCrop::RatioOf(4), CDlgEditorCrop::RatioOf(16));
  EXPECT_FLOAT_EQ(CDlgEditorCrop::RatioOf(5), 5.f / 7);
  v->SetHandleRect(10, 10, 801, 300);
  // The strip has to know the rectangle's size before a ratio is chosen, because the new height is
  // worked out from the width of 801.
  crop->ShowSize(801, 300);
  crop->OnRatioChosen(21);
  // 801 * 0.5625 is 450.56, which falls on different sides of the two rules: choosing from the
  // list gives 450, typing the width gives 451.
  EXPECT_EQ(crop->m_nHeight, 450u);  // chosen: truncated
  Type(Edit(crop, 1057), 801);
  EXPECT_EQ(crop->m_nHeight, 451u);  // typed: rounded
  // The typed size also has to reach the rectangle in the view, not only the strip's own fields.
  EXPECT_FLOAT_EQ(v->GetHandleBounds().h, 451);
  // Assign Ratio 4:3, then a width of 0 that changes nothing.
  crop->askRatio = [](unsigned& w, unsigned& h) {
    // askRatio stands in for the prompt: the values go in and out through the references, and
    // returning true means the user accepted. 4:3 then becomes 3 / 4 = 0.75.
    w = 4;
    h = 3;
    return true;
  };
  crop->OnRatioChosen(26);
  EXPECT_EQ(list->itemText(26), "Assign Ratio 4:3");
  EXPECT_FLOAT_EQ(frame->m_toolSettings.m_fHandleRatio, 0.75f);
  crop->askRatio = [](unsigned& w, unsigned& h) {
    // The second prompt must open with the pair entered before, not with defaults.
    EXPECT_EQ(w, 4u);
    EXPECT_EQ(h, 3u);
    // A ratio is height over width, so a width of 0 has no usable result. Even though the prompt
    // is accepted, the former 0.75 must stay.
    w = 0;
    return true;
  };
  crop->OnRatioChosen(26);
  EXPECT_FLOAT_EQ(frame->m_toolSettings.m_fHandleRatio, 0.75f);
  // Ok crops to the typed size at the rectangle's place.
  crop->OnRatioChosen(21);
  // 320 * 0.5625 is exactly 180, so the rounding rule plays no part in the canvas size checked
  // below.
  Type(Edit(crop, 1057), 320);
  crop->OnCrop();
  EXPECT_EQ(v->GetCanvas().GetWidth(), 320);
  EXPECT_EQ(v->GetCanvas().GetHeight(), 180);
  // Cancel leaves no handles.
  v->SetHandleRect(0, 0, 50, 50);
  crop->OnCancelCrop();
  EXPECT_FALSE(v->HasHandleRect());
}

TEST_F(EditorStripsTest, TheCropToolStartsFromTheSelectionAndOkCropsToIt) {
  CPicEditView* v = Open(WritePicture(TempPath("a.png"), editortest::TestPicture(300, 200)));
  ASSERT_TRUE(v);
  // At zoom 1 a canvas pixel is one client pixel, so the mouse points below meet whole canvas
  // pixels and the selection gets exact sides.
  v->SetZoom(1.f);
  // Taken before the crop, which replaces the pixels that the last comparison needs.
  const QImage before = editortest::Merged(v);
  frame->SelectTool(ID_TOOL_SELECT_RECT);
  auto client = [v](int x, int y) {
    const POINT c = v->GetCanvas().CanvasToClient(POINT{x, y});
    return QPoint(c.x, c.y);
  };
  v->OnLButtonDown(1u, client(40, 30));
  // Eight steps of 15 and 10 pixels lead from (40, 30) to (160, 110), which makes the selection
  // 120 x 80.
  for (int i = 1; i <= 8; ++i) v->OnMouseMove(1u, client(40 + 15 * i, 30 + 10 * i));
  v->OnLButtonUp(0, client(160, 110));
  ASSERT_TRUE(v->GetCanvas().GetCurrentLayer()->Image().SelectionIsValid());
  frame->SelectTool(ID_TOOL_CROP);
  CDlgEditorCrop* crop = Bar()->m_pCrop;
  EXPECT_EQ(crop->m_nWidth, 120u);
  EXPECT_EQ(crop->m_nHeight, 80u);
  EXPECT_EQ(Edit(crop, 1057)->text(), "120");
  EXPECT_EQ(Edit(crop, 1069)->text(), "80");
  EXPECT_EQ(v->m_nHandleMode, 2);
  crop->OnCrop();
  EXPECT_EQ(v->GetCanvas().GetWidth(), 120);
  EXPECT_EQ(v->GetCanvas().GetHeight(), 80);
  // The selection's corner becomes the new origin, so the old pixel (40, 30) must now be at (0,
  // 0). The size alone would not reveal a crop taken from the wrong place.
  EXPECT_EQ(editortest::Merged(v).pixel(0, 0), before.pixel(40, 30));
  // Without a selection the tool starts with no rectangle.
  frame->SelectTool(ID_TOOL_POINT);
  // Going through another tool first makes this a fresh start of the crop tool, now on a picture
  // with nothing selected.
  frame->SelectTool(ID_TOOL_CROP);
  EXPECT_FALSE(v->HasHandleRect());
}

TEST_F(EditorStripsTest, StrawPostsTheColourToTheFrame) {
  QImage red(100, 80, QImage::Format_RGB32);
  // With a single colour all over, the result does not depend on exactly which pixel the click
  // meets.
  red.fill(qRgb(255, 0, 0));
  CPicEditView* v = Open(WritePicture(TempPath("red.png"), red));
  ASSERT_TRUE(v);
  frame->SelectTool(ID_TOOL_STRAW);
  const POINT c = v->GetCanvas().CanvasToClient(POINT{50, 40});
  v->OnLButtonDown(1, QPoint(c.x, c.y));
  v->OnLButtonUp(0, QPoint(c.x, c.y));
  // The picked colour travels as a posted message, so the event loop has to run before the frame's
  // settings and the view's copy are read.
  shelltest::Pump(20);
  EXPECT_EQ(frame->m_toolSettings.m_clrFore.rgbRed, 255);
  EXPECT_EQ(frame->m_toolSettings.m_clrFore.rgbGreen, 0);
  EXPECT_EQ(v->m_clrFore.rgbRed, 255);
}

TEST_F(EditorStripsTest, LineAndGradientSettings) {
  CPicEditView* v = Open(WritePicture(TempPath("a.png")));
  ASSERT_TRUE(v);
  frame->SelectTool(ID_TOOL_LINE);
  CDlgEditorLine* line = Bar()->m_pLine;
  Type(Edit(line, 1088), 78);
  // 78 % of 255 is 198.9; the fraction is dropped, not rounded to 199.
  EXPECT_EQ(frame->m_toolSettings.m_nLineAlpha, 198);
  Type(Edit(line, 1057), 8);
  EXPECT_EQ(frame->m_toolSettings.m_nLineWidth, 8);
  frame->SelectTool(ID_TOOL_GRADIENT);
  Bar()->m_pGradient->m_pColor->ChooseColor(RGB(10, 20, 30));
  EXPECT_EQ(frame->m_toolSettings.m_clrGradientEnd.rgbRed, 10);
  // RGB() carries no alpha, so the strip has to fill it in itself: a chosen colour is stored as
  // fully opaque.
  EXPECT_EQ(frame->m_toolSettings.m_clrGradientEnd.rgbReserved, 255);
  EXPECT_EQ(v->m_clrGradientEnd.rgbBlue, 30);
}

TEST_F(EditorStripsTest, ShapeStripAndShapeTool) {
  const QString bin = qEnvironmentVariable("QV_BIN_DIR");
  // Everything below indexes the loaded libraries, so the test stops here if none was found under
  // the program's folder.
  ASSERT_GT(LoadShapeLibraries(reinterpret_cast<const WCHAR*>(bin.utf16())), 0);
  CPicEditView* v = Open(WritePicture(TempPath("a.png"), editortest::TestPicture(400, 300)));
  ASSERT_TRUE(v);
  frame->SelectTool(ID_TOOL_SHAPE);
  CDlgEditorShape* shape = Bar()->m_pShape;
  EXPECT_EQ(Bar()->GetShownStrip(), shape);
  // The Default strip file: one 24 x 24 cell a shape.
  QProcess id;
  id.start("identify", {"-format", "%w %h", bin + "/Data/Editor/Shapes/Default.bmp"});
  // A false result covers both a program that could not be started and one that took over 20
  // seconds; only after this is its output complete.
  ASSERT_TRUE(id.waitForFinished(20000));
  EXPECT_EQ(QString::fromUtf8(id.readAllStandardOutput()).trimmed(),
            QStringLiteral("%1 24").arg(24 * gpSP[SHAPE_LIB_DEFAULT].GetCount()));
  EXPECT_EQ(static_cast<CImageListPicker*>(shape->GetDlgItem(1434))->count(), gpSP[SHAPE_LIB_DEFAULT].GetCount());
  EXPECT_GT(gpSP[SHAPE_LIB_DEFAULT].GetCount(), 8);
  shape->LoadShapeLibrary(33353);
  EXPECT_EQ(static_cast<CImageListPicker*>(shape->GetDlgItem(1434))->count(), gpSP[SHAPE_LIB_ARROWS].GetCount());
  // The rules for single shapes checked next belong to the Default library, so it is loaded again
  // first.
  shape->LoadShapeLibrary(33350);
  // Round only for shape 1, Regular only for 6 and 7 (and checked).
  shape->ChooseShape(1);
  EXPECT_TRUE(shape->GetDlgItem(1552)->isVisibleTo(shape));
  EXPECT_FALSE(shape->GetDlgItem(1663)->isVisibleTo(shape));
  shape->ChooseShape(6);
  EXPECT_FALSE(shape->GetDlgItem(1552)->isVisibleTo(shape));
  EXPECT_TRUE(static_cast<QCheckBox*>(shape->GetDlgItem(1663))->isChecked());
  // The round range is half the shorter side of the shape.
  frame->m_toolSettings.m_shape.m_nWidth = 120;
  frame->m_toolSettings.m_shape.m_nHeight = 60;
  // The fields above were written past the strip, so it has to be told to read them again. The
  // shorter side is 60, hence a limit of 30.
  shape->LoadFromSettings();
  EXPECT_EQ(Edit(shape, 1552)->GetMax(), 30);
  // Science needs a border.
  frame->m_toolSettings.m_shape.m_nBorderWidth = 0;
  shape->LoadShapeLibrary(33357);
  // Loading the library itself raises the border from 0 to 1, without any typing in the strip.
  EXPECT_EQ(frame->m_toolSettings.m_shape.m_nBorderWidth, 1);
  EXPECT_EQ(frame->m_toolSettings.m_shape.m_nLibrary, SHAPE_LIB_SCIENCE);
  // Fill off disables the colour controls.
  static_cast<QCheckBox*>(shape->GetDlgItem(1422))->click();
  EXPECT_FALSE(shape->GetDlgItem(1213)->isEnabled());
  static_cast<QCheckBox*>(shape->GetDlgItem(1422))->click();
  EXPECT_TRUE(shape->GetDlgItem(1213)->isEnabled());
  // Alpha 78 % is stored as 198.
  Type(Edit(shape, 1088), 78);
  EXPECT_EQ(frame->m_toolSettings.m_shape.m_nAlpha, 198);

  // The tool: a drag on the canvas layer adds one shape layer of the dragged
  // size, then the pointer is back.
  shape->LoadShapeLibrary(33350);
  shape->ChooseShape(0);
  frame->SelectTool(ID_TOOL_SHAPE);
  // Counted before the drag, so the check does not depend on how many layers a freshly opened
  // picture has.
  const int layers = v->GetCanvas().LayerListCount();
  auto c = [&](int x, int y) {
    const POINT p = v->GetCanvas().CanvasToClient(POINT{x, y});
    return QPoint(p.x, p.y);
  };
  v->OnLButtonDown(1, c(50, 40));
  // Five steps of 30 and 20 pixels end at (200, 140), so the layer must measure 150 x 100 with its
  // left edge at 50.
  for (int i = 1; i <= 5; ++i) v->OnMouseMove(1, c(50 + 30 * i, 40 + 20 * i));
  v->OnLButtonUp(0, c(200, 140));
  EXPECT_EQ(v->GetCanvas().LayerListCount(), layers + 1);
  CLayerInfo* l = v->GetCanvas().GetCurrentLayer();
  ASSERT_TRUE(l);
  EXPECT_EQ(l->GetType(), LAYER_SHAPE);
  EXPECT_EQ(l->GetWidth(), 150);
  EXPECT_EQ(l->GetHeight(), 100);
  EXPECT_FLOAT_EQ(l->GetReal().x, 50);
  EXPECT_EQ(v->m_nToolType, 3);
  // With the shape layer selected, the border changes it at once.
  Type(Edit(shape, 1057), 8);
  EXPECT_EQ(GetLayerShape(v->GetCanvas().GetCurrentLayer())->m_nBorderWidth, 8);
}

}  // namespace
