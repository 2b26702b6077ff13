/*
 * Lays out and paints a one-row header over a SpaceModel. Clicks go to the model, and its change
 * signals come back to make the tabs and the volume button measure and repaint themselves; these
 * read label, font and open state from the model each time instead of storing them. The scan
 * status arrives separately through setState(), which stores it before refreshing the text item
 * that reads it. A language change needs refresh(), since the rescan label and the status tooltip
 * are kept as finished strings.
 */
#include "spacewindow/space_header.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPixmap>

#include <cmath>

#include "core/l10n.h"
#include "core/sampler.h"
#include "kit/buttons.h"
#include "kit/chip.h"
#include "kit/fonts.h"
#include "kit/paint_rules.h"
#include "kit/symbols.h"
#include "kit/tween.h"
#include "spacewindow/text_item.h"

namespace {

constexpr qreal labelSpacing = 5;
constexpr qreal iconPoints = 11;
constexpr qreal chevronPoints = 8;
constexpr qreal menuIconSide = 16;

// A 1 × 18 rule in the track colour with 4 points either side.
class HeaderSeparator final : public QWidget {
public:
    explicit HeaderSeparator(QWidget* parent) : QWidget(parent) { setFixedSize(9, 18); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRectF(4, 0, 1, 18), Palette::color(Palette::track, this)); }
};

// Draws a symbol into a pixmap of device pixels while using logical coordinates: at a ratio of 2
// the pixmap is 32 by 32 pixels and the symbol is still placed in a 16 by 16 square.
QIcon symbolIcon(std::string_view name, const QColor& color, qreal dpr) {
    QPixmap pixmap(QSize(int(menuIconSide * dpr), int(menuIconSide * dpr)));
    // Set before the painter is opened, so that the painter scales its coordinates by the ratio.
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    Symbols::draw(p, name, QRectF(0, 0, menuIconSide, menuIconSide), 12, Fonts::medium, color);
    return QIcon(pixmap);
}

}  // namespace

// ---- volume menu

struct VolumeMenuButton::Label {
    // A view, not a copy: it has to refer to text that outlives label(), whose volume is a local.
    std::string_view icon;
    QString name;
};

VolumeMenuButton::VolumeMenuButton(SpaceModel& model, QWidget* parent)
    : QToolButton(parent), model_(model), scale_(new Tween(this, 1)) {
    setPopupMode(QToolButton::InstantPopup);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
    auto* menu = new QMenu(this);
    setMenu(menu);
    connect(menu, &QMenu::aboutToShow, this, [this] {
        // Filled at each opening, so the entries match the latest sample and the current ink
        // colour and pixel ratio.
        fillMenu();
        scale_->setTarget(0.9, &Motion::press());
    });
    connect(menu, &QMenu::aboutToHide, this, [this] { scale_->setTarget(1, &Motion::press()); });
}

VolumeMenuButton::Label VolumeMenuButton::label() const {
    const std::optional<VolumeInfo> v = model_.volume();
    // Without a sampled volume the name is empty and volumeIcon() receives null.
    return {volumeIcon(v ? &*v : nullptr), v ? v->name : QString()};
}

void VolumeMenuButton::fillMenu() {
    QMenu* m = menu();
    // Clearing deletes the menu's own actions along with their connections, so repeated fills do
    // not pile up handlers.
    m->clear();
    const QColor ink = Palette::color(Palette::ink, this);
    const qreal dpr = devicePixelRatioF();
    for (const VolumeMenuItem& item : volumeMenuItems(model_.sampler().latest().volumes)) {
        QAction* action = m->addAction(symbolIcon(item.icon, ink, dpr), item.text);
        action->setData(item.id);
        // Copied for the lambda, which runs long after the loop variable is gone.
        const QString id = item.id;
        connect(action, &QAction::triggered, this, [this, id] { model_.select(id); });
    }
}

// Adds up the same parts that paintEvent() walks through from left to right, so a change to one
// must be made in both. An icon 12 wide, a name of 60 and a chevron of 8 give 12 + 5 + 60 + 5 + 8
// = 90, plus the padding on both sides. Rounding up keeps the last part from being cut.
QSize VolumeMenuButton::sizeHint() const {
    const Label l = label();
    const QFontMetricsF m(Chip::font());
    const QSizeF icon = Symbols::size(l.icon, iconPoints, Fonts::medium);
    const QSizeF chevron = Symbols::size("chevron.down", chevronPoints, Fonts::bold);
    const qreal w = icon.width() + labelSpacing + m.horizontalAdvance(l.name) + labelSpacing + chevron.width();
    const qreal h = std::max({m.height(), icon.height(), chevron.height()});
    return QSize(int(std::ceil(w + 2 * Chip::paddingX)), int(std::ceil(h + 2 * Chip::paddingY)));
}

void VolumeMenuButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Palette::Scheme scheme = Palette::scheme(this);
    const QPointF c = QRectF(rect()).center();
    // Moving the centre to the origin and back makes the scaling pull in from all sides: at 0.9 a
    // button 100 wide is drawn from 5 to 95.
    p.translate(c);
    p.scale(scale_->value(), scale_->value());
    p.translate(-c);
    // A stroke 1 wide lies half on each side of its path, so the inset of 0.5 keeps it inside the
    // widget.
    const QPainterPath shape = PaintRules::capsule(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    p.fillPath(shape, Palette::color(isDown() || menu()->isVisible() ? Palette::chipPressed : Palette::chip, scheme));
    p.strokePath(shape, PaintRules::pen(Palette::color(Palette::chipLine, scheme), 1));

    const Label l = label();
    const QColor ink = Palette::color(Palette::ink, scheme);
    const QFontMetricsF m(Chip::font());
    const QSizeF icon = Symbols::size(l.icon, iconPoints, Fonts::medium);
    const QSizeF chevron = Symbols::size("chevron.down", chevronPoints, Fonts::bold);
    const qreal top = 0, h = height();
    qreal x = Chip::paddingX;
    Symbols::draw(p, l.icon, QRectF(x, top, icon.width(), h), iconPoints, Fonts::medium, ink);
    x += icon.width() + labelSpacing;
    p.setFont(Chip::font());
    p.setPen(ink);
    const qreal nameW = m.horizontalAdvance(l.name);
    // The extra 1 leaves room for rounding in the text width. It is not added to x, which stays in
    // step with sizeHint().
    p.drawText(QRectF(x, top, nameW + 1, h), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, l.name);
    x += nameW + labelSpacing;
    Symbols::draw(p, "chevron.down", QRectF(x, top, chevron.width(), h), chevronPoints, Fonts::bold,
                  Palette::color(Palette::ink3, scheme));
}

// ---- tab buttons

TabButton::TabButton(SpaceModel& model, SpaceModel::Tab tab, QWidget* parent)
    : QAbstractButton(parent), model_(model), tab_(tab) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
    // The button changes nothing in itself; the model's tabChanged signal leads the header to
    // repaint the tabs.
    connect(this, &QAbstractButton::clicked, this, [this] { model_.setTab(tab_); });
}

QString TabButton::title() const {
    switch (tab_) {
        case SpaceModel::Tab::map: return L10n::text("分配");
        case SpaceModel::Tab::top: return L10n::text("最大的 50 個");
        case SpaceModel::Tab::dups: return L10n::text("重複檔案");
    }
    return {};
}

// Hides QWidget::font(). The open tab is semibold and so may be wider, which is why a tab change
// needs new geometry as well as a repaint.
QFont TabButton::font() const { return Fonts::ui(12.5, isOpen() ? Fonts::semibold : Fonts::regular); }

QSize TabButton::sizeHint() const {
    const QFontMetricsF m(font());
    // The height is the text, a gap of 4 and an underline of 2: a text height of 15.2 gives 16 + 4
    // + 2 = 22. Closed tabs reserve the same underline space.
    return QSize(int(std::ceil(m.horizontalAdvance(title()))), int(std::ceil(m.height())) + 4 + 2);
}

void TabButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool open = isOpen();
    const QFontMetricsF m(font());
    const qreal textH = std::ceil(m.height());
    p.setFont(font());
    p.setPen(Palette::color(open ? Palette::ink : Palette::ink2, this));
    p.drawText(QRectF(0, 0, width(), textH), Qt::AlignCenter | Qt::TextSingleLine, title());
    if (!open) return;
    const qreal w = m.horizontalAdvance(title());
    // The underline is as wide as the text, not the widget: text of 58.4 in a button 59 wide
    // starts it at 0.3.
    p.fillPath(PaintRules::capsule(QRectF((width() - w) / 2, textH + 4, w, 2)), Palette::color(Palette::hot, this));
}

// ---- header

