#pragma once
// Views in tests: a GUI application with the user's fonts, rendering a
// view in a scheme and language, probing a pixel against a palette role, and
// saving the picture as <build>/pictures/<area>/<view>-<dark|light>-<zh|en|es|pt>.png.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QSaveFile>

#include <array>
#include <cstdlib>
#include <string>

#include "kit/palette.h"
#include "kit/symbols.h"
#include "kit/view_render.h"
#include "tests/support/qt_app.h"

namespace testsupport {

inline constexpr int zh = 0;  // Traditional Chinese
inline constexpr int en = 1;  // English
inline constexpr int es = 4;  // Spanish
inline constexpr int pt = 5;  // Portuguese

struct Look {
    Palette::Scheme scheme;
    int language;
};
inline constexpr std::array<Look, 4> allLooks{{
    {Palette::Scheme::dark, zh}, {Palette::Scheme::dark, en}, {Palette::Scheme::light, zh}, {Palette::Scheme::light, en}}};

inline const char* schemeName(Palette::Scheme s) { return s == Palette::Scheme::dark ? "dark" : "light"; }
// The languages whose texts run longest, for the pictures of fixed-width views.
inline constexpr std::array<Look, 2> longLooks{{{Palette::Scheme::dark, es}, {Palette::Scheme::light, pt}}};

inline const char* languageName(int language) {
    static constexpr const char* names[] = {"zh", "en", "zhs", "ja", "es", "pt"};
    return language >= 0 && language < 6 ? names[language] : "en";
}

// The QApplication of a view test. Views draw with the fonts a user has (the
// run packages' fonts through fontconfig), as the application does.
inline QApplication& guiApp(const char* name = "test") {
    auto& app = static_cast<QApplication&>(qtApp<QApplication>(name));
    Symbols::load();
    return app;
}

inline QImage render(QWidget& view, Look look) { return ViewRender::render(view, look.scheme, look.language, 1.0); }

// `top` drawn over the opaque `below`.
inline QColor over(const QColor& top, const QColor& below) {
    const float a = top.alphaF();
    return QColor::fromRgbF(top.redF() * a + below.redF() * (1 - a), top.greenF() * a + below.greenF() * (1 - a),
                            top.blueF() * a + below.blueF() * (1 - a));
}

// The pixel at `at` (device pixels) within 2 of `expected` in each channel.
inline ::testing::AssertionResult probe(const QImage& image, QPoint at, const QColor& expected) {
    if (!image.rect().contains(at))
        return ::testing::AssertionFailure() << "(" << at.x() << ", " << at.y() << ") is outside the image";
    const QColor got = image.pixelColor(at);
    const bool near = std::abs(got.red() - expected.red()) <= 2 && std::abs(got.green() - expected.green()) <= 2 &&
                      std::abs(got.blue() - expected.blue()) <= 2 && std::abs(got.alpha() - expected.alpha()) <= 2;
    if (near) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << at.x() << ", " << at.y() << ") is "
                                         << got.name(QColor::HexArgb).toStdString() << ", expected "
                                         << expected.name(QColor::HexArgb).toStdString();
}

inline ::testing::AssertionResult probe(const QImage& image, QPoint at, Palette::Role role, Palette::Scheme scheme,
                                        const QColor& below = Qt::transparent) {
    const QColor c = Palette::color(role, scheme);
    return probe(image, at, below.alpha() == 255 ? over(c, below) : c);
}

// Saves the picture (whole or not at all: two test processes may write the same
// one); returns its path, empty when it could not be written.
inline std::string savePicture(const QImage& image, const std::string& area, const std::string& view, Look look) {
    const QString dir = QStringLiteral(PELORIN_BINARY_DIR "/pictures/") + QString::fromStdString(area);
    QDir().mkpath(dir);
    const QString path = dir + QLatin1Char('/') + QString::fromStdString(view) + QLatin1Char('-') +
                         QLatin1String(schemeName(look.scheme)) + QLatin1Char('-') +
                         QLatin1String(languageName(look.language)) + QStringLiteral(".png");
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit()) return std::string();
    return path.toStdString();
}

}  // namespace testsupport
