/*
 * Chooses the hover card's text for a node, breaks it into lines and draws it. nodeTipLines()
 * makes the content; setContent() keeps it with its broken lines, places the safety tag and fixes
 * the height. paintEvent() then walks down the rows from the kept lines. heightWith(),
 * setContent() and paintEvent() each add up the same fonts and gaps, so a change to a row has to
 * be made in all three or the tag and the text drift apart.
 */
#include "spacewindow/node_tip.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

#include "core/formatters.h"
#include "core/l10n.h"
#include "kit/fonts.h"
#include "kit/paint_rules.h"
#include "platform/runtime/paths.h"
#include "spacewindow/home_path.h"
#include "spacewindow/relative_date.h"
#include "spacewindow/safe_tag.h"

namespace {

QFont nameFont() { return Fonts::ui(12, Fonts::semibold); }
QFont sizeFont() { return Fonts::ui(11.5, Fonts::medium, true); }
QFont detailFont() { return Fonts::ui(11); }
QFont placeFont() { return Fonts::ui(10.5); }
QFont commandFont() { return Fonts::mono(11); }

// 260 - 2 * 10 = 240, the width that all lines are broken or elided to.
constexpr qreal textWidth = NodeTip::cardWidth - 2 * NodeTip::padX;
constexpr qreal sizeSpacing = 6;

// The size text and the tag share this row, so the taller of the two sets its height.
qreal sizeLineHeight() { return std::max(QFontMetricsF(sizeFont()).height(), safeTagHeight); }

}  // namespace

NodeTipContent nodeTipLines(const SpaceNode& node, const std::optional<QString>& blockerName) {
    const SafetyInfo& info = node.safety();
    NodeTipContent c;
    c.name = QString::fromUtf8(node.name().data(), qsizetype(node.name().size()));
    const SpaceNodePtr parent = node.parent.lock();
    // Only a direct child of the root gets a place: it has a parent, and that parent has none. A
    // path equal to the name would say nothing new.
    if (const std::string path = node.path(); !path.empty() && parent && !parent->parent.lock() && path != node.name()) {
        const std::string shown = homeShortened(path, Paths::home());
        c.place = QString::fromUtf8(shown.data(), qsizetype(shown.size()));
    }
    c.sizeText = formatBytes(node.size);
    c.verdict = info.safety;
    // The app and maybe verdicts are left out: their note is passed over and, without advice, the
    // date is shown.
    const bool noteShown = info.safety == Safety::ok || info.safety == Safety::keep || info.safety == Safety::auto_;
    // The first match wins: a blocking application, then the advice, then the note, then the date.
    // The blocker counts only for an item that could otherwise be deleted.
    if (blockerName && info.safety == Safety::ok)
        c.detail = NodeTipLine{L10n::format(L10n::text("開著不能刪"), *blockerName), Palette::hot, 0};
    else if (info.how && info.command && info.how->endsWith(*info.command)) {
        // The advice leads in to the command, which gets lines of its own.
        c.detail = NodeTipLine{info.how->chopped(info.command->size()).trimmed(), Palette::ink2, 0};
        // With the advice "Run: tool clean" and the command "tool clean", the last 10 characters
        // are cut and the rest trimmed to "Run:". Advice that does not end in the command is shown
        // whole, and the command stays unset.
        c.command = *info.command;
    } else if (info.how)
        c.detail = NodeTipLine{*info.how, Palette::ink2, 0};
    else if (noteShown && !info.note.isEmpty())
        // "System & other" tells what it holds: all of it.
        c.detail = NodeTipLine{info.note, Palette::ink2, node.kind == SpaceNode::Kind::system ? 0 : 3};
    else if (node.date)
        c.detail = NodeTipLine{L10n::format(L10n::text("最近修改於"), relativeDateText(*node.date)), Palette::ink2, 0};
    return c;
}

QStringList wrappedLines(const QString& text, const QFont& font, qreal width, int maxLines) {
    QStringList lines;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // A line has no extent until it is given a width; textLength() below and the start of the
        // next line depend on it.
        line.setLineWidth(width);
        // With maxLines 3 this is met once two lines are stored: the third takes all the remaining
        // text and is elided only if that is too wide. With 0 it is never met.
        if (maxLines > 0 && lines.size() == maxLines - 1) {
            const QString rest = text.mid(line.textStart());
            lines << QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width);
            break;
        }
        // Trimming drops the space left at the break.
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

// Fills each line greedily. If 10 characters fit, "tool clean all" gives "tool clean" and "all".
// Runs of spaces come out as one, because empty parts are skipped and words are joined again with
// a single space.
QStringList commandLines(const QString& command, const QFont& font, qreal width) {
    const QFontMetricsF metrics(font);
    QStringList lines;
    QString line;
    for (const QString& word : command.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString joined = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        if (metrics.horizontalAdvance(joined) <= width) {
            line = joined;
            continue;
        }
        if (!line.isEmpty()) lines << line;
        line = word;
        // Only a word that fills a line alone is broken inside.
        while (metrics.horizontalAdvance(line) > width && line.size() > 1) {
            // Finds the longest part that fits, but takes at least one character so that the loop
            // ends even when a single one is too wide. With room for 4, "abcdefghij" gives "abcd"
            // and "efgh"; "ij" stays in `line`, where the next word may join it.
            int fit = int(line.size()) - 1;
            while (fit > 1 && metrics.horizontalAdvance(line.left(fit)) > width) --fit;
            lines << line.left(fit);
            line = line.mid(fit);
        }
    }
    if (!line.isEmpty()) lines << line;
    return lines;
}

