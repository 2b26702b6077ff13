#pragma once
// A settings page: a column with the page frame's padding (18 left and right,
// 14 top and bottom) and the page's own spacing. Its rows register how they
// follow the settings; refresh() runs them all after any change of Prefs.
#include <QWidget>

#include <functional>
#include <vector>

class Prefs;
class QBoxLayout;
class QVBoxLayout;

class PageColumn : public QWidget {
public:
    // Refreshes after every change of `prefs`.
    PageColumn(Prefs& prefs, int spacing, QWidget* parent = nullptr);

    // Runs `follow` now and at every refresh.
    void follow(std::function<void()> follow);
    void refresh();

    QVBoxLayout* column() const { return column_; }
    // Adds `widget`, stretched across the column (or at its size at the leading edge).
    void add(QWidget* widget, bool stretch = true);
    void addLayout(QBoxLayout* layout);

    QSize sizeHint() const override;

private:
    QVBoxLayout* column_;
    std::vector<std::function<void()>> followers_;
};
