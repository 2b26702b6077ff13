/*
 * Shows the sampler's current snapshot as lines of text above two buttons, and tells its owner how
 * much height they need. Each snapChanged signal runs refresh(), which rebuilds the whole text and
 * then has reportHeight() measure the content. The constructor takes the same path once, so the
 * height callback can run before construction has ended. The sampler is held by reference and must
 * outlive the widget.
 */
#include "app/panel_stand_in.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/formatters.h"
#include "core/l10n.h"
#include "core/number_text.h"
#include "core/sampler.h"
#include "kit/fonts.h"
#include "kit/palette.h"

namespace {

class Background final : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), Palette::color(Palette::bg, this));
    }
};

// Plain text in the panel's ink, whatever the application palette.
class Figures final : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(Palette::color(Palette::ink, this));
        p.setFont(font());
        p.drawText(contentsRect(), int(alignment()), text());
    }
};

}  // namespace

PanelStandIn::PanelStandIn(Sampler& sampler, std::function<void()> onSettings, std::function<void()> onQuit,
                           std::function<void(double)> onHeight)
    : sampler_(sampler), onHeight_(std::move(onHeight)) {
    auto* bg = new Background;
    bg->setParent(this);
    bg->setGeometry(0, 0, 300, 1400);
    auto* content = new QWidget(this);
    content->setFixedWidth(300);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(12, 12, 12, 12);
    figures_ = new Figures(content);
    figures_->setTextFormat(Qt::PlainText);
    figures_->setFont(Fonts::ui(12, Fonts::regular, true));
    layout->addWidget(figures_);
    auto* settings = new QPushButton(L10n::text("設定"), content);
    auto* quit = new QPushButton(L10n::text("結束"), content);
    // Either callback may be empty, so it is tested before the call.
    connect(settings, &QPushButton::clicked, this, [onSettings] { if (onSettings) onSettings(); });
    connect(quit, &QPushButton::clicked, this, [onQuit] { if (onQuit) onQuit(); });
    layout->addWidget(settings);
    layout->addWidget(quit);
    connect(&sampler_, &Sampler::snapChanged, this, [this] { refresh(); });
    refresh();
}

void PanelStandIn::refresh() {
    const Snapshot& s = sampler_.snap();
    QStringList lines;
    lines << QStringLiteral("CPU %1%").arg(fixedNumberText(s.cpuTotal, 0));
    // Readings that are absent drop their line instead of showing a zero, so the number of lines,
    // and with it the height, can change between snapshots.
    if (s.gpu) lines << QStringLiteral("GPU %1%").arg(fixedNumberText(*s.gpu, 0));
    if (s.cpuTemp) lines << QStringLiteral("%1°").arg(fixedNumberText(*s.cpuTemp, 0));
    lines << QStringLiteral("RAM %1 / %2").arg(formatBytes(s.memUsed), formatBytes(s.memTotal));
    for (const VolumeInfo& v : s.volumes) lines << QStringLiteral("%1  %2").arg(v.name, formatBytes(v.free));
    lines << QStringLiteral("↓ %1  ↑ %2").arg(formatRate(s.netDown), formatRate(s.netUp));
    if (s.battery) lines << QStringLiteral("%1%").arg(fixedNumberText(s.battery->percent, 0));
    figures_->setText(lines.join(QLatin1Char('\n')));
    reportHeight();
}

void PanelStandIn::reportHeight() {
    QWidget* content = figures_->parentWidget();
    // Lays the content out for the new text before it is measured.
    content->adjustSize();
    const double h = content->sizeHint().height();
    // Passes on changes only, so a refresh with the same number of lines normally stays quiet. The
    // initial -1 matches no real height, which makes the first measurement count as a change.
    if (h != reported_) {
        reported_ = h;
        if (onHeight_) onHeight_(h);
    }
}
