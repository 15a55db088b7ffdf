#pragma once

#include "platform/win32/support/Handles.h"
#include "shell/Platform.h"

#include <utility>
#include <vector>

namespace controls::win32 {

class Win32Platform;

// The window of one form instance, built from the form's description with the system's
// own controls: a menu bar, BUTTON (push button, option button, check box), EDIT and
// STATIC. Its client area has the described size at the window's own DPI.
//
// Besides what a description says, the platform keeps these rules of its own, as the
// Qt platform does:
// - The focus goes through the controls in the order of their tab indexes with Tab
//   and Shift+Tab; a label never takes it. When the window is first shown, the first
//   control in that order that can take it has it; a form without one takes it
//   itself. A window that is activated again gives the focus back to the control that
//   had it.
// - The arrow keys move through a run of option buttons and select the one they reach.
// - Enter and Space press the push button that has the focus; Enter elsewhere and
//   Escape press nothing, as no button is the default or the cancel button.
// - A label names the text box that follows it: it stands before the box among the
//   window's children, where a screen reader looks for a control's name.
// - A text box holds one line of whole characters, at most textBoxLimit units
//   (TextBox.h).
// - Access keys are always shown underlined, and the window keeps them so whoever
//   asks it to hide them. In a layout of another script than the Latin one, a menu
//   takes a key by its place, as the letter that it types in the US layout
//   (AccessKeys.h).
// - The controls show the system's message font at the window's DPI, or the largest
//   smaller size of it at which every caption fits its box (FontFitting.h).
// - A menu command runs its handler only when its item and every item above it are
//   enabled, whoever sends the command; a control's notification is taken only from
//   the control itself.
// - The window's face is the system's colour for it, whatever the colour is changed to
//   while the window is shown or hidden; the system paints everything again then.
// - Closing a window through its frame hides it and keeps everything in it; closing
//   the start form's window ends the run.
class FormWindow {
public:
    FormWindow(FormInstance& instance, FrameClose frameClose, Win32Platform& platform);

    HWND handle() const { return m_window.get(); }

    // Shows the window and gives it the focus; returns whether it is shown.
    bool show();
    bool hide();

    // The form window that a message's window belongs to, or null.
    static FormWindow* owning(HWND window);

    // Takes a key pressed in the window before it goes to the control with the focus;
    // returns whether it was taken.
    bool takeKey(const MSG& message);

    // The window procedure of every form window.
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

private:
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    void build();
    // Makes one level of the menu tree in menu, its first item numbered first.
    void buildMenu(HMENU menu, std::span<const MenuDescription> items, std::size_t first);
    void layOut(int dpi, const RECT* suggested);
    void keepAccessKeysShown();
    void command(WPARAM wParam, LPARAM lParam);
    void focusControl(int index);
    void moveFocus(int step);
    bool isTabStop(int index) const;
    // The first and last tab places of the run of option buttons around a place.
    std::pair<int, int> optionRun(int place) const;
    void moveThroughOptions(int control, int step);
    int controlIndexOf(HWND control) const;
    HWND firstFocusable() const;

    FormInstance& m_instance;
    FrameClose m_frameClose;
    Win32Platform& m_platform;
    WindowHandle m_window;
    std::vector<HWND> m_controls; // In the description's order.
    std::vector<int> m_tabOrder;  // Indexes of the controls, by tab index.
    FontHandle m_font;
    HWND m_lastFocus = nullptr;
    bool m_wasShown = false;
};

// A form instance of this platform: it owns the form's window for the whole run.
using Win32FormInstance = WindowedInstance<FormWindow, Win32Platform>;

} // namespace controls::win32
