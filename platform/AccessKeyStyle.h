#pragma once

#include <QMenuBar>
#include <QProxyStyle>

namespace controls {

// Access keys are shown underlined at all times, not only while Alt is held. The arrow
// keys reach a disabled menu title too, so that a screen reader can tell that it is
// there and unavailable; it still does not open.
class AccessKeyStyle final : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_UnderlineShortcut || hint == SH_Menu_AllowActiveAndDisabled)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

    // A menu bar makes the button that shows the titles that do not fit as soon as it
    // is made, and asks for its icon then: an image read from a file, which loads the
    // image reader and its plugins at start-up for a button that rarely shows. The bar
    // gets no icon here; the form's window gives the button one when it first shows.
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option,
                       const QWidget* widget) const override {
        if (icon == SP_ToolBarHorizontalExtensionButton && qobject_cast<const QMenuBar*>(widget))
            return {};
        return QProxyStyle::standardIcon(icon, option, widget);
    }
};

} // namespace controls
