// The demo recorder on the application delegate: started 2 s after launch when
// the command line asks for it, then driven by a 1/30-s timer.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QStringList>
#include <QTimer>

#include <unistd.h>

#include <cmath>
#include <string>
#include <utility>

#include "app/app_delegate.h"
#include "services/app_notifications.h"
#include "app/demo_recording.h"
#include "app/panel_container.h"
#include "core/log_writer.h"
#include "core/number_text.h"
#include "core/process_helpers.h"
#include "platform/desktop/popover_window.h"

namespace {

// The panel scaled to the frame's width with its top at the frame's top, on
// grey; what the panel does not cover stays grey.
QImage demoImage(const QPixmap& panel, QSize pixels) {
    QImage frame(pixels, QImage::Format_ARGB32_Premultiplied);
    frame.fill(QColor::fromRgbF(0.5, 0.5, 0.5));
    QPainter p(&frame);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const double width = pixels.width();
    const double height = panel.height() * width / panel.width();
    p.drawPixmap(QRectF(0, 0, width, height), panel, QRectF(panel.rect()));
    return frame;
}

const QString normalVideo = QStringLiteral("原速.mp4");
const QString slowVideo = QStringLiteral("慢動作4倍.mp4");
const QString fanLog = QStringLiteral("fan.log");

std::string videoPath(const QString& folder, const QString& fileName) {
    return QFile::encodeName(QDir(folder).filePath(fileName)).toStdString();
}

}  // namespace

std::unique_ptr<DemoWriter> makeDemoWriters(const QString& fileName, const QString& folder, QSize pixels,
                                            std::string* error) {
    const std::string path = videoPath(folder, fileName);
    ::unlink(path.c_str());
    return DemoWriter::create(path, pixels, error);
}

std::unique_ptr<DemoRecording> startDemoRecording(AppDelegate& delegate, const QString& folder) {
    QDir().mkpath(folder);
    if (!delegate.popover().isShown()) delegate.togglePanel();
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double scale = screen ? screen->devicePixelRatio() : 2;
    const QSize pixels(int(std::lround(demoPoints.width() * scale)), int(std::lround(demoPoints.height() * scale)));

    auto r = std::make_unique<DemoRecording>();
    r->delegate = &delegate;
    r->folder = folder;
    std::string error;
    r->normal = makeDemoWriters(normalVideo, folder, pixels, &error);
    if (r->normal) r->slow = makeDemoWriters(slowVideo, folder, pixels, &error);
    if (!r->slow) {
        // The first video, begun, would stay behind unplayable.
        if (r->normal) {
            r->normal.reset();
            ::unlink(videoPath(folder, normalVideo).c_str());
        }
        appendLog(QStringLiteral("示範錄影無法開始：") + escapeForLog(QString::fromStdString(error)), fanLog);
        return nullptr;
    }
    r->start = delegate.clock.uptime();
    return r;
}

bool demoFrame(DemoRecording& r) {
    if (!r.delegate) return false;
    const double t = r.delegate->clock.uptime() - r.start;
    if (r.nextStep < int(demoSteps.size()) && t >= demoSteps[size_t(r.nextStep)]) {
        ++r.nextStep;
        AppNotifications::shared().post(QStringLiteral("demoToggleDisk"));
    }

    const QPixmap panel = r.delegate->panelContainer().grab();
    if (!panel.isNull() && panel.width() > 0) {
        const QImage frame = demoImage(panel, r.normal->size());
        if (r.normal->isReadyForMoreMediaData()) r.normal->append(frame, t);
        if (r.slow->isReadyForMoreMediaData()) r.slow->append(frame, 4 * t);
        ++r.frames;
    }

    if (t < demoLength) return true;
    // A video whose writing failed anywhere is unplayable: it goes, and the line says so.
    QStringList failed;
    for (const auto& [writer, name] : {std::pair{r.normal.get(), normalVideo}, std::pair{r.slow.get(), slowVideo}}) {
        if (writer->finish()) continue;
        ::unlink(videoPath(r.folder, name).c_str());
        failed << name;
    }
    if (!failed.isEmpty()) {
        appendLog(QStringLiteral("示範錄影失敗：") + failed.join(QStringLiteral("、")) + QStringLiteral("，") +
                      escapeForLog(r.folder),
                  fanLog);
        return false;
    }
    appendLog(QStringLiteral("示範錄影完成：") + integerText(r.frames) + QStringLiteral(" 張，") + escapeForLog(r.folder),
              fanLog);
    return false;
}

void AppDelegate::recordDemo(const QString& folder) {
    std::shared_ptr<DemoRecording> recording = startDemoRecording(*this, folder);
    if (!recording) return;
    // Owned by the delegate: it ends with it. Timers on the main thread also
    // fire inside menus and modal loops.
    auto* timer = new QTimer(this);
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(1000 / 30);
    connect(timer, &QTimer::timeout, timer, [timer, recording] {
        if (demoFrame(*recording)) return;
        timer->stop();
        timer->deleteLater();
    });
    timer->start();
}
