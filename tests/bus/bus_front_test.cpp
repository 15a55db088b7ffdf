// What the program answers on the accessibility bus, asked from inside its own
// process, as another program of the session asks: the front before Qt's bridge
// (platform/qt/bus/BusFront.h) and the rectangles and points of ScreenExtents.h. The
// test runs in a private session that tests/desktop/private_session.py starts, an X
// server with a window manager and the session and accessibility buses, since Qt's
// bridge to the bus comes only with a display server's platform (the offscreen one
// has none). It calls the windows' objects over a second connection to the
// accessibility bus, with the arguments at the edges of what each takes
// (tests/support/bus_edges.json, which the desktop's fuzzer reads too), and checks
// that every call is answered at once and that the answers agree with the text and
// the windows.

#include "LiveWindows.h"
#include "platform/qt/formwindows/QtPlatform.h"

#include <QAccessible>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMainWindow>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <QXmlStreamReader>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>

using namespace controls;

namespace {

using namespace std::chrono_literals;

// How long one call may take to be answered. An answer takes well under a millisecond;
// the bound leaves room for a loaded machine.
constexpr auto answerBound = 3s;

const QString objectsPath = QStringLiteral("/org/a11y/atspi/accessible/");
const QString textInterface = QStringLiteral("org.a11y.atspi.Text");
const QString editableInterface = QStringLiteral("org.a11y.atspi.EditableText");
const QString componentInterface = QStringLiteral("org.a11y.atspi.Component");
const QString accessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

constexpr int intMin = std::numeric_limits<int>::min();
constexpr int intMax = std::numeric_limits<int>::max();
constexpr uint uintMax = std::numeric_limits<uint>::max();

// The bus's boundary types: a character, a word's start and end, a sentence's start
// and end, a line's start and end.
constexpr uint boundaryTypes = 7;

// Stops the run, naming the call, when an answer has not come long after the bound: a
// call that the program's own thread never comes back from would otherwise hang the
// test, as the program's thread is the test's.
class Watchdog {
public:
    Watchdog() : m_thread([this](std::stop_token stop) { watch(stop); }) {}

    void arm(const QString& what) {
        std::lock_guard lock(m_mutex);
        m_what = what.toStdString();
        m_deadline = std::chrono::steady_clock::now() + 2 * answerBound;
        m_wake.notify_all();
    }
    void disarm() {
        std::lock_guard lock(m_mutex);
        m_deadline.reset();
    }

private:
    void watch(std::stop_token stop) {
        std::unique_lock lock(m_mutex);
        while (!stop.stop_requested()) {
            if (!m_deadline) {
                m_wake.wait(lock, stop, [this] { return m_deadline.has_value(); });
                continue;
            }
            const auto deadline = *m_deadline;
            if (m_wake.wait_until(lock, stop, deadline, [&] { return m_deadline != deadline; }))
                continue;
            if (stop.stop_requested())
                return;
            std::fprintf(stderr, "FAIL! no answer to %s: the program's thread did not come back\n",
                         m_what.c_str());
            std::fflush(stderr);
            std::_Exit(1);
        }
    }

    std::mutex m_mutex;
    std::condition_variable_any m_wake;
    std::optional<std::chrono::steady_clock::time_point> m_deadline;
    std::string m_what;
    // Last, so that it stops (a jthread asks its thread to stop and joins it) before
    // what it reads goes.
    std::jthread m_thread;
};

// Another program's connection to the accessibility bus, calling the program's objects.
class BusClient {
public:
    bool open() {
        const QDBusMessage asked =
            QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
                QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")));
        if (asked.type() != QDBusMessage::ReplyMessage || asked.arguments().isEmpty())
            return false;
        m_connection = QDBusConnection::connectToBus(asked.arguments().at(0).toString(),
                                                     QStringLiteral("another program"));
        return m_connection->isConnected();
    }

    // The program's own connection, which Qt's bridge names "a11y".
    static QString program() { return QDBusConnection(QStringLiteral("a11y")).baseService(); }

