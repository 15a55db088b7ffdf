#include "platform/win32/formwindows/FormWindow.h"

#include "descriptions/ControlKinds.h"
#include "descriptions/Twips.h"
#include "platform/win32/formwindows/FontFitting.h"
#include "platform/win32/formwindows/Win32Platform.h"
#include "platform/win32/keyboard/AccessKeys.h"
#include "platform/win32/support/CommonControls.h"
#include "platform/win32/support/Dpi.h"
#include "platform/win32/support/Wide.h"
#include "platform/win32/textbox/TextBox.h"

#include <algorithm>
#include <stdexcept>

namespace controls::win32 {

namespace {

constexpr wchar_t formClassName[] = L"ControlsDemoForm";
constexpr DWORD formStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD formExStyle = WS_EX_APPWINDOW;

// A control's identifier is its place in the description plus one; a menu command's
// is its place in the tree's order above the controls' range.
constexpr int firstMenuCommand = 0x1000;

int controlId(std::size_t index) {
    return int(index) + 1;
}

// The class and styles of the system's control for each kind, one row per kind. Every
// control that takes the focus is a tab stop; an option button that follows one
// begins no group, so that the options next to each other in tab order make one group.
struct ControlClass {
    ControlKind kind;
    const wchar_t* className;
    DWORD style;
    DWORD exStyle;
};

// clang-format off
constexpr ControlClass controlClasses[] = {
    {ControlKind::CommandButton, L"BUTTON", BS_PUSHBUTTON | WS_TABSTOP,                   0},
    {ControlKind::CheckBox,      L"BUTTON", BS_AUTOCHECKBOX | WS_TABSTOP,                 0},
    {ControlKind::OptionButton,  L"BUTTON", BS_AUTORADIOBUTTON | WS_TABSTOP,              0},
    {ControlKind::TextBox,       L"EDIT",   ES_LEFT | ES_AUTOHSCROLL | WS_TABSTOP,        WS_EX_CLIENTEDGE},
    {ControlKind::Label,         L"STATIC", SS_LEFT | SS_NOPREFIX,                        0},
};
// clang-format on
static_assert(oneRowPerKind(controlClasses), "each kind of control needs its class, in order");

const ControlClass& controlClassOf(ControlKind kind) {
    return controlClasses[std::size_t(kind)];
}

// Messages whose answer says nothing and whose handling may wait for the user: a menu
// or a move that the system tracks, a context menu, a handler's report. Sent by another
// program, each is answered before it is handled, so that the sender never waits on
// the user; the same message from the program's own queue is handled as it comes.
bool answeredBeforeHandled(UINT message) {
    switch (message) {
    case WM_COMMAND:
    case WM_SYSCOMMAND:
    case WM_CONTEXTMENU:
    case WM_CLOSE:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_SYSCHAR:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_NCRBUTTONUP:
    case BM_CLICK:
        return true;
    default:
        return false;
    }
}

void answerOtherProgram(UINT message) {
    if (answeredBeforeHandled(message) && (InSendMessageEx(nullptr) & ISMEX_SEND))
        ReplyMessage(0);
}

constexpr UINT_PTR answerSubclass = 2;

LRESULT CALLBACK controlProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                             DWORD_PTR) {
    answerOtherProgram(message);
    if (takeCommitElsewhere(message, lParam))
        return 0;
    if (message == WM_NCDESTROY)
        removeSubclass(control, controlProc, answerSubclass);
    return defaultSubclassProc(control, message, wParam, lParam);
}

bool takesFocus(ControlKind kind) {
    return factsOf(kind).takesFocus;
}

ATOM registerFormClass() {
    static const ATOM atom = [] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = FormWindow::procedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        // The system's colour by its number, not a brush: the window's face follows a
        // change of the system's colours (Wine deletes a system colour's brush when the
        // colour changes, so a brush kept here would paint nothing after a change).
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        windowClass.lpszClassName = formClassName;
        // The program's icon group, resource 1, in the frame and on the taskbar.
        windowClass.hIcon = LoadIconW(windowClass.hInstance, MAKEINTRESOURCEW(1));
        windowClass.hIconSm = static_cast<HICON>(
            LoadImageW(windowClass.hInstance, MAKEINTRESOURCEW(1), IMAGE_ICON,
                       GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
        return RegisterClassExW(&windowClass);
    }();
    return atom;
}

} // namespace

FormWindow::FormWindow(FormInstance& instance, FrameClose frameClose, Win32Platform& platform)
    : m_instance(instance), m_frameClose(frameClose), m_platform(platform) {
    if (!registerFormClass())
        throw std::runtime_error("The window class of the forms could not be registered.");
    const FormDescription& description = m_instance.formClass().description;
    const std::wstring title = widen(description.caption);
    // The window manager places the window: it is created at the system's default place.
    HWND window = CreateWindowExW(formExStyle, formClassName, title.c_str(), formStyle,
                                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                  nullptr, nullptr, GetModuleHandleW(nullptr), this);
    if (!window)
        throw std::runtime_error("The window of form " + std::string(description.name) +
                                 " could not be created.");
    m_window.reset(window);
    build();
}

FormWindow* FormWindow::owning(HWND window) {
    HWND root = window ? GetAncestor(window, GA_ROOT) : nullptr;
    if (!root || GetClassLongPtrW(root, GCW_ATOM) != registerFormClass())
        return nullptr;
    return reinterpret_cast<FormWindow*>(GetWindowLongPtrW(root, GWLP_USERDATA));
}

LRESULT CALLBACK FormWindow::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, LONG_PTR(creation->lpCreateParams));
    }
    auto* form = reinterpret_cast<FormWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Messages before WM_NCCREATE, and after the object has let go of its window, get
    // the system's handling.
    if (!form || !form->m_window)
        return DefWindowProcW(window, message, wParam, lParam);
    return form->handle(message, wParam, lParam);
}

