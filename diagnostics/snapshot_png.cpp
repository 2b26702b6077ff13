#include "diagnostics/snapshot_png.h"

#include <QDir>
#include <QEventLoop>
#include <QImage>
#include <QLayout>
#include <QPainter>
#include <QSaveFile>
#include <QTimer>
#include <QWidget>

#include "core/l10n.h"
#include "kit/view_render.h"

namespace {

Palette::Scheme schemeOf(bool light) { return light ? Palette::Scheme::light : Palette::Scheme::dark; }

bool write(const QImage& image, const QString& fileName, const QString& folder) {
    if (image.isNull()) return false;
    QSaveFile file(QDir(folder).filePath(fileName));
    return file.open(QIODevice::WriteOnly) && image.save(&file, "PNG") && file.commit();
}

QImage over(const QImage& image, QColor backdrop) {
    backdrop.setAlphaF(1);
    QImage out(image.size(), QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(image.devicePixelRatio());
    out.fill(backdrop);
    QPainter p(&out);
    p.drawImage(QPointF(0, 0), image);
    return out;
}

}  // namespace

bool snapshotPNG(QWidget& view, const QString& fileName, bool light, const QString& folder,
                 std::optional<QColor> backdrop) {
    // The fitting size, asked once the view is polished in its scheme.
    Palette::setScheme(&view, schemeOf(light));
    view.ensurePolished();
    if (view.layout()) view.layout()->activate();
    view.resize(view.sizeHint());
    QImage image = ViewRender::render(view, schemeOf(light), L10n::language.load());
    if (backdrop) image = over(image, *backdrop);
    return write(image, fileName, folder);
}

bool snapshotPNGLive(QWidget& view, const QString& fileName, bool light, const QString& folder, int width,
                     int height) {
    Palette::setScheme(&view, schemeOf(light));
    view.setAttribute(Qt::WA_DontShowOnScreen, true);
    view.resize(width, height);
    if (view.layout()) view.layout()->activate();
    view.show();
    QEventLoop loop;
    QTimer::singleShot(500, &loop, &QEventLoop::quit);
    loop.exec();
    const QImage image = ViewRender::render(view, schemeOf(light), L10n::language.load());
    view.hide();
    return write(image, fileName, folder);
}
