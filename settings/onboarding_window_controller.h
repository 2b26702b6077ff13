#pragma once
// Owns the onboarding window: built on the first show, kept when closed, and
// centred only when built, so a window shown again stays where it was left.
// Showing it refreshes the state, starts the poll and makes the application
// regular; closing it stops the poll, records that onboarding was done and,
// on the next turn, makes the application an accessory again unless another
// window with a title bar is still visible.
#include <QObject>

class OnboardingState;
class OnboardingView;
class PageScroller;
class Prefs;
class QWidget;

class OnboardingWindowController : public QObject {
    Q_OBJECT
public:
    static constexpr const char* doneKey = "onboardingDone1";

    // The window stays empty until the first show. `prefs` and `state` must outlive it.
    OnboardingWindowController(Prefs& prefs, OnboardingState& state, QObject* parent = nullptr);
    ~OnboardingWindowController() override;

    void show();
    // Run when the window closes.
    void finish();

    QWidget* window() const { return window_; }
    OnboardingView* view() const { return view_; }
    OnboardingState& state() const { return state_; }
    Prefs& prefs() const { return prefs_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    // The window as high as the page, within the work area (a longer page scrolls).
    void fit();

    Prefs& prefs_;
    OnboardingState& state_;
    QWidget* window_ = nullptr;
    OnboardingView* view_ = nullptr;
    PageScroller* scroller_ = nullptr;
    int chrome_ = 0;  // the title bar's height of the last fit
};
