#pragma once
// Writes a view as a PNG file for the documentation pictures, never on screen.
#include <QColor>
#include <QString>

#include <optional>

class QWidget;

// Renders `view` at its fitting size (its size hint once polished) in the
// light or dark scheme and the current language into folder/fileName,
// replacing the file; with `backdrop`, over that opaque colour. A picture that
// cannot be made or written is skipped. True when the file was written.
bool snapshotPNG(QWidget& view, const QString& fileName, bool light, const QString& folder,
                 std::optional<QColor> backdrop = std::nullopt);

// The same at width × height points, the view first shown (never on screen)
// and the event loop run for 0.5 s so that work queued on show settles.
bool snapshotPNGLive(QWidget& view, const QString& fileName, bool light, const QString& folder, int width,
                     int height);