    // The answer to a call, a reply or an error; none if it did not come within the bound.
    std::optional<QDBusMessage> call(const QString& path, const QString& interface,
                                     const QString& member, const QVariantList& arguments = {}) {
        QDBusMessage message = QDBusMessage::createMethodCall(program(), path, interface, member);
        message.setArguments(arguments);
        m_watchdog.arm(describe(path, interface, member, arguments));
        const QDBusPendingCall pending = m_connection->asyncCall(
            message, int(std::chrono::milliseconds(4 * answerBound).count()));
        // The program's thread answers the call while it waits here for the answer.
        QDBusPendingCallWatcher watcher(pending);
        QEventLoop loop;
        QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(answerBound, &loop, &QEventLoop::quit);
        if (!pending.isFinished())
            loop.exec();
        m_watchdog.disarm();
        if (!pending.isFinished())
            return std::nullopt;
        return pending.reply();
    }

    // The first value of a reply, for a call that must be answered with one.
    QVariant value(const QString& path, const QString& interface, const QString& member,
                   const QVariantList& arguments = {}) {
        const std::optional<QDBusMessage> answer = call(path, interface, member, arguments);
        if (!answer || answer->type() != QDBusMessage::ReplyMessage ||
            answer->arguments().isEmpty())
            return {};
        return answer->arguments().at(0);
    }

    // The values of a reply; none for an error or a call unanswered.
    QVariantList values(const QString& path, const QString& interface, const QString& member,
                        const QVariantList& arguments = {}) {
        const std::optional<QDBusMessage> answer = call(path, interface, member, arguments);
        return answer && answer->type() == QDBusMessage::ReplyMessage ? answer->arguments()
                                                                      : QVariantList();
    }

    QVariant property(const QString& path, const QString& interface, const QString& name) {
        return value(path, propertiesInterface, QStringLiteral("Get"), {interface, name})
            .value<QDBusVariant>()
            .variant();
    }

    static QString describe(const QString& path, const QString& interface, const QString& member,
                            const QVariantList& arguments) {
        QStringList shown;
        for (const QVariant& argument : arguments)
            shown.append(argument.typeId() == QMetaType::QString
                             ? u'"' + argument.toString().left(20) + u'"'
                             : argument.toString());
        return QStringLiteral("%1.%2(%3) on %4").arg(interface, member, shown.join(u", "), path);
    }

private:
    std::optional<QDBusConnection> m_connection;
    Watchdog m_watchdog;
};

QString pathOf(QWidget* widget) {
    return objectsPath +
           QString::number(QAccessible::uniqueId(QAccessible::queryAccessibleInterface(widget)));
}

// The fields of a structure that a reply holds.
QVariantList structure(const QVariant& value) {
    QVariantList fields;
    const QDBusArgument argument = value.value<QDBusArgument>();
    argument.beginStructure();
    while (!argument.atEnd())
        fields.append(argument.asVariant());
    argument.endStructure();
    return fields;
}

// The structures of an array that a reply holds, each as its fields.
QList<QVariantList> structures(const QVariant& value) {
    QList<QVariantList> found;
    const QDBusArgument array = value.value<QDBusArgument>();
    if (array.currentType() != QDBusArgument::ArrayType)
        return found;
    array.beginArray();
    while (!array.atEnd()) {
        QVariantList fields;
        array.beginStructure();
        while (!array.atEnd())
            fields.append(array.asVariant());
        array.endStructure();
        found.append(fields);
    }
    array.endArray();
    return found;
}

// An object's interfaces as it describes them on the bus: for each, its methods with
// the types of their arguments.
QMap<QString, QMap<QString, QString>> interfacesOf(BusClient& bus, const QString& path) {
    QXmlStreamReader xml(bus.value(path, QStringLiteral("org.freedesktop.DBus.Introspectable"),
                                   QStringLiteral("Introspect"))
                             .toString());
    QMap<QString, QMap<QString, QString>> interfaces;
    QString interface;
    QString* method = nullptr;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QString name = xml.attributes().value(QLatin1String("name")).toString();
        if (xml.name() == u"interface") {
            interface = name;
            method = nullptr;
        } else if (xml.name() == u"method" && !interface.isEmpty()) {
            method = &interfaces[interface][name];
        } else if (xml.name() == u"property") {
            method = nullptr;
        } else if (xml.name() == u"arg" && method &&
                   xml.attributes().value(QLatin1String("direction")) != u"out") {
            method->append(xml.attributes().value(QLatin1String("type")));
        }
    }
    return interfaces;
}

