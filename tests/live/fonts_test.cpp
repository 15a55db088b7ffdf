// The windows at the fonts that desktops give and that users choose: every caption and
// a line typed into every text box shows whole, every control stays at its described
// pixels, and a window's controls share one font of the desktop's family, at the
// desktop's size where everything fits there and otherwise at the largest size that
// fits. What shows is judged by pixels: a text's ink in its described box against its
// ink in a box of the same kind with room to spare.

#include "Commands.h"
#include "Driving.h"
#include "platform/qt/formwindows/QtPlatform.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <set>
#include <vector>

using namespace controls;

namespace {

// A line with accented capitals and letters that reach below the line, typed into a box.
const QString typedLine = QString::fromUtf8("ÅÉÎ gjpqy, quest?");

QString textOf(const QWidget* widget) {
    if (auto* label = qobject_cast<const QLabel*>(widget))
        return label->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->text();
    return typedLine;
}

void setTextOf(QWidget* widget, const QString& text) {
    if (auto* label = qobject_cast<QLabel*>(widget))
        label->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(widget))
        button->setText(text);
    else if (auto* box = qobject_cast<QLineEdit*>(widget))
        box->setText(text);
    else
        qFatal("no text to set on %s", qPrintable(widget->objectName()));
}

// The ink that a widget's text adds to its window, in the window's device pixels: the
// window drawn with the text against the window drawn without. The widget is drawn
// where it stands in its window, so that at a device-pixel ratio other than 1 its
// edges fall inside pixels as they do on the screen.
QRect inkOfText(QWidget* widget, const QString& text) {
    QWidget* window = widget->parentWidget();
    setTextOf(widget, text);
    const QImage with = window->grab().toImage();
    setTextOf(widget, QString());
    const QImage without = window->grab().toImage();
    QRect ink;
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x)
            if (with.pixel(x, y) != without.pixel(x, y))
                ink |= QRect(x, y, 1, 1);
    return ink;
}

// A widget of the same kind and font as this one, at the same place in a window of its
// own on the same screen, with room to spare around its text (a text box as wide as the
// original, where the typed line fits anyway). The window owns the twin.
std::unique_ptr<QWidget> roomyTwin(const QWidget* widget, QWidget*& twin) {
    auto window = std::make_unique<QWidget>();
    window->setScreen(widget->screen());
    if (qobject_cast<const QLabel*>(widget))
        twin = new QLabel(window.get());
    else if (qobject_cast<const QCheckBox*>(widget))
        twin = new QCheckBox(window.get());
    else if (qobject_cast<const QRadioButton*>(widget))
        twin = new QRadioButton(window.get());
    else if (qobject_cast<const QPushButton*>(widget))
        twin = new QPushButton(window.get());
    else if (qobject_cast<const QLineEdit*>(widget))
        twin = new QLineEdit(window.get());
    else
        qFatal("no twin for %s", qPrintable(widget->objectName()));
    twin->setFont(widget->font());
    // Every control centres its text down, and a push button across too: the room added
    // there moves the centre by 16 pixels, a whole number of device pixels at every
    // scale that the tests use (sixteenths at the finest), as a text centred half a
    // device pixel away could show a column more or less. A caption that starts at the
    // left gets its room on the right.
    const bool box = qobject_cast<const QLineEdit*>(widget);
    const bool centred = qobject_cast<const QPushButton*>(widget);
    const int roomAcross = box ? 0 : centred ? 32 : 400;
    twin->setGeometry(
        QRect(widget->pos(), QSize(widget->width() + roomAcross, widget->height() + 32)));
    window->resize(twin->geometry().right() + 1, twin->geometry().bottom() + 1);
    return window;
}

