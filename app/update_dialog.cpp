/*
 * Shows the outcome of an update check or download in one message box at a time. Each show method
 * builds its box through present, which retires the previous one, and hands it to bringUp, which
 * displays it without blocking. Only the offer of a new version takes a reply, and that arrives
 * later through the box's signals.
 */
#include "app/update_dialog.h"

#include "services/updates/update_error_text.h"
#include "core/app_version.h"
#include "core/l10n.h"
#include "platform/desktop/workspace.h"

#include <QPushButton>
#include <QFile>
#include <QLabel>

#include <memory>
#include <utility>

// An empty reveal function falls back to the workspace's own, so reveal_ can be called without a
// test.
UpdateDialog::UpdateDialog(Reveal reveal) : reveal_(reveal ? std::move(reveal) : Reveal(Workspace::reveal)) {}

// Deleting an update offer still unanswered emits destroyed, so its reply runs with later during
// this destructor.
UpdateDialog::~UpdateDialog() { delete box_; }

QMessageBox* UpdateDialog::present(QMessageBox::Icon icon, const QString& text, const QString& detail) {
    if (box_) {
        // Later, not now: this may run inside the old window's own signal.
        box_->hide();
        box_->deleteLater();
    }
    box_ = new QMessageBox(icon, L10n::text("軟體更新"), text);
    // The default AutoText would render text that looks like markup as rich text.
    box_->setTextFormat(Qt::PlainText);
    box_->setInformativeText(detail);
    // The informative text follows no format setting of its own.
    for (QLabel* label : box_->findChildren<QLabel*>()) label->setTextFormat(Qt::PlainText);
    box_->setWindowModality(Qt::NonModal);
    return box_;
}

void UpdateDialog::bringUp(QMessageBox* box) {
    // showUpdate has added its own buttons by now; the plain messages get a single one here.
    if (box->buttons().isEmpty()) box->addButton(L10n::text("好"), QMessageBox::AcceptRole);
    box->show();
    box->raise();
    box->activateWindow();
}

void UpdateDialog::showUpdate(const UpdateItem& item, std::function<void(Choice)> reply) {
    QMessageBox* box = present(QMessageBox::Information,
                               L10n::format(L10n::text("有新版本可下載"), item.displayVersion, appShortVersion()),
                               item.notes);
    QPushButton* download = box->addButton(L10n::text("下載"), QMessageBox::AcceptRole);
    box->addButton(L10n::text("稍後"), QMessageBox::RejectRole);
    // Exactly one answer, also when the window is closed or replaced.
    auto answer = std::make_shared<std::function<void(Choice)>>(std::move(reply));
    auto once = [answer](Choice c) {
        // The stored reply is emptied before it is called, so a reply that opens another window,
        // or a later destroyed signal, finds nothing left to call.
        if (auto r = std::exchange(*answer, nullptr)) r(c);
    };
    // Anything but the download button counts as later, closing the window included.
    QObject::connect(box, &QMessageBox::finished, box, [box, download, once] {
        once(box->clickedButton() == download ? Choice::download : Choice::later);
    });
    // Covers a box that goes away without finishing; the handler holds only the shared reply, not
    // the dying box.
    QObject::connect(box, &QObject::destroyed, [once] { once(Choice::later); });
    bringUp(box);
}

void UpdateDialog::showUpToDate(const QString& currentVersion) {
    bringUp(present(QMessageBox::Information, L10n::format(L10n::text("已是最新版本說明"), currentVersion), {}));
}

void UpdateDialog::showError(const UpdateError& error) {
    bringUp(present(QMessageBox::Warning, L10n::format(L10n::text("更新失敗說明"), updateErrorText(error)), {}));
}

void UpdateDialog::showDownloaded(const UpdateItem&, const std::string& path) {
    // Shown and named for the user to open; the app itself never opens or installs it.
    reveal_(path);
    bringUp(present(QMessageBox::Information,
                    L10n::format(L10n::text("更新已下載說明"), QFile::decodeName(QByteArray::fromStdString(path))),
                    L10n::text("更新不會自動安裝")));
}
