#pragma once
// Small pieces the settings pages are made of: a text that is looked up again
// at every draw (one line or wrapping), a button with the chip look and press
// feedback, and the binding of a Prefs switch; the thin divider comes from the kit.
#include <QFont>
#include <QString>
#include <QWidget>

#include <functional>

#include "kit/buttons.h"
#include "kit/divider.h"
#include "kit/palette.h"
#include "settings/binding.h"

class Prefs;

class PageText : public QWidget {
public:
    using Source = std::function<QString()>;
    PageText(Source text, QFont font, Palette::Role role, bool wrap, QWidget* parent = nullptr);
    QString text() const { return text_(); }
    void setRole(Palette::Role role);
    // A wrapping text that asks for the width of its one line: it wraps only
    // where a row gives it less (a row title beside its control).
    void setLineIdeal(bool lineIdeal);
    bool hasHeightForWidth() const override { return wrap_; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Source text_;
    QFont font_;
    Palette::Role role_;
    bool wrap_;
    bool lineIdeal_ = false;
};

// A plain button drawn with the chip look (Chip), pressed to 0.95.
class ChipLookButton : public PressButton {
public:
    explicit ChipLookButton(const QString& text = QString(), QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    bool hitButton(const QPoint& pos) const override;

protected:
    void paintLabel(QPainter& p, const QRectF& rect) override;
};

// The Boolean property `name` of `prefs` ("alertsOn", ...).
Binding<bool> prefsFlag(Prefs& prefs, const char* name);
