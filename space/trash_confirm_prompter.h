#pragma once
// The real alert behind confirmAndTrash: a modal QMessageBox showing plain text.
#include "space/trash_confirm.h"

#include <QPixmap>

#include <functional>

class QWidget;

class MessageBoxPrompter final : public Prompter {
public:
    // The alert's symbol; none: the platform style's icon.
    using IconPainter = std::function<QPixmap(Style)>;
    explicit MessageBoxPrompter(QWidget* parent = nullptr, IconPainter icon = {})
        : parent_(parent), icon_(std::move(icon)) {}
    int run(const Alert& alert) override;

private:
    QWidget* parent_;
    IconPainter icon_;
};
