#pragma once
// The uniform rows of the settings pages: LabeledRow (a title left, any control
// right) and ToggleRow (a title, an optional wrapping detail and the switch).
// They hold what they show; the page refreshes them when a setting changes.
#include <QString>
#include <QWidget>

#include <optional>

#include "settings/binding.h"

class DSSwitch;
class PageText;

class LabeledRow : public QWidget {
public:
    // Takes `control` as a child, at the size it asks for.
    LabeledRow(const QString& title, QWidget* control, QWidget* parent = nullptr);
    void setTitle(const QString& title);
    const QString& title() const { return title_; }
    QWidget* control() const { return control_; }

private:
    QString title_;
    QWidget* control_;
    PageText* label_;
};

class ToggleRow : public QWidget {
public:
    // No detail: one line. An empty detail still takes its line.
    ToggleRow(const QString& title, std::optional<QString> detail, Binding<bool> isOn, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setDetail(std::optional<QString> detail);
    const QString& title() const { return title_; }
    const std::optional<QString>& detail() const { return detail_; }
    // Shows the getter's value again (after an outside change).
    void refresh();

    DSSwitch* toggle() const { return switch_; }
    // Where the title and the detail are drawn now: the text block is centred
    // on the row, as the switch is.
    QRectF titleRect() const;
    std::optional<QRectF> detailRect() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    qreal textWidth(int width) const;
    qreal blockHeight(int width) const;
    void placeSwitch();

    QString title_;
    std::optional<QString> detail_;
    Binding<bool> isOn_;
    DSSwitch* switch_;
};
