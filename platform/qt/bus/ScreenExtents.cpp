#include "platform/qt/bus/ScreenExtents.h"

#include "platform/qt/support/LoadedLibrary.h"
#include "platform/qt/textbox/TextBoxAccessible.h"

#include <QAccessible>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <utility>

namespace controls {

namespace {

// The bus's kinds of coordinates: the screen's, the window's or the parent's.
enum CoordinateType : uint { ScreenCoordinates = 0, WindowCoordinates = 1, ParentCoordinates = 2 };

// The X server's own place of a window's client area, in the screen's pixels, or none
// if the window has no X window or the server does not answer. Qt keeps a window's
// place in logical pixels, rounded, which at a scale of 2 is a pixel beside a window
// that the window manager has put at an odd place. libxcb comes with Qt's GUI library
// (LoadedLibrary.h).
std::optional<QPoint> xPlaceOf(const QWindow* window) {
    static const auto getGeometry = CONTROLS_LOADED_FUNCTION(xcb_get_geometry);
    static const auto geometryReply = CONTROLS_LOADED_FUNCTION(xcb_get_geometry_reply);
    static const auto translate = CONTROLS_LOADED_FUNCTION(xcb_translate_coordinates);
    static const auto translateReply = CONTROLS_LOADED_FUNCTION(xcb_translate_coordinates_reply);
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !window->handle() || !getGeometry || !geometryReply || !translate ||
        !translateReply)
        return std::nullopt;
    xcb_connection_t* connection = x11->connection();
    const auto id = xcb_window_t(window->winId());
    xcb_get_geometry_reply_t* geometry =
        geometryReply(connection, getGeometry(connection, id), nullptr);
    if (!geometry)
        return std::nullopt;
    const xcb_window_t root = geometry->root;
    std::free(geometry);
    xcb_translate_coordinates_reply_t* place =
        translateReply(connection, translate(connection, id, root, 0, 0), nullptr);
    if (!place)
        return std::nullopt;
    const QPoint topLeft(place->dst_x, place->dst_y);
    std::free(place);
    return topLeft;
}

bool onX11() {
    return QGuiApplication::platformName() == u"xcb";
}

// How a window's logical pixels lie on the screen: its client area's top left corner
// in both, and how many screen pixels a logical pixel is.
struct Mapping {
    QPoint logical;
    QPoint onScreen;
    qreal ratio = 1;

    QPoint toScreen(const QPoint& point) const { return onScreen + (point - logical) * ratio; }
    QPoint toLogical(const QPoint& point) const { return logical + (point - onScreen) / ratio; }
};

// The mapping of a window: from the X server where it answers; otherwise from the
// window's screen, whose top left corner Qt keeps the same in both.
Mapping mappingOf(const QWindow* window) {
    if (!onX11())
        return {};
    const QScreen* screen = window ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    if (window) {
        const QPoint logical = window->mapToGlobal(QPoint());
        if (const std::optional<QPoint> onScreen = xPlaceOf(window))
            return {logical, *onScreen, window->devicePixelRatio()};
    }
    const QPoint origin = screen->geometry().topLeft();
    return {origin, origin, screen->devicePixelRatio()};
}

QRect inScreenPixels(QAccessibleInterface* iface, const QRect& logical) {
    if (logical.isNull())
        return logical;
    const Mapping mapping = mappingOf(iface->window());
    return {mapping.toScreen(logical.topLeft()),
            (logical.size().toSizeF() * mapping.ratio).toSize()};
}

// The logical point at a point on the screen, in the screen's pixels: in the object's
// window, or in the program's window that holds it.
QPoint logicalAt(QAccessibleInterface* iface, const QPoint& onScreen) {
    QList<QWindow*> windows = QGuiApplication::topLevelWindows();
    if (QWindow* own = iface->window())
        windows.prepend(own);
    for (const QWindow* window : windows) {
        if (!window->isVisible())
            continue;
        const Mapping mapping = mappingOf(window);
        const QRect area(mapping.onScreen, (window->size().toSizeF() * mapping.ratio).toSize());
        if (area.contains(onScreen))
            return mapping.toLogical(onScreen);
    }
    return mappingOf(nullptr).toLogical(onScreen);
}

// The window that the bus measures an object's window coordinates from, as Qt's
// bridge finds it: the nearest window or dialog among the object and its parents.
QAccessibleInterface* windowOf(QAccessibleInterface* iface) {
    while (iface && iface->role() != QAccessible::Window && iface->role() != QAccessible::Dialog)
        iface = iface->parent();
    return iface;
}

// A rectangle on the screen in screen pixels, in the coordinates that the bus asks for.
QRect inCoordinates(QAccessibleInterface* iface, const QRect& logical, uint coordinates) {
    return placementOnBus(iface, coordinates).map(logical);
}

QVariantList asList(const QRect& rect) {
    return {rect.x(), rect.y(), rect.width(), rect.height()};
}

// Gives a call's point, its first two arguments, in logical pixels, for Qt's bridge
// to take. A point on the screen is taken on the screen that it is on; a point in a
// window or a parent is a distance, in the window's scale.
void takePointInLogicalPixels(QAccessibleInterface* iface, QDBusMessage& message,
                              QVariantList arguments) {
    const QPoint point(arguments[0].toInt(), arguments[1].toInt());
    const QPoint logical = arguments[2].toUInt() == ScreenCoordinates
                               ? logicalAt(iface, point)
                               : (point.toPointF() / mappingOf(iface->window()).ratio).toPoint();
    arguments[0] = logical.x();
    arguments[1] = logical.y();
    message.setArguments(arguments);
}

} // namespace

