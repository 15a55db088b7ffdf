#include "platform/win32/formwindows/Win32Platform.h"

#include "platform/win32/formwindows/FormWindow.h"
#include "platform/win32/support/StandardError.h"
#include "platform/win32/support/Wide.h"

namespace controls::win32 {

namespace {

// The status of a call on a window that the system no longer has.
constexpr Status invalidHandle = static_cast<Status>(0x80070006);
// The status of a Show or Hide that the system did not carry out.
constexpr Status notCarriedOut = static_cast<Status>(0x80004005);

FormWindow& windowOf(FormInstance& instance) {
    return static_cast<Win32FormInstance&>(instance).window();
}

constexpr wchar_t reportsClassName[] = L"ControlsDemoReports";
constexpr UINT showReportsMessage = WM_APP;

} // namespace

Win32Platform::Win32Platform(const ProgramDescription& program) : m_registry(*this, program.forms) {
    // The one threading model: every form is built, shown and dispatched on the thread
    // that runs the message loop, and the platform starts no thread of its own.
    switch (program.threading) {
    case ThreadingModel::SingleThreaded:
        break;
    }
    WNDCLASSEXW reportsClass{};
    reportsClass.cbSize = sizeof reportsClass;
    reportsClass.lpfnWndProc = reportsProcedure;
    reportsClass.hInstance = GetModuleHandleW(nullptr);
    reportsClass.lpszClassName = reportsClassName;
    RegisterClassExW(&reportsClass);
    m_reports = CreateWindowExW(0, reportsClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                reportsClass.hInstance, this);
}

Win32Platform::~Win32Platform() {
    if (m_reports)
        DestroyWindow(m_reports);
}

LRESULT CALLBACK Win32Platform::reportsProcedure(HWND window, UINT message, WPARAM wParam,
                                                 LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, LONG_PTR(creation->lpCreateParams));
    }
    auto* platform = reinterpret_cast<Win32Platform*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Only the program's own post shows the reports; the window takes no message from
    // another program, which cannot see it anyway.
    if (platform && message == showReportsMessage && !InSendMessage()) {
        platform->showReports();
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Shows the waiting reports one after another. A report that arrives while one is
// shown waits for it: the boxes never stack up.
void Win32Platform::showReports() {
    if (m_showingReport)
        return;
    m_showingReport = true;
    while (!m_pendingReports.empty()) {
        const std::wstring text = std::move(m_pendingReports.front());
        m_pendingReports.erase(m_pendingReports.begin());
        // The box belongs to no window, so that it blocks none: every form stays usable
        // while it is open, and the run goes on once it is closed.
        MessageBoxW(nullptr, text.c_str(), L"Run-time error",
                    MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
    }
    m_showingReport = false;
}

std::unique_ptr<FormInstance> Win32Platform::createInstance(const FormClass& formClass) {
    return std::make_unique<Win32FormInstance>(formClass, *this);
}

Status Win32Platform::show(FormInstance& instance, std::optional<Modality> modal,
                           std::optional<const FormInstance*> owner) {
    if (modal || owner)
        return invalidArgument;
    FormWindow& window = windowOf(instance);
    if (!IsWindow(window.handle()))
        return invalidHandle;
    return window.show() ? 0 : notCarriedOut;
}

Status Win32Platform::hide(FormInstance& instance) {
    FormWindow& window = windowOf(instance);
    if (!IsWindow(window.handle()))
        return invalidHandle;
    return window.hide() ? 0 : notCarriedOut;
}

void Win32Platform::reportError(std::string_view message) noexcept {
    writeErrorLine({"controls-demo: run-time error: ", message});
    try {
        // The box opens once the event that raised the error is done with, so that a
        // menu closes as it always does and a program that sent the event is answered.
        m_pendingReports.push_back(widen(message));
        if (!m_reports || !PostMessageW(m_reports, showReportsMessage, 0, 0))
            showReports();
    } catch (...) {
        // The line on standard error is the report then.
    }
}

int Win32Platform::run() {
    // A start form that cannot be shown raises its run-time error, which ends the run
    // with a report (runProgram): a program without a window would run unseen.
    m_registry.show(startForm);
    MSG message{};
    while (true) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0)
            return int(message.wParam);
        if (got < 0)
            return 1;
        deliver(message);
    }
}

void Win32Platform::deliver(const MSG& message) {
    // The form windows take their keys here, before the control with the focus sees
    // them, rather than through IsDialogMessage: in a window that is not a dialog, that
    // presses IDOK and IDCANCEL on Enter and Escape, which here are a form's first
    // controls, and takes a typed letter for a label's access key unless the window
    // answers DM_GETDEFID and WM_NEXTDLGCTL as a dialog does.
    if (FormWindow* form = FormWindow::owning(message.hwnd); form && form->takeKey(message))
        return;
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

} // namespace controls::win32
