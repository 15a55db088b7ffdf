#pragma once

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
};

} // namespace controls
