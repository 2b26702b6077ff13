/*
 * Shows the mounted volumes as a stack of custom-painted rows with an eject message below, and
 * slides rows in and out as volumes come and go. A new model enters through
 * StorageBlock::setModel, which hands it to List::sync when something changed; sync matches rows
 * to volumes by id, starts the tweens and lays the stack out. A row computes its geometry once in
 * measure() and shares the result between painting, button placement, tooltips and height, so
 * these agree. Tween steps lead back into List::relayout, which reports a changed total height
 * upwards. Clicks leave through the StorageActions held by the block, which the list, rows and
 * message refer to.
 */
#include "panel/storage_block.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>

#include "core/l10n.h"
#include "kit/bars.h"
#include "kit/buttons.h"
#include "kit/fade_blur.h"
#include "kit/fonts.h"
#include "kit/motion.h"
#include "kit/paint_rules.h"
#include "kit/symbols.h"
#include "kit/tween.h"
#include "panel/panel_view.h"

namespace {

constexpr qreal gap = 4;             // between the header's items
constexpr qreal chevronW = 16, chevronH = 14;
constexpr qreal ejectW = 20, ejectH = 18;
constexpr qreal swatch = 8;          // the purgeable line's square
constexpr qreal purgeIndent = 13;    // the second purgeable line under the text of the first
constexpr int rowSpacing = 6;        // the block's stack: between rows, and before the message
constexpr qreal disabledOpacity = 0.45;
constexpr qreal minNameRoom = 72;  // before the header's rates take room
constexpr qreal detailGap = 8;     // least room between the used text and the rates beside it
// The width left inside the block's padding on both sides, used for size hints; the real width
// comes with the geometry.
constexpr int contentWidth = PanelView::columnWidth - 2 * Block::padding;

QFont nameFont() { return Fonts::ui(12); }
QFont tempFont() { return Fonts::ui(10.5, Fonts::regular, true); }
QFont ratesFont() { return Fonts::ui(10, Fonts::regular, true); }
QFont freeLabelFont() { return Fonts::ui(10.5); }
QFont freeFont() { return Fonts::ui(13.5, Fonts::semibold, true); }
QFont detailFont() { return Fonts::ui(10.5, Fonts::regular, true); }
QFont purgeFont() { return Fonts::ui(10.5); }
QFont messageFont() { return Fonts::ui(10.5); }

qreal advance(const QFont& f, const QString& s) { return QFontMetricsF(f).horizontalAdvance(s); }
qreal lineHeight(const QFont& f) { return QFontMetricsF(f).height(); }

// A button that reports the pointer coming and going.
class HoverButton final : public PressButton {
public:
    using PressButton::PressButton;
    // Optional: with no callback set, the button behaves as a plain PressButton.
    std::function<void(bool)> onHover;

protected:
    // The base handler runs first so that PressButton still gets its own enter and leave events.
    void enterEvent(QEnterEvent* e) override {
        PressButton::enterEvent(e);
        if (onHover) onHover(true);
    }
    void leaveEvent(QEvent* e) override {
        PressButton::leaveEvent(e);
        if (onHover) onHover(false);
    }
};

}  // namespace

// The tweens start at expanded and at no rates; the first setModel() sends both to the model's
// real state without a curve.
VolumeRow::VolumeRow(const StorageActions& actions, QWidget* parent)
    : QWidget(parent), actions_(actions), expand_(new Tween(this, 1)), rates_(new Tween(this, 0)) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The expansion changes the row's height, so the parent has to ask for it again, and the
    // buttons have to follow the new geometry.
    const auto relayout = [this] {
        placeButtons();
        updateGeometry();
    };
    connect(expand_, &Tween::valueChanged, this, relayout);
    // A repaint is enough here: measure() reserves room from the rates' text, not from how far
    // their fade has come.
    connect(rates_, &Tween::valueChanged, this, [this] { update(); });
}

qreal VolumeRow::expansion() const { return expand_->value(); }

