/*
 * Keeps one running process per name. The constructor tries a named lock; a process that counts as
 * first also listens on a local socket in the lock's folder and serves each request on the UI
 * thread through a socket notifier, so onActivate runs there. A later process calls ActivateFirst,
 * which sends the activate line and expects the ok line back.
 */
#include "app/SingleInstance.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QSocketNotifier>
#include <QThread>
#include <QWidget>

#include "platform/LocalLineSocket.h"
#include "platform/NamedLock.h"

namespace {
constexpr char kActivate[] = "activate\n";
constexpr char kAnswer[] = "ok\n";
}  // namespace

SingleInstance::SingleInstance(const QString& name, const QString& folder) {
    const std::string dir = folder.isEmpty() ? platform::NamedLock::DefaultFolder() : folder.toStdString();
    lock_ = std::make_unique<platform::NamedLock>(name.toStdString(), dir);
    socketPath_ = QString::fromStdString(dir) + QLatin1Char('/') + name + QStringLiteral(".sock");
    // A lock that cannot be used at all must not keep the program from running.
    const auto taken = lock_->TryLock();
    // held_ says whether Unlock is owed. first_ is also true when the lock could be neither taken
    // nor found busy, so such a process runs as first without holding anything.
    held_ = taken == platform::NamedLock::Try::kTaken;
    first_ = taken != platform::NamedLock::Try::kBusy;
    if (!first_) return;
    server_ = std::make_unique<platform::LocalLineServer>();
    // Only a process that died while holding the lock can have left a socket
    // file there; Listen replaces it.
    if (!server_->Listen(socketPath_.toStdString())) return;
    notifier_ = std::make_unique<QSocketNotifier>(server_->Fd(), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { Serve(); });
}

// The notifier goes first, then the server is closed, and the lock is released only if this
// process took it.
SingleInstance::~SingleInstance() {
    notifier_.reset();
    if (server_) server_->Close();
    if (held_) lock_->Unlock();
}

void SingleInstance::Serve() {
    // Any line other than the activate line gets an empty answer. The activate line runs
    // onActivate when it is set, and is answered with the ok line either way.
    server_->ServeOne([this](const std::string& line) -> std::string {
        if (line != kActivate) return {};
        if (onActivate) onActivate();
        return kAnswer;
    });
}

bool SingleInstance::ActivateFirst(int timeoutMs) const {
    // The first process may still be on its way to listening.
    QDeadlineTimer deadline(timeoutMs);
    const std::string path = socketPath_.toStdString();
    while (true) {
        std::string answer;
        // Each try gets the time left, but at least 1 ms. A failed try is repeated every 50 ms
        // until the deadline, so a 3000 ms timeout allows at most about 60 tries. The result is
        // true only when the answer is exactly the ok line.
        if (platform::LocalLineRequest(path, kActivate, &answer, int(std::max<qint64>(1, deadline.remainingTime()))))
            return answer == kAnswer;
        if (deadline.hasExpired()) return false;
        QThread::msleep(50);
    }
}

// Any valid value of the property counts. Returns how many windows were brought forward, 0 when
// none carries it.
int ActivateWindowsWithProperty(const QString& name) {
    const QByteArray key = name.toUtf8();
    int found = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->property(key.constData()).isValid()) continue;
        ++found;
        if (w->isMinimized()) w->showNormal();
        if (!w->isVisible()) w->show();
        w->raise();
        w->activateWindow();
    }
    return found;
}
