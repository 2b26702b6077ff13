#pragma once
// Notices a newly mounted memory card (or a removable volume holding camera
// folders) and reports it once, with what the volume list shows of it.
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/runtime/dispatch.h"

class MountWatcher;
struct MountRecord;

class CardWatcher : public QObject {
    Q_OBJECT
public:
    struct CardInfo {
        QString name;  // as the volume list names it
        QString path;  // the mount path: the volume's id in the list
        uint64_t free = 0;
        uint64_t total = 0;
        bool camera = false;  // holds camera folders
        bool operator==(const CardInfo&) const = default;
    };

    // Volumes are tested on `checkQueue` (a utility global queue unless given).
    CardWatcher();
    explicit CardWatcher(Queue& checkQueue);

    // Called on the main queue with each card.
    std::function<void(const CardInfo&)> onCard;

    // Takes the watcher's mount notifications from now on (main thread).
    void observe(MountWatcher& watcher);

    // A mount appeared (main thread): a mount the volume list shows is tested on
    // the check queue; any other is ignored.
    void mounted(const MountRecord& mount);
    // The test and the reads (check queue); a card goes to `deliver` on the main
    // queue while this watcher lives.
    static void check(const std::string& mountPath, std::weak_ptr<CardWatcher*> watcher);
    // Main queue.
    void deliver(const CardInfo& info);

    // What `check` reports for a mount path; none when it is no card. Any thread.
    static std::optional<CardInfo> inspect(const std::string& mountPath);

private:
    Queue& checkQueue_;
    std::shared_ptr<CardWatcher*> self_ = std::make_shared<CardWatcher*>(this);
};
