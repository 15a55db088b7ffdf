#pragma once

// A start-up measure: what the program does at start instead of Qt's default, to start
// sooner. The README lists what each measure saves; without it the program works the
// same, only starts more slowly.
//
// Qt's default: QMenuBarPrivate::init makes the extension button, which takes its icon
// at once (QMenuBarExtension, src/widgets/widgets/qmenubar.cpp). Measured on Qt 6.4
// (Debian 12): 2.3 M instructions and 0.5 MiB. It can go once the bench, with
// iconIsDeferred returning false, measures no saving.

#include <QMenuBar>
#include <QStyle>

class QToolButton;

namespace controls::startup {

// Whether the style gives a widget no icon of this kind at start. A menu bar makes the
// button that shows the titles that do not fit as soon as it is made, and asks for
// its icon then: an image read from a file, which loads the image reader and its
// plugins at start-up for a button that rarely shows. It gets its icon when it shows.
inline bool iconIsDeferred(QStyle::StandardPixmap icon, const QWidget* widget) {
    return icon == QStyle::SP_ToolBarHorizontalExtensionButton &&
           qobject_cast<const QMenuBar*>(widget);
}

// Gives a menu bar's button for the titles that do not fit its icon when it shows.
void giveIconWhenShown(QToolButton* extension);

} // namespace controls::startup
