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

#include <QList>

class QAction;
class QKeyEvent;
class QObject;
class QString;

namespace controls::accesskeys {

// The place of a caption's access-key marker: the first '&' that does not stand for
// itself ("&&"); -1 if there is none.
qsizetype markerIndex(const QString& caption);

// Gives a key that typed a letter of another script than Latin, and matches the access
// key of none of the actions in reach, to the receiver again as its key's Latin letter,
// if one of the actions has that letter. Returns whether it did.
bool sendAsLatin(QObject* receiver, const QKeyEvent& key, const QList<QAction*>& inReach);

} // namespace controls::accesskeys
