#include "settings/page_column.h"

#include <QVBoxLayout>

#include "core/prefs.h"

PageColumn::PageColumn(Prefs& prefs, int spacing, QWidget* parent) : QWidget(parent), column_(new QVBoxLayout(this)) {
    connect(&prefs, &Prefs::changed, this, &PageColumn::refresh);
    column_->setContentsMargins(18, 14, 18, 14);
    column_->setSpacing(spacing);
    column_->setAlignment(Qt::AlignTop);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void PageColumn::follow(std::function<void()> follow) {
    follow();
    followers_.push_back(std::move(follow));
}

void PageColumn::refresh() {
    for (const auto& f : followers_) f();
    // Texts may have changed language: every piece measures again.
    for (QWidget* w : findChildren<QWidget*>()) w->updateGeometry();
    column_->invalidate();
    updateGeometry();
    update();
}

void PageColumn::add(QWidget* widget, bool stretch) {
    column_->addWidget(widget, 0, stretch ? Qt::Alignment() : Qt::AlignLeft);
}

void PageColumn::addLayout(QBoxLayout* layout) { column_->addLayout(layout); }

QSize PageColumn::sizeHint() const { return QSize(320, column_->heightForWidth(320)); }
