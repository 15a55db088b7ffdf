#include "platform/win32/formwindows/FontFitting.h"

#include "descriptions/ControlKinds.h"
#include "descriptions/Twips.h"
#include "platform/win32/support/Dpi.h"
#include "platform/win32/support/Wide.h"

#include <algorithm>
#include <climits>
#include <string>

namespace controls::win32 {

namespace {

// Letters that reach far above and below the line, standing for what a user types.
constexpr wchar_t typedSample[] = L"\u00C5\u00C9\u00CEgjpqy";

constexpr int smallestHalfPoints = 12;

// Lengths that the system's controls draw around their text, in pixels at 96 dpi.
constexpr int buttonFrame = 3;      // A push button's edge, on each side.
constexpr int buttonTextMargin = 4; // Room that its focus rectangle keeps beside the text.
constexpr int editFrame = 2;        // A text box's sunken edge, on each side.
constexpr int checkGap = 4;         // Between an option's or a check box's mark and its text.

int scaled(int pixelsAt96, int dpi) {
    return MulDiv(pixelsAt96, dpi, 96);
}

// The pixels that a text's ink covers when it is drawn in a font with the top of its
// line at row 0 and its start at column 0: its first and last rows and its last column.
struct Ink {
    int top = INT_MAX;
    int bottom = INT_MIN;
    int right = INT_MIN;
};

// Draws texts on a white picture of its own and reads where their ink falls, as the
// system draws them on the screen: where a glyph's edge falls inside a pixel is the
// system's to decide.
class InkReader {
public:
    InkReader() : m_dc(CreateCompatibleDC(nullptr)) {}
    ~InkReader() {
        if (m_dc)
            DeleteDC(m_dc);
        if (m_picture)
            DeleteObject(m_picture);
    }
    InkReader(const InkReader&) = delete;
    InkReader& operator=(const InkReader&) = delete;

    // The ink of a text in a font; nothing when it cannot be drawn.
    Ink inkOf(HFONT font, const std::wstring& text) {
        Ink ink;
        if (!m_dc || text.empty())
            return ink;
        const HGDIOBJ before = SelectObject(m_dc, font);
        SIZE extent{};
        TEXTMETRICW metrics{};
        GetTextExtentPoint32W(m_dc, text.c_str(), int(text.size()), &extent);
        GetTextMetricsW(m_dc, &metrics);
        // Room around the line for ink that overhangs it.
        const int margin = metrics.tmHeight / 2 + 2;
        const int width = int(extent.cx) + 2 * margin;
        const int height = int(metrics.tmHeight) + 2 * margin;
        if (makePicture(width, height)) {
            const HGDIOBJ picture = SelectObject(m_dc, m_picture);
            const RECT all{0, 0, width, height};
            FillRect(m_dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
            SetTextColor(m_dc, RGB(0, 0, 0));
            SetBkMode(m_dc, TRANSPARENT);
            TextOutW(m_dc, margin, margin, text.c_str(), int(text.size()));
            GdiFlush();
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    if ((m_pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] &
                         0xFFFFFF) != 0xFFFFFF) {
                        ink.top = std::min(ink.top, y - margin);
                        ink.bottom = std::max(ink.bottom, y - margin);
                        ink.right = std::max(ink.right, x - margin);
                    }
            SelectObject(m_dc, picture);
        }
        SelectObject(m_dc, before);
        return ink;
    }

private:
    bool makePicture(int width, int height) {
        if (m_picture && width == m_width && height == m_height)
            return true;
        if (m_picture)
            DeleteObject(m_picture);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height; // Top row first.
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        m_picture = CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        m_pixels = static_cast<const DWORD*>(bits);
        m_width = width;
        m_height = height;
        return m_picture && m_pixels;
    }

    HDC m_dc;
    HBITMAP m_picture = nullptr;
    const DWORD* m_pixels = nullptr;
    int m_width = 0;
    int m_height = 0;
};

// Whether a control's text shows whole in its box in a font, as the system's control
// draws it: a caption's ink leaves the box's last row and last column clear (ink that
// reaches the edge looks cut) and stays inside a push button's frame; a line typed
// into a text box stays inside its sunken edge.
bool showsWhole(InkReader& reader, HFONT font, const TEXTMETRICW& metrics,
                const ControlDescription& control, int dpi) {
    const int width = twipsToPixels(control.width, dpi);
    const int height = twipsToPixels(control.height, dpi);
    const int line = int(metrics.tmHeight);
    const TextPlace place = factsOf(control.kind).text;
    if (place == TextPlace::TypedLine) {
        // The line stands at the top of the box's inside.
        const Ink ink = reader.inkOf(font, typedSample);
        const int inside = height - 2 * scaled(editFrame, dpi);
        return ink.top >= 0 && ink.bottom <= inside - 1;
    }
    if (!control.caption)
        return true;
    const Ink ink = reader.inkOf(font, widen(*control.caption));
    switch (place) {
    case TextPlace::AtTopLeft:
        // A label's text stands at its top left.
        return ink.bottom < height - 1 && ink.right < width - 1;
    case TextPlace::AfterMark: {
        // The text follows the mark, centred between the box's top and bottom.
        const int start = systemMetricForDpi(SM_CXMENUCHECK, dpi) + scaled(checkGap, dpi);
        const int top = (height - line) / 2;
        return top + ink.bottom < height - 1 && start + ink.right < width - 1;
    }
    case TextPlace::InFrame: {
        // The text is centred inside the frame, with room for the focus rectangle.
        const int frame = scaled(buttonFrame, dpi);
        const int room = width - 2 * (frame + scaled(buttonTextMargin, dpi));
        const int top = (height - line) / 2;
        return ink.right < room && top + ink.top >= frame && top + ink.bottom <= height - frame - 1;
    }
    case TextPlace::TypedLine:
        break;
    }
    return true;
}

bool allShowWhole(InkReader& reader, HDC dc, HFONT font,
                  std::span<const ControlDescription> controls, int dpi) {
    TEXTMETRICW metrics{};
    const HGDIOBJ before = SelectObject(dc, font);
    const bool measured = GetTextMetricsW(dc, &metrics);
    SelectObject(dc, before);
    if (!measured)
        return true;
    return std::all_of(controls.begin(), controls.end(), [&](const ControlDescription& control) {
        return showsWhole(reader, font, metrics, control, dpi);
    });
}

} // namespace

FontHandle fittedFont(HWND window, std::span<const ControlDescription> controls, int dpi) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (!nonClientMetricsForDpi(metrics, dpi))
        return FontHandle(nullptr);
    LOGFONTW face = metrics.lfMessageFont;
    FontHandle font(CreateFontIndirectW(&face));
    if (!font || controls.empty())
        return font;

    const WindowDC dc(window);
    if (!dc.get())
        return font;
    InkReader reader;
    // The size of the message font in half points; a positive height is the cell's,
    // which is about a fifth larger than the characters'.
    const int characterHeight = face.lfHeight < 0 ? -face.lfHeight : face.lfHeight * 5 / 6;
    int halfPoints = MulDiv(characterHeight, 144, dpi);
    while (!allShowWhole(reader, dc.get(), font.get(), controls, dpi) &&
           halfPoints > smallestHalfPoints) {
        --halfPoints;
        face.lfHeight = -MulDiv(halfPoints, dpi, 144);
        FontHandle smaller(CreateFontIndirectW(&face));
        if (!smaller)
            break;
        font = std::move(smaller);
    }
    return font;
}

} // namespace controls::win32
