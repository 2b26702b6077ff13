#pragma once
// The update service's own small window for user-initiated checks: the update with
// its notes ("Download" or "Later"), up to date, the error, or the downloaded file,
// which is also revealed in the file manager. Every text from the feed is shown as
// plain text. Main thread only.
#include <QMessageBox>
#include <QPointer>

#include <functional>
#include <string>

#include "platform/desktop/update_service.h"

class UpdateDialog final : public UpdateService::UserDriver {
public:
    using Reveal = std::function<void(const std::string& path)>;
    // `reveal` shows a file in the file manager (Workspace::reveal unless given).
    explicit UpdateDialog(Reveal reveal = {});
    ~UpdateDialog() override;

    void showUpdate(const UpdateItem& item, std::function<void(Choice)> reply) override;
    void showUpToDate(const QString& currentVersion) override;
    void showError(const UpdateError& error) override;
    void showDownloaded(const UpdateItem& item, const std::string& path) override;

private:
    // One window at a time: a new message replaces the one on screen. With no
    // buttons given it gets a single "OK".
    QMessageBox* present(QMessageBox::Icon icon, const QString& text, const QString& detail);
    static void bringUp(QMessageBox* box);
    Reveal reveal_;
    QPointer<QMessageBox> box_;
};
