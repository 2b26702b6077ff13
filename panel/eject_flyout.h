#pragma once
// The card beside an eject button: the applications that still use the volume,
// and a warning to save and close first.
#include <QString>

#include <vector>

#include "core/disk_users.h"
#include "panel/fly_card.h"

struct EjectCardModel {
    QString heading;  // the users' names joined by "、", then the volume's
    QString warning;
    bool operator==(const EjectCardModel&) const = default;
};

EjectCardModel ejectCardModel(const std::vector<DiskUsers::User>& users, const QString& volumeName);

class EjectFlyout final : public FlyCard {
public:
    static constexpr int cardWidth = 236;
    EjectFlyout(const std::vector<DiskUsers::User>& users, const QString& volumeName, QWidget* parent = nullptr);
    const EjectCardModel& model() const { return model_; }

private:
    EjectCardModel model_;
};
