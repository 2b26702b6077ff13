#pragma once
// The real alert behind confirmAndTrash: a modal QMessageBox showing plain text.
#include "space/trash_confirm.h"

class QWidget;

class MessageBoxPrompter final : public Prompter {
public:
    explicit MessageBoxPrompter(QWidget* parent = nullptr) : parent_(parent) {}
    int run(const Alert& alert) override;

private:
    QWidget* parent_;
};