// Every object below a window on the bus, the window's own first.
QStringList objectsBelow(BusClient& bus, const QString& window) {
    QStringList found;
    QStringList waiting{window};
    while (!waiting.isEmpty()) {
        const QString path = waiting.takeLast();
        if (found.contains(path))
            continue;
        found.append(path);
        // Each child is its connection's name and its path.
        for (const QVariantList& child :
             structures(bus.value(path, accessibleInterface, QStringLiteral("GetChildren")))) {
            const QString childPath = child.value(1).value<QDBusObjectPath>().path();
            if (child.value(0).toString() == BusClient::program() &&
                childPath.startsWith(objectsPath))
                waiting.append(childPath);
        }
    }
    return found;
}

// The edge values of tests/support/bus_edges.json for an argument of a type, for a text
// of count characters, each as the bus carries its type; none for a type that the table
// does not give.
std::optional<QVariantList> edgeValues(QChar type, int count) {
    static const QJsonObject edges = [] {
        QFile file(QStringLiteral(CONTROLS_BUS_EDGES));
        if (!file.open(QIODevice::ReadOnly))
            qFatal("cannot read %s", CONTROLS_BUS_EDGES);
        return QJsonDocument::fromJson(file.readAll()).object();
    }();
    const QString key(type);
    if (!edges.contains(key))
        return std::nullopt;
    // A number's names stand for the ends of the types and for places about the end.
    const auto number = [&](const QJsonValue& value) -> double {
        static const QHash<QString, double> ends = {
            {QStringLiteral("INT_MIN"), intMin},
            {QStringLiteral("INT_MAX"), intMax},
            {QStringLiteral("UINT_MAX"), uintMax},
            {QStringLiteral("nan"), std::numeric_limits<double>::quiet_NaN()}};
        const QString name = value.toString();
        if (!value.isString())
            return value.toDouble();
        if (ends.contains(name))
            return ends.value(name);
        if (name == u"count-1")
            return count - 1;
        if (name == u"count")
            return count;
        if (name == u"count+1")
            return count + 1;
        qFatal("%s: no value is named %s", CONTROLS_BUS_EDGES, qPrintable(name));
    };
    QVariantList values;
    std::set<qint64> places;
    for (const QJsonValue value : edges.value(key).toArray()) {
        if (type == u'i')
            places.insert(qint64(number(value)));
        else if (type == u'u')
            values.append(uint(number(value)));
        else if (type == u'd')
            values.append(number(value));
        else if (type == u'b')
            values.append(value.toBool());
        else
            values.append(value.toString());
    }
    // Near the text's end the places can meet those about its start.
    for (const qint64 place : places)
        values.append(int(place));
    return values;
}

// Arguments for a method of those types: every combination of edge values where they
// are few, otherwise a sample of them that has each value of each argument at least once.
std::optional<QList<QVariantList>> argumentSets(const QString& types, int count,
                                                std::mt19937& random) {
    QList<QVariantList> values;
    for (const QChar type : types) {
        std::optional<QVariantList> edge = edgeValues(type, count);
        if (!edge)
            return std::nullopt;
        values.append(*edge);
    }
    const auto combination = [&](qint64 index) {
        QVariantList picked(values.size());
        for (qsizetype position = values.size() - 1; position >= 0; --position) {
            picked[position] = values[position][index % values[position].size()];
            index /= values[position].size();
        }
        return picked;
    };
    qint64 total = 1;
    for (const QVariantList& kind : values)
        total *= kind.size();
    constexpr qint64 most = 120;
    QList<QVariantList> sets;
    if (total <= most) {
        for (qint64 index = 0; index < total; ++index)
            sets.append(combination(index));
        return sets;
    }
    std::uniform_int_distribution<qint64> anyIndex(0, total - 1);
    for (qint64 picked = 0; picked < most; ++picked)
        sets.append(combination(anyIndex(random)));
    for (qsizetype position = 0; position < values.size(); ++position)
        for (const QVariant& value : values[position]) {
            QVariantList set = combination(anyIndex(random));
            set[position] = value;
            sets.append(set);
        }
    return sets;
}

