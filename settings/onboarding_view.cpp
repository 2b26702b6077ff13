/*
 * Lays out and paints the welcome page and wires its cards and done button to their actions. A
 * change of the state or the settings leads to rebuild(), which feeds the cards their models,
 * places the child widgets and fixes the page's size. layout() computes all positions from the
 * current texts and stores nothing; paintEvent() calls it again, so text is drawn in the
 * rectangles it was measured for. Fonts, flags and text keys must therefore stay the same in both.
 */
#include "settings/onboarding_view.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <QWindow>

#include <algorithm>
#include <cmath>

#include "core/l10n.h"
#include "core/prefs.h"
#include "kit/buttons.h"
#include "kit/fonts.h"
#include "kit/palette.h"
#include "kit/symbols.h"
#include "settings/onboarding_access.h"
#include "settings/onboarding_state.h"
#include "services/updates/updater.h"
#include "settings/permission_card.h"

namespace {

constexpr qreal headerSpacing = 14;
constexpr qreal titleSpacing = 4;
constexpr qreal footerSpacing = 8;
constexpr qreal minFooterGap = 12;
// Shared by measuring and drawing; different flags would break lines in other places than the
// measured height allows for.
constexpr int wrap = Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop;

QFont titleFont() { return Fonts::ui(20, Fonts::semibold); }
QFont welcomeFont() { return Fonts::ui(12); }
QFont noteFont() { return Fonts::ui(11); }
constexpr qreal lockSize = 13;

// The text's size wrapped at `width`: as wide as its longest line.
QSizeF wrappedSize(const QFont& font, const QString& text, qreal width) {
    // The height of 1e6 leaves the wrapped text unlimited. Rounding up keeps a fraction of a pixel
    // from forcing another line break, and the minimum keeps the result within the width: 300.2 in
    // 300.5 rounds to 301 and is cut back to 300.5.
    const QRectF r = QFontMetricsF(font).boundingRect(QRectF(0, 0, width, 1e6), wrap, text);
    return {std::min(width, std::ceil(r.width())), std::ceil(r.height())};
}

}  // namespace

OnboardingView::OnboardingView(OnboardingState& state, Prefs& prefs, std::function<void()> onDone, QWidget* parent)
    : QWidget(parent), state_(state), prefs_(prefs), onDone_(std::move(onDone)), done_(new ChipButton(QString(), true, this)),
      updateFeed_(Updater::configuredService().has_value()) {
    for (auto& card : cards_) card = new PermissionCard(this);
    // The actions go by position, so the models from permissionCardModels() must come in this
    // order: folder access, tool, open at login.
    cards_[0]->onAction = [] { openFullDiskAccessPane(); };
    cards_[1]->onAction = [this] { state_.install(); };
    cards_[2]->onAction = [this] { prefs_.setLaunchAtLogin(true); };
    connect(done_, &QAbstractButton::clicked, this, [this] {
        if (onDone_) onDone_();
    });
    // A chip is no dialog default button: both keys are shortcuts of the window.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        // Qt tells the main Return key from the keypad's Enter, so each needs its own shortcut.
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        connect(shortcut, &QShortcut::activated, this, [this] {
            if (onDone_) onDone_();
        });
    }
    connect(&state_, &OnboardingState::changed, this, &OnboardingView::rebuild);
    connect(&prefs_, &Prefs::changed, this, &OnboardingView::rebuild);
    rebuild();
}

void OnboardingView::rebuild() {
    const auto models = permissionCardModels(state_, prefs_);
    // Models and button text come before layout(), which asks the cards for their height and the
    // button for its size; the other way round, the page would be placed for the old texts.
    for (size_t i = 0; i < cards_.size(); ++i) cards_[i]->setModel(models[i]);
    done_->setText(L10n::text("完成"));
    const Layout l = layout();
    for (size_t i = 0; i < cards_.size(); ++i) cards_[i]->setGeometry(l.cards[i].toAlignedRect());
    done_->setGeometry(l.done.toAlignedRect());
    // The height follows the content, so longer texts or a new note make the page itself grow.
    setFixedSize(pageWidth, l.height);
    update();
}

QSize OnboardingView::sizeHint() const { return QSize(pageWidth, layout().height); }

