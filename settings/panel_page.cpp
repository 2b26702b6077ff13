/*
 * Builds the settings page on which the panel's items are arranged: an explanation, the editor
 * board, a heading with chips for the hidden items, and a reset button. The controls write to
 * Prefs, and the function given to follow reads Prefs back to bring the button's text, the heading
 * and the chips up to date. The chips are rebuilt only when the hidden list differs from the one
 * last shown.
 */
#include <QHBoxLayout>

#include <memory>

#include "core/l10n.h"
#include "core/prefs.h"
#include "kit/fonts.h"
#include "settings/flow_layout.h"
#include "settings/hidden_chip.h"
#include "settings/page_parts.h"
#include "settings/panel_editor.h"
#include "settings/settings_model.h"
#include "settings/settings_pages.h"

void resetPanelLayout(Prefs& prefs) {
    const auto& all = PanelItems::allCases();
    // The order gets every item again and the hidden set is emptied, so a hidden item returns at
    // its declared place.
    prefs.setPanelOrder(QList<PanelItem>(all.begin(), all.end()));
    prefs.savePanelOrder();
    prefs.setPanelHidden({});
    prefs.savePanelHidden();
}

PageColumn* makePanelPage(Prefs& prefs) {
    auto* page = new PageColumn(prefs, 10);
    page->add(new PageText([] { return L10n::text("面板說明"); }, Fonts::ui(11), Palette::ink3, true));

    auto* editor = new PanelEditor(prefs, 272, 36, 5);
    editor->setObjectName("editor");
    page->add(editor, false);

    auto* heading = new PageText([] { return L10n::text("未顯示"); }, Fonts::ui(11.5, Fonts::semibold), Palette::ink2, false);
    heading->setObjectName("hiddenHeading");
    page->add(heading, false);
    auto* chips = new QWidget;
    chips->setObjectName("hiddenChips");
    auto* flow = new FlowLayout(6, chips);
    // As high as its rows at the page's width.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    chips->setSizePolicy(policy);
    page->add(chips);

    auto* reset = new ChipLookButton;
    reset->setObjectName("resetPanel");
    // With prefs as the context object the connection ends when prefs is destroyed, so the
    // captured reference is not used after that.
    QObject::connect(reset, &QAbstractButton::clicked, &prefs, [&prefs] { resetPanelLayout(prefs); });
    auto* resetRow = new QHBoxLayout;
    resetRow->addStretch();
    resetRow->addWidget(reset);
    page->addLayout(resetRow);

    // Shared, so that copies of the function below see the same list. It starts empty, as the flow
    // does.
    auto shown = std::make_shared<QList<PanelItem>>();
    page->follow([&prefs, heading, chips, flow, reset, shown] {
        reset->setText(L10n::text("恢復預設"));
        const QList<PanelItem> hidden = hiddenItems(prefs.panelOrder(), prefs.panelHidden());
        heading->setVisible(!hidden.isEmpty());
        chips->setVisible(!hidden.isEmpty());
        if (hidden != *shown) {
            // Later: the chip whose click brought us here is still in its click handler.
            while (QLayoutItem* item = flow->takeAt(0)) {
                // Hidden at once because deleteLater keeps the widget alive until control is back
                // in the event loop. Deleting the layout item does not delete its widget.
                item->widget()->hide();
                item->widget()->deleteLater();
                delete item;
            }
            for (PanelItem item : hidden) flow->addWidget(new HiddenChip(prefs, item, chips));
            *shown = hidden;
        }
        flow->invalidate();
    });
    return page;
}
