// Undo history: every entry kind pixel-exact both ways, the saved mark,
// truncation by a new step, trimming by steps and memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "canvas_fixture.h"
#include "kxuilib/model/history_step.h"

using namespace kxc;

namespace {
struct Step {
  const char* name;
  int current;                          // made current first (-1: as it is)
  std::function<bool(CQVCanvas&)> run;  // records its step and changes the canvas
  std::function<void(CQVCanvas&)> prep = nullptr;  // state set up before, no step
};

void SelectTwo(CQVCanvas& c) {
  c.GetLayeredManage().GetLayer(1)->Attr().bSelected = 1;
  c.GetLayeredManage().GetLayer(2)->Attr().bSelected = 1;
}

CLayerInfo* Layer(CQVCanvas& c, int i) { return c.GetLayeredManage().GetLayer(i); }

const Step kSteps[] = {
    {"add", -1, [](CQVCanvas& c) { return c.NewLayer(Rgb(9, 8, 7, 200), 3, 3) != nullptr; }},
    {"add copy", 2, [](CQVCanvas& c) { return c.CopyCurrentLayer() != nullptr; }},
    {"remove", 1, [](CQVCanvas& c) { return c.RemoveCurrentLayer(); }},
    {"picture changed", -1, [](CQVCanvas& c) {
       CLayerInfo* l = Layer(c, 1);
       c.AddChangeLayerData(l, HISTORY_CHANGE_LAYER);
       l->Image().SetPixelColor(0, 0, Rgb(1, 2, 3, 4), true);
       return l->RotateRight() && l->HorzFlip();
     }},
    {"attributes", 2, [](CQVCanvas& c) {
       CLayerInfo* l = c.GetCurrentLayer();
       c.AddChangeLayerData(l, HISTORY_ATTRIBUTES);
       l->Shadow().bOn = 1;
       l->Shadow().nX = 3;
       l->SetAlpha(90);
       return true;
     }},
    {"rename", 1, [](CQVCanvas& c) { return c.RenameCurrentLayer(u"renamed"); }},
    {"layer options", -1, [](CQVCanvas& c) {
       CLayerInfo* l = Layer(c, 2);
       c.AddChangeLayerData(l, HISTORY_LAYER_OPTION);
       l->Rotate(0.3f);
       return l->LayerOption(128, 6, 4, 0);
     }},
    {"crop", -1, [](CQVCanvas& c) {
       c.AddCropData();
       for (int i = 1; i < c.LayerListCount(); ++i) {
         CKXPointF r = Layer(c, i)->GetReal();
         Layer(c, i)->SetReal(CKXPointF(r.x - 1, r.y - 1));
       }
       CKXImage cut;
       c.GetCanvasLayer()->Image().Crop(1, 6 - 1, 6, 6 - 5, &cut);
       return c.UpdateCanvas(cut);
     }},
    {"resize", -1, [](CQVCanvas& c) {
       c.AddResizeData();
       if (!c.GetLayeredManage().ResizeAllLayer(0.5f, 0.5f)) return false;
       CKXImage big;
       c.GetCanvasLayer()->Image().Zoom(16, 12, &big);
       big.SetXDPI(144);
       return c.UpdateCanvas(big);
     }},
    {"crop canvas", -1, [](CQVCanvas& c) { return c.CropCanvas(2, 1, 7, 5); }},
    {"resize canvas", -1, [](CQVCanvas& c) { return c.ResizeCanvas(4, 3, 200); }},
    {"multiple shadow", -1, [](CQVCanvas& c) {
       c.AddMultipleNoImageData(HISTORY_MULTI_SHADOW);
       for (int i : {1, 2}) {
         Layer(c, i)->Shadow().bOn = 1;
         Layer(c, i)->Shadow().nY = 2;
         Layer(c, i)->DestoryImageShadow();
       }
       return true;
     }, SelectTwo},
    {"multiple outline", -1, [](CQVCanvas& c) {
       c.AddMultipleNoImageData(HISTORY_MULTI_OUTLINE);
       Layer(c, 2)->Outline().bOn = 1;
       Layer(c, 2)->Outline().nThick = 1;
       Layer(c, 2)->Outline().color = Rgb(0, 255, 0);
       return Layer(c, 2)->Process();
     }, [](CQVCanvas& c) { Layer(c, 2)->Attr().bSelected = 1; }},
    {"insert canvas", -1, [](CQVCanvas& c) { return c.InsertCanvas(Rgb(0, 0, 0, 0), 9, 9); }},
    {"expand layer", 1, [](CQVCanvas& c) { return c.ExpandLayer(Rgb(0, 0, 0, 0), 8, 6); }},
    {"merge visible", -1, [](CQVCanvas& c) { return c.MergeAllVisibleLayerToCanvas(); }},
    {"merge all", -1, [](CQVCanvas& c) { return c.MergeAllLayerToCanvas(); },
     [](CQVCanvas& c) { Layer(c, 1)->SetVisible(false); }},
    {"seamless merge", -1, [](CQVCanvas& c) { return c.SeamlessMergeToCanvas(); }},
    {"hide all", -1, [](CQVCanvas& c) { return c.HideAllLayers(); }},
    {"front", 1, [](CQVCanvas& c) { return c.FrontCurrentLayer(); }},
    {"back", 2, [](CQVCanvas& c) { return c.BackCurrentLayer(); }},
    {"align left", -1, [](CQVCanvas& c) {
       return c.LayersAlignLeft();
     }, SelectTwo},
    {"group", -1, [](CQVCanvas& c) {
       return c.AddGroup();
     }, SelectTwo},
    {"convert text", 2, [](CQVCanvas& c) { return c.ConvertToLayerImage(); },
     [](CQVCanvas& c) { Layer(c, 2)->SetType(LAYER_TEXT); }},
};
}  // namespace