// Takes over a new state for the same volume. The cached geometry and the stored model have to
// change before the tween targets, because tween steps lay the row out from them.
void VolumeRow::setModel(const VolumeRowModel& model, const VolumeInfo& volume, const EjectView& eject) {
    // An empty id means that the row has had no model yet; such a row takes its state without
    // animation.
    const bool first = model_.id.isEmpty();
    // parts() compares just width and expansion, so a changed text would go unnoticed without this
    // reset.
    parts_.reset();
    model_ = model;
    volume_ = volume;
    // With no eject running the optional is empty and compares unequal to an id.
    ejecting_ = eject.ejecting == volume.id;
    if (model.rates) ratesText_ = *model.rates;  // kept while it fades out

    // The two buttons are made together, the first time the volume is ejectable. Later models show
    // or hide them, so a non-null chevron_ implies a non-null eject_.
    if (model.ejectable && !chevron_) {
        auto* chevron = new PressButton(this);
        chevron->setLabelPainter([this, chevron](QPainter& p, const QRectF& r) {
            p.setRenderHint(QPainter::Antialiasing);
            p.translate(r.center());
            // Turns the symbol about its centre with the expansion: 0 degrees when collapsed
            // (pointing down), 90 halfway, 180 when expanded (pointing up).
            p.rotate(180 * expansion());
            p.translate(-r.center());
            Symbols::draw(p, "chevron.down", r, 8, Fonts::bold, Palette::color(Palette::ink3, chevron));
        });
        connect(chevron, &QAbstractButton::clicked, this, [this] {
            if (actions_.toggleExpanded) actions_.toggleExpanded(model_.id);
        });
        auto* ejectButton = new HoverButton(this);
        ejectButton->setLabelPainter([this, ejectButton](QPainter& p, const QRectF& r) {
            p.setRenderHint(QPainter::Antialiasing);
            if (!ejectButton->isEnabled()) p.setOpacity(disabledOpacity);
            p.fillPath(PaintRules::capsule(r), Palette::color(Palette::chip, ejectButton));
            Symbols::draw(p, ejecting_ ? "hourglass" : "eject.fill", r, 10, Fonts::semibold,
                          Palette::color(Palette::ink, ejectButton));
        });
        // Reads volume_ at the time of the click, so the action gets the volume of the latest
        // model rather than the one the button was made with.
        connect(ejectButton, &QAbstractButton::clicked, this, [this] {
            if (actions_.eject) actions_.eject(volume_);
        });
        ejectButton->onHover = [this](bool hovering) {
            if (actions_.ejectHover) actions_.ejectHover(volume_, hovering);
        };
        chevron_ = chevron;
        eject_ = ejectButton;
        chevron_->show();
        eject_->show();
    }
    if (chevron_) {
        chevron_->setVisible(model.ejectable);
        eject_->setVisible(model.ejectable);
        chevron_->setToolTip(model.chevronHelp);
        eject_->setToolTip(L10n::text("退出"));
        // An eject of another volume disables this button too; the hourglass appears just on the
        // row whose volume is being ejected.
        eject_->setEnabled(!eject.ejecting);
        eject_->update();
        chevron_->update();
    }
    const Motion::Curve* spring = first ? nullptr : &Motion::spring();
    expand_->setTarget(model.expanded ? 1 : 0, spring);
    rates_->setTarget(model.rates ? 1 : 0, first ? nullptr : &Motion::fade());
    placeButtons();
    updateGeometry();
    update();
}

// fullHeight() does not depend on the presence. The list multiplies it in and lays the rows out
// itself, so the row has no new size to report here, just its buttons and paint to move.
void VolumeRow::setPresence(qreal presence) {
    if (presence == presence_) return;
    presence_ = presence;
    placeButtons();
    update();
}

// The result refers to the cache, which the next call at another width or expansion overwrites;
// callers should not hold it across such a change.
const VolumeRow::Parts& VolumeRow::parts() const {
    const qreal e = expansion();
    const int w = width();
    if (!parts_ || parts_->width != w || parts_->expansion != e) parts_ = measure(w, e);
    return *parts_;
}

