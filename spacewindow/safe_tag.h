#pragma once
// The deletion verdict of an item as a small capsule with its words (the hover
// card) and as a bare symbol with its words as the tooltip (the list rows).
#include "kit/palette.h"
#include "space/safety_info.h"

#include <QWidget>

#include <optional>
#include <string_view>

struct SafeTagStyle {
    const char* labelKey;
    Palette::Role text;
    std::optional<Palette::Role> fill;    // none: transparent
    std::optional<Palette::Role> border;  // none: transparent
    bool dashed = false;                  // 2.5 on, 1.8 off
};
SafeTagStyle safeTagStyle(Safety s);

struct SafeIconStyle {
    const char* labelKey;
    std::string_view symbol;             // empty: a transparent 1 x 1 square
    std::optional<Palette::Role> color;
};
SafeIconStyle safeIconStyle(Safety s);

inline constexpr qreal safeTagHeight = 16;
inline constexpr qreal safeTagPadding = 6;
inline constexpr qreal safeTagFontSize = 10;
inline constexpr qreal safeTagDashOn = 2.5;
inline constexpr qreal safeTagDashOff = 1.8;

class SafeTag final : public QWidget {
public:
    explicit SafeTag(Safety s, QWidget* parent = nullptr);
    Safety s() const { return s_; }
    void setS(Safety s);
    // Text width plus padding, 16 high: the tag is never stretched or cut.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent* event) override;

private:
    Safety s_;
};

// Sized by its font (set by the caller); the tooltip follows the language at
// the moment it is shown.
class SafeIcon final : public QWidget {
public:
    explicit SafeIcon(Safety s, QWidget* parent = nullptr);
    Safety s() const { return s_; }
    void setS(Safety s);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent*) override;

private:
    Safety s_;
};
