#include "platform/bus/ScreenExtents.h"

#include "platform/support/LoadedLibrary.h"

#include "platform/textbox/TextBoxAccessible.h"

#include <QAccessible>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>

namespace controls {

namespace {

// The bus's kinds of coordinates: the screen's, the window's or the parent's.
enum CoordinateType : uint { ScreenCoordinates = 0, WindowCoordinates = 1, ParentCoordinates = 2 };

// The X server's own place of a window's client area, in the screen's pixels. Qt
// keeps a window's place in logical pixels, rounded, which at a scale of 2 is a pixel
// beside a window that the window manager has put at an odd place. The few functions
// of libxcb that this needs are found in the library that Qt's X11 platform has
// loaded, declared here rather than through its headers, which would make them a need
// of the build.
class XServer {
public:
    XServer() {
        if (void* xcb = loadedLibrary("libxcb.so.1")) {
            findFunction(xcb, m_getGeometry, "xcb_get_geometry");
            findFunction(xcb, m_geometryReply, "xcb_get_geometry_reply");
            findFunction(xcb, m_translate, "xcb_translate_coordinates");
            findFunction(xcb, m_translateReply, "xcb_translate_coordinates_reply");
        }
    }

    // The top left corner of a window's client area on the screen; none if the window
    // has no X window or the server does not answer.
    std::optional<QPoint> placeOf(const QWindow* window) const {
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        if (!x11 || !window->handle() || !m_getGeometry || !m_geometryReply || !m_translate ||
            !m_translateReply)
            return std::nullopt;
        void* connection = x11->connection();
        const auto id = std::uint32_t(window->winId());
        void* error = nullptr;
        GeometryReply* geometry =
            m_geometryReply(connection, m_getGeometry(connection, id), &error);
        std::free(error);
        if (!geometry)
            return std::nullopt;
        const std::uint32_t root = geometry->root;
        std::free(geometry);
        error = nullptr;
        TranslateReply* place =
            m_translateReply(connection, m_translate(connection, id, root, 0, 0), &error);
        std::free(error);
        if (!place)
            return std::nullopt;
        const QPoint topLeft(place->x, place->y);
        std::free(place);
        return topLeft;
    }

private:
    struct Cookie {
        unsigned int sequence;
    };
    struct GeometryReply {
        std::uint8_t type;
        std::uint8_t depth;
        std::uint16_t sequence;
        std::uint32_t length;
        std::uint32_t root;
        std::int16_t x, y;
        std::uint16_t width, height, border;
        std::uint8_t pad[2];
    };
    struct TranslateReply {
        std::uint8_t type;
        std::uint8_t sameScreen;
        std::uint16_t sequence;
        std::uint32_t length;
        std::uint32_t child;
        std::int16_t x, y;
    };

