#pragma once
// What every GUI test program shares: its one QApplication, the folder its
// pictures go to, and a wait on the event loop. Test headers of a folder may
// add their own helpers on top, but these live here only.
#include <QString>
#include <functional>

class QApplication;

namespace testsupport {

// A wait for something that is bound to happen gives up after this long. It
// only ends a run that went wrong, so it leaves room for a loaded machine;
// how long things take is measured in bench/, not here.
constexpr int kPatienceMs = 30000;

// The program's QApplication, made on first use. Headless (the offscreen
// platform) unless QT_QPA_PLATFORM asks for a display on purpose.
QApplication* App();

// <build>/screenshots/<file>; the folder is made on the way.
QString ScreenshotPath(const QString& file);

// Runs the event loop until pred holds; false once ms of real time passed.
bool WaitFor(const std::function<bool()>& pred, int ms = kPatienceMs);

}  // namespace testsupport