// Methods that change what the windows show are called with the first combination and
// those that hold a value beyond the ends, not with every one; the edits have a test
// of their own.
bool changes(const QString& interface, const QString& member) {
    static const QSet<QString> changing = {QStringLiteral("org.a11y.atspi.Action.DoAction"),
                                           QStringLiteral("org.a11y.atspi.Component.GrabFocus"),
                                           QStringLiteral("org.a11y.atspi.Component.SetExtents"),
                                           QStringLiteral("org.a11y.atspi.Component.SetPosition"),
                                           QStringLiteral("org.a11y.atspi.Component.SetSize"),
                                           QStringLiteral("org.a11y.atspi.Value.SetCurrentValue")};
    return changing.contains(interface + u'.' + member);
}

bool beyondTheEnds(const QVariantList& arguments) {
    return std::any_of(arguments.cbegin(), arguments.cend(), [](const QVariant& argument) {
        return (argument.typeId() == QMetaType::Int &&
                (argument.toInt() == intMin || argument.toInt() == intMax ||
                 argument.toInt() == -1)) ||
               (argument.typeId() == QMetaType::UInt && argument.toUInt() == uintMax);
    });
}

// The text between two offsets counted in characters, one code point each, as the bus
// counts them.
QString between(const std::u32string& characters, int start, int end) {
    return QString::fromStdU32String(characters.substr(start, end - start));
}

} // namespace

class BusFrontTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void everyMethodAnswersAtTheEdges();
    void callsWithWrongArgumentsAreRefused();
    void textAnswersAgreeWithTheText_data();
    void textAnswersAgreeWithTheText();
    void rangesByTheBussBoundaries_data();
    void rangesByTheBussBoundaries();
    void insertedTextIsCountedInBytesOfUtf8_data();
    void insertedTextIsCountedInBytesOfUtf8();
    void extentsAreInTheScreensPixels();

private:
    QLineEdit* nameBox() const {
        return m_windows.window(FormId::quest)->findChild<QLineEdit*>(QStringLiteral("Text1"));
    }

    LiveWindows<> m_windows;
    BusClient m_bus;
};

void BusFrontTest::initTestCase() {
    QVERIFY2(m_bus.open(), "no accessibility bus: the test runs in private_session.py");
}

void BusFrontTest::init() {
    QVERIFY(m_windows.start());
    QVERIFY(m_windows.show(FormId::quest));
    QVERIFY2(QTest::qWaitFor([] { return QAccessible::isActive(); }), "accessibility not active");
    // The front stands once a call that only it refuses is refused.
    QVERIFY2(QTest::qWaitFor([&] {
                 const std::optional<QDBusMessage> answer =
                     m_bus.call(pathOf(nameBox()), propertiesInterface, QStringLiteral("GetAll"),
                                {textInterface});
                 return answer && answer->type() == QDBusMessage::ErrorMessage;
             }),
             "the front does not stand before Qt's bridge");
}

void BusFrontTest::cleanup() {
    m_windows.stop();
}

// Every method of every object of Form1 and Form2 with only numbers, truths and texts
// for arguments, called with the edge values: each call is answered, with a reply or
// an error.
void BusFrontTest::everyMethodAnswersAtTheEdges() {
    nameBox()->setText(QStringLiteral("Arthur Pendragon. Seeks a\U0001F600b the Grail!"));
    std::mt19937 random(36);
    int calls = 0;
    const QStringList objects = objectsBelow(m_bus, pathOf(m_windows.form1())) +
                                objectsBelow(m_bus, pathOf(m_windows.window(FormId::quest)));
    QVERIFY(objects.size() > 10);
    for (const QString& path : objects) {
        const auto interfaces = interfacesOf(m_bus, path);
        QVERIFY2(interfaces.contains(accessibleInterface), qPrintable(path));
        const int count =
            interfaces.contains(textInterface)
                ? m_bus.property(path, textInterface, QStringLiteral("CharacterCount")).toInt()
                : 0;
        for (auto interface = interfaces.cbegin(); interface != interfaces.cend(); ++interface) {
            if (interface.key() == editableInterface)
                continue;
            for (auto method = interface->cbegin(); method != interface->cend(); ++method) {
                std::optional<QList<QVariantList>> sets = argumentSets(*method, count, random);
                if (!sets)
                    continue;
                if (changes(interface.key(), method.key())) {
                    QList<QVariantList> some{sets->first()};
                    for (const QVariantList& set : *sets)
                        if (beyondTheEnds(set) && some.size() < 5)
                            some.append(set);
                    sets = some;
                }
                for (const QVariantList& arguments : *sets) {
                    ++calls;
                    QVERIFY2(m_bus.call(path, interface.key(), method.key(), arguments),
                             qPrintable(QStringLiteral("no answer to ") +
                                        BusClient::describe(path, interface.key(), method.key(),
                                                            arguments)));
                }
            }
        }
    }
    qInfo("%d calls on %lld objects, each answered", calls, qlonglong(objects.size()));
}

