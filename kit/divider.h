#pragma once
// The thin divider between sections: one point of the track colour, as wide as its place.
#include <QWidget>

class Divider : public QWidget {
public:
    explicit Divider(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};
