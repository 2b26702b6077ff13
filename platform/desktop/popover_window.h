#pragma once
// The popover: a frameless, opaque tool window under the status item that holds
// one content widget. Transient behaviour closes it on Escape, when the
// application loses the focus, and on presses outside the application's
// windows (reported by the owner through performClose); application-defined
// behaviour leaves it open. Main thread only.
#include <QRect>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

// Where a popover of w × h goes: 4 px off the anchor on the side facing the
// middle of the available area, centred on it, and inside that area on every
// side (8 px off its edges across, at least 4 px off the edge it hangs from),
// so it never covers the panel the anchor is on. An anchor nearest the top
// edge (or with no area known) gets the popover below it; nearest the bottom,
// above; nearest a side, beside it (a panel at the bottom or a side).
QRect popoverFrame(QRect anchor, std::optional<QRect> available, int w, int h);

struct ScreenArea {
    QRect geometry;
    QRect available;
};
// The available area of the screen holding the anchor's centre, else of the
// nearest screen; none without screens.
std::optional<QRect> popoverArea(QRect anchor, const std::vector<ScreenArea>& screens);

class PopoverWindow final : public QWidget {
    Q_OBJECT
public:
    enum class Behaviour { transient, applicationDefined };
    static constexpr int panelWidth = 300;

    PopoverWindow();

    void setContent(QWidget* content);
    QWidget* content() const { return content_; }
    // The content's size; the window follows it and keeps its place.
    void setContentSize(QSize size);

    void setBehaviour(Behaviour b) { behaviour_ = b; }
    Behaviour behaviour() const { return behaviour_; }
    // Closing fades out (0.15 s) when set and a compositing manager runs.
    void setAnimates(bool on) { animates_ = on; }
    bool animates() const { return animates_; }

    bool isShown() const { return shown_; }
    // Shows beside `anchor` and takes the keyboard focus.
    void showRelativeTo(QWidget* anchor);
    // The same beside a rectangle in screen coordinates (a tray icon, the
    // point a status notifier host was clicked at).
    void showAt(QRect anchor);
    void performClose();

signals:
    void willShow();
    void didShow();
    void didClose();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void open();
    void place();
    void finishClose();

    QWidget* content_ = nullptr;
    QPointer<QWidget> anchor_;
    std::optional<QRect> anchorRect_;
    Behaviour behaviour_ = Behaviour::transient;
    bool animates_ = false;
    bool shown_ = false;
    bool closing_ = false;
};