void FormWindow::build() {
    const FormDescription& description = m_instance.formClass().description;
    HWND window = m_window.get();
    HINSTANCE module = GetModuleHandleW(nullptr);

    // Controls are made in tab order, so that each label stands just before the box it
    // names among the window's children.
    m_tabOrder.resize(description.controls.size());
    for (std::size_t index = 0; index < description.controls.size(); ++index)
        m_tabOrder[std::size_t(description.controls[index].tabIndex)] = int(index);
    m_controls.assign(description.controls.size(), nullptr);
    bool inOptionRun = false;
    for (const int index : m_tabOrder) {
        const ControlDescription& control = description.controls[std::size_t(index)];
        const ControlClass& kind = controlClassOf(control.kind);
        const bool isOption = control.kind == ControlKind::OptionButton;
        const DWORD group = isOption && inOptionRun ? 0 : WS_GROUP;
        inOptionRun = isOption;
        const std::wstring caption = control.caption ? widen(*control.caption) : std::wstring();
        HWND handle =
            CreateWindowExW(kind.exStyle, kind.className, caption.c_str(),
                            WS_CHILD | WS_VISIBLE | kind.style | group, 0, 0, 0, 0, window,
                            HMENU(INT_PTR(controlId(std::size_t(index)))), module, nullptr);
        if (!handle)
            throw std::runtime_error("The control " + std::string(control.name) + " of form " +
                                     std::string(description.name) + " could not be created.");
        if (!subclassWindow(handle, controlProc, answerSubclass, 0) ||
            (control.kind == ControlKind::TextBox && !makeTextBox(handle)))
            throw std::runtime_error("The control " + std::string(control.name) + " of form " +
                                     std::string(description.name) + " could not be set up.");
        m_controls[std::size_t(index)] = handle;
    }

    if (!description.menuTree.empty()) {
        MenuHandle bar(CreateMenu());
        if (!bar)
            throw std::runtime_error("The menu bar of form " + std::string(description.name) +
                                     " could not be created.");
        buildMenu(bar.get(), description.menuTree, 0);
        if (!SetMenu(window, bar.get()))
            throw std::runtime_error("The menu bar of form " + std::string(description.name) +
                                     " could not be set.");
        bar.release(); // The window holds the bar now, and destroys it with itself.
    }
    keepAccessKeysShown();
    layOut(dpiOf(window), nullptr);
}