// A call whose arguments are not those of its method is refused with an error, whatever
// the object: none, one too many, texts for numbers; so are reading every property at
// once, a property that is not there and setting one that cannot be set.
void BusFrontTest::callsWithWrongArgumentsAreRefused() {
    const QStringList objects = objectsBelow(m_bus, pathOf(m_windows.window(FormId::quest)));
    for (const QString& path : objects) {
        const auto interfaces = interfacesOf(m_bus, path);
        for (auto interface = interfaces.cbegin(); interface != interfaces.cend(); ++interface) {
            if (interface.key().startsWith(u"org.freedesktop.DBus"))
                continue;
            for (auto method = interface->cbegin(); method != interface->cend(); ++method) {
                QList<QVariantList> wrong;
                if (!method->isEmpty())
                    wrong.append(QVariantList());
                wrong.append(QVariantList(method->size() + 1, QVariant(0)));
                if (*method != QString(method->size(), u's'))
                    wrong.append(QVariantList(std::max<qsizetype>(method->size(), 1),
                                              QVariant(QStringLiteral("x"))));
                for (const QVariantList& arguments : wrong) {
                    const std::optional<QDBusMessage> answer =
                        m_bus.call(path, interface.key(), method.key(), arguments);
                    const QString what =
                        BusClient::describe(path, interface.key(), method.key(), arguments);
                    QVERIFY2(answer, qPrintable(QStringLiteral("no answer to ") + what));
                    QVERIFY2(answer->type() == QDBusMessage::ErrorMessage,
                             qPrintable(QStringLiteral("not refused: ") + what));
                }
            }
        }
    }
    const QString box = pathOf(nameBox());
    const QList<QVariantList> properties = {
        {textInterface},
        {textInterface, QStringLiteral("NoSuchProperty")},
        {QStringLiteral("org.a11y.atspi.NoSuchInterface"), QStringLiteral("Name")},
    };
    for (const QVariantList& arguments : properties) {
        const auto member =
            arguments.size() == 1 ? QStringLiteral("GetAll") : QStringLiteral("Get");
        const std::optional<QDBusMessage> answer =
            m_bus.call(box, propertiesInterface, member, arguments);
        QVERIFY(answer);
        QVERIFY2(answer->type() == QDBusMessage::ErrorMessage,
                 qPrintable(BusClient::describe(box, propertiesInterface, member, arguments)));
    }
    const std::optional<QDBusMessage> set = m_bus.call(
        box, propertiesInterface, QStringLiteral("Set"),
        {textInterface, QStringLiteral("CharacterCount"), QVariant::fromValue(QDBusVariant(5))});
    QVERIFY(set);
    QCOMPARE(set->type(), QDBusMessage::ErrorMessage);
    QCOMPARE(m_bus.property(box, textInterface, QStringLiteral("CharacterCount")).toInt(), 0);
}

