// The shared test environment under the names the shell's tests use.
#pragma once

#include "testsupport/test_env.h"

namespace shelltest {
using testsupport::App;
using testsupport::Boxes;
using testsupport::PrivateHome;
using testsupport::Pump;
using testsupport::WaitUntil;
}  // namespace shelltest
