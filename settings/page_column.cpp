#include "settings/page_column.h"

#include <QVBoxLayout>

#include "core/prefs.h"

PageColumn::PageColumn(Prefs& prefs, int spacing, QWidget* parent) : QWidget(parent), column_(new QVBoxLayout(this)) {
    connect(&prefs, &Prefs::changed, this, &PageColumn::refresh);
    column_->setContentsMargins(18, 14, 18, 14);
    column_->setSpacing(spacing);
    // A trailing stretch keeps the rows at the top of a taller page. No
    // alignment on the column: an aligned layout takes its size hint, which
    // for wrapping rows is the height of a single line.
    column_->addStretch(1);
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
    column_->insertWidget(column_->count() - 1, widget, 0, stretch ? Qt::Alignment() : Qt::AlignLeft);
}

void PageColumn::addLayout(QBoxLayout* layout) { column_->insertLayout(column_->count() - 1, layout); }

QSize PageColumn::sizeHint() const { return QSize(320, column_->heightForWidth(320)); }