OnboardingView::Layout OnboardingView::layout() const {
    Layout l;
    const qreal left = paddingX;
    const qreal inner = pageWidth - 2 * paddingX;
    qreal y = paddingTop;

    // Header: the icon beside the title over the welcome text, centred on each other.
    const qreal textLeft = left + iconSide + headerSpacing;
    // The inner width is 540 - 52 = 488, which leaves 488 - 56 - 14 = 418 for the text beside the
    // icon.
    const qreal textWidth = inner - iconSide - headerSpacing;
    const QSizeF title = wrappedSize(titleFont(), L10n::text("歡迎使用Pelorin"), textWidth);
    const QSizeF welcome = wrappedSize(welcomeFont(), L10n::text("歡迎說明"), textWidth);
    const qreal textHeight = title.height() + titleSpacing + welcome.height();
    // The taller side sets the header's height and the other is centred in it: with text 40 high
    // the header is 56 and the text starts 8 lower; with text 70 high the icon starts 7 lower.
    const qreal header = std::max(iconSide, textHeight);
    l.icon = QRectF(left, y + (header - iconSide) / 2, iconSide, iconSide);
    const qreal textTop = y + (header - textHeight) / 2;
    l.title = QRectF(textLeft, textTop, textWidth, title.height());
    l.welcome = QRectF(textLeft, l.title.bottom() + titleSpacing, textWidth, welcome.height());
    y += header + stackSpacing;

    for (size_t i = 0; i < cards_.size(); ++i) {
        const qreal h = cards_[i]->heightForWidth(static_cast<int>(inner));
        l.cards[i] = QRectF(left, y, inner, h);
        // The card gap goes between cards only; after the last one the larger stack spacing
        // follows.
        y += h + (i + 1 < cards_.size() ? cardSpacing : 0);
    }
    y += stackSpacing;

    // Footer: lock, note, a gap of at least 12, the done button; centred vertically.
    const QSizeF button = done_->sizeHint();
    const qreal lockBox = std::ceil(Symbols::em(lockSize));
    // One spacing lies between lock and note, the other two on either side of the minimum gap.
    // With a lock of 16 and a button of 60 the note gets 488 - 16 - 60 - 12 - 24 = 376 and ends at
    // least 28 before the button.
    const qreal noteMax = inner - lockBox - button.width() - minFooterGap - 3 * footerSpacing;
    const QSizeF note = wrappedSize(noteFont(), L10n::text(privacyNoteKey(updateFeed_)), noteMax);
    const qreal footer = std::max({lockBox, note.height(), button.height()});
    l.lock = QRectF(left, y + (footer - lockBox) / 2, lockBox, lockBox);
    l.note = QRectF(l.lock.right() + footerSpacing, y + (footer - note.height()) / 2, note.width(), note.height());
    l.done = QRectF(left + inner - button.width(), y + (footer - button.height()) / 2, button.width(), button.height());
    y += footer + paddingBottom;
    // Rounded up, so a fractional height never cuts into the bottom padding.
    l.height = static_cast<int>(std::ceil(y));
    return l;
}

void OnboardingView::paintEvent(QPaintEvent*) {
    const Palette::Scheme scheme = Palette::scheme(this);
    const Layout l = layout();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), Palette::color(Palette::bg, scheme));

    const QIcon icon = QApplication::windowIcon();
    // Without an application icon its place stays empty and the text does not move.
    if (!icon.isNull()) icon.paint(&p, l.icon.toAlignedRect());

    p.setPen(Palette::color(Palette::ink, scheme));
    p.setFont(titleFont());
    p.drawText(l.title, wrap, L10n::text("歡迎使用Pelorin"));
    p.setPen(Palette::color(Palette::ink2, scheme));
    p.setFont(welcomeFont());
    p.drawText(l.welcome, wrap, L10n::text("歡迎說明"));

    const QColor ink3 = Palette::color(Palette::ink3, scheme);
    Symbols::draw(p, "lock.shield", l.lock, lockSize, Fonts::regular, ink3);
    p.setPen(ink3);
    p.setFont(noteFont());
    p.drawText(l.note, wrap, L10n::text(privacyNoteKey(updateFeed_)));
}

const char* OnboardingView::privacyNoteKey(bool updateFeed) { return updateFeed ? "隱私說明" : "隱私說明不連網"; }

void OnboardingView::setUpdateFeed(bool configured) {
    if (updateFeed_ == configured) return;
    updateFeed_ = configured;
    // The two notes can wrap to different heights, so a repaint alone would not do.
    rebuild();
}

void OnboardingView::showEvent(QShowEvent*) {
    // Open at login may have been switched elsewhere since the last time.
    prefs_.refreshLoginStatus();
}

void OnboardingView::mousePressEvent(QMouseEvent* event) {
    // Reached only when no control took the press: the background moves the window.
    if (event->button() == Qt::LeftButton && window()->windowHandle()) {
        // The window manager takes over the drag from here. Without a native window yet, the press
        // goes to the base class instead.
        window()->windowHandle()->startSystemMove();
        return;
    }
    QWidget::mousePressEvent(event);
}
