// A project's layers decoded on a worker while the window thread goes on
// with its events; the program's progress dialog shows after a moment, and
// its Stop ends the read. The program's other windows take no input and
// no close meanwhile. The tools that open projects share it.
#pragma once

#include "kxuilib/project/qvd_file.h"

class QWidget;

enum class ProjectRead { kRead, kFailed, kStopped };

// A project that reads quicker than this shows no dialog at all.
constexpr int kProjectProgressAfterMs = 300;

// Fills out from path; the dialog shows once the read has taken showAfterMs.
// A refusal's reason is GetQVDFailReason() on the calling thread afterwards.
ProjectRead ReadProjectWithProgress(const WCHAR* path, CQVDProject& out, int showAfterMs = kProjectProgressAfterMs);

// Says in a message box that path did not open: a project refused with a
// reason (what its layers would take, a damaged archive) names it, anything
// else says what is wrong with the file. A project whose read the user
// stopped says nothing.
void ShowOpenFailure(const WCHAR* path, QWidget* parent);
