#pragma once
// The space window's largest-files tab: a header over a scrolling table of the
// scan's largest files with their size, folder and deletion verdict. A double
// click shows the file in the file manager; the row's tooltip explains the
// verdict. It reads the finished scan only. Main thread.
#include "space/big_file.h"
#include "space/safety_info.h"
#include "space/safety_rules.h"
#include "space/volume_scan.h"

#include <QRectF>
#include <QString>
#include <QWidget>

#include <cstddef>
#include <string>
#include <vector>

class QScrollArea;

// What one row shows.
struct TopRow {
    BigFile file;
    QString name;
    QString size;
    QString location;
    SafetyInfo verdict;
};

inline constexpr size_t topRowsShown = 50;

// The first 50 entries of the scan's largest files, in the scan's order, with their
// verdicts under `rules`.
std::vector<TopRow> topRows(const VolumeScan& scan, const std::string& home,
                            const SafetyRules& rules = SafetyRules::shared());

// The four columns of a header or a row `width` wide: name, size, location, verdict icon.
struct TopColumns {
    QRectF name, size, location, icon;
};
TopColumns topColumns(qreal width, qreal height);

class TopTab final : public QWidget {
public:
    static constexpr qreal spacing = 8;          // header to list
    static constexpr qreal paddingX = 8;         // of header cells and rows
    static constexpr qreal rowPaddingY = 7;
    static constexpr qreal columnSpacing = 8;
    static constexpr qreal sizeWidth = 90;
    static constexpr qreal locationWidth = 420;
    static constexpr qreal locationLead = 14;
    static constexpr qreal iconWidth = 24;

    // `scan` must not be null.
    explicit TopTab(VolumeScanPtr scan, QWidget* parent = nullptr);

    const std::vector<TopRow>& rows() const { return rows_; }
    // The volume's result again, or a new one: a move to the Trash trims the list in place.
    void setScan(VolumeScanPtr scan);
    // The scrolled list and a row's rectangle in its coordinates.
    QWidget* list() const;
    QRect rowRect(size_t row) const;
    static qreal headerHeight();
    // Kept until the fonts or the language change.
    qreal rowHeight() const;

    // The state area of the space window at its minimum size.
    QSize sizeHint() const override { return QSize(828, 500); }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void changeEvent(QEvent* event) override;

private:
    friend class TopList;
    // The rows again in the current language (the notes are looked-up texts).
    void refreshRows();
    void followLanguage();

    VolumeScanPtr scan_;
    std::vector<TopRow> rows_;
    int rowsLanguage_ = -1;
    mutable qreal rowHeight_ = 0;
    QScrollArea* scroll_;
    class TopList* list_;
};