// Lays the header out from both edges inwards, then the bar and the details downwards. The details
// get their full size at whatever expansion; only the final height is scaled. Touches no cache, so
// it can answer for a width the row does not have.
VolumeRow::Parts VolumeRow::measure(int w, qreal e) const {
    Parts g;
    g.width = w;
    g.expansion = e;
    const QFontMetricsF nameM(nameFont()), freeM(freeFont());
    const qreal ascent = std::max(nameM.ascent(), freeM.ascent());
    const qreal descent = std::max(nameM.descent(), freeM.descent());
    g.headerHeight = std::ceil(std::max(ascent + descent, model_.ejectable ? ejectH : 0.0));
    // Centres the shared baseline in the header. With an ascent of 12, a descent of 3 and the
    // 18-point eject button, the header is 18 high and the baseline lies at (18 - 15) / 2 + 12 =
    // 13.5.
    g.baseline = (g.headerHeight - ascent - descent) / 2 + ascent;

    // The trailing group from the right edge: eject button, free bytes, the label.
    qreal x = w;
    if (model_.ejectable) {
        g.ejectX = x - ejectW;
        x = g.ejectX - gap;
    }
    g.freeX = x - advance(freeFont(), model_.free);
    g.freeLabelX = g.freeX - gap - advance(freeLabelFont(), model_.freeLabel);
    const qreal trailingStart = g.freeLabelX - gap;  // the spacer's minimum

    // The leading group. The name keeps some room (all of a short one); the
    // header's rates give way first.
    qreal extras = 0;
    if (model_.ejectable) extras += gap + chevronW;
    if (model_.temperature) extras += gap + advance(tempFont(), *model_.temperature);
    const qreal nameWidth = nameM.horizontalAdvance(model_.name);
    const qreal ratesWidth = gap + advance(ratesFont(), ratesText_);
    // The rates show if they fit once the name has its reserve, at most 72 points. With
    // trailingStart 200, extras 20 and a name 150 wide, 108 points remain: rates needing 64 show,
    // and the name is cut to 200 - 84 = 116. A name 40 wide reserves just 40.
    g.showRates = trailingStart - extras - std::min(nameWidth, minNameRoom) >= ratesWidth;
    if (g.showRates) extras += ratesWidth;
    // A negative room, with a very narrow row or long trailing text, counts as none.
    const qreal nameRoom = std::max(0.0, trailingStart - extras);
    g.name = nameM.elidedText(model_.name, Qt::ElideRight, nameRoom);
    x = nameM.horizontalAdvance(g.name);
    if (model_.ejectable) {
        g.chevronX = x + gap;
        x = g.chevronX + chevronW;
    }
    if (model_.temperature) {
        g.tempX = x + gap;
        x = g.tempX + advance(tempFont(), *model_.temperature);
    }
    g.ratesX = x + gap;

    g.spacing = VolumeRowModel::spacing(e);
    g.bar = QRectF(0, g.headerHeight + g.spacing, w, VolumeRowModel::barHeight(e));
    g.detailsTop = g.bar.bottom() + g.spacing;
    const QFontMetricsF detailM(detailFont());
    qreal details = detailM.height();
    g.used = QRectF(0, g.detailsTop, std::min<qreal>(detailM.horizontalAdvance(model_.usedLine), w), details);
    if (model_.detail) {
        const QString& detail = model_.detail->text;
        // At a width of 260, a used text of 150 and a detail of 100 need 258 with the gap and
        // share a line. A detail of 105 needs 263 and moves one line down, where it is cut if it
        // is wider than the row.
        const bool below = g.used.width() + detailGap + detailM.horizontalAdvance(detail) > w;
        g.detailText = below ? detailM.elidedText(detail, Qt::ElideRight, w) : detail;
        const qreal detailWidth = detailM.horizontalAdvance(g.detailText);
        g.detail = QRectF(w - detailWidth, g.detailsTop + (below ? details : 0), detailWidth, details);
        if (below) details += detailM.height();
    }
    if (model_.purgeable) {
        // Both purgeable texts wrap in their room rather than run past the card.
        const QFontMetricsF m(purgeFont());
        const qreal line = std::max(lineHeight(purgeFont()), swatch);
        const QSizeF info = Symbols::size("info.circle", 9.5);
        // 8 + 5 equals purgeIndent, which is what aligns the second purgeable text with the first.
        const qreal textX = swatch + 5;
        // Leaves space for the info symbol and the gap before it; the floor of 1 keeps a wrapping
        // rectangle with some width in a very narrow row.
        const qreal room = std::max(1.0, w - textX - 5 - info.width());
        // The huge height leaves the width as the sole limit, so the result is the height the
        // wrapped text needs.
        const QRectF text = m.boundingRect(QRectF(0, 0, room, 1e6), Qt::TextWordWrap, *model_.purgeable);
        const qreal top = g.detailsTop + details + 5;
        const qreal firstHeight = std::max(line, text.height());
        // A text lower than the line is centred in it, beside the square; a taller, wrapped one
        // starts at the top.
        g.purgeText = QRectF(textX, top + (line - std::min(line, text.height())) / 2, room, text.height());
        // Tells one line from several without counting: with a line height of 13 the limit is
        // 19.5, between 13 for one line and 26 for two. The info symbol then follows the text's
        // own end or the edge of the wrapped block.
        const bool oneLine = text.height() < 1.5 * m.height();
        const qreal infoX = oneLine ? textX + m.horizontalAdvance(*model_.purgeable) + 5 : textX + text.width() + 5;
        g.info = QPointF(infoX, top + line / 2 - info.height() / 2);
        qreal purge = firstHeight;
        if (model_.finderFree) {
            const qreal finderRoom = std::max(1.0, w - purgeIndent);
            const QRectF finder = m.boundingRect(QRectF(0, 0, finderRoom, 1e6), Qt::TextWordWrap, *model_.finderFree);
            g.finder = QRectF(purgeIndent, top + firstHeight + 1, finderRoom, finder.height());
            purge += 1 + finder.height();
        }
        g.purge = QRectF(0, top, w, purge);
        details += 5 + purge;
    }
    // Collapsed, the row ends at the bar; expanded, it includes the spacing and the details. With
    // the bar's bottom at 24, spacing 5 and details 30, half an expansion gives 24 + 0.5 * 35 =
    // 41.5.
    g.height = g.bar.bottom() + e * (g.spacing + details);
    return g;
}