void FormWindow::buildMenu(HMENU menu, std::span<const MenuDescription> items, std::size_t first) {
    forEachItemOfLevel(items, first, [&](const MenuDescription& item, std::size_t index) {
        const std::wstring caption = widen(item.caption);
        const UINT state = item.enabled ? MF_ENABLED : MF_GRAYED;
        if (item.subItems.empty()) {
            if (!AppendMenuW(menu, MF_STRING | state, UINT_PTR(firstMenuCommand + int(index)),
                             caption.c_str()))
                throw std::runtime_error("A menu item could not be added.");
            return;
        }
        MenuHandle subMenu(CreatePopupMenu());
        if (!subMenu)
            throw std::runtime_error("A sub-menu could not be created.");
        buildMenu(subMenu.get(), item.subItems, index + 1);
        if (!AppendMenuW(menu, MF_STRING | MF_POPUP | state, UINT_PTR(subMenu.get()),
                         caption.c_str()))
            throw std::runtime_error("A menu item could not be added.");
        subMenu.release(); // The menu that holds it destroys it with itself.
    });
}

void FormWindow::layOut(int dpi, const RECT* suggested) {
    const FormDescription& description = m_instance.formClass().description;
    HWND window = m_window.get();
    const bool hasMenu = GetMenu(window) != nullptr;
    const int clientWidth = twipsToPixels(description.clientWidth, dpi);
    const int clientHeight = twipsToPixels(description.clientHeight, dpi);
    RECT frame{0, 0, clientWidth, clientHeight};
    adjustFrameForDpi(frame, formStyle, hasMenu, formExStyle, dpi);
    const int width = int(frame.right - frame.left);
    int height = int(frame.bottom - frame.top);
    if (suggested)
        SetWindowPos(window, nullptr, suggested->left, suggested->top, width, height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    else
        SetWindowPos(window, nullptr, 0, 0, width, height,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // A menu bar that wraps onto a second line takes its room from the client area;
    // the frame grows by what it took.
    RECT client{};
    if (GetClientRect(window, &client) && client.bottom != clientHeight) {
        height += clientHeight - int(client.bottom);
        SetWindowPos(window, nullptr, 0, 0, width, height,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    for (std::size_t index = 0; index < description.controls.size(); ++index) {
        const ControlDescription& control = description.controls[index];
        MoveWindow(m_controls[index], twipsToPixels(control.left, dpi),
                   twipsToPixels(control.top, dpi), twipsToPixels(control.width, dpi),
                   twipsToPixels(control.height, dpi), TRUE);
    }
    if (!description.controls.empty()) {
        FontHandle font = fittedFont(window, description.controls, dpi);
        for (HWND control : m_controls)
            SendMessageW(control, WM_SETFONT, WPARAM(font.get()), TRUE);
        m_font = std::move(font); // The old font goes once no control uses it.
    }
}

void FormWindow::keepAccessKeysShown() {
    SendMessageW(m_window.get(), WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEACCEL), 0);
}

bool FormWindow::show() {
    HWND window = m_window.get();
    // The first show gives the focus to the first control in tab order; later ones to
    // the control that had it. The window gives it when it is activated.
    if (!m_wasShown) {
        m_wasShown = true;
        m_lastFocus = firstFocusable();
    }
    ShowWindow(window, IsIconic(window) ? SW_RESTORE : SW_SHOW);
    SetForegroundWindow(window);
    return IsWindowVisible(window);
}

bool FormWindow::hide() {
    HWND window = m_window.get();
    ShowWindow(window, SW_HIDE);
    return !IsWindowVisible(window);
}

HWND FormWindow::firstFocusable() const {
    const FormDescription& description = m_instance.formClass().description;
    for (const int index : m_tabOrder)
        if (takesFocus(description.controls[std::size_t(index)].kind))
            return m_controls[std::size_t(index)];
    return nullptr;
}

int FormWindow::controlIndexOf(HWND control) const {
    const auto found = std::find(m_controls.begin(), m_controls.end(), control);
    return found == m_controls.end() ? -1 : int(found - m_controls.begin());
}

void FormWindow::focusControl(int index) {
    HWND control = m_controls[std::size_t(index)];
    SetFocus(control);
    // A text box reached by the keyboard has its text selected, as in a dialog.
    if (m_instance.formClass().description.controls[std::size_t(index)].kind ==
        ControlKind::TextBox)
        SendMessageW(control, EM_SETSEL, 0, -1);
}

std::pair<int, int> FormWindow::optionRun(int place) const {
    const FormDescription& description = m_instance.formClass().description;
    const auto isOption = [&](int at) {
        return at >= 0 && at < int(m_tabOrder.size()) &&
               description.controls[std::size_t(m_tabOrder[std::size_t(at)])].kind ==
                   ControlKind::OptionButton;
    };
    int first = place;
    while (isOption(first - 1))
        --first;
    int last = place;
    while (isOption(last + 1))
        ++last;
    return {first, last};
}

bool FormWindow::isTabStop(int index) const {
    const ControlDescription& control =
        m_instance.formClass().description.controls[std::size_t(index)];
    if (!takesFocus(control.kind) || !IsWindowEnabled(m_controls[std::size_t(index)]))
        return false;
    if (control.kind != ControlKind::OptionButton)
        return true;
    // An option group is one stop, as in Windows' dialogs: its selected option, or its
    // first while none is selected.
    const auto [first, last] = optionRun(control.tabIndex);
    for (int place = first; place <= last; ++place)
        if (SendMessageW(m_controls[std::size_t(m_tabOrder[std::size_t(place)])], BM_GETCHECK, 0,
                         0) == BST_CHECKED)
            return place == control.tabIndex;
    return control.tabIndex == first;
}

void FormWindow::moveFocus(int step) {
    const FormDescription& description = m_instance.formClass().description;
    const int count = int(m_tabOrder.size());
    if (count == 0)
        return;
    // The focus goes on from the control that has it. The window itself never keeps
    // it while it has a control that takes it: it passes it on (WM_SETFOCUS).
    const int current = controlIndexOf(GetFocus());
    if (current < 0)
        return;
    int place = description.controls[std::size_t(current)].tabIndex;
    for (int tried = 0; tried < count; ++tried) {
        place = (place + step + count) % count;
        const int index = m_tabOrder[std::size_t(place)];
        if (isTabStop(index)) {
            focusControl(index);
            return;
        }
    }
}

void FormWindow::moveThroughOptions(int control, int step) {
    // The next option of the run of option buttons next to each other in tab order,
    // going round at its ends, as Windows' dialogs do.
    const int here = m_instance.formClass().description.controls[std::size_t(control)].tabIndex;
    const auto [first, last] = optionRun(here);
    const int length = last - first + 1;
    const int place = first + ((here - first + step) % length + length) % length;
    HWND option = m_controls[std::size_t(m_tabOrder[std::size_t(place)])];
    SetFocus(option);
    SendMessageW(option, BM_CLICK, 0, 0);
}

bool FormWindow::takeKey(const MSG& message) {
    if (message.message != WM_KEYDOWN)
        return false;
    const bool control = GetKeyState(VK_CONTROL) < 0;
    const bool alt = GetKeyState(VK_MENU) < 0;
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const int index = controlIndexOf(message.hwnd);
    const ControlKind* kind =
        index >= 0 ? &m_instance.formClass().description.controls[std::size_t(index)].kind
                   : nullptr;
    switch (message.wParam) {
    case VK_TAB:
        if (control || alt)
            return false;
        moveFocus(shift ? -1 : 1);
        return true;
    case VK_RETURN: {
        // A key held down repeats; the button is pressed once.
        const bool repeated = (message.lParam & (LPARAM(1) << 30)) != 0;
        if (kind && *kind == ControlKind::CommandButton && !repeated && !control && !alt)
            SendMessageW(message.hwnd, BM_CLICK, 0, 0);
        return true;
    }
    case VK_ESCAPE:
        return true;
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
        if (!kind || *kind != ControlKind::OptionButton || control || alt)
            return false;
        moveThroughOptions(index, message.wParam == VK_RIGHT || message.wParam == VK_DOWN ? 1 : -1);
        return true;
    default:
        return false;
    }
}

void FormWindow::command(WPARAM wParam, LPARAM lParam) {
    const FormClass& formClass = m_instance.formClass();
    const int id = LOWORD(wParam);
    const int notification = HIWORD(wParam);
    if (lParam == 0) {
        // A menu command: an enabled command item whose parents are enabled too.
        if (notification != 0 || id < firstMenuCommand)
            return;
        const std::size_t wanted = std::size_t(id - firstMenuCommand);
        if (!commandRuns(formClass.description.menuTree, wanted))
            return;
        const EventSource source{EventSource::Kind::MenuItem, std::uint16_t(wanted),
                                 formClass.name()};
        if (Handler handler = boundHandler(formClass.bindings, source, Event::Click))
            m_platform.dispatchEvent(handler, m_instance);
        return;
    }
    // A control's notification, taken only from the control that it names.
    if (notification != BN_CLICKED || id < 1 || id > int(m_controls.size()) ||
        HWND(lParam) != m_controls[std::size_t(id - 1)])
        return;
    const EventSource source{EventSource::Kind::Control, std::uint16_t(id - 1), formClass.name()};
    if (Handler handler = boundHandler(formClass.bindings, source, Event::Click))
        m_platform.dispatchEvent(handler, m_instance);
}

LRESULT FormWindow::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND window = m_window.get();
    answerOtherProgram(message);
    if (takeCommitElsewhere(message, lParam))
        return 0;
    switch (message) {
    case WM_COMMAND:
        command(wParam, lParam);
        return 0;
    case WM_CLOSE:
        if (m_frameClose == FrameClose::EndsRun)
            PostQuitMessage(0);
        else
            hide();
        return 0;
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE) {
            HWND focus = GetFocus();
            if (focus && IsChild(window, focus))
                m_lastFocus = focus;
        } else if (!HIWORD(wParam)) {
            SetFocus(m_lastFocus ? m_lastFocus : window);
        }
        return 0;
    case WM_SETFOCUS:
        if (m_lastFocus && IsWindowVisible(window))
            SetFocus(m_lastFocus);
        return 0;
    case WM_DPICHANGED:
        // The system sends it from the window's own thread, with the rectangle that it
        // suggests. From another program the rectangle's address means nothing here:
        // the window is laid out at its own DPI, where it stands.
        if (InSendMessageEx(nullptr) & ISMEX_SEND)
            layOut(dpiOf(window), nullptr);
        else
            layOut(int(HIWORD(wParam)), reinterpret_cast<const RECT*>(lParam));
        return 0;
    case WM_SETTINGCHANGE:
        if (wParam == SPI_SETNONCLIENTMETRICS)
            layOut(dpiOf(window), nullptr);
        break;
    case WM_CHANGEUISTATE:
    case WM_UPDATEUISTATE: {
        // Access keys stay underlined: a request to hide them is taken without that.
        const std::optional<WPARAM> kept = keepingAccessKeysShown(wParam);
        if (!kept)
            return 0;
        wParam = *kept;
        break;
    }
    case WM_MENUCHAR:
        if (const std::optional<LRESULT> answer = menuCharAnswer(window, wParam, lParam))
            return *answer;
        break;
    case WM_COPYDATA:
        return FALSE;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace controls::win32
