/*
 * Draws the status title and battery image inside ordinary widgets, leaving measuring and painting
 * to the shared status bar functions. The strip asks the same layout() for its size hint and for
 * its painting, so the width it requests matches the positions it draws at. The factory reads the
 * sampler's latest snapshot once, and the widget does not follow later samples.
 */
#include "diagnostics/fake_menu_bar.h"

#include <QPainter>

#include <cmath>
#include <optional>

#include "app/status_bar.h"
#include "core/prefs.h"
#include "core/sampler.h"
#include "kit/palette.h"

namespace {

constexpr int stripHeight = 24;
constexpr qreal sideInset = 10;

class FakeMenuBar final : public QWidget {
public:
    FakeMenuBar(StatusTitle title, StatusImage image, QColor background)
        : title_(std::move(title)), image_(image), background_(background) {
        // Drops any transparency in the given colour, so the fill hides whatever lies behind the
        // strip.
        background_.setAlphaF(1);
    }

    QSize sizeHint() const override {
        // Rounded up so that a fractional width is not cut off: a layout 100.2 wide needs 120.2
        // with both insets and gets 121.
        return QSize(int(std::ceil(layout().size.width() + 2 * sideInset)), stripHeight);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), background_);
        const StatusBarLayout l = layout();
        // Centres on the widget's real height: a layout 18 high in a strip of 24 starts at y = 3.
        const QPointF origin(sideInset, (height() - l.size.height()) / 2);
        const QColor ink = Palette::color(Palette::ink, this);
        if (!l.title.isEmpty()) paintStatusTitle(p, title_, origin + l.title.topLeft(), ink);
        if (!l.image.isEmpty())
            p.drawImage(origin + l.image.topLeft(), tintedStatusImage(image_, ink, devicePixelRatioF()));
    }

private:
    StatusBarLayout layout() const {
        // An empty title goes in as a default QSizeF, which Qt makes invalid (-1 by -1), not 0 by
        // 0.
        return statusBarLayout(title_.isEmpty() ? QSizeF() : statusTitleSize(title_), statusImageSize(image_), false);
    }

    StatusTitle title_;
    StatusImage image_;
    QColor background_;
};

}  // namespace

StatusTitleLabel::StatusTitleLabel(StatusTitle title, QWidget* parent) : QWidget(parent), title_(std::move(title)) {}

QSize StatusTitleLabel::sizeHint() const {
    const QSizeF size = statusTitleSize(title_);
    return QSize(int(std::ceil(size.width())), int(std::ceil(size.height())));
}

void StatusTitleLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintStatusTitle(p, title_, QPointF(0, 0), Palette::color(Palette::ink, this));
}

std::unique_ptr<QWidget> fakeMenuBar(const Prefs& prefs, const QColor& background, const Sampler& sampler) {
    const Snapshot& snapshot = sampler.latest();
    StatusImage image;
    if (prefs.showBattery() && snapshot.battery)
        image = {StatusImage::battery, snapshot.battery->charging ? Charging::yes : Charging::no,
                 snapshot.battery->percent};
    return std::make_unique<FakeMenuBar>(menuBarTitle(snapshot, prefs, false), image, background);
}