// A negative width stands for the current one and uses the cache. Another width is measured
// afresh, which leaves the cache for painting untouched. Rounding up keeps the last fraction of a
// point from being cut off.
int VolumeRow::fullHeight(int width) const {
    if (width < 0 || width == this->width()) return int(std::ceil(parts().height));
    return int(std::ceil(measure(width, expansion()).height));
}

QSize VolumeRow::sizeHint() const { return QSize(contentWidth, fullHeight(contentWidth)); }

// The buttons are child widgets, which the painter's translation in paintEvent() does not move, so
// the same slide is added to their positions here. Both have to use the same formula or the
// buttons part from the painted header.
void VolumeRow::placeButtons() {
    if (!chevron_) return;
    const Parts& g = parts();
    const qreal slide = -(1 - presence_) * g.height;
    const qreal mid = g.headerHeight / 2 + slide;
    chevron_->setGeometry(QRectF(g.chevronX, mid - chevronH / 2, chevronW, chevronH).toRect());
    eject_->setGeometry(QRectF(g.ejectX, mid - ejectH / 2, ejectW, ejectH).toRect());
}

void VolumeRow::resizeEvent(QResizeEvent*) { placeButtons(); }

bool VolumeRow::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const Parts& g = parts();
        // The purgeable lines answer with their own help once the row is more than half open;
        // before that the row's help is shown there too.
        const bool overPurge = expansion() > 0.5 && model_.purgeable && g.purge.contains(help->pos());
        QToolTip::showText(help->globalPos(), overPurge ? model_.purgeableHelp : helpText(), this);
        return true;
    }
    return QWidget::event(event);
}