// What of a control's text does not show, or nothing. Ink that reaches the last device
// pixels wholly inside the control's box, on the right or at the bottom, counts as cut,
// as a person sees it.
QString cutText(QWidget* control) {
    const QString text = textOf(control);
    const QRect ink = inkOfText(control, text);
    setTextOf(control, qobject_cast<QLineEdit*>(control) ? QString() : text);
    const QSize shown = ink.size();
    QWidget* twin = nullptr;
    const auto twinWindow = roomyTwin(control, twin);
    const QSize whole = inkOfText(twin, text).size();
    const qreal ratio = control->devicePixelRatioF();
    const QRect box = control->geometry();
    const int lastColumn = int(std::floor((box.right() + 1) * ratio)) - 1;
    const int lastRow = int(std::floor((box.bottom() + 1) * ratio)) - 1;
    if (shown == whole && ink.right() < lastColumn && ink.bottom() < lastRow)
        return {};
    return QString("%1 \"%2\" shows %3 x %4 px of ink of %5 x %6 in %7 x %8 px at %9 %10 pt, "
                   "%11 device px a px")
        .arg(control->objectName(), text)
        .arg(shown.width())
        .arg(shown.height())
        .arg(whole.width())
        .arg(whole.height())
        .arg(control->width())
        .arg(control->height())
        .arg(control->font().family())
        .arg(control->font().pointSizeF())
        .arg(ratio);
}

// The rows of a test's table: fonts by family and size in points.
void addFontRows(std::initializer_list<std::pair<const char*, qreal>> fonts) {
    QTest::addColumn<QString>("family");
    QTest::addColumn<qreal>("points");
    for (const auto& [family, points] : fonts)
        QTest::addRow("%s %g pt", family, points) << QString::fromLatin1(family) << points;
}

// Gives the program a desktop's font, as Qt takes it from the desktop; false if that
// family is not installed.
bool giveDesktopFont(const QString& family, qreal points) {
    if (!QFontDatabase::hasFamily(family))
        return false;
    QApplication::setFont(QFont(family, int(points)));
    return true;
}

// The forms whose windows have controls (Form1 has a menu bar only).
std::vector<FormId> formsWithControls() {
    std::vector<FormId> forms;
    for (FormId form : allForms)
        if (!descriptionOf(form).controls.empty())
            forms.push_back(form);
    return forms;
}

} // namespace

class FontsTest : public QObject {
    Q_OBJECT

    QFont m_standardFont;

private slots:
    void initTestCase() {
        quietPlatformNotes();
        m_standardFont = QApplication::font();
    }

    void cleanup() { QApplication::setFont(m_standardFont); }

    void everyTextShowsWhole_data() {
        // Qt's own default; GNOME through Qt's GTK theme (Sans 10, Cantarell 11); KDE
        // Plasma (Noto Sans 10); and the larger sizes that users set.
        addFontRows({
            {"DejaVu Sans", 9},
            {"DejaVu Sans", 10},
            {"Cantarell", 11},
            {"Noto Sans", 10},
            {"DejaVu Sans", 11},
            {"DejaVu Sans", 12},
            {"DejaVu Sans", 14},
            {"Noto Sans", 16},
            {"DejaVu Sans", 20},
        });
    }
    void everyTextShowsWhole() {
        QFETCH(QString, family);
        QFETCH(qreal, points);
        if (!giveDesktopFont(family, points))
            QSKIP(qPrintable(family + " is not installed"));

        QtPlatform platform(program);
        for (FormId form : formsWithControls()) {
            platform.registry().ensureInstance(form);
            expectFitted(platform.window(form), form, family, points);
            if (QTest::currentTestFailed())
                return;
        }
        // Form1's menu bar keeps the desktop's font.
        platform.registry().show(FormId::Form1);
        auto* form1 = qobject_cast<QMainWindow*>(platform.window(FormId::Form1));
        QCOMPARE(form1->menuWidget()->font().pointSizeF(), points);
    }

