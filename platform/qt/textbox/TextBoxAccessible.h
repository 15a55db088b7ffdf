#pragma once

// What the accessibility bus learns of a text box. The bus counts a text in
// characters (Unicode code points), while Qt counts it in UTF-16 units, in which an
// emoji or a rarer ideograph is two; Qt's own report of a line edit
// (QAccessibleLineEdit, src/widgets/accessible/simplewidgets.cpp) hands its counts to
// the bus unchanged (src/gui/accessible/linux/atspiadaptor.cpp), so that a screen
// reader moving by character reads half an emoji. This report counts the box's text,
// its caret, its selection, its characters' rectangles and its changes in characters;
// everything else is reported as Qt reports a line edit. Seen on Qt 6.4 (Debian 12)
// and 6.8 (Debian 13); qt_faults_test's lineEditCountsTextInUtf16Units tells when Qt
// mends it.

#include <QList>
#include <QRect>

#include <optional>

class QAccessibleInterface;
class QObject;
class QString;

namespace controls {

class TextOffsets;

// The factory that Qt's accessibility asks for an object's interface: it answers
// for line edits and leaves every other object to Qt.
QAccessibleInterface* textBoxAccessible(const QString& className, QObject* object);

// The offsets of a text box's text, in characters, as its interface counts them;
// nothing for an interface that is not a text box's.
const TextOffsets* textBoxOffsets(QAccessibleInterface* iface);

// The rectangle on the screen, in Qt's logical pixels, of a text box's characters from
// start to before end: all their rectangles together. Nothing for an interface that is
// not a text box's.
std::optional<QRect> textBoxRangeRect(QAccessibleInterface* iface, int start, int end);

// A character of a text and its rectangle on the screen, as characterRect gives it.
struct CharacterRect {
    int offset;
    QRect rect;
};

// The characters that a text box shows, those inside the box, which scrolls a text
// too long for it, each with its rectangle. Nothing for an interface that is not a
// text box's.
std::optional<QList<CharacterRect>> textBoxShownCharacters(QAccessibleInterface* iface);

} // namespace controls