QString VolumeRow::helpText() const {
    if (!model_.rates || parts().showRates) return model_.help;
    return model_.help + QLatin1Char('\n') + *model_.rates;
}

// A release outside the row does nothing, so a press can be dragged off to cancel it.
void VolumeRow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && actions_.open)
        actions_.open(model_.id);
}

void VolumeRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Parts& g = parts();
    p.setOpacity(presence_);
    // Shifts the content up by the hidden share, so its lower end stays at the widget's bottom
    // edge. At presence 0.25 a 40-point row is 10 high and shifted by 30: its last 10 points show.
    p.translate(0, -(1 - presence_) * g.height);
    const auto color = [this](Palette::Role role) { return Palette::color(role, this); };
    const auto text = [&](const QFont& f, Palette::Role role, qreal x, qreal baseline, const QString& s) {
        p.setFont(f);
        p.setPen(color(role));
        p.drawText(QPointF(x, baseline), s);
    };

    // Header.
    text(nameFont(), Palette::ink, 0, g.baseline, g.name);
    if (model_.temperature) text(tempFont(), Palette::ink3, g.tempX, g.baseline, *model_.temperature);
    if (rates_->value() > 0 && g.showRates) {
        // setOpacity() replaces the painter's value instead of multiplying it, so the presence is
        // included here and restored afterwards.
        p.setOpacity(presence_ * rates_->value());
        text(ratesFont(), Palette::ink2, g.ratesX, g.baseline, ratesText_);
        p.setOpacity(presence_);
    }
    text(freeLabelFont(), Palette::ink2, g.freeLabelX, g.baseline, model_.freeLabel);
    text(freeFont(), Palette::ink, g.freeX, g.baseline, model_.free);

    // Usage bar.
    paintHBar(p, g.bar, model_.usage, color(model_.barRole), model_.reclaim, Palette::scheme(this));

    // Details, fading with the expansion.
    const qreal e = expansion();
    // A collapsed row's height ends at the bar, so there is nothing below it to paint.
    if (e <= 0) return;
    p.setOpacity(presence_ * e);
    // The details are placed at full size while the row is still opening; the clip uncovers them
    // as the height grows. It is set after the translation and so moves with the slide.
    p.setClipRect(QRectF(0, 0, width(), g.height));
    const qreal ascent = QFontMetricsF(detailFont()).ascent();
    text(detailFont(), Palette::ink3, g.used.left(), g.used.top() + ascent, model_.usedLine);
    if (model_.detail) text(detailFont(), model_.detail->role, g.detail.left(), g.detail.top() + ascent, g.detailText);
    if (model_.purgeable) {
        const QFontMetricsF m(purgeFont());
        // Has to match the line height in measure(), or the square leaves the middle of the first
        // text line.
        const qreal line = std::max(m.height(), swatch);
        const qreal mid = g.purge.top() + line / 2;
        const QRectF square(0, mid - swatch / 2, swatch, swatch);
        p.fillPath(PaintRules::roundedRect(square, 1.5), PaintRules::withOpacity(color(Palette::ink2), 0.45));
        p.setFont(purgeFont());
        p.setPen(color(Palette::ink2));
        // Font and wrapping have to be those used in measure(); otherwise the lines break
        // elsewhere and no longer fit the rectangle.
        p.drawText(g.purgeText, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, *model_.purgeable);
        const QSizeF info = Symbols::size("info.circle", 9.5);
        Symbols::draw(p, "info.circle", QRectF(g.info, info), 9.5, Fonts::regular, color(Palette::ink3));
        if (model_.finderFree) {
            p.setPen(color(Palette::ink3));
            p.drawText(g.finder, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, *model_.finderFree);
        }
    }
}