TEST(CanvasHistory, EveryEntryKindUndoesAndRedoesPixelExact) {
  for (const Step& s : kSteps) {
    CQVCanvas c;
    MakeThreeLayers(c);
    if (s.current >= 0) c.SetCurrentLayer(s.current);
    if (s.prep) s.prep(c);
    auto before = Fingerprint(c);
    ASSERT_TRUE(s.run(c)) << s.name;
    c.DestoryImageCanvas();
    auto after = Fingerprint(c);
    ASSERT_NE(before, after) << s.name;
    ASSERT_EQ(c.GetHistory().Count(), 1) << s.name;
    EXPECT_NE(c.GetHistory().IsSave(), 0) << s.name;  // the document counts as changed
    ASSERT_TRUE(c.Undo()) << s.name;
    EXPECT_EQ(Fingerprint(c), before) << s.name;
    EXPECT_FALSE(c.Undo()) << s.name;
    ASSERT_TRUE(c.Redo()) << s.name;
    EXPECT_EQ(Fingerprint(c), after) << s.name;
    EXPECT_FALSE(c.Redo()) << s.name;
    ASSERT_TRUE(c.Undo()) << s.name;
    EXPECT_EQ(Fingerprint(c), before) << s.name;
  }
}

TEST(CanvasHistory, CanvasSizeStepsSayTheSizeChanged) {
  CQVCanvas c;
  MakeThreeLayers(c);
  c.SetCurrentLayer(0);
  c.AddChangeLayerData(c.GetCanvasLayer(), HISTORY_CHANGE_LAYER);
  c.GetCanvasLayer()->RotateLeft();
  ASSERT_TRUE(c.Undo());
  EXPECT_EQ(c.GetHistory().Count(), 1);
  EXPECT_EQ(c.GetWidth(), 8);
  ASSERT_TRUE(c.Redo());
  EXPECT_EQ(c.GetWidth(), 6);
  EXPECT_EQ(c.GetHistory().GetCurrent()->GetSubKind(), 11);
}

TEST(CanvasHistory, ManyStepsUndoInOrder) {
  CQVCanvas c;
  MakeThreeLayers(c);
  std::vector<std::vector<BYTE>> states{Fingerprint(c)};
  const std::string order[] = {"add", "picture changed", "layer options", "crop", "resize",
                               "insert canvas", "hide all", "merge visible"};
  for (const std::string& name : order) {
    const Step& s = *std::find_if(std::begin(kSteps), std::end(kSteps), [&](const Step& k) { return name == k.name; });
    ASSERT_TRUE(s.run(c)) << s.name;
    states.push_back(Fingerprint(c));
  }
  for (size_t i = states.size() - 1; i > 0; --i) {
    ASSERT_TRUE(c.Undo());
    EXPECT_EQ(Fingerprint(c), states[i - 1]) << i;
  }
  for (size_t i = 1; i < states.size(); ++i) {
    ASSERT_TRUE(c.Redo());
    EXPECT_EQ(Fingerprint(c), states[i]) << i;
  }
}

TEST(CanvasHistory, SavedMarkFollowsUndoRedoAndRemoveLast) {
  CQVCanvas c;
  MakeThreeLayers(c);
  CHistoryManage& h = c.GetHistory();
  EXPECT_EQ(h.IsSave(), 0);
  c.NewLayer(Rgb(1, 1, 1), 2, 2);
  EXPECT_NE(h.IsSave(), 0);
  h.Save();
  EXPECT_EQ(h.IsSave(), 0);
  c.Undo();
  EXPECT_NE(h.IsSave(), 0);
  c.Redo();
  EXPECT_EQ(h.IsSave(), 0);
  // Saved after the step: dropping it keeps the state, still saved.
  c.AddChangeLayerData(c.GetCurrentLayer(), HISTORY_ATTRIBUTES);
  h.Save();
  ASSERT_TRUE(h.RemoveLast());
  EXPECT_EQ(h.IsSave(), 0);
  EXPECT_EQ(h.Count(), 1);
  // Saved before the step: its change may stay (the entry is not restored),
  // so the document counts as changed rather than lose that change.
  c.AddChangeLayerData(c.GetCurrentLayer(), HISTORY_ATTRIBUTES);
  ASSERT_TRUE(h.RemoveLast());
  EXPECT_NE(h.IsSave(), 0);
  EXPECT_EQ(h.Count(), 1);
  ASSERT_TRUE(h.RemoveLast());
  EXPECT_FALSE(h.RemoveLast());
}

