#pragma once
// Menu-bar strips for the documentation pictures: the status title (and the
// battery glyph) drawn the way the bar draws them, on a given background.
#include <QColor>
#include <QWidget>

#include <memory>

#include "app/status_title.h"

class Prefs;
class Sampler;

// The status title alone, in the label colour of its scheme, at its own size.
class StatusTitleLabel final : public QWidget {
public:
    explicit StatusTitleLabel(StatusTitle title, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    StatusTitle title_;
};

// A 24-pt strip on `background`: the full (not compact) title of the sampler's
// latest snapshot, then the battery glyph when the settings show it and there
// is a battery, 4 apart, with 10 pt on either side.
std::unique_ptr<QWidget> fakeMenuBar(const Prefs& prefs, const QColor& background, const Sampler& sampler);
