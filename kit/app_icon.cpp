#include "kit/app_icon.h"

#include <QGuiApplication>
#include <QString>

QIcon applicationIcon() {
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256, 512})
        icon.addFile(QStringLiteral(":/pelorin/icons/hicolor/%1x%1/com.tamsel.pelorin.png").arg(size), QSize(size, size));
    return icon;
}

void applyApplicationIdentity() {
    // Lets a Wayland compositor and the task bar match windows to the desktop entry.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(applicationIconName));
    QGuiApplication::setWindowIcon(applicationIcon());
}
