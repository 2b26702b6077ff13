#pragma once
// The application's named colours. Each role has a dark and a light sRGB value;
// a view asks for a role at paint time with the scheme of the window it draws
// in, so a change of scheme recolours every view without any view code running.
//
//   painter.fillRect(rect(), Palette::color(Palette::card, this));
//
// A widget's scheme is the one set on it or its nearest ancestor with
// Palette::setScheme, else the application's (Appearance::current()).
#include <QColor>

#include <array>
#include <optional>

#include "platform/desktop/appearance.h"

class QWidget;

namespace Palette {

using Scheme = Appearance::Scheme;

enum Role {
    bg,           // panel, flyout card, editor, disk-space window, onboarding
    card,         // Block cards, settings content, tiles, toasts
    cardNS,       // the card colour as a window background
    cardLine,     // 1-pt outline of cards and tiles (none in dark)
    ink,          // primary text and icons
    ink2,         // secondary text: titles, units, captions
    ink3,         // tertiary text: hints, quiet figures
    track,        // bar tracks, chart grids, the switch when off, dividers
    graph,        // normal data colour
    hot,          // warning colour, threshold lines, the charge-limit mark
    accent,       // filled chip buttons, the switch when on
    segTrack,     // background of segmented controls
    segKnob,      // the moving selection of segmented controls
    chip,         // fill of unfilled chip buttons and chips
    chipLine,     // outline of unfilled chips (none in dark)
    chipPressed,  // fill of an unfilled chip button while pressed
    cardShadow,   // the 1-pt lower edge under Block cards (none in dark)
};
inline constexpr int roleCount = cardShadow + 1;

struct Pair {
    unsigned darkHex;
    double darkAlpha;
    unsigned lightHex;
    double lightAlpha;
};

// Every role in declaration order, with its name as written in code.
const std::array<Role, roleCount>& roles();
const char* name(Role role);
Pair pair(Role role);

// Dark values for a dark scheme; light ones for light and for no scheme at all.
// Hex is 0xRRGGBB; alpha 0 to 1.
QColor resolve(std::optional<Scheme> scheme, unsigned darkHex, unsigned lightHex, double darkAlpha, double lightAlpha);

QColor color(Role role, Scheme scheme);
// The role in the scheme `widget` draws in (the application's for none).
QColor color(Role role, const QWidget* widget);

// The scheme `widget` draws in: its own or its nearest ancestor's explicit
// scheme, else the application's.
Scheme scheme(const QWidget* widget);
// Gives `widget` (usually a window) and everything inside it a scheme of its
// own and repaints them; a flyout copies its popover's this way.
void setScheme(QWidget* widget, Scheme scheme);
// Lets `widget` follow its ancestors or the application again.
void clearScheme(QWidget* widget);

}  // namespace Palette
