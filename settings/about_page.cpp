/*
 * Builds the about page: the app's name and version, the helper tool's status with its remove
 * button, and quit. The helper texts are computed from helperInstalled_ and helperNote_ through
 * aboutModel, so a change to either shows after refresh(). Showing the page and removing the
 * helper both end in readToolStatus(), which asks for the real state and refreshes.
 */
#include <QApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QPainter>
#include <QVBoxLayout>

#include "core/app_version.h"
#include "core/l10n.h"
#include "core/tool_client.h"
#include "kit/buttons.h"
#include "kit/fonts.h"
#include "kit/paint_rules.h"
#include "settings/page_parts.h"
#include "settings/settings_model.h"
#include "settings/settings_pages.h"

namespace {

// The application's icon at 56 × 56; an empty square when it has none.
class AppIcon : public QWidget {
public:
    AppIcon() { setFixedSize(56, 56); }

protected:
    void paintEvent(QPaintEvent*) override {
        // Asked for at each paint, so an icon set after the page was built appears with the next
        // repaint.
        const QIcon icon = QApplication::windowIcon();
        if (icon.isNull()) return;
        QPainter p(this);
        icon.paint(&p, rect());
    }
};

}  // namespace

AboutPage::AboutPage(Prefs& prefs, std::function<void()> onQuit, std::function<void()> onCheckUpdates,
                     bool helperInstalled, QWidget* parent)
    : PageColumn(prefs, 14, parent), helperInstalled_(helperInstalled) {
    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(new AppIcon, 0, Qt::AlignVCenter);
    auto* names = new QVBoxLayout;
    names->setSpacing(3);
    names->addWidget(new PageText([] { return QStringLiteral("Pelorin"); }, Fonts::ui(16, Fonts::semibold), Palette::ink, false));
    // The text comes from a function, not a fixed string, so it can be asked for again; of this
    // model only the version line is used.
    auto* version = new PageText([] { return aboutModel(false, QString(), appShortVersion()).versionLine; },
                                 Fonts::ui(11.5, Fonts::regular, true), Palette::ink2, false);
    names->addWidget(version);
    header->addLayout(names);
    header->addStretch();
    // Stays null when the caller offers no update check; the follow callback below tests it before
    // setting the text.
    ChipButton* check = nullptr;
    if (onCheckUpdates) {
        check = new ChipButton;
        check->setObjectName("checkUpdates");
        connect(check, &QAbstractButton::clicked, this, [onCheckUpdates] { onCheckUpdates(); });
        header->addWidget(check, 0, Qt::AlignVCenter);
    }
    addLayout(header);

    add(new PageText([] { return L10n::text("選單列小程式說明"); }, Fonts::ui(11.5), Palette::ink2, true));
    add(new Divider);

    auto* toolRow = new QHBoxLayout;
    auto* toolText = new QVBoxLayout;
    toolText->setSpacing(3);
    auto* titleLine = new QHBoxLayout;
    titleLine->setSpacing(6);
    titleLine->addWidget(new PageText([] { return L10n::text("控制元件"); }, Fonts::ui(13), Palette::ink, false));
    // Captures this rather than the constructor argument, because helperInstalled_ is read again
    // each time the page is shown.
    auto* status = new PageText([this] { return aboutModel(helperInstalled_, helperNote_, QString()).status; },
                                Fonts::ui(11.5), Palette::ink3, false);
    status->setObjectName("helperStatus");
    titleLine->addWidget(status);
    titleLine->addStretch();
    toolText->addLayout(titleLine);
    auto* note = new PageText([this] { return aboutModel(helperInstalled_, helperNote_, QString()).note; }, Fonts::ui(11),
                              Palette::ink3, true);
    note->setObjectName("helperNote");
    toolText->addWidget(note);
    // Stretch 1 gives the spare width to the text column, which leaves the button beside it at its
    // own width.
    toolRow->addLayout(toolText, 1);
    remove_ = new ChipLookButton;
    remove_->setObjectName("removeHelper");
    connect(remove_, &QAbstractButton::clicked, this, [this] { removeHelper(); });
    // At the top of the row; a column of its own rather than an alignment, which
    // the row's height-for-width would measure at another width than it places.
    auto* removeColumn = new QVBoxLayout;
    removeColumn->addWidget(remove_);
    // Takes the height left under the button when the note wraps to several lines, keeping the
    // button at the top.
    removeColumn->addStretch(1);
    toolRow->addLayout(removeColumn);
    addLayout(toolRow);

    add(new Divider);
    auto* quit = new ChipLookButton;
    quit->setObjectName("quit");
    // Unlike the update button, this one is present even without a callback; a click then does
    // nothing.
    connect(quit, &QAbstractButton::clicked, this, [onQuit] {
        if (onQuit) onQuit();
    });
    add(quit, false);

    // The buttons were made without text and get it here, along with what depends on the helper:
    // the status colour role and whether removal is offered. The captured pointers are widgets of
    // this page.
    follow([this, check, status, quit] {
        const AboutModel m = aboutModel(helperInstalled_, helperNote_, QString());
        status->setRole(m.statusRole);
        remove_->setVisible(m.showRemove);
        remove_->setText(L10n::text("移除控制元件"));
        quit->setText(L10n::text("結束Pelorin"));
        if (check) check->setText(L10n::text("檢查更新…"));
    });
}

void AboutPage::readToolStatus() {
    // The member must change before refresh(), since the texts and the remove button are derived
    // from it.
    helperInstalled_ = toolReady();
    refresh();
}

void AboutPage::removeHelper() {
    // A returned string is the failure and becomes the note under the status. The state is read
    // again either way, so the page shows what is installed and not what the removal was expected
    // to do.
    if (const std::optional<QString> error = uninstallTool()) helperNote_ = *error;
    readToolStatus();
}

// The helper can be installed or removed while the page is hidden, so the constructor's value
// holds only until the first show.
void AboutPage::showEvent(QShowEvent* event) {
    PageColumn::showEvent(event);
    readToolStatus();
}
