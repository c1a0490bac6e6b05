// CQVEffectListView: the effect list. Its items are thumbnails of a picture
// with one preset applied each, built by one preview thread from a scaled
// copy (never the full picture) and shown as they arrive; a click applies
// the preset to the active tool window's picture through its dialog.
#pragma once

#include <vector>

#include "kxuilib/lists/image_listview.h"
#include "kxuilib/lists/work_runner.h"
#include "tools/effects/lists/effect_presets.h"

class CEffectHost;
class CKXEffectDialog;

class CQVEffectListView : public CQVImageListView {
 public:
  explicit CQVEffectListView(QWidget* parent = nullptr);
  ~CQVEffectListView() override;

  // Reads the presets (no items change; call UpdateSampleImage after).
  void LoadEffectPresets(const WCHAR* path);
  // Stops the previews, takes the active tool window's picture (or the
  // sample) and builds the items again on the preview thread.
  void UpdateSampleImage();
  // Stops and joins the preview thread; the stop flag is clear afterwards.
  void StopAll() override;
  // Applies preset index to the active tool window; always false.
  bool OnItemSingleSelected(int index) override;

  const std::vector<ST_EffectPreset>& Presets() const { return m_vecPresets; }
  const CKXImage& PreviewSource() const { return m_imgPreviewSource; }
  bool IsBuilding() const { return m_runner.HasTask() && m_bLoading.load() != 0; }

  // The dialog a preset's click opens, its start values set for a target of
  // w x h; null for commands that open none. Exposed for the tests.
  static CKXEffectDialog* MakePresetDialog(const ST_EffectPreset& preset, int w, int h);

  // The notice shown when the target has no picture.
  static const WCHAR* NoPictureNotice() { return u"Please add a picture file to be processed"; }

 private:
  void BuildPreviews(std::vector<TStringW> names);
  bool ApplySelectiveFocus(CEffectHost* host, const ST_EffectPreset& preset, int w, int h, bool* ok);

  std::vector<ST_EffectPreset> m_vecPresets;
  CKXImage m_imgPreviewSource;
  qvwork::CWorkRunner m_runner;  // the previews; last, joined first
};
