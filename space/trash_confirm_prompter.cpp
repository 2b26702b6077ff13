#include "space/trash_confirm_prompter.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

int MessageBoxPrompter::run(const Alert& alert) {
    QMessageBox box(parent_);
    box.setIcon(alert.style == Style::warning ? QMessageBox::Warning : QMessageBox::Information);
    // File names are outside text: never rich text.
    box.setTextFormat(Qt::PlainText);
    box.setText(alert.message);
    box.setInformativeText(alert.informativeText);
    for (auto* label : box.findChildren<QLabel*>()) label->setTextFormat(Qt::PlainText);

    std::vector<QAbstractButton*> buttons;
    for (size_t i = 0; i < alert.buttons.size(); ++i)
        buttons.push_back(box.addButton(alert.buttons[i], i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole));
    if (buttons.empty()) buttons.push_back(box.addButton(QMessageBox::Ok));
    box.setDefaultButton(qobject_cast<QPushButton*>(buttons.front()));
    if (buttons.size() > 1) box.setEscapeButton(buttons[1]);

    box.exec();
    auto it = std::find(buttons.begin(), buttons.end(), box.clickedButton());
    return it == buttons.end() ? -1 : int(it - buttons.begin());
}