SpaceHeader::SpaceHeader(SpaceModel& model, std::function<void()> rescan, QWidget* parent)
    : QWidget(parent),
      model_(model),
      title_(new TextItem([] { return L10n::text("空間分配"); }, Fonts::ui(13, Fonts::semibold), Palette::ink, this)),
      volumeMenu_(new VolumeMenuButton(model, this)),
      status_(new TextItem(
          [this] {
              if (state_.status == SpaceState::Status::rescanning) return L10n::text("重新掃描中…");
              if (state_.status == SpaceState::Status::duration) return durationText(duration_);
              return QString();
          },
          Fonts::ui(11), Palette::ink3, this)),
      rescan_(new ChipButton(L10n::text("重新掃描"), false, this)) {
    setFixedHeight(fixedHeight);
    title_->setInset(titleInset);
    status_->setAttribute(Qt::WA_TransparentForMouseEvents, false);  // it has a tooltip
    // Hidden until setState() brings a status to show; a hidden widget takes no room in the row.
    status_->hide();

    auto* tabBar = new QWidget(this);
    auto* tabRow = new QHBoxLayout(tabBar);
    // The 6 on top balances the 4 + 2 below each title, so the title text itself sits at the
    // middle of the bar.
    tabRow->setContentsMargins(0, 6, 0, 0);
    tabRow->setSpacing(18);
    for (SpaceModel::Tab tab : {SpaceModel::Tab::map, SpaceModel::Tab::top, SpaceModel::Tab::dups}) {
        auto* b = new TabButton(model, tab, tabBar);
        tabs_.append(b);
        tabRow->addWidget(b, 0, Qt::AlignVCenter);
    }

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(10);
    row->addWidget(title_, 0, Qt::AlignVCenter);
    row->addWidget(volumeMenu_, 0, Qt::AlignVCenter);
    row->addWidget(new HeaderSeparator(this), 0, Qt::AlignVCenter);
    row->addWidget(tabBar, 0, Qt::AlignVCenter);
    // The stretch takes the spare width, which pushes the status and the rescan button to the
    // right edge.
    row->addStretch(1);
    row->addWidget(status_, 0, Qt::AlignVCenter);
    row->addWidget(rescan_, 0, Qt::AlignVCenter);

    connect(rescan_, &QAbstractButton::clicked, this, [rescan = std::move(rescan)] {
        if (rescan) rescan();
    });
    connect(&model_, &SpaceModel::tabChanged, this, [this] {
        // Two tabs change at once, the one that closes and the one that opens, so the whole list
        // is updated.
        for (TabButton* b : tabs_) {
            b->updateGeometry();
            b->update();
        }
    });
    connect(&model_, &SpaceModel::volumeIDChanged, this, [this] {
        // The label is worked out from the model when measured and painted, so there is no text to
        // set here.
        volumeMenu_->updateGeometry();
        volumeMenu_->update();
    });
}

void SpaceHeader::setState(const SpaceState& state, double duration, int64_t files) {
    const bool durationShown = state.status == SpaceState::Status::duration;
    // The duration and file count matter just while the duration is shown; during a rescan a new
    // count alone does not touch the label. The comparison has to come before the members are
    // overwritten.
    const bool changed = !(state == state_) || (durationShown && (duration != duration_ || files != files_));
    state_ = state;
    duration_ = duration;
    files_ = files;
    // Stands before the early return, so the button is brought in line with the state on every
    // call.
    rescan_->setEnabled(state.rescanEnabled);
    if (!changed) return;
    if (durationShown) {
        status_->setFont(Fonts::ui(11, Fonts::regular, true));
        status_->setSymbol("clock", 11, Fonts::regular, 4);
        status_->setToolTip(durationTooltip(duration, files));
    } else {
        // Takes back the clock, font and tooltip that an earlier duration may have left on the
        // shared item.
        status_->setFont(Fonts::ui(11));
        status_->setSymbol({}, 0, Fonts::regular, 0);
        status_->setToolTip(QString());
    }
    status_->setVisible(state.status != SpaceState::Status::none);
    status_->refresh();
}

void SpaceHeader::refresh() {
    title_->refresh();
    if (rescan_->text() != L10n::text("重新掃描")) rescan_->setText(L10n::text("重新掃描"));
    for (TabButton* b : tabs_) {
        b->updateGeometry();
        b->update();
    }
    volumeMenu_->updateGeometry();
    volumeMenu_->update();
    // The tooltip was built as a string in the old language, so it is made again from the stored
    // numbers.
    if (state_.status == SpaceState::Status::duration) status_->setToolTip(durationTooltip(duration_, files_));
    status_->refresh();
}