EjectMessage::EjectMessage(const StorageActions& actions, QWidget* parent)
    : QWidget(parent), actions_(actions), offer_(new ChipButton(QString(), false, this)) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    offer_->hide();
    connect(offer_, &QAbstractButton::clicked, this, [this] {
        if (offerValue_ && actions_.quitAndEject) actions_.quitAndEject(*offerValue_);
    });
}

// Unlike the text, the offer is not kept for the fade: its button hides as soon as a view comes
// without one.
void EjectMessage::setView(const std::optional<QString>& message, const std::optional<EjectQuit>& offer) {
    if (message) text_ = *message;  // a message that goes keeps its text while it fades
    offerValue_ = offer;
    if (offer) offer_->setText(L10n::format(L10n::text("結束並退出"), offer->appName));
    offer_->setVisible(offer.has_value());
    // No layout manages the button, so it has to take the size of its new label itself.
    offer_->adjustSize();
    placeOffer();
    updateGeometry();
    update();
}

// The one source for the text's height: the widget's height, the button's position and the painted
// rectangle all come from it.
int EjectMessage::textHeight(int width) const {
    return qCeil(QFontMetricsF(messageFont())
                     .boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap | Qt::AlignLeft, text_)
                     .height());
}

int EjectMessage::heightForWidth(int width) const {
    int h = textHeight(width);
    // isVisibleTo() counts the button even while the message or the whole block is hidden, so the
    // height is right before it shows. The gap of 4 is the one in placeOffer().
    if (offer_->isVisibleTo(this)) h += 4 + offer_->sizeHint().height();
    return h;
}

QSize EjectMessage::sizeHint() const { return QSize(contentWidth, heightForWidth(width() > 0 ? width() : 266)); }

void EjectMessage::resizeEvent(QResizeEvent*) { placeOffer(); }

void EjectMessage::placeOffer() { offer_->move(0, textHeight(width()) + 4); }

void EjectMessage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(messageFont());
    p.setPen(Palette::color(Palette::hot, this));
    p.drawText(QRectF(0, 0, width(), textHeight(width())), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text_);
}

// The rows and the message, laid out by hand so that rows can slide.
class StorageBlock::List final : public QWidget {
public:
    List(const StorageActions& actions, QWidget* parent)
        : QWidget(parent), actions_(actions), message_(new EjectMessage(actions, this)), fade_(new BlurFade(message_)) {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        message_->hide();
        connect(fade_, &FadeBlurTransition::settled, this, [this](bool shown) {
            // A message on its way out keeps its room until the fade has settled. If a newer
            // message came meanwhile, the end of the old fade must not hide it.
            if (shown || messageWanted_) return;
            message_->hide();
            relayout();
        });
    }

