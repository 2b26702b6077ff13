#pragma once
// The two cards of the state area before a volume has a result: the invitation
// to scan, and the progress of its first scan with a cancel button.
#include <QWidget>

#include <cstdint>
#include <functional>

class ArcSpinner;
class ChipButton;
class TextItem;

class NotScannedCard final : public QWidget {
    Q_OBJECT
public:
    NotScannedCard(std::function<void()> start, QWidget* parent = nullptr);
    ChipButton* startButton() const { return start_; }
    TextItem* message() const { return message_; }
    void refresh();

private:
    TextItem* message_;
    ChipButton* start_;
};

class ScanningCard final : public QWidget {
    Q_OBJECT
public:
    ScanningCard(std::function<void()> cancel, QWidget* parent = nullptr);
    // The live counts; called on every progress publication.
    void setProgress(int64_t files, uint64_t bytes);
    TextItem* counts() const { return counts_; }
    ChipButton* cancelButton() const { return cancel_; }
    void refresh();

private:
    int64_t files_ = 0;
    uint64_t bytes_ = 0;
    ArcSpinner* spinner_;
    TextItem* counts_;
    TextItem* note_;
    ChipButton* cancel_;
};
