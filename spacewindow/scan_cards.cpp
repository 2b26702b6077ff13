/*
 * Builds two cards as centred columns of texts and a button, whose click runs the callback given
 * to the constructor. The texts come from lambdas that the text items read again on refresh(),
 * while a button keeps a plain string and is relabelled through retitle(), so a language change
 * has to reach each card's refresh(). Progress numbers are stored in the scanning card, where the
 * lambda of its counts picks them up.
 */
#include "spacewindow/scan_cards.h"

#include <QVBoxLayout>

#include "core/l10n.h"
#include "kit/buttons.h"
#include "kit/fonts.h"
#include "kit/spinner.h"
#include "spacewindow/space_state.h"
#include "spacewindow/text_item.h"

namespace {

QVBoxLayout* column(QWidget* card) {
    // Passing the card here installs the layout on it and gives the card ownership.
    auto* box = new QVBoxLayout(card);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(10);
    return box;
}

void retitle(ChipButton* button, const char* key) {
    const QString text = L10n::text(key);
    if (button->text() != text) button->setText(text);
}

}  // namespace

NotScannedCard::NotScannedCard(std::function<void()> start, QWidget* parent)
    : QWidget(parent),
      message_(new TextItem([] { return L10n::text("還沒掃描"); }, Fonts::ui(13), Palette::ink2, this)),
      start_(new ChipButton(L10n::text("開始掃描"), false, this)) {
    QVBoxLayout* box = column(this);
    box->addWidget(message_, 0, Qt::AlignHCenter);
    box->addWidget(start_, 0, Qt::AlignHCenter);
    connect(start_, &QAbstractButton::clicked, this, [start = std::move(start)] {
        // Calling an empty std::function throws, so a card made without a callback ignores the
        // click.
        if (start) start();
    });
}

void NotScannedCard::refresh() {
    message_->refresh();
    retitle(start_, "開始掃描");
}

// files_ and bytes_ are declared before counts_, so both are already 0 if its lambda runs during
// construction.
ScanningCard::ScanningCard(std::function<void()> cancel, QWidget* parent)
    : QWidget(parent),
      spinner_(new ArcSpinner(this)),
      counts_(new TextItem([this] { return progressText(files_, bytes_); }, Fonts::ui(12, Fonts::regular, true),
                           Palette::ink2, this)),
      note_(new TextItem([] { return L10n::text("掃描說明"); }, Fonts::ui(11), Palette::ink3, this)),
      cancel_(new ChipButton(L10n::text("取消"), false, this)) {
    QVBoxLayout* box = column(this);
    box->addWidget(spinner_, 0, Qt::AlignHCenter);
    box->addWidget(counts_, 0, Qt::AlignHCenter);
    box->addWidget(note_, 0, Qt::AlignHCenter);
    box->addWidget(cancel_, 0, Qt::AlignHCenter);
    connect(cancel_, &QAbstractButton::clicked, this, [cancel = std::move(cancel)] {
        if (cancel) cancel();
    });
}

void ScanningCard::setProgress(int64_t files, uint64_t bytes) {
    if (files == files_ && bytes == bytes_) return;
    // Both members are stored before the refresh because the lambda of counts_ reads them.
    files_ = files;
    bytes_ = bytes;
    counts_->refresh();
}

void ScanningCard::refresh() {
    counts_->refresh();
    note_->refresh();
    retitle(cancel_, "取消");
}