    // A window moved to a screen of another scale is fitted again for its pixels there,
    // as when a Wayland desktop at a fractional scale tells a window its scale once it
    // shows, or a person moves it to another monitor. The screens are the offscreen
    // platform's (fonts_screens.json), at the scales that the test's environment gives.
    void fittedAgainOnEveryScreen_data() {
        addFontRows(
            {{"Cantarell", 11}, {"Noto Sans", 10}, {"DejaVu Sans", 10}, {"DejaVu Sans", 14}});
    }
    void fittedAgainOnEveryScreen() {
        QFETCH(QString, family);
        QFETCH(qreal, points);
        if (QGuiApplication::screens().size() < 2)
            QSKIP("the offscreen platform has one screen: run as ctest runs it");
        // The screens are at five scales, or the moves would check nothing.
        std::set<qreal> ratios;
        for (const QScreen* screen : QGuiApplication::screens())
            ratios.insert(screen->devicePixelRatio());
        QCOMPARE(ratios.size(), std::size_t(5));
        if (!giveDesktopFont(family, points))
            QSKIP(qPrintable(family + " is not installed"));

        QtPlatform platform(program);
        for (FormId form : formsWithControls()) {
            platform.registry().show(form);
            QWidget* window = platform.window(form);
            // Each screen in turn, and back to the first; every other move is made
            // while the window is hidden, and the window is shown again there.
            QList<QScreen*> screens = QGuiApplication::screens();
            screens.append(screens.front());
            bool whileHidden = false;
            for (QScreen* screen : std::as_const(screens)) {
                if (whileHidden)
                    window->hide();
                // Into the screen's part of the desktop, at the window's size (Qt 6.8
                // keeps a window's device pixels across screens of Qt's own scales).
                const QSize size = window->size();
                window->setScreen(screen);
                window->move(screen->geometry().topLeft() + QPoint(10, 10));
                window->resize(size);
                if (whileHidden)
                    window->show();
                whileHidden = !whileHidden;
                QCOMPARE(window->devicePixelRatioF(), screen->devicePixelRatio());
                expectFitted(window, form, family, points);
                if (QTest::currentTestFailed()) {
                    qWarning("on the screen at %g device pixels a pixel",
                             screen->devicePixelRatio());
                    return;
                }
            }
        }
    }

private:
    // Every control of a form's window at its described pixels with its text whole, in
    // one font of the desktop's family: the desktop's size where everything fits at it,
    // and otherwise the largest size that fits.
    static void expectFitted(QWidget* window, FormId form, const QString& family, qreal points) {
        const FormDescription& description = descriptionOf(form);
        QFont shared;
        for (const ControlDescription& c : description.controls) {
            QWidget* widget = control(window, c.name);
            QCOMPARE(widget->geometry(),
                     QRect(c.left / 15, c.top / 15, c.width / 15, c.height / 15));
            const QString cut = cutText(widget);
            QVERIFY2(cut.isEmpty(), qPrintable(cut));
            if (&c == &description.controls.front())
                shared = widget->font();
            QCOMPARE(widget->font(), shared);
        }
        QCOMPARE(shared.family(), family);
        QVERIFY(shared.pointSizeF() <= points);
        if (shared.pointSizeF() == points)
            return;
        // The size is the largest that fits: half a point more cuts a text. The controls
        // are given it for the look, and their shared font back after it.
        QFont larger = shared;
        larger.setPointSizeF(shared.pointSizeF() + 0.5);
        bool anyCut = false;
        for (const ControlDescription& c : description.controls) {
            QWidget* widget = control(window, c.name);
            widget->setFont(larger);
            anyCut = anyCut || !cutText(widget).isEmpty();
            widget->setFont(QFont());
        }
        QVERIFY2(anyCut, qPrintable(QString("%1 is shown at %2 pt, but everything fits at %3 pt")
                                        .arg(text(description.name))
                                        .arg(shared.pointSizeF())
                                        .arg(larger.pointSizeF())));
    }
};

int main(int argc, char** argv) {
    // Qt scales the offscreen platform's screens (fonts_screens.json, which ctest gives
    // it) by the factors of a desktop's settings. The ratios that the platform itself can
    // give its screens reach windows in Qt 6.4 only (in Qt 6.8 an offscreen window's
    // ratio is always 1), and Qt's own factors in every version.
    qputenv("QT_SCREEN_SCALE_FACTORS", "at-100=1;at-200=2;at-125=1.25;at-150=1.5;at-175=1.75");
    QApplication application(argc, argv);
    FontsTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "fonts_test.moc"