    // Brings the rows in line with the models, reusing the row of a known id. volumes[i] has to
    // belong to models[i], so the vector must be at least as long as the list.
    void sync(const QList<VolumeRowModel>& models, const std::vector<VolumeInfo>& volumes, const EjectView& eject) {
        // Where each row stood before: a leaving row keeps its place among its old neighbours.
        std::vector<QString> before;
        for (const Entry& e : entries_) before.push_back(e.id);
        // An id that was not there before gets before.size(), which the placing of leaving rows
        // takes as having no old place.
        const auto oldIndex = [&](const QString& id) {
            return size_t(std::find(before.begin(), before.end(), id) - before.begin());
        };
        std::vector<Entry> next;
        for (qsizetype i = 0; i < models.size(); ++i) {
            const VolumeRowModel& m = models[i];
            auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.id == m.id; });
            Entry entry;
            if (it != entries_.end()) {
                // Taking matched entries out leaves exactly the vanished volumes in entries_ for
                // the next loop. A row still sliding away is matched as well, so a volume that
                // returns gets its old row back and it turns round.
                entry = *it;
                entries_.erase(it);
            } else {
                entry = makeEntry(m.id);
            }
            // Has to be read before setModel(), which fills in the id.
            const bool added = entry.row->model().id.isEmpty();
            entry.leaving = false;
            entry.row->setModel(m, volumes[size_t(i)], eject);
            if (added && actions_.region) actions_.region(entry.row);
            entry.presence->setTarget(1, &Motion::spring());
            next.push_back(entry);
        }
        // The rows of volumes that went slide away where they were.
        for (Entry e : entries_) {
            e.leaving = true;
            e.presence->setTarget(0, &Motion::spring());
            // Right after the last row that stood above it (a new row has no old place).
            const size_t at = oldIndex(e.id);
            size_t pos = 0;
            // From old rows A B C D and models A E D, B and C leave. B goes after A, since E is
            // new and D stood below it; C then goes after B. The result is A B C E D.
            for (size_t j = 0; j < next.size(); ++j)
                if (const size_t k = oldIndex(next[j].id); k < before.size() && k < at) pos = j + 1;
            next.insert(next.begin() + pos, e);
        }
        entries_ = std::move(next);
        // A hidden block's rows have jumped to the end of their slide. drop()
        // takes them out of entries_, so they are collected first.
        std::vector<VolumeRow*> gone;
        for (const Entry& e : entries_)
            if (e.leaving && !e.presence->running()) gone.push_back(e.row);
        for (VolumeRow* row : gone) drop(row);

        messageWanted_ = eject.message.has_value();
        message_->setView(eject.message, eject.offer);
        if (messageWanted_) {
            if (!message_->isVisibleTo(this)) {
                message_->show();
                fade_->jump(false);
            }
            // Also turns back a message still fading out: a new one came meanwhile.
            fade_->setActive(false);
        } else if (message_->isVisibleTo(this)) {
            // Just starts the fade; the settled handler hides the message and closes the gap.
            fade_->setActive(true);
        }
        relayout();
    }

    VolumeRow* row(const QString& id) const {
        for (const Entry& e : entries_)
            if (e.id == id) return e.row;
        return nullptr;
    }
    QList<VolumeRow*> rows() const {
        QList<VolumeRow*> out;
        for (const Entry& e : entries_) out << e.row;
        return out;
    }
    // A message that is still fading out counts as showing, because it is hidden only after the
    // fade.
    EjectMessage* message() const { return message_->isVisibleTo(this) ? message_ : nullptr; }

    // Wrapped lines make a row's height depend on the width it gets.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return qCeil(heightAt(w)); }
    QSize sizeHint() const override { return QSize(contentWidth, heightForWidth(contentWidth)); }
    // The width may shrink to nothing, but the minimum height is the full one, so a layout does
    // not squeeze the rows.
    QSize minimumSizeHint() const override { return QSize(0, heightForWidth(contentWidth)); }

protected:
    bool event(QEvent* event) override {
        // The list has no QLayout, so Qt turns a visible child's updateGeometry() into a
        // LayoutRequest to this widget. Without this, a row that expands would not push down the
        // ones below.
        if (event->type() == QEvent::LayoutRequest) relayout();
        return QWidget::event(event);
    }
    void resizeEvent(QResizeEvent*) override { relayout(); }