    Cookie (*m_getGeometry)(void*, std::uint32_t) = nullptr;
    GeometryReply* (*m_geometryReply)(void*, Cookie, void**) = nullptr;
    Cookie (*m_translate)(void*, std::uint32_t, std::uint32_t, std::int16_t,
                          std::int16_t) = nullptr;
    TranslateReply* (*m_translateReply)(void*, Cookie, void**) = nullptr;
};

const XServer& xServer() {
    static const XServer server;
    return server;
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
        if (const std::optional<QPoint> onScreen = xServer().placeOf(window))
            return {logical, *onScreen, window->devicePixelRatio()};
    }
    const QPoint origin = screen->geometry().topLeft();
    return {origin, origin, screen->devicePixelRatio()};
}

QRect inScreenPixels(QAccessibleInterface* face, const QRect& logical) {
    if (logical.isNull())
        return logical;
    const Mapping mapping = mappingOf(face->window());
    return {mapping.toScreen(logical.topLeft()),
            (logical.size().toSizeF() * mapping.ratio).toSize()};
}

// The logical point at a point on the screen, in the screen's pixels: in the object's
// window, or in the program's window that holds it.
QPoint logicalAt(QAccessibleInterface* face, const QPoint& onScreen) {
    QList<QWindow*> windows = QGuiApplication::topLevelWindows();
    if (QWindow* own = face->window())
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
QAccessibleInterface* windowOf(QAccessibleInterface* face) {
    while (face && face->role() != QAccessible::Window && face->role() != QAccessible::Dialog)
        face = face->parent();
    return face;
}

// A place on the screen in screen pixels, in the coordinates that the bus asks for.
QRect inCoordinates(QAccessibleInterface* face, const QRect& logical, uint coordinates) {
    return placementOnBus(face, coordinates).place(logical);
}

QVariantList asList(const QRect& place) {
    return {place.x(), place.y(), place.width(), place.height()};
}

// Gives a call's point, its first two arguments, in logical pixels, for Qt's bridge
// to take. A point on the screen is taken on the screen that it is on; a point in a
// window or a parent is a distance, in the window's scale.
void takePointInLogicalPixels(QAccessibleInterface* face, QDBusMessage& message,
                              QVariantList arguments) {
    const QPoint point(arguments[0].toInt(), arguments[1].toInt());
    const QPoint logical = arguments[2].toUInt() == ScreenCoordinates
                               ? logicalAt(face, point)
                               : (point.toPointF() / mappingOf(face->window()).ratio).toPoint();
    arguments[0] = logical.x();
    arguments[1] = logical.y();
    message.setArguments(arguments);
}

} // namespace

QRect BusPlacement::place(const QRect& logical) const {
    if (logical.isNull())
        return logical;
    return {onBus + (logical.topLeft() - from) * ratio,
            (logical.size().toSizeF() * ratio).toSize()};
}

// Found once for an object, for all the places of its text.
BusPlacement placementOnBus(QAccessibleInterface* face, uint coordinates) {
    QAccessibleInterface* from = coordinates == WindowCoordinates   ? windowOf(face)
                                 : coordinates == ParentCoordinates ? face->parent()
                                                                    : nullptr;
    const Mapping mapping = mappingOf(face->window());
    const QPoint shift = from ? inScreenPixels(from, from->rect()).topLeft() : QPoint();
    return {mapping.logical, mapping.onScreen - shift, mapping.ratio};
}

bool answerPlaces(QAccessibleInterface* face, QDBusMessage& message,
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
    QAccessibleTextInterface* text = face->textInterface();
    // A stretch of text is placed here on every desktop: Qt's bridge would ask for the
    // place of every offset between the two that it is given, however far apart.
    if (interface == u"org.a11y.atspi.Text" && text && member == u"GetRangeExtents") {
        const int count = text->characterCount();
        const int start = std::clamp(arguments[0].toInt(), 0, count);
        const int asked = arguments[1].toInt();
        const int end = asked == -1 ? count : std::clamp(asked, 0, count);
        if (end <= start)
            return reply({-1, -1, 0, 0});
        return reply(asList(inCoordinates(face, textRangeRect(face, start, end), coordinates(2))));
    }
    // Elsewhere than on X11 Qt's places stand.
    if (!onX11())
        return false;
    if (interface == u"org.a11y.atspi.Component") {
        if (member == u"GetExtents")
            return reply({QVariant::fromValue(inCoordinates(face, face->rect(), coordinates(0)))});
        if (member == u"GetPosition") {
            const QRect place = inCoordinates(face, face->rect(), coordinates(0));
            return reply({place.x(), place.y()});
        }
        if (member == u"GetSize") {
            const QRect place = inScreenPixels(face, face->rect());
            return reply({place.width(), place.height()});
        }
        if (member == u"Contains") {
            const QRect place = inCoordinates(face, face->rect(), coordinates(2));
            return reply({place.contains(arguments[0].toInt(), arguments[1].toInt())});
        }
        if (member == u"GetAccessibleAtPoint")
            takePointInLogicalPixels(face, message, arguments);
        return false;
    }
    if (interface != u"org.a11y.atspi.Text" || !text)
        return false;
    if (member == u"GetCharacterExtents") {
        const QRect place = text->characterRect(arguments[0].toInt());
        return reply(asList(inCoordinates(face, place, coordinates(1))));
    }
    if (member == u"GetOffsetAtPoint")
        takePointInLogicalPixels(face, message, arguments);
    return false;
}

} // namespace controls
