#include "tools/layout/animation/animation_dialogs.h"

#include "kximage/kximage.h"

// The page tool's dialogs are not in this build yet: no question, no turn.
void RunPictureSizeDialog(QWidget*, int&, bool&) {}

bool RunFrameRotateDialog(QWidget*, CAnimationView*, const CKXImage&, CKXImage&) { return false; }