// A change that did not happen drops its own step only: the saved mark before
// it holds again, and a step that was never taken drops nothing of the others.
TEST(CanvasHistory, ALayerStepDropsOnlyItsOwnStep) {
  CQVCanvas c;
  MakeThreeLayers(c);
  CHistoryManage& h = c.GetHistory();
  c.NewLayer(Rgb(1, 1, 1), 2, 2);
  h.Save();
  {
    CHistoryStep step(c, c.GetCurrentLayer(), true);
    ASSERT_TRUE(step.Taken());
    EXPECT_EQ(h.Count(), 2);
    EXPECT_FALSE(step.End(false));
    EXPECT_EQ(h.Count(), 1);
    EXPECT_EQ(h.IsSave(), 0);
    step.Drop();  // once only
    EXPECT_EQ(h.Count(), 1);
  }
  {
    CHistoryStep step(c, c.GetCurrentLayer(), true);
    EXPECT_TRUE(step.End(true));
    EXPECT_EQ(h.Count(), 2);
    EXPECT_NE(h.IsSave(), 0);
  }
  for (bool history : {false, true}) {
    CHistoryStep step(c, history ? nullptr : c.GetCurrentLayer(), history);
    EXPECT_FALSE(step.Taken());
    step.Drop();
    EXPECT_EQ(h.Count(), 2);
  }
}

TEST(CanvasHistory, NewStepDropsRedoAndAnUnreachableSavedMark) {
  CQVCanvas c;
  MakeThreeLayers(c);
  CHistoryManage& h = c.GetHistory();
  c.NewLayer(Rgb(1, 1, 1), 2, 2);
  c.NewLayer(Rgb(2, 2, 2), 2, 2);
  h.Save();
  c.Undo();
  c.Undo();
  EXPECT_EQ(h.Count(), 2);
  EXPECT_TRUE(h.IsBegin());
  c.RenameCurrentLayer(u"x");
  EXPECT_EQ(h.Count(), 1);
  EXPECT_TRUE(h.IsLast());
  EXPECT_FALSE(c.Redo());
  // The saved state was in the dropped branch: no undo reaches it.
  EXPECT_NE(h.IsSave(), 0);
  c.Undo();
  EXPECT_NE(h.IsSave(), 0);
}

TEST(CanvasHistory, TrimmingDropsTheOldestAndMovesTheSavedMark) {
  CQVCanvas c;
  MakeThreeLayers(c);
  CHistoryManage& h = c.GetHistory();
  h.SetMaxSteps(2);
  c.NewLayer(Rgb(1, 1, 1), 2, 2);
  c.NewLayer(Rgb(2, 2, 2), 2, 2);
  h.Save();  // at position 2
  c.NewLayer(Rgb(3, 3, 3), 2, 2);  // the first step goes
  EXPECT_EQ(h.Count(), 2);
  EXPECT_EQ(h.GetPosition(), 2);
  EXPECT_NE(h.IsSave(), 0);
  c.Undo();
  EXPECT_EQ(h.IsSave(), 0);  // the saved mark moved down with the trim
  c.Undo();
  EXPECT_FALSE(c.Undo());
  EXPECT_EQ(c.LayerListCount(), 4);  // the oldest step cannot be undone any more
  // Saved at the beginning, then that state trimmed away: never saved again.
  CQVCanvas d;
  MakeThreeLayers(d);
  d.GetHistory().SetMaxSteps(1);
  d.NewLayer(Rgb(1, 1, 1), 2, 2);
  d.NewLayer(Rgb(1, 1, 1), 2, 2);
  d.Undo();
  EXPECT_NE(d.GetHistory().IsSave(), 0);
}