QRect textRangeRect(QAccessibleInterface* iface, int start, int end) {
    if (const std::optional<QRect> inBox = textBoxRangeRect(iface, start, end))
        return *inBox;
    QAccessibleTextInterface* text = iface->textInterface();
    if (!text)
        return {};
    QRect range;
    for (int offset = std::max(start, 0); offset < std::min(end, text->characterCount()); ++offset)
        range |= text->characterRect(offset);
    return range;
}

QList<CharacterRect> shownCharacters(QAccessibleInterface* iface) {
    if (std::optional<QList<CharacterRect>> inBox = textBoxShownCharacters(iface))
        return *std::move(inBox);
    QList<CharacterRect> shown;
    if (QAccessibleTextInterface* text = iface->textInterface())
        for (int offset = 0; offset < text->characterCount(); ++offset)
            shown.append({offset, text->characterRect(offset)});
    return shown;
}

QRect BusPlacement::map(const QRect& logical) const {
    if (logical.isNull())
        return logical;
    return {onBus + (logical.topLeft() - from) * ratio,
            (logical.size().toSizeF() * ratio).toSize()};
}

// Found once for an object, for all the rectangles of its text.
BusPlacement placementOnBus(QAccessibleInterface* iface, uint coordinates) {
    QAccessibleInterface* from = coordinates == WindowCoordinates   ? windowOf(iface)
                                 : coordinates == ParentCoordinates ? iface->parent()
                                                                    : nullptr;
    const Mapping mapping = mappingOf(iface->window());
    const QPoint shift = from ? inScreenPixels(from, from->rect()).topLeft() : QPoint();
    return {mapping.logical, mapping.onScreen - shift, mapping.ratio};
}

bool answerExtents(QAccessibleInterface* iface, QDBusMessage& message,
                   const QDBusConnection& connection) {
    const QString interface = message.interface();
    const QString member = message.member();
    QVariantList arguments = message.arguments();
    const auto coordinates = [&](qsizetype index) {
        return index < arguments.size() ? arguments[index].toUInt() : uint(ScreenCoordinates);
    };
    const auto reply = [&](const QVariantList& answer) {
        connection.send(message.createReply(answer));
        return true;
    };
    QAccessibleTextInterface* text = iface->textInterface();
    // A range of text is measured here on every desktop: Qt's bridge would ask for the
    // rectangle of every offset between the two that it is given, however far apart.
    if (interface == u"org.a11y.atspi.Text" && text && member == u"GetRangeExtents") {
        const int count = text->characterCount();
        const int start = std::clamp(arguments[0].toInt(), 0, count);
        const int asked = arguments[1].toInt();
        const int end = asked == -1 ? count : std::clamp(asked, 0, count);
        if (end <= start)
            return reply({-1, -1, 0, 0});
        return reply(
            asList(inCoordinates(iface, textRangeRect(iface, start, end), coordinates(2))));
    }
    // Elsewhere than on X11 Qt's extents stand.
    if (!onX11())
        return false;
    if (interface == u"org.a11y.atspi.Component") {
        if (member == u"GetExtents")
            return reply(
                {QVariant::fromValue(inCoordinates(iface, iface->rect(), coordinates(0)))});
        if (member == u"GetPosition") {
            const QRect rect = inCoordinates(iface, iface->rect(), coordinates(0));
            return reply({rect.x(), rect.y()});
        }
        if (member == u"GetSize") {
            const QRect rect = inScreenPixels(iface, iface->rect());
            return reply({rect.width(), rect.height()});
        }
        if (member == u"Contains") {
            const QRect rect = inCoordinates(iface, iface->rect(), coordinates(2));
            return reply({rect.contains(arguments[0].toInt(), arguments[1].toInt())});
        }
        if (member == u"GetAccessibleAtPoint")
            takePointInLogicalPixels(iface, message, arguments);
        return false;
    }
    if (interface != u"org.a11y.atspi.Text" || !text)
        return false;
    if (member == u"GetCharacterExtents") {
        const QRect rect = text->characterRect(arguments[0].toInt());
        return reply(asList(inCoordinates(iface, rect, coordinates(1))));
    }
    if (member == u"GetOffsetAtPoint")
        takePointInLogicalPixels(iface, message, arguments);
    return false;
}

} // namespace controls
