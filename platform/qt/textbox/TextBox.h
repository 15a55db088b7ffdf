#pragma once

class QLineEdit;
class QString;
class QWidget;

namespace controls {

// The longest text that a text box holds, in UTF-16 units.
inline constexpr int textBoxLimit = 32767;

// A single-line text box that holds whole characters only, and no NUL character.
// Text that arrives by any way (typing, an input method, a paste, a drop, the
// accessibility bus) and does not fit is cut before the first character that would
// not fit, and the box's undo history goes on through every cut.
QLineEdit* createTextBox(QWidget* parent);

// What of a text fits in place of a box's selection (or at its cursor): its whole
// characters that fit, without NUL characters, which no text shows and which end a
// text for the programs that read it through the accessibility bus. Qt's line edit
// (QWidgetLineControl, src/widgets/widgets/qwidgetlinecontrol.cpp) takes NULs and cuts
// a character in two at its limit. Seen on Qt 6.4 (Debian 12) and 6.8 (Debian 13);
// qt_faults_test's lineEditTakesNulCharacters and lineEditCutsACharacterAtItsLimit tell
// when Qt mends them.
QString fittingText(const QLineEdit* box, const QString& text);

} // namespace controls
