/*
 * Turns the users of a volume into a heading and a warning and shows both as wrapped rows. The
 * model is made once, at construction, so a changed list of users needs a new card.
 */
#include "panel/eject_flyout.h"

#include <QStringList>

#include "core/l10n.h"
#include "kit/fonts.h"

EjectCardModel ejectCardModel(const std::vector<DiskUsers::User>& users, const QString& volumeName) {
    QStringList names;
    // One name per user in the given order; equal names are not merged.
    for (const DiskUsers::User& u : users) names << u.appName;
    // Joined as the language joins a list.
    return EjectCardModel{L10n::format(L10n::text("正在使用這顆碟"), names.join(L10n::text("列舉分隔")), volumeName),
                          L10n::text("退出前提醒說明")};
}

EjectFlyout::EjectFlyout(const std::vector<DiskUsers::User>& users, const QString& volumeName, QWidget* parent)
    : FlyCard(cardWidth, parent), model_(ejectCardModel(users, volumeName)) {
    addRow(new CardText(model_.heading, Palette::hot, true, Fonts::ui(12, Fonts::semibold)));
    addRow(new CardText(model_.warning, Palette::ink2, true));
}
