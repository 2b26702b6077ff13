#pragma once
// Qt's animations on a clock the test moves: while one of these lives, every
// QAbstractAnimation of the thread advances only in step(), by exactly the
// milliseconds given, however long the test itself takes.
#include <QAbstractAnimation>
#include <QCoreApplication>
#include <QVariantAnimation>

namespace testsupport {

class AnimationClock final : public QAnimationDriver {
public:
    AnimationClock() {
        install();
        // Qt stops its driver whenever no animation runs and, on the next start,
        // counts the real time in between: one endless animation keeps it running.
        keepRunning_.setStartValue(0.0);
        keepRunning_.setEndValue(1.0);
        keepRunning_.setDuration(1000);
        keepRunning_.setLoopCount(-1);
        keepRunning_.start();
        QCoreApplication::processEvents();
        step(16);
    }
    ~AnimationClock() override {
        keepRunning_.stop();
        uninstall();
    }

    qint64 elapsed() const override { return ms_; }

    // Moves time on by `ms` in frames of at most 16 ms, serving events between them.
    void step(int ms) {
        while (ms > 0) {
            const int frame = ms < 16 ? ms : 16;
            ms_ += frame;
            ms -= frame;
            advance();
            QCoreApplication::processEvents();
        }
    }

private:
    qint64 ms_ = 0;
    QVariantAnimation keepRunning_;
};

}  // namespace testsupport
