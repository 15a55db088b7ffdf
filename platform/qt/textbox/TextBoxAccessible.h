#pragma once

// What the accessibility bus learns of a text box. The bus counts a text in
// characters (Unicode code points), while Qt counts it in UTF-16 units, in which an
// emoji or a rarer ideograph is two; Qt's own report of a line edit
// (QAccessibleLineEdit, src/widgets/accessible/simplewidgets.cpp) hands its counts to
// the bus unchanged (src/gui/accessible/linux/atspiadaptor.cpp), so that a screen
// reader moving by character reads half an emoji. This report counts the box's text,
// its caret, its selection, its characters' places and its changes in characters;
// everything else is reported as Qt reports a line edit. Seen on Qt 6.4 (Debian 12)
// and 6.8 (Debian 13); qt_faults_test's lineEditCountsTextInUtf16Units tells when Qt
// mends it.

#include <QList>
#include <QRect>

class QAccessibleInterface;
class QObject;
class QString;

namespace controls {

// The factory that Qt's accessibility asks for an object's interface: it answers
// for line edits and leaves every other object to Qt.
QAccessibleInterface* textBoxAccessible(const QString& className, QObject* object);

// The place on the screen, in Qt's logical pixels, of the characters from start to
// before end of an object's text: all their places together.
QRect textRangeRect(QAccessibleInterface* face, int start, int end);

// A character of an object's text and its place on the screen, as characterRect
// gives it.
struct CharacterPlace {
    int offset;
    QRect place;
};

// The characters of an object's text that it shows, each with its place: for a text
// box, those inside the box, which scrolls a text too long for it.
QList<CharacterPlace> shownCharacters(QAccessibleInterface* face);

// Has the text boxes' change events reach the bus in characters. Called once, when
// the platform starts; it takes Qt's update handler and passes every event on.
void reportTextChangesInCharacters();

} // namespace controls