void BusFrontTest::textAnswersAgreeWithTheText_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("sentences, an emoji and an ideograph beyond the first plane")
        << QStringLiteral("Arthur Pendragon. Seeks a\U0001F600b\U00020BB7c the Grail! Yes.");
    QTest::newRow("empty") << QString();
    QTest::newRow("combining marks") << QStringLiteral("e\u0301te\u0301 n\u0303o\u0308\u0327");
    QTest::newRow("right to left") << QStringLiteral(
        "\u200f\u05e9\u05dc\u05d5\u05dd \u0645\u0631\u062d\u0628\u0627\u200f abc");
    QTest::newRow("tabs and line ends") << QStringLiteral("tab\there\nnew line\r\n");
    QTest::newRow("emoji alone") << QStringLiteral("\U0001F600").repeated(8);
}

// What the text interface answers agrees with the text: a range at, before or after an
// offset lies in the text and holds its characters, a character at an offset is the
// character there, the text from an offset reaches the end and the ranges shown on the
// screen hold their text; a range of a text's rectangle is answered, however far apart
// its ends. Offsets are counted in characters, not in UTF-16 units.
void BusFrontTest::textAnswersAgreeWithTheText() {
    QFETCH(QString, text);
    nameBox()->setText(text);
    const QString box = pathOf(nameBox());
    const std::u32string held = text.toStdU32String();
    const int count = int(held.size());
    QCOMPARE(m_bus.property(box, textInterface, QStringLiteral("CharacterCount")).toInt(), count);

    std::set<int> offsets{intMin,    -5,        -2,        -1,    0,         1,     2,
                          count / 2, count - 2, count - 1, count, count + 1, intMax};
    for (const int offset : offsets) {
        if (offset >= 0 && offset <= count)
            QCOMPARE(
                m_bus.value(box, textInterface, QStringLiteral("GetText"), {offset, -1}).toString(),
                between(held, offset, count));
        const std::optional<QDBusMessage> character =
            m_bus.call(box, textInterface, QStringLiteral("GetCharacterAtOffset"), {offset});
        QVERIFY(character);
        QCOMPARE(character->arguments().value(0).toUInt(),
                 offset >= 0 && offset < count ? uint(held[offset]) : 0u);
        for (const auto* member : {"GetTextBeforeOffset", "GetTextAtOffset", "GetTextAfterOffset"})
            for (uint boundary = 0; boundary < boundaryTypes; ++boundary) {
                const QVariantList arguments{offset, boundary};
                const QString what =
                    BusClient::describe(box, textInterface, QLatin1String(member), arguments);
                const std::optional<QDBusMessage> answer =
                    m_bus.call(box, textInterface, QLatin1String(member), arguments);
                QVERIFY2(answer, qPrintable(QStringLiteral("no answer to ") + what));
                QVERIFY2(answer->type() == QDBusMessage::ReplyMessage, qPrintable(what));
                const QString found = answer->arguments().value(0).toString();
                const int start = answer->arguments().value(1).toInt();
                const int end = answer->arguments().value(2).toInt();
                const QString got =
                    QStringLiteral(" gave (\"%1\", %2, %3)").arg(found).arg(start).arg(end);
                if (start == -1 && end == -1) {
                    QVERIFY2(found.isEmpty(), qPrintable(what + got));
                    continue;
                }
                QVERIFY2(0 <= start && start <= end && end <= count,
                         qPrintable(what + got + QStringLiteral(": not inside the text")));
                QVERIFY2(found == between(held, start, end),
                         qPrintable(what + got + QStringLiteral(": not the text of its range")));
                if (QLatin1String(member) == u"GetTextAtOffset" && boundary == 0 && offset >= 0 &&
                    offset < count)
                    QVERIFY2(start <= offset && offset < end,
                             qPrintable(what + got + QStringLiteral(": not the character there")));
            }
    }
    for (const int start : offsets)
        for (const int end : offsets) {
            const QVariantList arguments{start, end, 0u};
            QVERIFY2(m_bus.call(box, textInterface, QStringLiteral("GetRangeExtents"), arguments),
                     qPrintable(QStringLiteral("no answer to ") +
                                BusClient::describe(box, textInterface,
                                                    QStringLiteral("GetRangeExtents"), arguments)));
        }
    const QVariant ranges = m_bus.value(box, textInterface, QStringLiteral("GetBoundedRanges"),
                                        {0, 0, intMax, intMax, 0u, 0u, 0u});
    // Each range is its start, its end, its text and a value left to the program.
    const QList<QVariantList> shown = structures(ranges);
    for (const QVariantList& range : shown) {
        QCOMPARE(range.size(), 4);
        const int start = range[0].toInt();
        const int end = range[1].toInt();
        QVERIFY(0 <= start && start < end && end <= count);
        QCOMPARE(range[2].toString(), between(held, start, end));
    }
    if (count > 0)
        QVERIFY2(!shown.isEmpty(), "no range of the text shown on the whole screen");
}

