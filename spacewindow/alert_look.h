#pragma once
// The space window's alerts and tooltips in the window's own look: the alert's
// symbol drawn from the kit's symbols in the Palette's colours (not the platform
// style's bitmaps), and tooltips on the Palette's card instead of the platform's box.
#include "kit/palette.h"
#include "space/trash_confirm_prompter.h"

#include <QPixmap>

class QWidget;

inline constexpr int alertIconSize = 44;

// The symbol of an alert of `style`: a triangle in hot for a warning or caution, an
// "i" in ink2 for a plain one; `alertIconSize` square at `dpr`.
QPixmap alertIcon(Prompter::Style style, Palette::Scheme scheme, qreal dpr);
// What the alerts raised over `window` draw as their symbol.
MessageBoxPrompter::IconPainter alertIconPainter(QWidget* window);

// Tooltips everywhere take the card colour, the ink and the track as their frame.
void applyToolTipLook(Palette::Scheme scheme);
