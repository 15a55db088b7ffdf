#include "platform/qt/bus/ActivationReporter.h"

#include "platform/qt/bus/BusFront.h"

#include <QApplication>
#include <QWidget>

namespace controls {

namespace {

void reportActiveWindow() {
    QWidget* window = QApplication::activeWindow();
    if (!window || !QAccessible::isActive())
        return;
    QAccessible::State activated;
    activated.active = true;
    QAccessibleStateChangeEvent activation(window, activated);
    QAccessible::updateAccessibility(&activation);
    if (QWidget* focus = window->focusWidget()) {
        QAccessibleEvent focusEvent(focus, QAccessible::Focus);
        QAccessible::updateAccessibility(&focusEvent);
    }
}

} // namespace

ActivationReporter::ActivationReporter() {
    QAccessible::installActivationObserver(this);
}

ActivationReporter::~ActivationReporter() {
    QAccessible::removeActivationObserver(this);
}

void ActivationReporter::accessibilityActiveChanged(bool active) {
    if (!active)
        return;
    // By then the bridge is on the bus too, and the front can stand in front of it.
    QMetaObject::invokeMethod(qApp, standInFrontOfBridge, Qt::QueuedConnection);
    QMetaObject::invokeMethod(qApp, reportActiveWindow, Qt::QueuedConnection);
}

} // namespace controls
