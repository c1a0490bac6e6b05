// The one statistics request of an uninstall: a GET on its own detached
// thread, its answer not read.
#pragma once

#include <string>

namespace qv::inst {

// The statistics address, a build setting (QV_UNINSTALL_STAT_URL); empty by
// default, and then no request is made.
std::u16string UninstallStatUrl();

// Starts the request on its own thread and returns at once; false (nothing
// started) for an empty address or when the thread cannot start.
bool SendUninstallPing(const std::u16string& url);
// The thread's body, with its own copy of the address.
void UninstallPingThread(std::u16string url);
// Whether a request thread is still running.
bool UninstallPingRunning();

}  // namespace qv::inst
