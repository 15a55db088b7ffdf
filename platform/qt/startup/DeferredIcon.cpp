#include "platform/qt/startup/DeferredIcon.h"

#include <QEvent>
#include <QToolButton>

namespace controls::startup {

namespace {

// Gives a menu bar's extension button its icon whenever it shows without one: at its
// first show, and after a change of style, when the bar asks the style again.
class IconWhenShown final : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* button = static_cast<QToolButton*>(watched);
        if (event->type() == QEvent::Show && button->icon().isNull())
            button->setIcon(button->style()->standardIcon(
                QStyle::SP_ToolBarHorizontalExtensionButton, nullptr, button));
        return false;
    }
};

} // namespace

void giveIconWhenShown(QToolButton* extension) {
    extension->installEventFilter(new IconWhenShown(extension));
}

} // namespace controls::startup
