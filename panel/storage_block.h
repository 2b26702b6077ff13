#pragma once
// The storage block: the machine's disk rates in the title line, one row per
// mounted volume (rows slide in and out as volumes come and go), and the eject
// message under them. Each row is custom painted; its chevron and eject button
// are buttons of their own, so their clicks never reach the row.
#include <QRectF>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "core/snapshot.h"
#include "panel/block_views.h"
#include "panel/eject_flow.h"
#include "panel/volume_row_model.h"

class BlurFade;
class ChipButton;
class PressButton;
class Tween;
class VolumeRow;

// What the rows ask of the panel.
struct StorageActions {
    std::function<void(const QString& volumeID)> toggleExpanded;  // the chevron
    std::function<void(const QString& volumeID)> open;            // a click on the row
    std::function<void(const VolumeInfo&)> eject;                 // the eject button
    std::function<void(const VolumeInfo&, bool hovering)> ejectHover;
    std::function<void(const EjectQuit&)> quitAndEject;  // the offer's button
    // Makes a row a hover region of its own (called once per new row, after its first model).
    std::function<void(VolumeRow* row)> region;
};

// What the eject flow shows in the block.
struct EjectView {
    std::optional<QString> ejecting;
    std::optional<QString> message;
    std::optional<EjectQuit> offer;
    bool operator==(const EjectView&) const = default;
};

class VolumeRow final : public QWidget {
public:
    VolumeRow(const StorageActions& actions, QWidget* parent = nullptr);

    void setModel(const VolumeRowModel& model, const VolumeInfo& volume, const EjectView& eject);
    const VolumeRowModel& model() const { return model_; }
    const VolumeInfo& volume() const { return volume_; }
    // Where the used text and the rates or error count of an expanded row are drawn.
    QRectF usedTextRect() const { return parts().used; }
    QRectF detailTextRect() const { return parts().detail; }
    // Whether the header has room for a collapsed busy row's rates.
    bool headerShowsRates() const { return parts().showRates; }
    PressButton* chevron() const { return chevron_; }
    PressButton* ejectButton() const { return eject_; }

    // 0 while collapsed, 1 expanded; moves with Motion::spring.
    qreal expansion() const;
    // The part shown while it comes or goes: 0 gone, 1 in full.
    void setPresence(qreal presence);
    qreal presence() const { return presence_; }
    // The height in full at the current expansion, at the row's width or at
    // `width` (the width the list is about to give it: wrapped lines depend on it).
    int fullHeight(int width = -1) const;
    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent*) override;

private:
    // Where the parts of a row go at one width and expansion, in row coordinates
    // before the slide of a row that comes or goes.
    struct Parts {
        int width = 0;
        qreal expansion = 0;
        qreal headerHeight = 0;
        qreal baseline = 0;
        QString name;  // cut to its room
        qreal chevronX = 0;
        qreal tempX = 0, ratesX = 0;
        bool showRates = false;  // busy and collapsed, and there is room
        qreal freeLabelX = 0, freeX = 0, ejectX = 0;
        qreal spacing = 0;
        QRectF bar;
        qreal detailsTop = 0;
        // The used text, and the rates or error count: beside it when both fit
        // with room between, else on a line of their own.
        QRectF used;
        QRectF detail;
        QString detailText;  // cut to the width only when a line of its own is too narrow
        QRectF purge;      // the purgeable lines (their help text)
        QRectF purgeText;  // the first purgeable text, wrapped in its room
        QPointF info;      // the info symbol's top left
        QRectF finder;     // the second purgeable text, wrapped in its room
        qreal height = 0;
    };
    // Asked on every paint, animation frame and size question: measured again
    // only when the width, the expansion or the model changed.
    const Parts& parts() const;
    Parts measure(int width, qreal expansion) const;
    void placeButtons();
    // The row's help text; a collapsed busy row without room for its rates names them there.
    QString helpText() const;

    const StorageActions& actions_;
    VolumeRowModel model_;
    VolumeInfo volume_;
    bool ejecting_ = false;  // this volume's eject runs
    QString ratesText_;
    PressButton* chevron_ = nullptr;
    PressButton* eject_ = nullptr;
    Tween* expand_;
    Tween* rates_;
    qreal presence_ = 1;
    mutable std::optional<Parts> parts_;
};

// The message under the rows: the failure or note, and the offer's button.
class EjectMessage final : public QWidget {
public:
    EjectMessage(const StorageActions& actions, QWidget* parent = nullptr);
    void setView(const std::optional<QString>& message, const std::optional<EjectQuit>& offer);
    const QString& text() const { return text_; }
    ChipButton* offerButton() const { return offer_; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    int textHeight(int width) const;
    void placeOffer();

    const StorageActions& actions_;
    QString text_;
    std::optional<EjectQuit> offerValue_;
    ChipButton* offer_;
};

class StorageBlock final : public PanelBlock {
public:
    explicit StorageBlock(StorageActions actions, QWidget* parent = nullptr);

    void setModel(const StorageBlockModel& model, const std::vector<VolumeInfo>& volumes, const EjectView& eject);
    const StorageBlockModel& model() const { return model_; }
    // The row of a volume while it shows (also while it slides away).
    VolumeRow* row(const QString& volumeID) const;
    // The rows in their order, leaving ones included.
    QList<VolumeRow*> rows() const;
    // The message area; none while no message shows.
    EjectMessage* message() const;

protected:
    void applyColors() override {}

private:
    class List;
    StorageActions actions_;
    StorageBlockModel model_;
    std::vector<VolumeInfo> volumes_;
    EjectView eject_;
    bool shown_ = false;
    List* list_;
};
