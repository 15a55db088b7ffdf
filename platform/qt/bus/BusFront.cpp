#include "platform/qt/bus/BusFront.h"

#include "platform/qt/bus/ScreenExtents.h"
#include "platform/qt/text/TextBoundaries.h"
#include "platform/qt/text/TextOffsets.h"

#include <QAccessible>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVirtualObject>
#include <QGuiApplication>
#include <QHash>
#include <QPointer>
#include <QRect>
#include <QXmlStreamReader>

#include <algorithm>
#include <optional>

namespace controls::busfront {

// A range of text inside a rectangle, as the bus gives it: its offsets, its text and
// a value that the bus leaves to the program, here an empty text.
struct BoundedRange {
    int start = 0;
    int end = 0;
    QString text;
};

QDBusArgument& operator<<(QDBusArgument& argument, const BoundedRange& range) {
    argument.beginStructure();
    argument << range.start << range.end << range.text << QDBusVariant(QString());
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, BoundedRange& range) {
    QDBusVariant value;
    argument.beginStructure();
    argument >> range.start >> range.end >> range.text >> value;
    argument.endStructure();
    return argument;
}

} // namespace controls::busfront

Q_DECLARE_METATYPE(controls::busfront::BoundedRange)

namespace controls {

namespace {

using busfront::BoundedRange;

// Where Qt's bridge puts the program's accessible objects on its connection to the
// accessibility bus, which it names "a11y": one object for each, named by its
// accessible id, and the application as "root".
const QString busConnection = QStringLiteral("a11y");
const QString objectsPath = QStringLiteral("/org/a11y/atspi/accessible");

QAccessibleInterface* interfaceAt(const QString& path) {
    if (!path.startsWith(objectsPath + u'/'))
        return nullptr;
    const QStringView name = QStringView(path).sliced(objectsPath.size() + 1);
    if (name == u"root")
        return QAccessible::queryAccessibleInterface(qApp);
    bool number = false;
    const uint id = name.toUInt(&number);
    return number ? QAccessible::accessibleInterface(QAccessible::Id(id)) : nullptr;
}

// What the bridge declares of an object's interfaces: each method with the signature of
// its arguments, each property with whether it can be set.
struct Declared {
    QHash<QString, QString> methods;
    QHash<QString, bool> properties;
};
using Declarations = QHash<QString, Declared>;

// The declarations in the bridge's description of an object, read once for each kind of
// object (objects with the same interfaces have the same description).
const Declarations& declarationsIn(const QString& description) {
    static QHash<QString, Declarations> read;
    if (const auto found = read.constFind(description); found != read.cend())
        return *found;
    Declarations declarations;
    // The bridge describes the interfaces one after the other, without a node around
    // them.
    QXmlStreamReader xml(QStringLiteral("<node>") + description + QStringLiteral("</node>"));
    Declared* interface = nullptr;
    QString* method = nullptr;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        const QString name = attributes.value(QLatin1String("name")).toString();
        if (xml.name() == u"interface") {
            interface = &declarations[name];
            method = nullptr;
        } else if (xml.name() == u"method" && interface) {
            method = &interface->methods[name];
        } else if (xml.name() == u"property" && interface) {
            interface->properties[name] =
                attributes.value(QLatin1String("access")).contains(u"write");
            method = nullptr;
        } else if (xml.name() == u"arg" && method &&
                   attributes.value(QLatin1String("direction")) != u"out") {
            method->append(attributes.value(QLatin1String("type")));
        }
    }
    return *read.insert(description, declarations);
}

// Why the bridge is not to have a call, or nothing if it may: a call whose arguments are
// not those declared for its method, or a call with arguments to a method that is not
// declared, which the bridge would read all the same.
std::optional<QString> refusal(const QDBusMessage& message, const QString& description) {
    const QString interface = message.interface();
    const QString member = message.member();
    const QString signature = message.signature();
    const Declarations& declarations = declarationsIn(description);
    if (interface == u"org.freedesktop.DBus.Introspectable")
        return std::nullopt;
    if (interface == u"org.freedesktop.DBus.Properties") {
        const QVariantList arguments = message.arguments();
        const bool get = member == u"Get" && signature == u"ss";
        const bool set = member == u"Set" && signature == u"ssv";
        // The bridge takes GetAll for a Get with a second argument, which it lacks.
        if (member == u"GetAll")
            return QStringLiteral("the properties are read one at a time, with Get");
        if (!get && !set)
            return QStringLiteral("the arguments are not those of Get or Set");
        const auto declared = declarations.constFind(arguments[0].toString());
        if (declared == declarations.cend() ||
            !declared->properties.contains(arguments[1].toString()))
            return QStringLiteral("the object has no such property");
        if (set && !declared->properties.value(arguments[1].toString()))
            return QStringLiteral("the property cannot be set");
        return std::nullopt;
    }
    const auto declared = declarations.constFind(interface);
    if (declared == declarations.cend())
        return signature.isEmpty()
                   ? std::nullopt
                   : std::optional(QStringLiteral("the object has no such interface"));
    const auto method = declared->methods.constFind(member);
    if (method == declared->methods.cend())
        return signature.isEmpty() ? std::nullopt
                                   : std::optional(QStringLiteral("the object has no such method"));
    if (*method != signature)
        return QStringLiteral("the arguments' types are \"%1\", not \"%2\"")
            .arg(*method, signature);
    return std::nullopt;
}

// How an object's text is counted: the bus counts characters, Qt's own objects count
// UTF-16 units, and the text boxes count as the bus does. The count that the object
// gives tells which; none if the object shows no text (a password's, say).
std::optional<TextOffsets> offsetsOf(QStringView text, int count) {
    if (TextOffsets characters(text, Counting::Characters); characters.count() == count)
        return characters;
    if (text.size() == count)
        return TextOffsets(text, Counting::Units);
    return std::nullopt;
}

// The text's ranges inside a rectangle: the runs of shown characters whose rectangles
// are inside it, where a character that the rectangle cuts on one side is left out if the
// bus asks to clip that side (the x and y clip types: 0 none, 1 the lower edge, 2 the
// upper edge, 3 both).
QList<BoundedRange> rangesWithin(QAccessibleInterface* iface, const TextOffsets& offsets,
                                 const QVariantList& arguments) {
    const qint64 left = arguments[0].toInt();
    const qint64 top = arguments[1].toInt();
    const qint64 right = left + arguments[2].toInt();
    const qint64 bottom = top + arguments[3].toInt();
    const uint coordinates = arguments[4].toUInt();
    const uint xClip = arguments[5].toUInt();
    const uint yClip = arguments[6].toUInt();
    const auto within = [](qint64 from, qint64 to, qint64 low, qint64 high, uint clip) {
        if (to <= low || from >= high)
            return false;
        return !((clip & 1) && from < low) && !((clip & 2) && to > high);
    };
    QList<BoundedRange> ranges;
    const BusPlacement placement = placementOnBus(iface, coordinates);
    for (const auto& [offset, shownAt] : shownCharacters(iface)) {
        const QRect rect = placement.map(shownAt);
        const bool inside =
            !rect.isEmpty() &&
            within(rect.left(), qint64(rect.left()) + rect.width(), left, right, xClip) &&
            within(rect.top(), qint64(rect.top()) + rect.height(), top, bottom, yClip);
        if (!inside)
            continue;
        if (!ranges.isEmpty() && ranges.last().end == offset)
            ranges.last().end = offset + 1;
        else
            ranges.append({offset, offset + 1, {}});
    }
    for (BoundedRange& range : ranges)
        range.text = offsets.between(range.start, range.end).toString();
    return ranges;
}

// Answers the calls of the text interface whose answers Qt's bridge does not give
// rightly: the text around an offset (the bridge takes a word's start and its end for
// the same and its search does not return at the text's end), the character at an
// offset (the bridge gives the first byte of its local encoding) and the ranges in a
// rectangle (the bridge's answer never comes). False where the bridge is to answer.
bool answerText(QAccessibleInterface* iface, const QDBusMessage& message,
                const QDBusConnection& connection) {
    QAccessibleTextInterface* textIface = iface->textInterface();
    if (message.interface() != u"org.a11y.atspi.Text" || !textIface)
        return false;
    const QString member = message.member();
    const QVariantList arguments = message.arguments();
    const auto reply = [&](const QVariantList& answer) {
        connection.send(message.createReply(answer));
        return true;
    };
    std::optional<TextSide> side;
    if (member == u"GetTextBeforeOffset")
        side = TextSide::Before;
    else if (member == u"GetTextAtOffset")
        side = TextSide::At;
    else if (member == u"GetTextAfterOffset")
        side = TextSide::After;
    else if (member != u"GetCharacterAtOffset" && member != u"GetBoundedRanges")
        return false;

    const int count = textIface->characterCount();
    const QString text = textIface->text(0, count);
    const std::optional<TextOffsets> offsets = offsetsOf(text, count);
    if (member == u"GetCharacterAtOffset") {
        const int offset = arguments[0].toInt();
        if (!offsets || offset < 0 || offset >= count)
            return reply({0});
        const QStringView character = offsets->between(offset, offset + 1);
        return reply({int(character.toUcs4().value(0))});
    }
    if (member == u"GetBoundedRanges") {
        const QList<BoundedRange> ranges =
            offsets ? rangesWithin(iface, *offsets, arguments) : QList<BoundedRange>();
        return reply({QVariant::fromValue(ranges)});
    }
    const uint boundary = arguments[1].toUInt();
    if (boundary >= textBoundaryCount) {
        connection.send(message.createErrorReply(
            QDBusError::InvalidArgs, QStringLiteral("no boundary type %1").arg(boundary)));
        return true;
    }
    if (!offsets)
        return reply({QString(), 0, 0});
    const TextRange range =
        boundaryRange(*offsets, *side, TextBoundary(boundary), arguments[0].toInt());
    return reply({offsets->between(range.start, range.end).toString(), range.start, range.end});
}

// The first characters of a text that take no more than a number of bytes in UTF-8;
// all of it for a negative number.
QString firstBytes(const QString& text, int bytes) {
    if (bytes < 0)
        return text;
    qsizetype unit = 0;
    while (unit < text.size()) {
        const char32_t code = pairAt(text, unit)
                                  ? QChar::surrogateToUcs4(text[unit], text[unit + 1])
                                  : char32_t(text[unit].unicode());
        const int size = code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
        if (size > bytes)
            break;
        bytes -= size;
        unit = nextCharacter(text, unit);
    }
    return text.first(unit);
}

// Answers the edit that puts text in at an offset. The bus gives the length of the text
// in bytes of UTF-8, as GTK takes it; Qt's bridge takes it for a count of UTF-16 units
// and pads the text with NUL characters up to it, so that a length of 2^31 - 1 costs it
// gigabytes.
bool answerEdit(QAccessibleInterface* iface, const QDBusMessage& message,
                const QDBusConnection& connection) {
    QAccessibleEditableTextInterface* edit = iface->editableTextInterface();
    if (message.interface() != u"org.a11y.atspi.EditableText" || !edit ||
        message.member() != u"InsertText")
        return false;
    const QVariantList arguments = message.arguments();
    edit->insertText(arguments[0].toInt(),
                     firstBytes(arguments[1].toString(), arguments[2].toInt()));
    connection.send(message.createReply(QVariant(true)));
    return true;
}

// The front itself: it checks each call for the object that it names, answers what it
// answers and hands the rest to the bridge.
class BusFront final : public QDBusVirtualObject {
public:
    explicit BusFront(QDBusVirtualObject* bridge) : QDBusVirtualObject(bridge), m_bridge(bridge) {}

