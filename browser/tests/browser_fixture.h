// What the browser's tests share: a private home with generated pictures,
// a clean settings key per test, the application object started as main
// starts it, and message boxes answered and recorded.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <memory>

#include "browser/quorvane_shows_app.h"
#include "foundation/tstring.h"
#include "testsupport/test_env.h"

namespace browsertest {

using testsupport::Boxes;
using testsupport::Pump;
using testsupport::WaitUntil;

QString Q(const TStringW& s);
TStringW W(const QString& s);

// Home with Pictures/{a.png,b.jpg,c.png, Trip/{d.png}, Work/}.
QString Home();
QString Pictures();
// Writes a picture of the given size.
bool MakePicture(const QString& path, int width, int height, const char* format = nullptr);
// An executable shell script of the given body, a stand-in for a program.
bool WriteScript(const QString& path, const QString& body);

// The texts of the popup notices now showing.
QStringList Notices();

// Empties the browser's key and the shared values it reads.
void ClearSettings();
int ShowsInt(const WCHAR* section, const WCHAR* name, int missing = -12345);
TStringW ShowsString(const WCHAR* section, const WCHAR* name);
void SetShowsInt(const WCHAR* section, const WCHAR* name, int value);
void SetShowsString(const WCHAR* section, const WCHAR* name, const QString& value);

class BrowserTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  void SetUp() override;
  void TearDown() override;
  // Constructs the application and runs its start-up with these arguments.
  bool Start(const QStringList& args = {});
  // Closes the frame by its close rules; true when it went.
  bool CloseFrame();
  // Ends the run as the loop's end does.
  void Stop();
  // Closes the viewer and the notices, if any show.
  void CloseViewer();
  // Waits until the list shows folder and finished searching.
  bool WaitListed(const QString& folder, int ms = 10000);

  std::unique_ptr<CQuorvaneShowsApp> app;
  std::unique_ptr<Boxes> boxes;
  int quits = 0;
};

}  // namespace browsertest
