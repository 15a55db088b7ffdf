// The desktop's choice of colours: which settings give which colours, that the program's
// own palettes are readable, and that a change of GNOME's or Plasma's settings reaches
// every window at once, shown or hidden, as the desktop writes it.

#include "LiveWindows.h"
#include "platform/qt/appearance/DesktopColours.h"
#include "platform/qt/appearance/Palettes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QProcess>
#include <QRadioButton>
#include <QSaveFile>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace controls;
using namespace controls::appearance;

Q_DECLARE_METATYPE(controls::appearance::ProgramColours)
Q_DECLARE_METATYPE(controls::appearance::Follower)

namespace {

// WCAG's relative luminance and contrast ratio of two colours: 1 for the same colour,
// 21 for black on white.
double luminance(const QColor& colour) {
    const auto linear = [](int channel) {
        const double value = channel / 255.0;
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.red()) + 0.7152 * linear(colour.green()) +
           0.0722 * linear(colour.blue());
}

double contrast(const QColor& one, const QColor& other) {
    const double first = luminance(one), second = luminance(other);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

// What a fresh Plasma user's settings hold: fonts, and no colours.
constexpr const char* freshSettings = R"([General]
font=Noto Sans,10,-1,5,50,0,0,0,0,0
)";

// Plasma's settings of colour as its Breeze Dark scheme writes them, after a fresh
// user's settings.
QByteArray breezeDarkSettings() {
    QFile file(QStringLiteral(CONTROLS_BREEZE_DARK));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", CONTROLS_BREEZE_DARK);
    return QByteArray(freshSettings) + '\n' + file.readAll();
}

// How many dark pixels (a grey level below a third) a control's indicator (a check box's
// box, an option button's circle) shows, as the control draws itself.
int darkIndicatorPixels(QAbstractButton* button) {
    QStyleOptionButton option;
    option.initFrom(button);
    const QStyle::SubElement element = qobject_cast<QRadioButton*>(button)
                                           ? QStyle::SE_RadioButtonIndicator
                                           : QStyle::SE_CheckBoxIndicator;
    const QRect area = button->style()->subElementRect(element, &option, button);
    const QImage picture = button->grab().toImage();
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += qGray(picture.pixel(x, y)) < 85;
    return count;
}

// Writes a settings file as Plasma does: a new file put in the old one's place.
void writeAsPlasma(const QString& path, const QByteArray& text) {
    QSaveFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
    QVERIFY(file.commit());
}

// The colour of a window's empty top left corner as the window draws itself.
QColor drawnBackground(QWidget* window) {
    const QImage picture = window->grab().toImage();
    const int top = window->height() - 4; // Below the menu bar of Form1, on every form.
    return picture.pixelColor(4, top);
}

} // namespace

class ColoursTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;

