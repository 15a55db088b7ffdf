#pragma once

// The live windows of one run of the program, made afresh for each test function: the
// platform, of the kind that a test needs (one that counts or injects faults), and
// Form1, shown as the program's start shows it.

#include "Driving.h"
#include "platform/qt/formwindows/QtPlatform.h"

#include <QMainWindow>
#include <QTest>

#include <memory>

namespace controls {

template <class Platform = QtPlatform> class LiveWindows {
public:
    // Makes the platform and shows the start form; false if Form1 did not become active.
    [[nodiscard]] bool start() {
        m_platform = std::make_unique<Platform>(program);
        m_form1 = showStartForm(*m_platform);
        return m_form1 != nullptr;
    }

    // Closes any menu left open, and the run's windows with the platform.
    void stop() {
        closeMenus();
        m_platform.reset();
        m_form1 = nullptr;
    }

    Platform& platform() { return *m_platform; }
    QMainWindow* form1() const { return m_form1; }
    // A form's window; null while the registry has not made it.
    QMainWindow* window(FormId form) const {
        return qobject_cast<QMainWindow*>(m_platform->window(form));
    }

    // Shows a form through the registry, as its command does, and returns its window
    // once it is active; null if it did not become active.
    QMainWindow* show(FormId form) {
        m_platform->registry().show(form);
        QMainWindow* shown = window(form);
        return shown && QTest::qWaitForWindowActive(shown) ? shown : nullptr;
    }

private:
    std::unique_ptr<Platform> m_platform;
    QMainWindow* m_form1 = nullptr;
};

} // namespace controls