    QString introspect(const QString& path) const override {
        return m_bridge ? m_bridge->introspect(path) : QString();
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (!m_bridge)
            return false;
        QAccessibleInterface* iface = interfaceAt(message.path());
        if (message.type() != QDBusMessage::MethodCallMessage || !iface || !iface->isValid())
            return m_bridge->handleMessage(message, connection);
        if (const std::optional<QString> why = refusal(message, introspect(message.path()))) {
            connection.send(message.createErrorReply(QDBusError::InvalidArgs, *why));
            return true;
        }
        // A copy of a message is the message itself: the call that Qt's bridge answers
        // is this one, with its point in logical pixels where it takes one, and its
        // reply goes where the call came from.
        QDBusMessage call = message;
        return answerText(iface, call, connection) || answerEdit(iface, call, connection) ||
               answerExtents(iface, call, connection) || m_bridge->handleMessage(call, connection);
    }

private:
    QPointer<QDBusVirtualObject> m_bridge;
};

} // namespace

void standInFrontOfBridge() {
    QDBusConnection bus(busConnection);
    if (!bus.isConnected())
        return;
    QObject* registered = bus.objectRegisteredAt(objectsPath);
    auto* bridge = qobject_cast<QDBusVirtualObject*>(registered);
    if (!bridge || dynamic_cast<BusFront*>(registered))
        return;
    qDBusRegisterMetaType<BoundedRange>();
    qDBusRegisterMetaType<QList<BoundedRange>>();
    auto* front = new BusFront(bridge);
    bus.unregisterObject(objectsPath);
    if (!bus.registerVirtualObject(objectsPath, front, QDBusConnection::SubPath)) {
        // The path could not be taken: the bridge goes back to it as it was.
        delete front;
        bus.registerVirtualObject(objectsPath, bridge, QDBusConnection::SubPath);
    }
}

} // namespace controls