private slots:
    void initTestCase() {
        QVERIFY(m_home.isValid());
        // GNOME's settings in a file of this test's own, which `gsettings` writes as
        // GNOME's panels write theirs, and the desktop's files in a folder of its own.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.path()));
        QVERIFY(QDir(m_home.path()).mkpath(QStringLiteral("system")));
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(m_home.filePath(QStringLiteral("system"))));
        qputenv("GSETTINGS_BACKEND", "keyfile");
        quietPlatformNotes();
    }

    void cleanup() { QApplication::setPalette(QPalette()); }

    void gnomeSettings_data() {
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<QString>("theme");
        QTest::addColumn<bool>("highContrast");
        QTest::addColumn<ProgramColours>("beforeQt68");
        QTest::addColumn<ProgramColours>("fromQt68");
        const auto row = [](const char* what, const char* scheme, const char* theme, bool high,
                            ProgramColours before, ProgramColours from) {
            QTest::newRow(what) << QString::fromLatin1(scheme) << QString::fromLatin1(theme) << high
                                << before << from;
        };
        using enum ProgramColours;
        row("GNOME's default", "default", "Adwaita", false, Desktops, Desktops);
        row("Appearance: Dark", "prefer-dark", "Adwaita", false, Dark, Dark);
        row("dark, with the dark GTK theme too", "prefer-dark", "Adwaita-dark", false, Dark, Dark);
        row("a dark GTK theme", "default", "Adwaita-dark", false, Dark, Desktops);
        row("another's dark variant", "default", "Arc-Dark", false, Dark, Desktops);
        row("a theme named dark alone", "default", "-dark", false, Desktops, Desktops);
        row("a theme whose name holds dark", "default", "Darkroom", false, Desktops, Desktops);
        row("Appearance: Light", "prefer-light", "Adwaita", false, Desktops, Desktops);
        row("GNOME before 42: no scheme", "", "Adwaita", false, Desktops, Desktops);
        row("Accessibility: High Contrast", "default", "Adwaita", true, HighContrast, HighContrast);
        row("high contrast in the dark", "prefer-dark", "Adwaita", true, HighContrastInverse,
            HighContrastInverse);
        row("the HighContrast theme", "default", "HighContrast", false, HighContrast, HighContrast);
        row("the inverse theme", "default", "HighContrastInverse", false, HighContrastInverse,
            HighContrastInverse);
    }

    void gnomeSettings() {
        QFETCH(QString, scheme);
        QFETCH(QString, theme);
        QFETCH(bool, highContrast);
        QFETCH(ProgramColours, beforeQt68);
        QFETCH(ProgramColours, fromQt68);
        const GnomeColours settings{scheme.toStdString(), theme.toStdString(), highContrast};
        QCOMPARE(coloursOnGnome(settings, QtFollowsThemeChanges::No), beforeQt68);
        QCOMPARE(coloursOnGnome(settings, QtFollowsThemeChanges::Yes), fromQt68);
    }

    void xfceThemes_data() {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<ProgramColours>("colours");
        QTest::newRow("Xfce's default") << "Adwaita" << ProgramColours::Desktops;
        QTest::newRow("a dark theme, which Qt follows")
            << "Adwaita-dark" << ProgramColours::Desktops;
        QTest::newRow("HighContrast") << "HighContrast" << ProgramColours::HighContrast;
        QTest::newRow("its inverse")
            << "HighContrastInverse" << ProgramColours::HighContrastInverse;
        QTest::newRow("no answer from xfconfd") << "" << ProgramColours::Desktops;
    }

    void xfceThemes() {
        QFETCH(QString, theme);
        QFETCH(ProgramColours, colours);
        QCOMPARE(coloursOnXfce(theme.toStdString()), colours);
    }

    void followers_data() {
        QTest::addColumn<QByteArray>("desktops");
        QTest::addColumn<QByteArray>("theme");
        QTest::addColumn<bool>("plasmaTheme");
        QTest::addColumn<Follower>("follower");
        const auto row = [](const char* what, const char* desktops, const char* theme, bool plasma,
                            Follower follower) {
            QTest::newRow(what) << QByteArray(desktops) << QByteArray(theme) << plasma << follower;
        };
        row("GNOME", "GNOME", "", false, Follower::Gnome);
        row("Ubuntu's GNOME", "ubuntu:GNOME", "", false, Follower::Gnome);
        row("GNOME, Qt told its GTK theme", "GNOME", "gtk3", false, Follower::Gnome);
        row("GNOME, Qt told another theme", "GNOME", "qt6ct", false, Follower::None);
        row("Plasma with Qt's own reading", "KDE", "", false, Follower::Plasma);
        row("Plasma with KDE's theme for Qt 6", "KDE", "", true, Follower::None);
        row("Plasma, Qt told the GTK theme", "KDE", "gtk3", false, Follower::None);
        row("Plasma, Qt told another theme", "KDE", "qt6ct", false, Follower::None);
        row("Xfce", "XFCE", "", false, Follower::Xfce);
        row("Xfce, Qt told its GTK theme", "XFCE", "gtk3", false, Follower::Xfce);
        row("MATE", "MATE", "", false, Follower::None);
        row("no desktop named", "", "", false, Follower::None);
    }

    void followers() {
        QFETCH(QByteArray, desktops);
        QFETCH(QByteArray, theme);
        QFETCH(bool, plasmaTheme);
        QFETCH(Follower, follower);
        QCOMPARE(followerFor(desktops, theme, plasmaTheme), follower);
    }

    // Text is readable in each of the program's palettes: WCAG's 7:1 for text, and for
    // greyed text 4.5:1 in high contrast, in the dark at least GTK's own dark theme's
    // (2.7:1); the selection, and the focus frame that Fusion draws from it, stand out
    // of the window at 3:1 in high contrast.
    void readable_data() {
        QTest::addColumn<ProgramColours>("colours");
        QTest::addColumn<double>("greyed");
        QTest::addColumn<double>("selection");
        QTest::newRow("dark") << ProgramColours::Dark << 2.7 << 2.0;
        QTest::newRow("high contrast") << ProgramColours::HighContrast << 4.5 << 3.0;
        QTest::newRow("high contrast, inverse")
            << ProgramColours::HighContrastInverse << 4.5 << 3.0;
    }

    void readable() {
        QFETCH(ProgramColours, colours);
        QFETCH(double, greyed);
        QFETCH(double, selection);
        const std::optional<QPalette> palette = programPalette(colours);
        QVERIFY(palette);
        const auto ratio = [&](QPalette::ColorGroup group, QPalette::ColorRole text,
                               QPalette::ColorRole ground) {
            return contrast(palette->color(group, text), palette->color(QPalette::Active, ground));
        };
        for (auto [text, ground] : {std::pair{QPalette::WindowText, QPalette::Window},
                                    std::pair{QPalette::Text, QPalette::Base},
                                    std::pair{QPalette::ButtonText, QPalette::Button}}) {
            QVERIFY2(ratio(QPalette::Active, text, ground) >= 7, "text");
            QVERIFY2(ratio(QPalette::Disabled, text, ground) >= greyed, "greyed text");
        }
        QVERIFY2(ratio(QPalette::Active, QPalette::HighlightedText, QPalette::Highlight) >= 3,
                 "selected text");
        QVERIFY2(ratio(QPalette::Active, QPalette::Highlight, QPalette::Window) >= selection,
                 "the selection on the window");
    }

    void plasmaColours_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("Breeze's window") << "239,240,241" << QColor(239, 240, 241);
        QTest::newRow("spaces") << " 0, 0 ,255" << QColor(0, 0, 255);
        QTest::newRow("a channel out of range") << "256,0,0" << QColor();
        QTest::newRow("a negative one") << "-1,0,0" << QColor();
        QTest::newRow("two channels") << "1,2" << QColor();
        QTest::newRow("with alpha") << "1,2,3,4" << QColor();
        QTest::newRow("a name") << "red" << QColor();
        QTest::newRow("empty") << "" << QColor();
    }

    void plasmaColours() {
        QFETCH(QString, text);
        QFETCH(QColor, colour);
        QCOMPARE(plasmaColour(text).value_or(QColor()), colour);
    }

    // A fresh Plasma user's settings name no colours: Breeze Light, Plasma's default,
    // where Qt would give its old grey (214, 210, 208). A scheme's colours are taken
    // whole; a colour that the settings hold broken falls back to Breeze Light's alone.
    void plasmaPalettes() {
        const auto none = [](const QString&, const QString&) { return std::optional<QColor>(); };
        const QPalette fresh = plasmaPalette(none);
        QCOMPARE(fresh.color(QPalette::Window), QColor(239, 240, 241));
        QCOMPARE(fresh.color(QPalette::Base), QColor(255, 255, 255));
        QCOMPARE(fresh.color(QPalette::WindowText), QColor(35, 38, 41));
        QVERIFY(contrast(fresh.color(QPalette::Disabled, QPalette::WindowText),
                         fresh.color(QPalette::Window)) >= 2.7);

        const auto onlyWindow = [](const QString& group, const QString& key) {
            return group == QLatin1String("Colors:Window") &&
                           key == QLatin1String("BackgroundNormal")
                       ? std::optional<QColor>(QColor(42, 46, 50))
                       : std::nullopt;
        };
        const QPalette partial = plasmaPalette(onlyWindow);
        QCOMPARE(partial.color(QPalette::Window), QColor(42, 46, 50));
        QCOMPARE(partial.color(QPalette::Button), QColor(252, 252, 252));
    }

    // In high contrast a check box's box and an option button's circle are drawn in the
    // text's colour, and so is the mark where one is on; a text box's frame too.
    void highContrastControls() {
        LiveWindows<> live;
        QVERIFY(live.start());
        QMainWindow* check = live.show(FormId::check);
        QMainWindow* foo = live.show(FormId::foo);
        QVERIFY(check && foo);
        QApplication::setPalette(*programPalette(ProgramColours::HighContrast));
        for (auto [window, name] : {std::pair{check, "Check1"}, std::pair{foo, "Option1"}}) {
            auto* button = qobject_cast<QAbstractButton*>(control(window, name));
            QVERIFY(button);
            button->setChecked(false);
            // The palette reaches the windows through the event loop.
            QTRY_VERIFY2(darkIndicatorPixels(button) >= 8, name);
            const int outline = darkIndicatorPixels(button);
            button->setChecked(true);
            QVERIFY2(darkIndicatorPixels(button) > outline + 4, name);
        }
        live.stop();
    }

    // Plasma's colours, read where Qt reads them only at start: a scheme applied while
    // the program runs, as Plasma's settings write it, reaches a shown window and a
    // hidden one within a second, and a fresh user's settings give Breeze Light.
    void followsPlasma() {
        const QString settings = m_home.filePath(QStringLiteral("kdeglobals"));
        writeAsPlasma(settings, freshSettings);
        LiveWindows<> live;
        QVERIFY(live.start());
        QMainWindow* foo = live.show(FormId::foo);
        QVERIFY(foo);
        foo->hide();
        std::unique_ptr<QObject> follower(follow(Follower::Plasma));
        QVERIFY(follower);
        const QColor breezeLight(239, 240, 241), breezeDark(42, 46, 50);
        QTRY_COMPARE_WITH_TIMEOUT(drawnBackground(live.form1()), breezeLight, 1000);

        writeAsPlasma(settings, breezeDarkSettings());
        QTRY_COMPARE_WITH_TIMEOUT(drawnBackground(live.form1()), breezeDark, 1000);
        QCOMPARE(drawnBackground(foo), breezeDark);
        // Greyed text is the new scheme's, and readable on it.
        QVERIFY(contrast(foo->palette().color(QPalette::Disabled, QPalette::WindowText),
                         breezeDark) >= 2.7);

        writeAsPlasma(settings, freshSettings);
        QTRY_COMPARE_WITH_TIMEOUT(drawnBackground(foo), breezeLight, 1000);
        live.stop();
    }

    // GNOME's settings, written as its panels write them: Dark, High Contrast and back
    // reach a shown window and a hidden one within a second, and the default gives
    // back the desktop's own colours.
    void followsGnome() {
        const QPalette desktops = QApplication::palette();
        const auto set = [](const char* schema, const char* key, const char* value) {
            QProcess gsettings;
            gsettings.start(QStringLiteral("gsettings"),
                            {QLatin1String("set"), QLatin1String(schema), QLatin1String(key),
                             QLatin1String(value)});
            QVERIFY2(gsettings.waitForFinished(10000) && gsettings.exitCode() == 0,
                     qPrintable(QLatin1String("gsettings set ") + QLatin1String(key) +
                                QLatin1Char(' ') + QLatin1String(value) + QLatin1String(": ") +
                                QString::fromLocal8Bit(gsettings.readAllStandardError())));
        };
        constexpr const char* interface = "org.gnome.desktop.interface";
        set(interface, "color-scheme", "default");
        LiveWindows<> live;
        QVERIFY(live.start());
        QMainWindow* check = live.show(FormId::check);
        QVERIFY(check);
        check->hide();
        std::unique_ptr<QObject> follower(follow(Follower::Gnome));
        QVERIFY2(follower, "GNOME's settings could not be read");
        const QColor own = drawnBackground(live.form1());

        set(interface, "color-scheme", "prefer-dark");
        const QColor dark = programPalette(ProgramColours::Dark)->color(QPalette::Window);
        QTRY_COMPARE_WITH_TIMEOUT(drawnBackground(live.form1()), dark, 1000);
        QCOMPARE(drawnBackground(check), dark);

        // High contrast in the dark is white on black; without the dark style, black
        // on white.
        set("org.gnome.desktop.a11y.interface", "high-contrast", "true");
        const QColor black =
            programPalette(ProgramColours::HighContrastInverse)->color(QPalette::Window);
        QTRY_COMPARE_WITH_TIMEOUT(drawnBackground(check), black, 1000);
        set(interface, "color-scheme", "default");
        QTRY_COMPARE_WITH_TIMEOUT(drawnBackground(check), QColor(Qt::white), 1000);
        set("org.gnome.desktop.a11y.interface", "high-contrast", "false");
        set(interface, "color-scheme", "default");
        QTRY_COMPARE_WITH_TIMEOUT(drawnBackground(check), own, 1000);
        QCOMPARE(QApplication::palette().color(QPalette::Window), desktops.color(QPalette::Window));
        live.stop();
    }
};

QTEST_MAIN(ColoursTest)
#include "colours_test.moc"
