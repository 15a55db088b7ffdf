#pragma once

#include <QByteArrayView>

class QObject;

namespace controls::appearance {

// Whose colour settings the program follows itself.
enum class Follower { None, Gnome, Plasma, Xfce };

// The follower for a session: its desktops (XDG_CURRENT_DESKTOP), the platform theme that
// the user has given Qt (QT_QPA_PLATFORMTHEME, empty for none), and whether KDE's
// platform theme for Qt 6 is installed, which follows Plasma's colours itself.
Follower followerFor(QByteArrayView desktops, QByteArrayView theme, bool plasmaThemeInstalled);

// Starts following one desktop's settings, until the application ends or the object
// returned, which the application owns, is deleted; null for Follower::None.
QObject* follow(Follower follower);

// Gives every window of the program the colours that the desktop asks for where Qt's
// platform theme does not, at start and whenever the user changes them, shown windows
// and hidden ones alike:
// - on GNOME, its dark style and its high contrast (coloursOnGnome);
// - on Xfce, its HighContrast themes (coloursOnXfce);
// - on Plasma, where Qt reads Plasma's colours itself (no Plasma platform theme for
//   Qt 6 installed: Debian 12), Breeze Light where Plasma's settings name no colours,
//   and the colours again when they change, which Qt's own reading misses.
// Where the user has given Qt a platform theme of their own (QT_QPA_PLATFORMTHEME),
// colours are left to it. Call once the application exists, before the first window
// shows.
void followDesktopColours();

} // namespace controls::appearance
