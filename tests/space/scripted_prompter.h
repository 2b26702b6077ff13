#pragma once
// An alert that answers with scripted button indexes and keeps what it was shown.
#include "space/trash_confirm.h"

#include <algorithm>
#include <functional>
#include <vector>

class ScriptedPrompter : public Prompter {
public:
    // The n-th alert gets the n-th answer, later ones the last; none at all: -1 (closed).
    explicit ScriptedPrompter(std::vector<int> answers) : answers_(std::move(answers)) {}
    int run(const Alert& alert) override {
        shown.push_back(alert);
        if (beforeAnswer) beforeAnswer(alert);
        return answers_.empty() ? -1 : answers_[std::min(shown.size(), answers_.size()) - 1];
    }
    std::vector<Alert> shown;
    // Runs while the alert is up (the event loop of a real alert would run meanwhile).
    std::function<void(const Alert&)> beforeAnswer;

private:
    std::vector<int> answers_;
};