TEST(CanvasHistory, MemoryBoundsTheStepsButKeepsTheLast) {
  CHistoryManage h;
  EXPECT_GE(CHistoryManage::MachineBudget(), size_t(64) << 20);
  h.SetMemoryBudget(size_t(100) * 100 * 4 * 2 * 3);
  EXPECT_EQ(h.GetHistorySizeFromImageSize(100, 100), 3);
  EXPECT_EQ(h.GetHistorySizeFromImageSize(0, 5), 1);
  CQVCanvas c;
  ASSERT_TRUE(c.CreateCanvas(Rgb(0, 0, 0), 64, 64));
  c.GetHistory().SetMemoryBudget(1);
  for (int i = 0; i < 3; ++i) {
    c.AddChangeLayerData(c.GetCanvasLayer(), HISTORY_CHANGE_LAYER);
    c.GetCanvasLayer()->Image().SetPixelColor(i, 0, Rgb(255, 0, 0), true);
  }
  EXPECT_EQ(c.GetHistory().Count(), 1);
  ASSERT_TRUE(c.Undo());
  EXPECT_EQ(c.GetCanvasLayer()->Image().GetPixelColor(2, 0).rgbRed, 0);
  EXPECT_EQ(c.GetCanvasLayer()->Image().GetPixelColor(1, 0).rgbRed, 255);
}

TEST(CanvasHistory, HistorySwitchOffRecordsNothing) {
  CQVCanvas c;
  MakeThreeLayers(c);
  c.SetHistoryEnabled(false);
  c.NewLayer(Rgb(1, 1, 1), 2, 2);
  EXPECT_FALSE(c.AddChangeLayerData(c.GetCurrentLayer(), HISTORY_CHANGE_LAYER));
  EXPECT_EQ(c.GetHistory().Count(), 0);
  EXPECT_FALSE(c.Undo());
  c.SetHistoryEnabled(true);
  EXPECT_FALSE(c.AddChangeLayerData(nullptr, HISTORY_CHANGE_LAYER));
  EXPECT_FALSE(c.AddChangeLayerData(c.GetCurrentLayer(), 77));
}

// A filter on a region of a large picture: once the step is over it keeps
// only the tiles it changed, and undo and redo give back every pixel of the
// layer, its backup and the composition, among steps that change little or
// everything.
TEST(CanvasHistory, RegionStepsKeepOnlyTheChangedTiles) {
  const int W = 1000, H = 700;
  CKXImage noise;
  ASSERT_TRUE(noise.Create(W, H, 32));
  unsigned seed = 7;
  for (int y = 0; y < H; ++y) {
    BYTE* p = noise.GetBits(DWORD(y));
    for (int x = 0; x < W * 4; ++x) p[x] = BYTE((seed = seed * 1103515245u + 12345u) >> 24);
  }
  noise.AlphaSet32(255);
  CQVCanvas c;
  ASSERT_TRUE(c.CreateCanvas(noise));
  CLayerInfo* l = c.GetCanvasLayer();
  const size_t full = size_t(W) * H * 4;
  std::vector<std::vector<BYTE>> states{Fingerprint(c)};
  // Edge inside a selected 200 x 150 rectangle (rows from the bottom).
  l->Image().SelectionAddRect(RECT{100, 600, 300, 450}, 255);
  ASSERT_TRUE(c.Edge(2));
  states.push_back(Fingerprint(c));
  // A few pixels far from it, the backup left as it was.
  c.AddChangeLayerData(l, HISTORY_CHANGE_LAYER);
  for (int i = 0; i < 10; ++i) l->Image().SetPixelColor(900 + i, 20, Rgb(1, 2, 3), true);
  states.push_back(Fingerprint(c));
  ASSERT_NE(states[1], states[0]);
  ASSERT_NE(states[2], states[1]);
  ASSERT_TRUE(c.Undo());
  EXPECT_EQ(Fingerprint(c), states[1]);
  // Both steps now hold a few tiles, not the picture.
  EXPECT_LT(c.GetHistory().ByteSize(), full / 4);
  ASSERT_TRUE(c.Undo());
  EXPECT_EQ(Fingerprint(c), states[0]);
  ASSERT_TRUE(c.Redo());
  EXPECT_EQ(Fingerprint(c), states[1]);
  ASSERT_TRUE(c.Redo());
  EXPECT_EQ(Fingerprint(c), states[2]);
  // Edge on all of it keeps the whole picture, swapped back and forth.
  l->Image().SelectionDelete();
  ASSERT_TRUE(c.Edge(2));
  states.push_back(Fingerprint(c));
  ASSERT_TRUE(c.Undo());
  EXPECT_GE(c.GetHistory().ByteSize(), full);
  EXPECT_EQ(Fingerprint(c), states[2]);
  for (int i = 2; i >= 0; --i) {
    if (i < 2) {
      ASSERT_TRUE(c.Undo());
    }
    EXPECT_EQ(Fingerprint(c), states[size_t(i)]) << i;
  }
  for (size_t i = 1; i < states.size(); ++i) {
    ASSERT_TRUE(c.Redo());
    EXPECT_EQ(Fingerprint(c), states[i]) << i;
  }
  EXPECT_FALSE(c.Redo());
}