void BusFrontTest::rangesByTheBussBoundaries_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("member");
    QTest::addColumn<uint>("boundary");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    const QString name = QStringLiteral("Arthur Pendragon");
    const QString quest = QStringLiteral("Arthur Pendragon. Seeks the Grail!");
    const QString emoji = QStringLiteral("\U0001F600 ab \U0001F600cd");
    const QString at = QStringLiteral("GetTextAtOffset");
    struct Row {
        const char* what;
        QString text;
        QString member;
        uint boundary;
        int offset, start, end;
    };
    // The bus's numbers: 0 a character, 1 and 2 a word's start and end, 3 and 4 a
    // sentence's, 5 and 6 a line's.
    const Row rows[] = {
        {"a word from its start, with the space after it", name, at, 1, 5, 0, 7},
        {"a word to its end, with the space before it", name, at, 2, 7, 6, 16},
        {"the last word at the text's end", name, at, 1, 16, 7, 16},
        {"the word before the last", name, QStringLiteral("GetTextBeforeOffset"), 1, 16, 0, 7},
        {"the word after the first", name, QStringLiteral("GetTextAfterOffset"), 1, 0, 7, 16},
        {"a sentence to its full stop", quest, at, 4, 5, 0, 17},
        {"the last sentence at the text's end", quest, at, 3, 34, 18, 34},
        {"a word after an emoji, counted in characters", emoji, at, 1, 3, 2, 6},
        {"an emoji is one character", QStringLiteral("a\U0001F600b"), at, 0, 1, 1, 2},
    };
    for (const Row& row : rows)
        QTest::newRow(row.what) << row.text << row.member << row.boundary << row.offset << row.start
                                << row.end;
}

// The words, sentences and characters that the bus asks for by its own numbers, as
// GTK's text boxes answer them: a word from its start to the next one's, or from the
// previous one's end to its own, and the text's end answered too.
void BusFrontTest::rangesByTheBussBoundaries() {
    QFETCH(QString, text);
    QFETCH(QString, member);
    QFETCH(uint, boundary);
    QFETCH(int, offset);
    QFETCH(int, start);
    QFETCH(int, end);
    nameBox()->setText(text);
    const QVariantList answer =
        m_bus.values(pathOf(nameBox()), textInterface, member, {offset, boundary});
    QCOMPARE(answer.size(), 3);
    QCOMPARE(std::make_pair(answer[1].toInt(), answer[2].toInt()), std::make_pair(start, end));
    QCOMPARE(answer[0].toString(), between(text.toStdU32String(), start, end));
}

void BusFrontTest::insertedTextIsCountedInBytesOfUtf8_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("inserted");
    const QString smile = QStringLiteral("\U0001F600");
    const QString acute = QStringLiteral("\u00e9");
    QTest::newRow("all of it") << smile + acute << 6 << smile + acute;
    QTest::newRow("the largest length") << smile + acute << intMax << smile + acute;
    QTest::newRow("a negative length, all of it") << smile + acute << -1 << smile + acute;
    QTest::newRow("the emoji's four bytes") << smile + acute << 5 << smile;
    QTest::newRow("less than the emoji's bytes") << smile + acute << 3 << QString();
    QTest::newRow("letters") << QStringLiteral("abc") << 2 << QStringLiteral("ab");
    QTest::newRow("nothing") << QStringLiteral("abc") << 0 << QString();
}

// The length of the text that the bus puts in is its count of bytes in UTF-8: the
// characters that fit in that many go in, whole, and no more.
void BusFrontTest::insertedTextIsCountedInBytesOfUtf8() {
    QFETCH(QString, text);
    QFETCH(int, length);
    QFETCH(QString, inserted);
    nameBox()->setText(QStringLiteral("[]"));
    const std::optional<QDBusMessage> answer = m_bus.call(
        pathOf(nameBox()), editableInterface, QStringLiteral("InsertText"), {1, text, length});
    QVERIFY(answer);
    QCOMPARE(answer->type(), QDBusMessage::ReplyMessage);
    QCOMPARE(nameBox()->text(), u'[' + inserted + u']');
}

