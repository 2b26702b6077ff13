#pragma once
// The popover's whole content: a 300-pt column of the visible items' blocks in
// rows (two half tiles side by side), then the footer. Rebuilt from the
// sampler's published snapshot and the settings once per burst of changes;
// reports its content height to whoever sizes the popover.
#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

#include "panel/panel_footer.h"
#include "panel/panel_rows.h"
#include "panel/storage_block.h"

class AlertCenter;
class ChargeLimiter;
class EjectFlow;
class EnergyMonitor;
class FanControl;
class Intro;
class PanelState;
class Prefs;
class RenderWatcher;
class Sampler;
class SleepGuard;

class UpdateState;

class PanelView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int panelWidth = 300;
    static constexpr int padding = 8;
    static constexpr int spacing = 6;
    static constexpr int columnWidth = panelWidth - 2 * padding;     // 284
    static constexpr int halfWidth = (columnWidth - spacing) / 2;  // 139

    struct Fields {
        Sampler& sampler;
        FanControl& fan;
        ChargeLimiter& charge;
        Prefs& prefs;
        PanelState& state;
        RenderWatcher* render = nullptr;
        SleepGuard& sleep;
        EnergyMonitor& energy;
        std::function<void()> onSettings;
        std::function<void()> onQuit;
        std::function<void(double)> onHeight;
        // The process-wide update notice (the footer's update chip).
        UpdateState* updates = nullptr;
        // Where the battery block's settings button says it found no settings.
        AlertCenter* alerts = nullptr;
    };

    explicit PanelView(Fields fields, QWidget* parent = nullptr);
    ~PanelView() override;

    // The system's reduce-motion setting, read at creation.
    bool reduceMotion;

    // The rows for the current settings and the published snapshot.
    QList<PanelRow> rows() const;
    // The row views in order, and the footer (each carries its entrance).
    QList<QWidget*> rowViews() const;
    QWidget* rowView(const QString& id) const;
    PanelFooter* footer() const { return footer_; }
    // The block of one item while its row shows.
    QWidget* block(PanelItem item) const;

    // Drops every row to its hidden state at once and lets them enter again on
    // the next turn; nothing with reduce motion.
    void replayIntro();
    // Toggles the expansion of the first ejectable volume of the snapshot.
    void demoToggle();
    void toggleExpanded(const QString& volumeID);
    // Hides the card, then asks the shell to open the disk-space window on the volume.
    void openSpaceWindow(const QString& volumeID);
    // The eject flow as the storage block shows it.
    EjectView ejectView() const;

    // The fan tile's click: back to automatic from max, else max.
    void toggleFans(bool isMax);
    // The battery block's top-up button.
    void startTopUp();
    // The footer's cup.
    void toggleKeepAwake();

    // The content's height in points (padding included).
    double contentHeight() const { return contentHeight_; }
    // How many times the blocks' models were rebuilt.
    int rebuildCount() const { return rebuildCount_; }

    QSize sizeHint() const override;

signals:
    void heightChanged(double height);

protected:
    void paintEvent(QPaintEvent*) override;
    // A row whose content changed height (a volume row sliding or opening) lays the rows out again.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Row;

    void scheduleRebuild();
    void rebuild();
    void updateBlock(PanelItem item, QWidget* block) const;
    QWidget* makeBlock(PanelItem item);
    void updateFooter();
    void layoutRows();

    Fields f_;
    EjectFlow* eject_;
    StorageActions storageActions_;
    std::vector<std::unique_ptr<Row>> rows_;
    PanelFooter* footer_;
    Intro* footerIntro_;
    bool shown_ = true;
    bool rebuildPending_ = false;
    int rebuildCount_ = 0;
    double contentHeight_ = 0;
    double reported_ = -1;
};
