/*
 * Renders a widget off screen and stores the picture as a PNG. Both entry points set the colour
 * scheme, settle the layout and size, render through ViewRender and pass the image to one shared
 * writer. They differ in sizing and in whether the event loop runs before the rendering.
 */
#include "diagnostics/snapshot_png.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QEventLoop>
#include <QImage>
#include <QLayout>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include "core/l10n.h"
#include "kit/view_render.h"
#include "platform/runtime/fd_io.h"

namespace {

Palette::Scheme schemeOf(bool light) { return light ? Palette::Scheme::light : Palette::Scheme::dark; }

bool write(const QImage& image, const QString& fileName, const QString& folder) {
    // A failed rendering stops here, leaving an existing file untouched.
    if (image.isNull()) return false;
    // Encoded whole first: the file is replaced only once every byte is on disk.
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) return false;
    return replaceFile(QFile::encodeName(QDir(folder).filePath(fileName)).toStdString(),
                       std::string_view(png.constData(), size_t(png.size())), 0644) == 0;
}

// Forces the backdrop opaque. The pixel ratio is copied before painting; without it a 200 × 100
// pixel image at ratio 2 would cover only a quarter of the result.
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
    // The layout must be up to date before the size hint is read.
    if (view.layout()) view.layout()->activate();
    view.resize(view.sizeHint());
    QImage image = ViewRender::render(view, schemeOf(light), L10n::language.load());
    if (backdrop) image = over(image, *backdrop);
    return write(image, fileName, folder);
}

bool snapshotPNGLive(QWidget& view, const QString& fileName, bool light, const QString& folder, int width,
                     int height) {
    Palette::setScheme(&view, schemeOf(light));
    // Must be set before show(), or a window could appear.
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
