#pragma once
// Whether a view's texts fit: every text within the room it is drawn in, none
// elided unless the view means it, no two overlapping. The texts come either
// from a model (text, font, rectangle) or from what a laid-out view draws,
// measured with the font's metrics: no pixels are read.
//
//   auto texts = testsupport::drawnTexts(view);
//   EXPECT_EQ(testsupport::fitFailures("panel", "es", texts), QStringList());
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QList>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QRectF>
#include <QScreen>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTextItem>
#include <QWidget>

#include <array>
#include <cmath>
#include <functional>
#include <limits>

#include "core/l10n.h"
#include "core/l10n_tables.h"

namespace testsupport {

// The six languages in the text lookup's column order.
inline constexpr std::array<const char*, 6> languageCodes{"zh-Hant", "en", "zh-Hans", "ja", "es", "pt"};

struct TextBox {
    QString text;        // as drawn (an elided text ends in "…")
    QRectF box;          // the text's advance by its ascent and descent, in view points
    QRectF room;         // where it may go: its widget and every ancestor, and any clip
    QString owner;       // the class and object name of the widget that drew it
    bool mayElide = false;
    bool vertical = true;  // whether the room's top and bottom bind (not inside a scrolled list)
    QFont font;
};

// A text laid out by a model: `text` in `font` placed in `rect` with Qt's
// alignment `flags` (one line), as QPainter::drawText would.
inline TextBox laidOut(const QString& text, const QFont& font, const QRectF& rect, int flags = Qt::AlignLeft | Qt::AlignVCenter,
                       const QRectF& room = QRectF()) {
    const QFontMetricsF m(font);
    const qreal w = m.horizontalAdvance(text);
    const qreal h = m.ascent() + m.descent();
    qreal x = rect.left();
    if (flags & Qt::AlignRight) x = rect.right() - w;
    else if (flags & Qt::AlignHCenter) x = rect.center().x() - w / 2;
    qreal y = rect.top();
    if (flags & Qt::AlignBottom) y = rect.bottom() - h;
    else if (flags & Qt::AlignVCenter) y = rect.center().y() - h / 2;
    return TextBox{text, QRectF(x, y, w, h), room.isNull() ? rect : room, QString(), false, true, font};
}

namespace detail {

// A paint device that keeps the texts drawn on it, with where they went.
class TextRecorder final : public QPaintDevice {
public:
    explicit TextRecorder(QWidget& root) : root_(root), engine_(*this) {}
    ~TextRecorder() override = default;
    QPaintEngine* paintEngine() const override { return const_cast<Engine*>(&engine_); }
    QList<TextBox> texts;

protected:
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
        case PdmWidth: return root_.width();
        case PdmHeight: return root_.height();
        case PdmWidthMM: return root_.width() * 254 / 960;
        case PdmHeightMM: return root_.height() * 254 / 960;
        case PdmNumColors: return std::numeric_limits<int>::max();
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        }
        return 0;
    }

private:
    class Engine final : public QPaintEngine {
    public:
        explicit Engine(TextRecorder& owner) : QPaintEngine(QPaintEngine::AllFeatures), owner_(owner) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawRects(const QRectF*, int) override {}
        void drawLines(const QLineF*, int) override {}
        void drawEllipse(const QRectF&) override {}
        void drawPoints(const QPointF*, int) override {}
        void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
        Type type() const override { return QPaintEngine::User; }
        void drawTextItem(const QPointF& p, const QTextItem& item) override { owner_.record(p, item); }

    private:
        TextRecorder& owner_;
    };

