#pragma once
// The panel's item blocks: thin widgets over their models. A block takes a new
// model only when it differs from the one it shows, so an unchanged block is
// not repainted; colours are resolved from roles for the scheme the block draws
// in, again whenever that scheme changes.
#include <QFont>
#include <QString>
#include <QWidget>

#include <optional>

#include "core/panel_item.h"
#include "kit/block.h"
#include "kit/palette.h"
#include "panel/block_models.h"

class BigNumber;
class QVBoxLayout;
class HBar;
class Sparkline;
class TempChart;

// The content's stack of a block: the block's own spacing, no margins.
QVBoxLayout* blockContentStack(QWidget* content);
// Where BigNumber draws its baseline: the ascent of its 21-pt semibold figures.
qreal bigNumberBaseline();

// One line of text in a colour role; with a baseline, drawn on it (to share a
// baseline with a neighbour), else centred.
class RoleText final : public QWidget {
public:
    RoleText(const QFont& font, Palette::Role role, QWidget* parent = nullptr);
    void setText(const QString& text);
    void setRole(Palette::Role role);
    void setBaseline(std::optional<qreal> baseline);
    // Cut at the end to the width it is given (it then asks for no width of its own).
    void setElided(bool elided);
    const QString& text() const { return text_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QFont font_;
    Palette::Role role_;
    QString text_;
    std::optional<qreal> baseline_;
    bool elided_ = false;
};

class PanelBlock : public Block {
public:
    using Block::Block;

protected:
    void paintEvent(QPaintEvent* event) override;
    // Gives the child views the colours of the current roles.
    virtual void applyColors() = 0;
    void recolor();
    // The title line: the title and the trailing text with its role.
    void setHeading(const QString& title, const std::optional<TrailingText>& trailing);
    QColor color(Palette::Role role) const { return Palette::color(role, this); }

private:
    std::optional<Palette::Scheme> applied_;
    std::optional<TrailingText> trailing_;
};

class LoadTile final : public PanelBlock {
public:
    explicit LoadTile(QWidget* parent = nullptr);
    void setModel(const LoadTileModel& model);
    const LoadTileModel& model() const { return model_; }

protected:
    void applyColors() override;

private:
    LoadTileModel model_;
    BigNumber* number_;
    Sparkline* sparkline_;
};

class TempBlock final : public PanelBlock {
public:
    explicit TempBlock(QWidget* parent = nullptr);
    void setModel(const TempBlockModel& model);
    const TempBlockModel& model() const { return model_; }

protected:
    void applyColors() override;

private:
    TempBlockModel model_;
    TempChart* chart_;
};

class MemBlock final : public PanelBlock {
public:
    explicit MemBlock(QWidget* parent = nullptr);
    void setModel(const MemBlockModel& model);
    const MemBlockModel& model() const { return model_; }

protected:
    void applyColors() override;

private:
    MemBlockModel model_;
    BigNumber* used_;
    RoleText* total_;
    HBar* bar_;
    RoleText* detail_;
};
