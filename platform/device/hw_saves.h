#pragma once
// The hw backend's saved originals (fan modes and duties, charge thresholds) in
// /run/pelorin. Every access goes through one descriptor of that folder, opened
// without following links and checked: a folder that its owner alone can change
// (us, or root for a reader). Mode 0711, so the app, as the user, can see whether
// a save exists.
#include <optional>
#include <string>

namespace hwsys {

class SaveFolder {
public:
    // For looking only; none when the folder is missing or not to be trusted.
    static std::optional<SaveFolder> openForReading();
    // Creates the folder when needed and locks it exclusively, waiting for another
    // writer at most lockWaitSeconds (any user can stop a run that holds the lock:
    // nobody else must wait for it for good). The lock lasts as long as this object,
    // so one command's check-read-save sequences never interleave with another run's.
    // None on failure; `busy` then tells whether the wait ran out.
    static std::optional<SaveFolder> openLocked(bool* busy = nullptr);
    static constexpr double lockWaitSeconds = 5;

    SaveFolder(SaveFolder&& other) noexcept;
    SaveFolder& operator=(SaveFolder&& other) noexcept;
    SaveFolder(const SaveFolder&) = delete;
    SaveFolder& operator=(const SaveFolder&) = delete;
    ~SaveFolder();

    bool exists(const std::string& name) const;
    std::optional<std::string> read(const std::string& name) const;
    // Saves `value` unless a save of that name exists: an existing save always wins
    // (true then too). The file appears only complete; a run stopped halfway leaves
    // nothing behind.
    bool create(const std::string& name, const std::string& value) const;
    bool remove(const std::string& name) const;

private:
    explicit SaveFolder(int fd) : fd_(fd) {}
    int fd_ = -1;
};

}  // namespace hwsys
