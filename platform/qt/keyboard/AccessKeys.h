#pragma once

// Access keys from the physical key, in every keyboard layout. Qt matches a menu's
// access keys by the letter that a key types, so with a Russian, Greek, Hebrew or
// Arabic layout active the key marked C types "с", "ψ", "ב" or "ؤ" and opens nothing,
// while people with these layouts expect it to act as C, as it does in their other
// programs. Where the typed letter is of another script than Latin and matches no
// access key in reach, the key's letter in the first Latin layout of the keymap is
// taken instead: on X11 the X server's keymap, the person's own; on Wayland, whose
// keymap Qt keeps to itself, the US layout's. A Latin layout (German, French, Dvorak)
// keeps its own letters, and typing is never changed.
//
// What Qt does itself: its shortcuts take Alt and a key by the key's letter in the
// keymap's Latin layout too (QXkbCommon::possibleKeys, src/gui/platform/unix/
// qxkbcommon.cpp), so that Alt+C opens a menu in "ru,us" on X11; but an open menu and a
// menu bar waiting for letters match the typed letter alone (QMenu::keyPressEvent,
// qmenu.cpp; QMenuBar::keyPressEvent, qmenubar.cpp), and a keymap without a Latin
// layout has no fallback at all. Checked on Qt 6.4 (Debian 12) and Qt 6.8 (Debian 13);
// the desktop scenario qt_access_keys_in_other_layouts fails, naming this part, once
// Qt alone takes those letters.

#include <QList>
#include <QStyle>

class QAction;
class QKeyEvent;
class QObject;
class QString;

namespace controls::accesskeys {

// The style hints that the program's style grants whatever the desktop's style says.
// Access keys are shown underlined at all times, not only while Alt is held, where the
// style asks Qt whether to underline them (Qt's own styles, and Qt's GTK theme). Breeze,
// Plasma 6's style for Qt 6 programs, draws menus by Plasma's own setting for them
// (System Settings, Application Style: by default underlined while Alt is held), as in
// every program there, and the program follows it. The arrow keys reach a disabled menu
// title too, so that a screen reader can tell that it is there and unavailable; it
// still does not open.
inline bool styleGrants(QStyle::StyleHint hint) {
    return hint == QStyle::SH_UnderlineShortcut || hint == QStyle::SH_Menu_AllowActiveAndDisabled;
}

// Gives a key that typed a letter of another script than Latin, and matches the access
// key of none of the actions in reach, to the receiver again as its key's Latin letter,
// if one of the actions has that letter. Returns whether it did.
bool sendAsLatin(QObject* receiver, const QKeyEvent& key, const QList<QAction*>& inReach);

} // namespace controls::accesskeys
