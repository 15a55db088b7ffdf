#pragma once

// What the program does at start instead of Qt's defaults, to start sooner. Each
// measure stands here alone and says what it saves (the README lists the figures);
// without any one of them the program works the same, only starts more slowly.

#include <QIcon>
#include <QMenuBar>
#include <QStyle>

class QToolButton;

namespace controls::startup {

// Loads the font configuration before Qt does, without fontconfig's pass over every
// template in conf.avail.
void loadFontConfiguration();

// The program's icon, from the pixels compiled in rather than from image files.
QIcon programIcon();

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
