#include "platform/win32/formwindows/FontFitting.h"

#include "descriptions/Twips.h"
#include "platform/win32/support/Wide.h"

namespace controls::win32 {

namespace {

// Letters that reach far above and below the line, standing for what a user types.
constexpr wchar_t typedSample[] = L"\u00C5\u00C9\u00CEgjpqy";

constexpr int smallestHalfPoints = 12;

// Lengths that the system's controls draw around their text, in pixels at 96 dpi.
constexpr int buttonFrame = 3;      // A push button's edge, on each side.
constexpr int buttonTextMargin = 4; // Room that its focus rectangle keeps beside the text.
constexpr int editFrame = 2;        // A text box's sunken edge, on each side.
constexpr int editTextMargin = 1;   // Its margin beside the line.
constexpr int checkGap = 4;         // Between an option's or a check box's mark and its text.

int scaled(int pixelsAt96, int dpi) {
    return MulDiv(pixelsAt96, dpi, 96);
}

// Whether every control's text shows whole in its box in the font selected into dc.
bool allShowWhole(HDC dc, std::span<const ControlDescription> controls, int dpi) {
    TEXTMETRICW metrics{};
    if (!GetTextMetricsW(dc, &metrics))
        return true;
    const int line = metrics.tmHeight;
    for (const ControlDescription& control : controls) {
        const int width = twipsToPixels(control.width, dpi);
        const int height = twipsToPixels(control.height, dpi);
        SIZE text{};
        if (control.caption) {
            const std::wstring caption = widen(*control.caption);
            GetTextExtentPoint32W(dc, caption.c_str(), int(caption.size()), &text);
        }
        int roomX = width;
        int roomY = height;
        switch (control.kind) {
        case ControlKind::Label:
            break;
        case ControlKind::CommandButton:
            roomX -= 2 * scaled(buttonFrame + buttonTextMargin, dpi);
            roomY -= 2 * scaled(buttonFrame, dpi);
            break;
        case ControlKind::CheckBox:
        case ControlKind::OptionButton:
            roomX -= GetSystemMetricsForDpi(SM_CXMENUCHECK, UINT(dpi)) + scaled(checkGap, dpi);
            break;
        case ControlKind::TextBox:
            GetTextExtentPoint32W(dc, typedSample, int(std::size(typedSample) - 1), &text);
            text.cx = 0;
            roomY -= 2 * scaled(editFrame + editTextMargin, dpi);
            break;
        }
        if (text.cx > roomX || line > roomY)
            return false;
    }
    return true;
}

} // namespace

FontHandle fittedFont(HWND window, std::span<const ControlDescription> controls, int dpi) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (!SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0,
                                    UINT(dpi)))
        return FontHandle(nullptr);
    LOGFONTW face = metrics.lfMessageFont;
    FontHandle font(CreateFontIndirectW(&face));
    if (!font || controls.empty())
        return font;

    const WindowDC dc(window);
    if (!dc.get())
        return font;
    const HGDIOBJ before = SelectObject(dc.get(), font.get());
    // The size of the message font in half points; a positive height is the cell's,
    // which is about a fifth larger than the characters'.
    const int characterHeight = face.lfHeight < 0 ? -face.lfHeight : face.lfHeight * 5 / 6;
    int halfPoints = MulDiv(characterHeight, 144, dpi);
    while (!allShowWhole(dc.get(), controls, dpi) && halfPoints > smallestHalfPoints) {
        --halfPoints;
        face.lfHeight = -MulDiv(halfPoints, dpi, 144);
        FontHandle smaller(CreateFontIndirectW(&face));
        if (!smaller)
            break;
        SelectObject(dc.get(), smaller.get());
        font = std::move(smaller);
    }
    SelectObject(dc.get(), before);
    return font;
}

} // namespace controls::win32