// The bus is told where things are in the screen's pixels, which at a scale of 2 are
// twice Qt's logical ones: a box's size, its place in its window, the point at its
// middle, which is inside it and where the bus finds it, and each character, whose
// middle the bus finds at its offset.
void BusFrontTest::extentsAreInTheScreensPixels() {
    QLineEdit* boxWidget = nameBox();
    boxWidget->setText(QStringLiteral("Arthur"));
    const qreal ratio = boxWidget->window()->windowHandle()->devicePixelRatio();
    const QString box = pathOf(boxWidget);
    const QString window = pathOf(boxWidget->window());
    const auto rect = [&](const QString& path, uint coordinates) {
        const QVariantList fields = structure(
            m_bus.value(path, componentInterface, QStringLiteral("GetExtents"), {coordinates}));
        return fields.size() == 4 ? QRect(fields[0].toInt(), fields[1].toInt(), fields[2].toInt(),
                                          fields[3].toInt())
                                  : QRect();
    };
    const QRect onScreen = rect(box, 0);
    const QRect inWindow = rect(box, 1);
    const QPoint placeInWindow = boxWidget->mapTo(boxWidget->window(), QPoint());
    QCOMPARE(inWindow.topLeft(), (placeInWindow.toPointF() * ratio).toPoint());
    QCOMPARE(inWindow.size(), (boxWidget->size().toSizeF() * ratio).toSize());
    QCOMPARE(onScreen.size(), inWindow.size());
    QCOMPARE(onScreen.topLeft() - rect(window, 0).topLeft(), inWindow.topLeft());
    const QVariantList size = m_bus.values(box, componentInterface, QStringLiteral("GetSize"));
    QCOMPARE(QSize(size.value(0).toInt(), size.value(1).toInt()), onScreen.size());

    const QPoint middle = onScreen.center();
    QVERIFY(m_bus
                .value(box, componentInterface, QStringLiteral("Contains"),
                       {middle.x(), middle.y(), 0u})
                .toBool());
    const QPoint beside = onScreen.topRight() + QPoint(2, 0);
    QVERIFY(!m_bus
                 .value(box, componentInterface, QStringLiteral("Contains"),
                        {beside.x(), beside.y(), 0u})
                 .toBool());
    // The bus finds the box at its middle among its parent's children.
    QAccessibleInterface* parent = QAccessible::queryAccessibleInterface(boxWidget)->parent();
    const QVariantList found = structure(m_bus.value(
        objectsPath + QString::number(QAccessible::uniqueId(parent)), componentInterface,
        QStringLiteral("GetAccessibleAtPoint"), {middle.x(), middle.y(), 0u}));
    QCOMPARE(found.value(1).value<QDBusObjectPath>().path(), box);

    QRect whole;
    for (int offset = 0; offset < 6; ++offset) {
        const QVariantList fields =
            m_bus.values(box, textInterface, QStringLiteral("GetCharacterExtents"), {offset, 0u});
        const QRect character(fields.value(0).toInt(), fields.value(1).toInt(),
                              fields.value(2).toInt(), fields.value(3).toInt());
        QVERIFY2(onScreen.contains(character),
                 qPrintable(QStringLiteral("character %1").arg(offset)));
        whole |= character;
        const QPoint at = character.center();
        QCOMPARE(
            m_bus
                .value(box, textInterface, QStringLiteral("GetOffsetAtPoint"), {at.x(), at.y(), 0u})
                .toInt(),
            offset);
    }
    const QVariantList range =
        m_bus.values(box, textInterface, QStringLiteral("GetRangeExtents"), {0, 6, 0u});
    QCOMPARE(QRect(range.value(0).toInt(), range.value(1).toInt(), range.value(2).toInt(),
                   range.value(3).toInt()),
             whole);
}

QTEST_MAIN(BusFrontTest)
#include "bus_front_test.moc"
