#include "settings/onboarding_state.h"

#include <QTimer>

#include "core/tool_client.h"
#include "settings/onboarding_access.h"

OnboardingState::OnboardingState(QObject* parent)
    : QObject(parent), fda_(hasFullDiskAccess()), helper_(toolReady()) {}

void OnboardingState::setFda(bool v) {
    if (fda_ == v) return;
    fda_ = v;
    emit fdaChanged(v);
    emit changed();
}

void OnboardingState::setHelper(bool v) {
    if (helper_ == v) return;
    helper_ = v;
    emit helperChanged(v);
    emit changed();
}

void OnboardingState::setHelperNote(const QString& v) {
    if (helperNote_ == v) return;
    helperNote_ = v;
    emit helperNoteChanged(v);
    emit changed();
}

void OnboardingState::setInstalling(bool v) {
    if (installing_ == v) return;
    installing_ = v;
    emit installingChanged(v);
    emit changed();
}

void OnboardingState::refresh() {
    setFda(hasFullDiskAccess());
    if (installing_) return;
    setHelper(toolReady());
}

void OnboardingState::startPolling() {
    stopPolling();
    // A child of the state: it stops with it, so a tick never reaches a state that is gone.
    timer_ = new QTimer(this);
    timer_->setInterval(pollIntervalMs);
    connect(timer_, &QTimer::timeout, this, &OnboardingState::refresh);
    timer_->start();
}

void OnboardingState::stopPolling() {
    delete timer_;
    timer_ = nullptr;
}

void OnboardingState::install() {
    setInstalling(true);
    setHelperNote(QString());
    // Queued, so the spinner is drawn before the prompt blocks the event loop.
    QMetaObject::invokeMethod(this, &OnboardingState::finishInstall, Qt::QueuedConnection);
}

void OnboardingState::finishInstall() {
    const auto error = installTool();
    setInstalling(false);
    setHelper(toolReady());
    setHelperNote(error.value_or(QString()));
}