    void record(const QPointF& p, const QTextItem& item) {
        QPainter* painter = engine_.painter();
        if (!painter || painter->opacity() < 0.01 || item.text().trimmed().isEmpty()) return;
        const QTransform toView = painter->deviceTransform();
        const QRectF box =
            toView.mapRect(QRectF(p.x(), p.y() - item.ascent(), item.width(), item.ascent() + item.descent()));
        QRectF room(QPointF(-1e6, -1e6), QPointF(1e6, 1e6));
        bool vertical = true;
        QString owner;
        QPaintDevice* device = painter->device();
        if (device && device->devType() == QInternal::Widget) {
            auto* w = static_cast<QWidget*>(device);
            owner = QString::fromLatin1(w->metaObject()->className());
            if (!w->objectName().isEmpty()) owner += QLatin1Char('#') + w->objectName();
            for (QWidget* a = w; a; a = a->parentWidget()) {
                const QRectF r(a->mapTo(&root_, QPoint(0, 0)), QSizeF(a->size()));
                if (qobject_cast<QAbstractScrollArea*>(a->parentWidget()) && vertical) {
                    // A scrolled list: texts may run under its top and bottom edges.
                    vertical = false;
                    room.setLeft(std::max(room.left(), r.left()));
                    room.setRight(std::min(room.right(), r.right()));
                } else if (vertical) {
                    room &= r;
                } else {
                    room.setLeft(std::max(room.left(), r.left()));
                    room.setRight(std::min(room.right(), r.right()));
                }
                if (a == &root_) break;
            }
        }
        if (painter->hasClipping()) {
            const QRectF clip = toView.mapRect(painter->clipBoundingRect());
            if (vertical) room &= clip;
            else {
                room.setLeft(std::max(room.left(), clip.left()));
                room.setRight(std::min(room.right(), clip.right()));
            }
        }
        // Scrolled wholly out of sight: not shown, so not cut.
        if (!vertical && !painter->clipBoundingRect().isEmpty()) {
            const QRectF clip = toView.mapRect(painter->clipBoundingRect());
            if (box.bottom() <= clip.top() || box.top() >= clip.bottom()) return;
        }
        // One text drawn in two fonts (a CJK run and a Latin one) comes as two items side by side.
        if (!texts.isEmpty()) {
            TextBox& last = texts.last();
            if (last.owner == owner && last.room == room && std::abs(last.box.bottom() - box.bottom()) < 4 &&
                std::abs(last.box.right() - box.left()) < 0.5) {
                last.text += item.text();
                last.box = last.box.united(box);
                return;
            }
        }
        texts << TextBox{item.text(), box, room, owner, false, vertical, item.font()};
    }

    QWidget& root_;
    Engine engine_;
};

}  // namespace detail

// Every text `view` draws, laid out at its present size (its size hint when it
// has none), in view points; with `language`, drawn with the text lookup set
// to it (as the pictures are).
inline QList<TextBox> drawnTexts(QWidget& view, int language = -1) {
    const int previous = L10n::language.load();
    if (language >= 0) L10n::language = language;
    view.ensurePolished();
    if (view.size().isEmpty() || !view.testAttribute(Qt::WA_Resized)) view.resize(view.sizeHint());
    detail::TextRecorder recorder(view);
    view.render(&recorder, QPoint(), QRegion(), QWidget::DrawChildren);
    L10n::language = previous;
    return recorder.texts;
}

// Whether `text` ends in an ellipsis the text tables give it ("Reading…"),
// rather than one that eliding put there.
inline bool designedEllipsis(const QString& text) {
    static const QStringList endings = [] {
        QStringList all;
        for (const auto rows : {L10n::mainTableRows(), L10n::extraTableRows()})
            for (const L10n::TableRow& row : rows)
                for (const std::string_view t : row.texts) {
                    const QString s = QString::fromUtf8(t.data(), qsizetype(t.size()));
                    if (!s.endsWith(QChar(0x2026))) continue;
                    // What follows the last placeholder is the fixed ending.
                    const qsizetype at = s.lastIndexOf(QLatin1Char('%'));
                    all << (at < 0 ? s : s.mid(s.indexOf(QLatin1Char(' '), at) + 1));
                }
        return all;
    }();
    for (const QString& e : endings)
        if (text.endsWith(e)) return true;
    return false;
}

// The cuts the views make on purpose: a card's key/value line cuts its value to
// one line; the panel editor's titles and the fan tile's speeds are cut only
// once they have shrunk to 0.8 of their size (12 and 13.5 points), and the fan
// tile's status line (10.5) is cut at its end.
inline bool designedCut(const TextBox& t) {
    if (t.owner == QLatin1String("KV")) return true;
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal points = t.font.pointSizeF() * (screen ? screen->logicalDotsPerInchY() : 96.0) / 72.0;
    if (t.owner == QLatin1String("QWidget#editor")) return points <= 12 * 0.8 + 0.05;
    if (t.owner == QLatin1String("FanTile")) return points <= 13.5 * 0.8 + 0.05;
    return false;
}

