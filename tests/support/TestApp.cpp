/*
 * Gives each GUI test program one QApplication, made on first call and kept for the whole run,
 * plus a screenshot folder under the build tree and a wait that keeps the event loop turning until
 * a condition holds or the time runs out.
 */
#include "support/TestApp.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QTest>

namespace testsupport {

QApplication* App() {
    // QApplication keeps argc and argv by reference for its whole life.
    static int argc = 1;
    static char name[] = "kbconf_test";
    static char* argv[] = {name, nullptr};
    // This is set before the QApplication exists because the platform is chosen when it is built.
    // A value that is already set is left alone.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(argc, argv);
    return app;
}

QString ScreenshotPath(const QString& file) {
    const QString dir = QStringLiteral(KBCONF_BINARY_DIR "/screenshots");
    QDir().mkpath(dir);
    return dir + u'/' + file;
}

bool WaitFor(const std::function<bool()>& pred, int ms) {
    const QDeadlineTimer deadline(ms);
    while (!pred()) {
        if (deadline.hasExpired()) return false;
        // Each 5 ms pause processes events, so timers and posted events can make pred true.
        QTest::qWait(5);
    }
    return true;
}

}  // namespace testsupport
