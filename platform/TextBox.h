#pragma once

class QLineEdit;
class QWidget;

namespace controls {

// The longest text that a text box holds, in UTF-16 units.
inline constexpr int textBoxLimit = 32767;

// A single-line text box that holds whole characters only. Text that arrives by
// any way (typing, an input method, a paste, a drop, the accessibility bus) and
// does not fit is cut before the first character that would not fit, and the box's
// undo history goes on through every cut.
QLineEdit* createTextBox(QWidget* parent);

} // namespace controls
