#pragma once
// The hover card of a treemap cell: the item's name, its size with its safety
// tag, and at most one line of advice or age. It takes no mouse events.
#include "kit/palette.h"
#include "space/safety_info.h"
#include "space/space_node.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class SafeTag;

struct NodeTipLine {
    QString text;
    Palette::Role color = Palette::ink2;
    int maxLines = 0;  // 0: as many as the text needs
};

struct NodeTipContent {
    QString name;
    // The place of an item at a volume's top, where the name alone may not tell it
    // (a user folder beside the system's folders); the home folder written "~".
    std::optional<QString> place;
    QString sizeText;
    Safety verdict = Safety::maybe;
    std::optional<NodeTipLine> detail;
    // A command to type, shown whole under the detail in a fixed-width face.
    std::optional<QString> command;
};

// `blockerName`: the running application that blocks deleting the node, when one does.
NodeTipContent nodeTipLines(const SpaceNode& node, const std::optional<QString>& blockerName);

// `text` broken into lines of at most `width`; with `maxLines` the last line ends
// in an ellipsis when more text is left.
QStringList wrappedLines(const QString& text, const QFont& font, qreal width, int maxLines);
// A command broken only between its words, one line where it fits; a word
// wider than `width` alone is broken where it has to be.
QStringList commandLines(const QString& command, const QFont& font, qreal width);

class NodeTip final : public QWidget {
public:
    static constexpr qreal cardWidth = 260;
    static constexpr qreal radius = 9;
    static constexpr qreal padX = 10;
    static constexpr qreal padY = 8;
    static constexpr qreal spacing = 4;
    // Black at opacity 0.3, radius 8, 3 points down.
    static constexpr qreal shadowOpacity = 0.3;
    static constexpr qreal shadowRadius = 8;
    static constexpr qreal shadowOffsetY = 3;

    explicit NodeTip(QWidget* parent = nullptr);
    const NodeTipContent& content() const { return content_; }
    // Shows `node` and sizes the card to it; a change of language makes the lines again.
    void setNode(SpaceNodePtr node, std::optional<QString> blockerName);
    // The card's height for `content`: what the hover card places it by.
    static qreal heightFor(const NodeTipContent& content);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    static QStringList detailLines(const NodeTipContent& content);
    static QStringList commandLines(const NodeTipContent& content);
    static qreal heightWith(const NodeTipContent& content, const QStringList& detailLines,
                            const QStringList& commandLines);
    void setContent(NodeTipContent content);

    SpaceNodePtr node_;
    std::optional<QString> blockerName_;
    int language_ = -1;
    NodeTipContent content_;
    QStringList detailLines_;
    QStringList commandLines_;
    SafeTag* tag_;
};