private:
    struct Entry {
        QString id;
        VolumeRow* row = nullptr;
        Tween* presence = nullptr;
        bool leaving = false;
    };

    Entry makeEntry(const QString& id) {
        Entry e;
        e.id = id;
        e.row = new VolumeRow(actions_, this);
        // A row appears at once while the block is built; later ones slide in.
        e.presence = new Tween(e.row, isVisible() ? 0 : 1);
        // A fresh row has presence 1, so the tween's starting value is handed over before the row
        // shows.
        e.row->setPresence(e.presence->value());
        // Captures the row pointer rather than the entry, since sync() copies and reorders
        // entries.
        connect(e.presence, &Tween::valueChanged, this, [this, row = e.row](qreal v) {
            row->setPresence(v);
            relayout();
        });
        // Also runs when a row has finished coming in. The flag is looked up at that moment, so a
        // row whose volume returned during the slide stays.
        connect(e.presence, &Tween::finished, this, [this, row = e.row] {
            auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& x) { return x.row == row; });
            if (it != entries_.end() && it->leaving) drop(row);
        });
        e.row->show();
        return e;
    }

    // Does nothing for a row already taken out. The deletion is deferred because the call can come
    // from a signal of the row's own tween; the row is hidden meanwhile.
    void drop(VolumeRow* row) {
        auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& x) { return x.row == row; });
        if (it == entries_.end()) return;
        entries_.erase(it);
        row->hide();
        row->deleteLater();
        relayout();
    }

    // Adds up the stack for a width without moving anything. It has to follow the same rules as
    // relayout(). Spacing grows with the row it precedes: a full 40-point row and a second one at
    // presence 0.5 give 40 + 3 + 20 = 63.
    qreal heightAt(int w) const {
        qreal y = 0;
        bool first = true;
        for (const Entry& e : entries_) {
            const qreal p = e.row->presence();
            if (!first) y += rowSpacing * p;
            y += qRound(e.row->fullHeight(w) * p);
            // Rows at the top with no presence do not count as first, so the first visible row
            // gets no spacing above it.
            first = first && p <= 0;
        }
        if (message_->isVisibleTo(this)) {
            if (!entries_.empty()) y += rowSpacing;
            y += message_->heightForWidth(w);
        }
        return y;
    }

    void relayout() {
        const int w = width();
        qreal y = 0;
        bool first = true;
        for (const Entry& e : entries_) {
            const qreal p = e.row->presence();
            if (!first) y += rowSpacing * p;
            const int h = e.row->fullHeight(w);
            // y keeps its fraction and is rounded per row, so rounding errors do not add up down
            // the stack while rows slide.
            const QRect r(0, qRound(y), w, qRound(h * p));
            if (e.row->geometry() != r) e.row->setGeometry(r);
            y += h * p;
            first = first && p <= 0;
        }
        if (message_->isVisibleTo(this)) {
            if (!entries_.empty()) y += rowSpacing;
            const int h = message_->heightForWidth(w);
            message_->setGeometry(0, qRound(y), w, h);
            y += h;
        }
        const int height = qCeil(y);
        // The parent is told only of a changed height, so a layout pass that changes nothing ends
        // here.
        if (height == height_) return;
        height_ = height;
        updateGeometry();
    }

    const StorageActions& actions_;
    std::vector<Entry> entries_;
    EjectMessage* message_;
    BlurFade* fade_;
    bool messageWanted_ = false;
    int height_ = 0;
};

StorageBlock::StorageBlock(StorageActions actions, QWidget* parent)
    : PanelBlock(QString(), nullptr, parent), actions_(std::move(actions)) {
    // Passes the member, not the parameter, which has been moved from: the list and its rows keep
    // a reference to it.
    list_ = new List(actions_, nullptr);
    setContent(list_);
}

void StorageBlock::setModel(const StorageBlockModel& model, const std::vector<VolumeInfo>& volumes,
                            const EjectView& eject) {
    // An unchanged block is not repainted.
    if (shown_ && model == model_ && volumes == volumes_ && eject == eject_) return;
    // Lets the first model through even if it equals the default-constructed one; from then on
    // equal input returns early.
    shown_ = true;
    model_ = model;
    volumes_ = volumes;
    eject_ = eject;
    setHeading(model.title, model.trailing);
    list_->sync(model.rows, volumes, eject);
    // A hidden block's layout would keep the list's old height.
    if (layout()) layout()->invalidate();
    recolor();
}

VolumeRow* StorageBlock::row(const QString& volumeID) const { return list_->row(volumeID); }

QList<VolumeRow*> StorageBlock::rows() const { return list_->rows(); }

EjectMessage* StorageBlock::message() const { return list_->message(); }
