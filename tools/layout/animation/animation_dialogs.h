// The page tool's dialogs as the GIF maker runs them: the picture-size
// question (640) before pictures are added, and the free turn (496) of the
// shown frame.
#pragma once

class CAnimationView;
class CKXImage;
class QWidget;

// Dialog 640 on size; afterwards size and noAsk hold what the dialog shows
// (after Cancel too).
void RunPictureSizeDialog(QWidget* parent, int& size, bool& noAsk);
// Dialog 496 turning the view's frame while it runs. On OK true, with turned
// the frame turned in its pixels (enlarged to hold it); false on Cancel.
bool RunFrameRotateDialog(QWidget* parent, CAnimationView* view, const CKXImage& frame, CKXImage& turned);
