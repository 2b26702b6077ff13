#pragma once
// The onboarding window's content: a welcome header, the three permission
// cards, a privacy note and the done button, 540 wide and as high as its
// content. It redraws whenever the onboarding state or the settings change.
// Return and Enter press the done button; a press on the empty background
// moves the window.
#include <QWidget>

#include <array>
#include <functional>

class ChipButton;
class OnboardingState;
class PermissionCard;
class Prefs;

class OnboardingView : public QWidget {
public:
    static constexpr int pageWidth = 540;
    static constexpr qreal paddingX = 26;
    // The window manager draws the title bar above the page: no band for it.
    static constexpr qreal paddingTop = 22;
    static constexpr qreal paddingBottom = 22;
    static constexpr qreal stackSpacing = 18;
    static constexpr qreal cardSpacing = 10;
    static constexpr qreal iconSide = 56;

    OnboardingView(OnboardingState& state, Prefs& prefs, std::function<void()> onDone, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    PermissionCard* card(int index) const { return cards_[static_cast<size_t>(index)]; }
    ChipButton* doneButton() const { return done_; }
    // Reads the models again and lays the page out (on every change of the
    // state or the settings).
    void rebuild();

    // The privacy note names the update check only where this build has an
    // update feed to check.
    static const char* privacyNoteKey(bool updateFeed);
    bool updateFeed() const { return updateFeed_; }
    void setUpdateFeed(bool configured);

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    struct Layout {
        QRectF icon;
        QRectF title;
        QRectF welcome;
        std::array<QRectF, 3> cards;
        QRectF lock;
        QRectF note;
        QRectF done;
        int height = 0;
    };
    Layout layout() const;

    OnboardingState& state_;
    Prefs& prefs_;
    std::function<void()> onDone_;
    std::array<PermissionCard*, 3> cards_{};
    ChipButton* done_;
    bool updateFeed_;
};
