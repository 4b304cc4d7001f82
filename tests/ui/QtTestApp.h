#pragma once
// Shared set-up for the UI layer tests: the test program's QApplication, resource
// folders written on the spot, screenshots under <build>/screenshots.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QString>
#include <QTemporaryDir>
#include <QWidget>

#include "support/TestApp.h"

namespace testutil {

using testsupport::App;
using testsupport::ScreenshotPath;

inline QString SourceUires() { return QStringLiteral(KBCONF_SOURCE_DIR "/uires"); }

inline bool WriteFile(const QTemporaryDir& dir, const QString& rel, const QByteArray& data) {
    const QString path = dir.filePath(rel);
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

inline void Mouse(QWidget* w, QEvent::Type type, QPoint pt) {
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    QMouseEvent e(type, QPointF(pt), QPointF(w->mapToGlobal(pt)),
                  type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Saves a widget at 1x and 2x: name.png and name@2x.png.
inline bool SaveShots(QWidget* w, const QString& name) {
    bool ok = true;
    for (int scale : {1, 2}) {
        QImage img(w->size() * scale, QImage::Format_ARGB32_Premultiplied);
        img.setDevicePixelRatio(scale);
        img.fill(QColor(0x10, 0x12, 0x16));
        w->render(&img);
        ok = img.save(ScreenshotPath(name + (scale == 2 ? "@2x.png" : ".png"))) && ok;
    }
    return ok;
}

}  // namespace testutil
