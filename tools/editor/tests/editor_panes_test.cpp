// The function panes and their toggles, the tool groups and the object
// toolbar, the layer menu and the overlay of the view, the hand-overs to the
// page and crop tools, From Camera and the project save.
#include <cmath>

#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

#include "kxuilib/base/qv_toolbar.h"
#include "kxuilib/base/ribbon_bar.h"
#include "platform/camera/camera_source.h"
#include "tools/capture/dlg_camera.h"
#include "core/nrcore.h"
#include "tools/editor/dock_toolbar.h"
#include "tools/editor/editor_ids.h"
#include "tools/editor/func_panes.h"
#include "tools/editor/layer_bar.h"
#include "tools/editor/material_view.h"
#include "tools/editor/tests/editor_test_env.h"
#include "tools/effects/lists/effect_listview.h"
#include "tools/effects/lists/frame_listview.h"
#include "tools/shell/color_picker.h"
#include "tools/shell/tests/fake_tools.h"

namespace {

using editortest::EditorFixture;
using editortest::WritePicture;

class EditorPanesTest : public EditorFixture {
 protected:
  void TearDown() override {
    for (IToolFrame** slot : {reinterpret_cast<IToolFrame**>(&theToolsApp.m_pPageFrame),
                              reinterpret_cast<IToolFrame**>(&theToolsApp.m_pSplitFrame)})
      if (*slot) {
        (*slot)->GetFrame()->DestroyWindow();
        *slot = nullptr;
      }
    fake::UnregisterFakeTools();
    EditorFixture::TearDown();
  }
  CPicEditView* OpenTest() { return Open(WritePicture(TempPath("a.png"))); }
  // A 40 x 30 picture layer on top, current.
  bool AddPictureLayer(CPicEditView* v) {
    const QString path = WritePicture(TempPath("layer.png"), editortest::TestPicture(40, 30));
    if (!v->GetCanvas().AddLayerImage(reinterpret_cast<const WCHAR*>(path.utf16()))) return false;
    v->RefreshCanvas();
    v->RequestRecompose();
    return true;
  }
  bool Enabled(UINT id) {
    frame->UpdateCmdUI();
    QAction* a = frame->FindAction(id);
    return a && a->isEnabled();
  }
  bool Checked(UINT id) {
    frame->UpdateCmdUI();
    QAction* a = frame->FindAction(id);
    return a && a->isChecked();
  }
};

TEST_F(EditorPanesTest, FourPanesTabbedOnTheRightEachCoveredByItsPanel) {
  struct Row {
    QDockWidget* pane;
    UINT id;
    const char* caption;
  } rows[] = {{frame->GetMainBar(), ID_BAR_MAIN, "Light Shadow"},
              {frame->GetFilterBar(), ID_BAR_FILTER, "Filter"},
              {frame->GetMaterialBar(), ID_BAR_MATERIAL, "Material"},
              {frame->GetFrameBar(), ID_BAR_FRAME, "Frame"}};
  for (const Row& r : rows) {
    ASSERT_NE(r.pane, nullptr) << r.caption;
    EXPECT_EQ(r.pane->objectName(), QString::number(r.id));
    EXPECT_EQ(r.pane->windowTitle(), QString(r.caption));
    EXPECT_EQ(frame->dockWidgetArea(r.pane), Qt::RightDockWidgetArea) << r.caption;
    EXPECT_EQ(static_cast<CQVDockingControlBar*>(r.pane)->GetFloatRatio(), 0.6);
  }
  QStringList tabs;
  for (QDockWidget* d : frame->tabifiedDockWidgets(frame->GetMainBar())) tabs << d->windowTitle();
  tabs.sort();
  EXPECT_EQ(tabs.join(","), QString("Filter,Frame,Material"));
  EXPECT_EQ(frame->dockWidgetArea(frame->GetLayerBar()), Qt::RightDockWidgetArea);
  // The two effect panes read their own files from one folder.
  const QString basic = QString::fromUtf16(frame->GetMainBar()->PresetPath().c_str());
  const QString filter = QString::fromUtf16(frame->GetFilterBar()->PresetPath().c_str());
  EXPECT_TRUE(basic.endsWith("Data/Editor/Filter/Basic.xml")) << basic.toStdString();
  EXPECT_TRUE(filter.endsWith("Data/Editor/Filter/Filter.xml")) << filter.toStdString();
  EXPECT_EQ(QFileInfo(basic).path(), QFileInfo(filter).path());

  // Floated and resized, each panel covers its pane's client.
  for (const Row& r : rows) {
    r.pane->setFloating(true);
    r.pane->show();
    for (QSize s : {QSize(300, 420), QSize(180, 260)}) {
      r.pane->resize(s);
      shelltest::Pump(20);
      QWidget* client = r.pane->widget();
      ASSERT_NE(client, nullptr);
      QWidget* panel = r.pane == frame->GetFrameBar() ? static_cast<QWidget*>(frame->GetFrameBar()->GetList()) : client;
      EXPECT_EQ(panel->geometry(), client->rect()) << r.caption << " " << s.width();
    }
    // Docked again, so the layout the frame keeps is the first one.
    r.pane->setFloating(false);
  }
}

TEST_F(EditorPanesTest, TheFramesListStaysWhileTheMainWindowIsMinimised) {
  CFuncFrameBar* bar = frame->GetFrameBar();
  bar->setFloating(true);
  bar->show();
  bar->resize(240, 300);
  shelltest::Pump(20);
  QWidget* host = bar->widget();
  const QRect before = bar->GetList()->geometry();
  ASSERT_EQ(before, host->rect());
  frame->showMinimized();
  shelltest::Pump(20);
  if (!frame->isMinimized()) GTEST_SKIP() << "the platform does not minimise";
  host->resize(host->width() + 40, host->height() + 40);
  bar->AdjustLayout();
  EXPECT_EQ(bar->GetList()->geometry(), before);
  frame->showNormal();
  shelltest::Pump(20);
  bar->m_nListTop = 12;
  host->resize(host->width() - 20, host->height() - 20);
  shelltest::Pump(20);
  EXPECT_EQ(bar->GetList()->geometry(), QRect(0, 12, host->width(), host->height() - 12));
  bar->setFloating(false);
}

// After the layers changed, the shown effect list takes the document's
// picture; a list behind another tab waits until it is shown.
TEST_F(EditorPanesTest, TheEffectListsFollowTheDocument) {
  CPicEditView* v = Open(WritePicture(TempPath("wide.png"), editortest::TestPicture(300, 100)));
  ASSERT_NE(v, nullptr);
  auto ratio = [](CFuncEffectBar* bar) {
    const CKXImage& img = bar->GetList()->PreviewSource();
    return img.IsValid() ? double(img.GetWidth()) / img.GetHeight() : 0.0;
  };
  shelltest::Pump(20);
  ASSERT_TRUE(frame->GetMainBar()->isVisible());
  ASSERT_TRUE(frame->GetFilterBar()->visibleRegion().isEmpty());
  const double filterBefore = ratio(frame->GetFilterBar());
  v->m_bLayersChanged = 1;
  v->RequestLayerList();
  shelltest::Pump(30);
  EXPECT_NEAR(ratio(frame->GetMainBar()), 3.0, 0.1);
  EXPECT_EQ(ratio(frame->GetFilterBar()), filterBefore);
  frame->GetFilterBar()->raise();
  shelltest::Pump(30);
  EXPECT_NEAR(ratio(frame->GetFilterBar()), 3.0, 0.1);
  // Nothing changed in the layers: the lists keep what they have.
  frame->GetMainBar()->GetList()->StopAll();
  v->m_bLayersChanged = 0;
  const CKXImage kept(frame->GetFilterBar()->GetList()->PreviewSource());
  v->RequestLayerList();
  shelltest::Pump(30);
  EXPECT_EQ(frame->GetFilterBar()->GetList()->PreviewSource().GetWidth(), kept.GetWidth());
}

TEST_F(EditorPanesTest, ASkinRecoloursEveryListAndClosingStopsThem) {
  ASSERT_NE(OpenTest(), nullptr);
  gQtSkin.ChangeSkin(1);
  frame->ChangeSkin();
  const QColor g = frame->palette().color(QPalette::Window);
  const QColor expect((g.red() + 128) / 2, (g.green() + 128) / 2, (g.blue() + 128) / 2);
  QWidget* lists[] = {frame->GetMainBar()->GetList(), frame->GetFilterBar()->GetList(), frame->GetFrameBar()->GetList(),
                      frame->GetMaterialBar()->GetView()->GetList(), frame->GetLayerBar()->GetList()};
  for (QWidget* l : lists) EXPECT_EQ(l->palette().color(QPalette::Base), expect) << l->metaObject()->className();
  gQtSkin.ChangeSkin(0);
  // Closing stops the previews even when a document keeps the editor open.
  CPicEditView* v = GetActiveEditView();
  ASSERT_TRUE(v->ApplyEdge());
  frame->GetMainBar()->GetList()->UpdateSampleImage();
  boxes.answer = qv::IDCANCEL;
  frame->OnClose();
  EXPECT_FALSE(frame->GetMainBar()->GetList()->IsBuilding());
  EXPECT_TRUE(frame->isVisible());
}

TEST_F(EditorPanesTest, WindowItemsShowAndHideThePanes) {
  for (UINT id : {ID_WINDOW_LAYER, ID_WINDOW_MAIN, ID_WINDOW_FILTER, ID_WINDOW_MATERIAL, ID_WINDOW_FRAME}) {
    QDockWidget* pane = frame->PaneOfCommand(id);
    ASSERT_NE(pane, nullptr) << id;
    const bool was = pane->isVisible();
    EXPECT_EQ(Checked(id), was) << id;
    frame->ExecuteCommand(id);
    shelltest::Pump(10);
    EXPECT_EQ(pane->isVisible(), !was) << id;
    EXPECT_EQ(Checked(id), !was) << id;
    frame->ExecuteCommand(id);
    shelltest::Pump(10);
    EXPECT_EQ(pane->isVisible(), was) << id;
  }
}

TEST_F(EditorPanesTest, OnANarrowScreenTheDocumentsKeepMostOfTheWidth) {
  // A quarter of a narrow screen, two thumbnail columns on a wide one.
  EXPECT_EQ(CMainFrame::PaneColumnWidth(1024), 256);
  EXPECT_EQ(CMainFrame::PaneColumnWidth(800), 220);
  EXPECT_EQ(CMainFrame::PaneColumnWidth(1920), std::min(480, CalcThumbnailPaneWidth(140)));
  frame->resize(1024, 700);
  ASSERT_NE(OpenTest(), nullptr);
  shelltest::Pump(50);
  QWidget* central = frame->centralWidget();
  ASSERT_NE(central, nullptr);
  EXPECT_GE(central->width(), frame->width() * 3 / 5) << central->width();
  // The layers share the column of the panes, below them.
  QDockWidget* layers = frame->GetLayerBar();
  EXPECT_LE(layers->width(), frame->width() / 3) << layers->width();
  EXPECT_GT(layers->y(), frame->GetMainBar()->y()) << layers->y() << " " << frame->GetMainBar()->y();
  EXPECT_EQ(layers->x(), frame->GetMainBar()->x()) << frame->GetMainBar()->isVisible() << frame->GetMainBar()->isFloating();
}

TEST_F(EditorPanesTest, ToolGroupsDropDownAndTheObjectBarChoosesTools) {
  CPicEditView* v = OpenTest();
  ASSERT_NE(v, nullptr);
  CKXDockToolbar* tools = frame->GetToolsBar();
  // Two columns, however wide the colour button is.
  const QRect point = tools->GetButtonRect(tools->CommandToIndex(31001));
  EXPECT_EQ(tools->GetButtonRect(tools->CommandToIndex(31002)).y(), point.y());
  EXPECT_GT(tools->GetButtonRect(tools->CommandToIndex(31005)).y(), point.y());
  struct Row {
    std::vector<UINT> ids;
    int number;  // of the last tool
  } rows[] = {{{31002, 32854, 32858, 32859}, 11}, {{32852, 32855, 32856}, 38}, {{32943, 32944}, 33}, {{32946, 32945}, 32}};
  for (int g = 0; g < 4; ++g) {
    const Row& r = rows[g];
    qv::CToolBar* group = frame->GetToolGroup(g);
    ASSERT_NE(group, nullptr);
    EXPECT_FALSE(group->isVisible());
    const int index = tools->CommandToIndex(r.ids.front());
    ASSERT_GE(index, 0) << g;
    auto* button = qobject_cast<QToolButton*>(tools->GetButtonWidget(index));
    ASSERT_TRUE(button && button->menu()) << g;
    const QList<QAction*> items = button->menu()->actions();
    ASSERT_EQ(items.size(), int(r.ids.size())) << g;
    for (size_t i = 0; i < r.ids.size(); ++i) EXPECT_EQ(items[int(i)]->data().toUInt(), r.ids[i]);
    // The last tool of the group chosen from the menu: the button takes it and shows pressed.
    items.back()->trigger();
    shelltest::Pump(10);
    EXPECT_EQ(v->m_nToolType, r.number) << g;
    EXPECT_EQ(tools->GetItemID(index), r.ids.back());
    EXPECT_EQ(tools->GetCheckedIndex(), index);
  }
  // The object toolbar: the object pointer and the layer arrangement.
  CQVToolbar* align = frame->GetAlignBar();
  ASSERT_NE(align, nullptr);
  EXPECT_EQ(frame->toolBarArea(align), Qt::TopToolBarArea);
  const std::vector<UINT> ids = {33359, 33361, 33362, 33363, 33364, 33365, 33366};
  ASSERT_EQ(align->GetCount(), int(ids.size()));
  for (int i = 0; i < align->GetCount(); ++i) EXPECT_EQ(align->GetItemID(i), ids[size_t(i)]);
  qobject_cast<QToolButton*>(align->GetButtonWidget(0))->click();
  EXPECT_EQ(v->m_nToolType, 4);
  // The colour button sits on the tools toolbar in place of 32940.
  EXPECT_NE(dynamic_cast<CShopToolbarColorPicker*>(tools->GetButtonWidget(tools->CommandToIndex(32940))), nullptr);
}

TEST_F(EditorPanesTest, QuickRotateAndAlignmentButtonsFollowTheLayerAndTheTool) {
  CQVToolbar* standard = frame->GetStandardBar();
  CQVToolbar* align = frame->GetAlignBar();
  ASSERT_TRUE(standard && align);
  auto button = [](qv::CToolBar* bar, UINT id) {
    return qobject_cast<QToolButton*>(bar->GetButtonWidget(bar->CommandToIndex(id)));
  };
  // Their own pictures from the editor's set; the turn buttons carry no tooltip.
  const QImage left = standard->GetButtonIcon(standard->CommandToIndex(33382)).pixmap(16, 16).toImage();
  const QImage right = standard->GetButtonIcon(standard->CommandToIndex(33383)).pixmap(16, 16).toImage();
  const QImage zoom = standard->GetButtonIcon(standard->CommandToIndex(31011)).pixmap(16, 16).toImage();
  ASSERT_FALSE(left.isNull() || right.isNull());
  EXPECT_NE(left, right);
  EXPECT_NE(left, zoom);  // the repeating zoom button keeps its own picture
  EXPECT_TRUE(standard->GetButtonToolTip(standard->CommandToIndex(33382)).isEmpty());
  EXPECT_FALSE(standard->GetButtonToolTip(standard->CommandToIndex(31011)).isEmpty());

  auto states = [&] {
    frame->UpdateCmdUI();
    std::vector<bool> on;
    for (UINT id : {33382u, 33383u}) on.push_back(button(standard, id)->isEnabled());
    for (UINT id : {33363u, 33364u, 33365u, 33366u}) on.push_back(button(align, id)->isEnabled());
    return on;
  };
  const std::vector<bool> none(6, false);
  EXPECT_EQ(states(), none);  // no document
  CPicEditView* v = OpenTest();
  ASSERT_NE(v, nullptr);
  ASSERT_TRUE(AddPictureLayer(v));
  CQVCanvas& c = v->GetCanvas();
  struct Row {
    const char* what;
    int layer;
    bool locked;
    UINT tool;
    bool turn, arrange;
  } const rows[] = {
      {"canvas layer, pointer", 0, false, 31001, true, false},
      {"canvas layer locked", 0, true, 31001, false, false},
      {"picture layer, object pointer", 1, false, 33359, true, true},
      {"picture layer locked, object pointer", 1, true, 33359, false, true},
      {"picture layer, brush", 1, false, 32833, true, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    c.SetCurrentLayer(r.layer);
    c.SetLocked(r.locked);
    if (v->m_nToolType != 4 || r.tool != 33359) frame->SelectTool(r.tool);
    const std::vector<bool> on = states();
    EXPECT_EQ(on, (std::vector<bool>{r.turn, r.turn, r.arrange, r.arrange, r.arrange, r.arrange}));
    c.SetLocked(false);
  }
  // Clicked on the canvas layer the turn button turns the whole picture.
  c.SetCurrentLayer(0);
  frame->SelectTool(31001);
  states();
  button(standard, 33382)->click();
  EXPECT_EQ(c.GetWidth(), 120);
  EXPECT_EQ(c.GetHeight(), 160);
  // On a picture layer only that layer turns.
  c.SetCurrentLayer(1);
  states();
  button(standard, 33383)->click();
  EXPECT_EQ(c.GetWidth(), 120);
  EXPECT_NEAR(c.GetCurrentLayer()->GetAngle(), -M_PI / 2, 1e-5);
  // An alignment button ends in the pointer tool.
  frame->SelectTool(33359);
  states();
  button(align, 33363)->click();
  EXPECT_EQ(v->m_nToolType, 3);
}

std::vector<UINT> Ids(const qv::MenuTable& t) {
  std::vector<UINT> out;
  for (const qv::MenuItem& i : t)
    if (i.id) out.push_back(i.id);
  return out;
}
bool Has(const qv::MenuTable& t, UINT id) {
  const std::vector<UINT> ids = Ids(t);
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

TEST_F(EditorPanesTest, TheLayerMenuFollowsToolAndLayer) {
  CPicEditView* v = OpenTest();
  ASSERT_NE(v, nullptr);
  CQVCanvas& c = v->GetCanvas();
  frame->SelectTool(31001);
  c.SetCurrentLayer(0);
  qv::MenuTable m = v->LayerContextMenu();
  EXPECT_FALSE(Has(m, 33361));
  EXPECT_FALSE(Has(m, 33362));
  EXPECT_FALSE(Has(m, 33204));
  EXPECT_FALSE(Has(m, 33166));  // no shadow on the canvas layer
  EXPECT_TRUE(Has(m, 33339));
  EXPECT_TRUE(m.front().id && m.back().id);
  // A picture layer on top, the object pointer: grouping and shadow, no text item.
  ASSERT_TRUE(AddPictureLayer(v));
  frame->SelectTool(33359);
  m = v->LayerContextMenu();
  EXPECT_TRUE(Has(m, 33361));
  EXPECT_TRUE(Has(m, 33362));
  EXPECT_TRUE(Has(m, 33166));
  EXPECT_FALSE(Has(m, 33204));

  // Shown in the editor: translated items with dots, states from the view's rules.
  QMenu* shown = v->OnLayerContextMenuAt(QPoint(10, 10));
  ASSERT_NE(shown, nullptr);
  QStringList texts;
  for (QAction* a : shown->actions())
    if (!a->isSeparator()) texts << a->text();
  EXPECT_TRUE(texts.contains("Options...")) << texts.join("|").toStdString();
  EXPECT_TRUE(texts.contains("Visible"));
  for (QAction* a : shown->actions())
    if (a->data().toUInt() == 32994) {
      EXPECT_TRUE(a->isChecked());
    }
  shown->close();
  // The menu bar's own items keep their texts.
  EXPECT_NE(frame->FindAction(33204)->text(), QString("Text..."));
  // Another tool's window as the main window: no menu.
  qv::CFrameWnd plain;
  theToolsApp.m_pMainWnd = &plain;
  EXPECT_EQ(v->OnLayerContextMenuAt(QPoint(10, 10)), nullptr);
  theToolsApp.m_pMainWnd = frame;
}

TEST_F(EditorPanesTest, TheOverlayFollowsTheTool) {
  CPicEditView* v = OpenTest();
  ASSERT_NE(v, nullptr);
  struct Row {
    int tool;
    bool handles, dragging;
    bool shown;
  } rows[] = {{5, true, false, true},  {5, false, false, false}, {14, false, true, true}, {17, true, false, true},
              {15, true, false, true}, {15, false, true, true},  {3, true, true, false},  {18, true, true, false},
              {22, true, false, false}, {21, true, false, true}};
  for (const Row& r : rows) {
    v->ClearOutline();
    v->SetTool(r.tool);
    v->SetHandleRect(r.handles ? 10 : 0, 10, r.handles ? 30 : 0, r.handles ? 20 : 0);
    v->m_bDragging = r.dragging;
    EXPECT_EQ(v->IsOverlayShown(), r.shown) << r.tool << " " << r.handles << r.dragging;
  }
  v->m_bDragging = 0;
  v->SetHandleRect(0, 0, 0, 0);
  // The pointer frames the current layer; a painting tool leaves the picture alone.
  ASSERT_TRUE(AddPictureLayer(v));
  shelltest::Pump(30);
  auto look = [&](int tool) {
    v->SetTool(tool);
    v->RequestOverlay();
    shelltest::Pump(30);
    return v->grab().toImage();
  };
  const QImage brush = look(18);
  const QImage pointer = look(3);
  ASSERT_EQ(brush.size(), pointer.size());
  // The middle of the layer's top edge: framed for the pointer only.
  const auto& pts = v->GetCanvas().GetCurrentLayer()->GetHit().GetPoints();
  ASSERT_GE(pts.size(), 4u);
  const QPoint mid(int(std::lround((pts[0].x + pts[1].x) / 2)), int(std::lround((pts[0].y + pts[1].y) / 2)));
  ASSERT_TRUE(pointer.rect().contains(mid));
  EXPECT_NE(brush.pixel(mid), pointer.pixel(mid));
  const QColor framed(pointer.pixel(mid));
  EXPECT_GT(framed.blue(), framed.red() + 60) << framed.name().toStdString();
  // The pointer with an outline left over: the canvas edge is dashed.
  v->GetCanvas().SetCurrentLayer(0);
  v->GetCanvas().GetOutline() = {{5, 5}, {30, 5}, {30, 30}};
  v->m_bLayerEditing = true;
  const QImage dashed = look(3);
  v->m_bLayerEditing = false;
  const QImage plain = look(3);
  const POINT corner = v->GetCanvas().CanvasToClient(POINT{0, 0});
  int edge = 0;
  for (int x = corner.x; x < corner.x + 40; ++x) edge += dashed.pixel(x, corner.y) != plain.pixel(x, corner.y);
  EXPECT_GT(edge, 10);
}

TEST_F(EditorPanesTest, PageAndCropHandOverThroughTheToolInterfaces) {
  CPicEditView* v = OpenTest();
  ASSERT_NE(v, nullptr);
  // Neither tool in the build: both off, the hint says why.
  fake::UnregisterFakeTools();
  for (UINT id : {ID_VIEW_PAGE, ID_VIEW_SPLIT}) {
    EXPECT_FALSE(Enabled(id)) << id;
    EXPECT_TRUE(frame->FindAction(id)->toolTip().contains("not available")) << id;
  }
  EXPECT_TRUE(frame->GetCaptionBar()->FindCaptionButton(ID_VIEW_SPLIT)->toolTip().contains("not available"));
  EXPECT_FALSE(frame->OnSendToPage());
  EXPECT_TRUE(frame->isVisible());

  fake::RegisterFakeTools(false, false);
  fake::ClearLog();
  EXPECT_TRUE(Enabled(ID_VIEW_PAGE));
  EXPECT_TRUE(Enabled(ID_VIEW_SPLIT));
  EXPECT_FALSE(frame->FindAction(ID_VIEW_PAGE)->toolTip().contains("not available"));
  // Working for another tool, the editor hands nothing on.
  frame->SetOpenMode(EDITOR_OPEN_FROM_PAGE);
  EXPECT_FALSE(Enabled(ID_VIEW_PAGE));
  frame->SetOpenMode(TOOL_OPEN_MODE_PLAIN);

  ASSERT_TRUE(frame->OnSendToPage());
  EXPECT_FALSE(frame->isVisible());
  EXPECT_TRUE(fake::Log().contains("Page SetOpenMode 8")) << fake::Log().join("|").toStdString();
  EXPECT_TRUE(fake::Log().contains("Page AddImage 160x120"));
  EXPECT_EQ(frame->m_pView, v);
  // The page tool gives the editor back.
  frame->show();
  theToolsApp.m_pMainWnd = frame;
  fake::ClearLog();
  ASSERT_TRUE(frame->OnSendToCrop());
  EXPECT_TRUE(fake::Log().contains("Split SetOpenMode 9")) << fake::Log().join("|").toStdString();
  EXPECT_TRUE(fake::Log().contains("Split OpenImage 160x120"));
  EXPECT_EQ(theToolsApp.m_pSplitFrame->GetFrame()->windowTitle(), QString("Crop"));
}

TEST_F(EditorPanesTest, FromCameraOpensTheSnapshot) {
  fake::RegisterFakeTools(false, true);
  fake::ClearLog();
  EXPECT_TRUE(Enabled(ID_EDITOR_FROM_CAMERA));
  const int before = int(frame->GetMDIChildren().size());
  // Cancel: nothing opens.
  fake::gCameraOk = false;
  EXPECT_FALSE(frame->OnFromCamera());
  EXPECT_EQ(int(frame->GetMDIChildren().size()), before);
  // OK: the written frame becomes a document; the dialog offers no Open With.
  fake::gCameraOk = true;
  fake::gCameraSnapshot = WritePicture(TempPath("snap.bmp"), editortest::TestPicture(64, 48));
  theToolsApp.m_cmdUI.m_lstFiles.AddTail(u"/pending.jpg");
  EXPECT_TRUE(frame->OnFromCamera());
  EXPECT_TRUE(fake::Log().contains("Camera Run 0"));
  EXPECT_TRUE(theToolsApp.m_cmdUI.m_lstFiles.IsEmpty());
  CPicEditView* v = GetActiveEditView();
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->GetCanvas().GetWidth(), 64);
  EXPECT_EQ(v->m_nToolType, 3);
  // No camera program part: the item is off.
  fake::UnregisterFakeTools();
  EXPECT_FALSE(Enabled(ID_EDITOR_FROM_CAMERA));
  EXPECT_FALSE(frame->OnFromCamera());
}

// Through the capture's own camera dialog over a stand-in device.
TEST_F(EditorPanesTest, FromCameraThroughTheCameraDialog) {
  qv::SetCameraFactory([] {
    return std::unique_ptr<qv::ICameraSource>(new qv::CFakeCamera({{"Front", {{64, 48}}}}));
  });
  CCameraRunner runner;
  RegisterCameraRunner(&runner);
  EXPECT_TRUE(Enabled(ID_EDITOR_FROM_CAMERA));
  const QString out = TempPath("camera.bmp");
  bool openWithShown = true;
  boxes.other = [&](QDialog* d) {
    auto* dlg = dynamic_cast<CDlgCamera*>(d);
    if (!dlg) return int(QDialog::Rejected);
    openWithShown = !dlg->GetDlgItem(CDlgCamera::IDC_OPEN_WITH)->isHidden();
    static_cast<QLineEdit*>(dlg->GetDlgItem(CDlgCamera::IDC_PATH))->setText(out);
    dlg->OnOK();
    return int(QDialog::Rejected);
  };
  EXPECT_TRUE(frame->OnFromCamera());
  EXPECT_FALSE(openWithShown);
  CPicEditView* v = GetActiveEditView();
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(QString::fromUtf16(v->m_strDocPath.c_str()), out);
  const QImage shown = editortest::Merged(v);
  ASSERT_EQ(shown.size(), QSize(64, 48));
  BYTE b, g, r;
  qv::CFakeCamera::PatternAt(10, 20, 64, 48, 0, &b, &g, &r);
  EXPECT_EQ(shown.pixel(10, 20) & 0xFFFFFF, qRgb(r, g, b) & 0xFFFFFF);
  // No device: the item is off.
  qv::SetCameraFactory([] { return std::unique_ptr<qv::ICameraSource>(new qv::CFakeCamera({})); });
  EXPECT_FALSE(Enabled(ID_EDITOR_FROM_CAMERA));
  qv::SetCameraFactory(nullptr);
  RegisterCameraRunner(nullptr);
}

TEST_F(EditorPanesTest, SaveProjectAsWritesAProjectAndClearsTheMark) {
  CPicEditView* v = OpenTest();
  ASSERT_NE(v, nullptr);
  ASSERT_TRUE(v->ApplyEdge());
  EXPECT_TRUE(Caption(v).endsWith(" *"));
  // Typed without an extension: a project all the same.
  AnswerSaveWith(TempPath("proj"));
  ASSERT_TRUE(frame->SaveProjectAs());
  EXPECT_TRUE(QFileInfo::exists(TempPath("proj.qvd")));
  EXPECT_FALSE(Caption(v).endsWith(" *"));
  EXPECT_EQ(QString::fromUtf16(v->m_strDocPath.c_str()), TempPath("proj.qvd"));
  EXPECT_TRUE(editortest::Run("unzip", {"-l", TempPath("proj.qvd")}).contains(".xml"));
  // Cancel leaves all as it was.
  ASSERT_TRUE(v->ApplyEdge());
  AnswerSaveWith(QString());
  EXPECT_FALSE(frame->SaveProjectAs());
  EXPECT_TRUE(Caption(v).endsWith(" *"));
}

}  // namespace