// What does not fit, one line each naming the view, the language, the text and
// by how many points it overflows: a text past its room (0.5 pt allowed), an
// elided text that may not elide, two texts that overlap (1 pt allowed).
// Beside designedCut, `mayElide` marks the texts a view elides on purpose.
inline QStringList fitFailures(const QString& view, const QString& language, const QList<TextBox>& texts,
                               const std::function<bool(const TextBox&)>& mayElide = {}) {
    QStringList failures;
    const auto where = [&](const TextBox& t) {
        return view + QLatin1Char(' ') + language + QStringLiteral(": \"") + t.text + QStringLiteral("\"") +
               (t.owner.isEmpty() ? QString() : QStringLiteral(" (") + t.owner + QLatin1Char(')'));
    };
    constexpr qreal slack = 0.5;
    for (const TextBox& t : texts) {
        const qreal left = t.room.left() - t.box.left();
        const qreal right = t.box.right() - t.room.right();
        const qreal top = t.vertical ? t.room.top() - t.box.top() : 0;
        const qreal bottom = t.vertical ? t.box.bottom() - t.room.bottom() : 0;
        // Glyph boxes reach a little above and below the ink: half of that is allowed.
        const qreal tall = t.box.height() * 0.2;
        if (left > slack || right > slack || top > tall || bottom > tall) {
            QStringList sides;
            if (left > slack) sides << QStringLiteral("%1 pt left").arg(left, 0, 'f', 1);
            if (right > slack) sides << QStringLiteral("%1 pt right").arg(right, 0, 'f', 1);
            if (top > tall) sides << QStringLiteral("%1 pt above").arg(top, 0, 'f', 1);
            if (bottom > tall) sides << QStringLiteral("%1 pt below").arg(bottom, 0, 'f', 1);
            failures << where(t) + QStringLiteral(" is cut: ") + sides.join(QStringLiteral(", ")) +
                            QStringLiteral(" (at %1, %2 in %3..%4)")
                                .arg(t.box.left(), 0, 'f', 1)
                                .arg(t.box.top(), 0, 'f', 1)
                                .arg(t.room.left(), 0, 'f', 1)
                                .arg(t.room.right(), 0, 'f', 1);
        }
        if (t.text.endsWith(QChar(0x2026)) && !t.mayElide && !designedEllipsis(t.text) && !designedCut(t) &&
            !(mayElide && mayElide(t)))
            failures << where(t) + QStringLiteral(" is elided");
    }
    for (qsizetype i = 0; i < texts.size(); ++i)
        for (qsizetype j = i + 1; j < texts.size(); ++j) {
            const QRectF a = texts[i].box.adjusted(0, texts[i].box.height() * 0.2, 0, -texts[i].box.height() * 0.2);
            const QRectF b = texts[j].box.adjusted(0, texts[j].box.height() * 0.2, 0, -texts[j].box.height() * 0.2);
            const QRectF both = a & b;
            if (both.width() > 1 && both.height() > 1)
                failures << where(texts[i]) + QStringLiteral(" overlaps \"") + texts[j].text +
                                QStringLiteral("\" by %1 pt").arg(both.width(), 0, 'f', 1);
        }
    return failures;
}

// Texts that are a lookup key rather than what the key reads in `language`: a
// lookup that fell back to its key (a language out of range, a missing row), one
// line each naming the view. `outside` lists the view's outside texts (file
// names, which may well read like a key).
inline QStringList rawKeyFailures(const QString& view, int language, const QList<TextBox>& texts,
                                  const QSet<QString>& outside = {}) {
    if (language < 0 || language >= L10n::languageCount) return {};
    QSet<QString> keys;
    QSet<QString> shown;
    for (const auto rows : {L10n::mainTableRows(), L10n::extraTableRows()})
        for (const L10n::TableRow& row : rows) {
            const std::string_view text = row.texts[size_t(language)];
            shown << QString::fromUtf8(text.data(), qsizetype(text.size()));
            if (text != row.key) keys << QString::fromUtf8(row.key.data(), qsizetype(row.key.size()));
        }
    QStringList failures;
    for (const TextBox& t : texts)
        if (keys.contains(t.text) && !shown.contains(t.text) && !outside.contains(t.text))
            failures << view + QLatin1Char(' ') + QString::fromLatin1(languageCodes[size_t(language)]) +
                            QStringLiteral(": the key \"") + t.text + QStringLiteral("\" is shown") +
                            (t.owner.isEmpty() ? QString() : QStringLiteral(" (") + t.owner + QLatin1Char(')'));
    return failures;
}

// For a picture test: the texts `view` draws in `language` fit, or the failures.
inline ::testing::AssertionResult textsFit(QWidget& view, const std::string& name, int language,
                                           const std::function<bool(const TextBox&)>& mayElide = {}) {
    const QString code = language >= 0 && language < int(languageCodes.size()) ? QString::fromLatin1(languageCodes[language])
                                                                              : QString::number(language);
    const QList<TextBox> texts = drawnTexts(view, language);
    if (texts.isEmpty()) return ::testing::AssertionFailure() << name << " drew no text";
    const QStringList failures = fitFailures(QString::fromStdString(name), code, texts, mayElide);
    if (failures.isEmpty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << failures.join(QLatin1Char('\n')).toStdString();
}

}  // namespace testsupport
