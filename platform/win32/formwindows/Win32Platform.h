#pragma once

// The forms platform on the Win32 API: the system's own windows and controls, one
// thread, one message loop.

#include "platform/win32/keyboard/AccessKeys.h"
#include "shell/FormRegistry.h"

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

namespace controls::win32 {

class Win32Platform : public FormsPlatform {
public:
    explicit Win32Platform(const ProgramDescription& program);
    ~Win32Platform() override;
    Win32Platform(const Win32Platform&) = delete;
    Win32Platform& operator=(const Win32Platform&) = delete;

    FormRegistry& registry() { return m_registry; }

    // Runs a handler bound to an event of the instance's window.
    void dispatchEvent(Handler handler, FormInstance& raisedOn) {
        dispatch(handler, m_registry, raisedOn);
    }

    // Shows the start form and runs the message loop until the run ends; returns the
    // program's exit code.
    int run();
    // Hands on one message of the queue as the loop does; the tests' loops use it too.
    static void deliver(const MSG& message);

    std::unique_ptr<FormInstance> createInstance(const FormClass& formClass) override;
    Status show(FormInstance& instance, std::optional<Modality> modal,
                std::optional<const FormInstance*> owner) override;
    Status hide(FormInstance& instance) override;

protected:
    void reportError(std::string_view message) noexcept override;

private:
    static LRESULT CALLBACK reportsProcedure(HWND window, UINT message, WPARAM wParam,
                                             LPARAM lParam);
    void showReports();

    FormRegistry m_registry;
    // The place of the key typed last, for the menus' access keys.
    TypedKeys m_typedKeys;
    // A window of no one's that shows the reports of errors once the event that raised
    // them is done with, and the reports that wait for it.
    HWND m_reports = nullptr;
    std::vector<std::wstring> m_pendingReports;
    bool m_showingReport = false;
};

// Runs the program on the platform that makePlatform makes for it, and returns its exit
// code. A test gives it a platform of its own.
using MakePlatform = std::unique_ptr<Win32Platform> (*)(const ProgramDescription& program);
int runProgram(const ProgramDescription& program, MakePlatform makePlatform);

} // namespace controls::win32