NodeTip::NodeTip(QWidget* parent) : QWidget(parent), tag_(new SafeTag(Safety::maybe, this)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    tag_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The fixed width is what lets the lines be broken at the constant textWidth, before the card
    // is laid out.
    setFixedWidth(int(cardWidth));
}

// Goes through the same helpers as setContent(), so a caller learns the height without making a
// card.
qreal NodeTip::heightFor(const NodeTipContent& content) {
    return heightWith(content, detailLines(content), commandLines(content));
}

QStringList NodeTip::commandLines(const NodeTipContent& content) {
    if (!content.command) return {};
    // The "::" is needed: inside the class the plain name finds the one-argument member and hides
    // the free function.
    return ::commandLines(*content.command, commandFont(), textWidth);
}

QStringList NodeTip::detailLines(const NodeTipContent& content) {
    if (!content.detail) return {};
    return wrappedLines(content.detail->text, detailFont(), textWidth, content.detail->maxLines);
}

qreal NodeTip::heightWith(const NodeTipContent& content, const QStringList& detailLines,
                          const QStringList& commandLines) {
    qreal h = padY + QFontMetricsF(nameFont()).height() + spacing + sizeLineHeight();
    if (content.place) h += QFontMetricsF(placeFont()).height() + spacing;
    if (content.detail) h += spacing + detailLines.size() * QFontMetricsF(detailFont()).lineSpacing();
    if (!commandLines.isEmpty()) h += spacing + commandLines.size() * QFontMetricsF(commandFont()).lineSpacing();
    // Rounded up, so that the cast to int in setContent() does not cut off a fraction of the last
    // row.
    return std::ceil(h + padY);
}

void NodeTip::setNode(SpaceNodePtr node, std::optional<QString> blockerName) {
    node_ = std::move(node);
    blockerName_ = std::move(blockerName);
    // Stored before the content is made; paintEvent() compares it to know when the texts are out
    // of date.
    language_ = L10n::language.load();
    setContent(node_ ? nodeTipLines(*node_, blockerName_) : NodeTipContent());
}

void NodeTip::setContent(NodeTipContent content) {
    content_ = std::move(content);
    // Painting reads the lines kept here: the card repaints as it follows the pointer.
    detailLines_ = detailLines(content_);
    commandLines_ = commandLines(content_);
    // Has to come before sizeHint() below, because the tag's width follows the verdict's label.
    tag_->setS(content_.verdict);
    // A size text 51.3 wide counts as 52, which puts the tag at 10 + 52 + 6 = 68.
    const qreal sizeWidth = std::ceil(QFontMetricsF(sizeFont()).horizontalAdvance(content_.sizeText));
    qreal lineTop = padY + QFontMetricsF(nameFont()).height() + spacing;
    if (content_.place) lineTop += QFontMetricsF(placeFont()).height() + spacing;
    const QSize tag = tag_->sizeHint();
    tag_->setGeometry(int(padX + sizeWidth + sizeSpacing), int(lineTop + (sizeLineHeight() - tag.height()) / 2),
                      tag.width(), tag.height());
    setFixedHeight(int(heightWith(content_, detailLines_, commandLines_)));
    update();
}

void NodeTip::paintEvent(QPaintEvent*) {
    // The kept texts are in the language of the last setNode(). That call stores the new language,
    // so the repaint it asks for does not make them again.
    if (node_ && language_ != L10n::language.load()) setNode(node_, blockerName_);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect());
    const QPainterPath shape = PaintRules::roundedRect(card, radius);
    p.fillPath(shape, Palette::color(Palette::card, this));
    // A stroke 1 wide is centred on its path: moved in by 0.5 it lies wholly inside the card, and
    // the radius shrinks by as much to keep the corners parallel.
    p.strokePath(PaintRules::roundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5),
                 PaintRules::pen(Palette::color(Palette::track, this), 1));

    const QFontMetricsF nameMetrics(nameFont());
    qreal y = padY;
    p.setFont(nameFont());
    p.setPen(Palette::color(Palette::ink, this));
    p.drawText(QRectF(padX, y, textWidth, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               nameMetrics.elidedText(content_.name, Qt::ElideMiddle, textWidth));
    y += nameMetrics.height() + spacing;

    if (content_.place) {
        const QFontMetricsF placeMetrics(placeFont());
        p.setFont(placeFont());
        p.setPen(Palette::color(Palette::ink3, this));
        p.drawText(QRectF(padX, y, textWidth, placeMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   placeMetrics.elidedText(*content_.place, Qt::ElideMiddle, textWidth));
        y += placeMetrics.height() + spacing;
        // The size text below sets only its font and relies on this pen.
        p.setPen(Palette::color(Palette::ink, this));
    }

    p.setFont(sizeFont());
    p.drawText(QRectF(padX, y, textWidth, sizeLineHeight()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               content_.sizeText);
    y += sizeLineHeight();

    // Leaving here skips the command too; nodeTipLines() sets a command only together with a
    // detail.
    if (!content_.detail) return;
    y += spacing;
    const QFontMetricsF detailMetrics(detailFont());
    p.setFont(detailFont());
    p.setPen(Palette::color(content_.detail->color, this));
    for (const QString& line : detailLines_) {
        p.drawText(QRectF(padX, y, textWidth, detailMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   line);
        // Steps by lineSpacing(), as heightWith() counts it, not by the height of the text
        // rectangle.
        y += detailMetrics.lineSpacing();
    }

    if (commandLines_.isEmpty()) return;
    y += spacing;
    const QFontMetricsF commandMetrics(commandFont());
    p.setFont(commandFont());
    p.setPen(Palette::color(Palette::ink, this));
    for (const QString& line : commandLines_) {
        p.drawText(QRectF(padX, y, textWidth, commandMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   line);
        y += commandMetrics.lineSpacing();
    }
}
