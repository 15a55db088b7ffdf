/*
 * Finds the common controls' three subclassing functions once, on first use, and routes each
 * wrapper through them; where a lookup came back null, setting and removing a subclass fail and
 * the default call goes to DefWindowProcW.
 */
#include "platform/win32/support/CommonControls.h"

#include "platform/win32/support/SystemFunction.h"

namespace controls::win32 {

namespace {

struct Subclassing {
    decltype(&SetWindowSubclass) set =
        systemFunction<decltype(&SetWindowSubclass)>(L"comctl32.dll", "SetWindowSubclass");
    decltype(&RemoveWindowSubclass) remove =
        systemFunction<decltype(&RemoveWindowSubclass)>(L"comctl32.dll", "RemoveWindowSubclass");
    decltype(&DefSubclassProc) callDefault =
        systemFunction<decltype(&DefSubclassProc)>(L"comctl32.dll", "DefSubclassProc");
};

const Subclassing& subclassing() {
    // Built on the first call, so the library is looked up only when a subclass is first set,
    // removed or passed on.
    static const Subclassing functions;
    return functions;
}

} // namespace

bool subclassWindow(HWND window, SUBCLASSPROC procedure, UINT_PTR id, DWORD_PTR data) {
    const Subclassing& functions = subclassing();
    // All three must be found before a subclass is set, so that a subclassed window can always be
    // passed on and removed.
    return functions.set && functions.remove && functions.callDefault &&
           functions.set(window, procedure, id, data);
}

bool removeSubclass(HWND window, SUBCLASSPROC procedure, UINT_PTR id) {
    const auto remove = subclassing().remove;
    return remove && remove(window, procedure, id);
}

LRESULT defaultSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (const auto callDefault = subclassing().callDefault)
        return callDefault(window, message, wParam, lParam);
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace controls::win32
