#pragma once

#include <QStyle>

class QPainter;
class QStyleOption;

namespace controls::appearance {

// Draws what Fusion draws from the window's colour darkened, 2:1 on white, in the text's
// colour where the palette is one of high contrast (isHighContrast): a text box's frame
// and a push button's, each twice as thick with the focus; the circle of an option button
// and the box of a check box, with their marks. Returns whether it drew the element;
// the style draws it otherwise. Fusion does the same on Qt 6.4 and 6.8.
bool drawInHighContrast(QStyle::PrimitiveElement element, const QStyleOption* option,
                        QPainter* painter);

} // namespace controls::appearance
