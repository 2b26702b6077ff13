/*
 * Turns an Alert into a modal QMessageBox and the pressed button back into its index in
 * alert.buttons. The buttons are kept in the order they were added, because the default, the
 * Escape answer and the result are all found by position in that list.
 */
#include "space/trash_confirm_prompter.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

int MessageBoxPrompter::run(const Alert& alert) {
    QMessageBox box(parent_);
    if (icon_)
        box.setIconPixmap(icon_(alert.style));
    else
        box.setIcon(alert.style == Style::plain ? QMessageBox::Information : QMessageBox::Warning);
    // File names are outside text: never rich text.
    box.setTextFormat(Qt::PlainText);
    box.setText(alert.message);
    box.setInformativeText(alert.informativeText);
    // The informative text has a label of its own, made by setInformativeText, so this loop has to
    // come after that call.
    for (auto* label : box.findChildren<QLabel*>()) label->setTextFormat(Qt::PlainText);

    // The first button accepts, unless the alert is a caution whose first button backs out.
    const bool critical = alert.style == Style::critical;
    std::vector<QAbstractButton*> buttons;
    for (size_t i = 0; i < alert.buttons.size(); ++i) {
        // For a critical alert i == 0 gives true != true, so the first button rejects and the
        // later ones accept; for other styles it is the reverse.
        const bool accepts = (i == 0) != critical;
        buttons.push_back(box.addButton(alert.buttons[i], accepts ? QMessageBox::AcceptRole : QMessageBox::RejectRole));
    }
    if (buttons.empty()) buttons.push_back(box.addButton(QMessageBox::Ok));
    box.setDefaultButton(qobject_cast<QPushButton*>(buttons.front()));
    if (critical)
        box.setEscapeButton(buttons.front());
    else if (buttons.size() > 1)
        box.setEscapeButton(buttons[1]);

    box.exec();
    // With no clicked button among ours, the search ends at end() and the answer is -1.
    auto it = std::find(buttons.begin(), buttons.end(), box.clickedButton());
    return it == buttons.end() ? -1 : int(it - buttons.begin());
}
