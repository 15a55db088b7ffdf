#include "platform/qt/appearance/DesktopColours.h"

#include "platform/qt/appearance/GnomeColourSettings.h"
#include "platform/qt/appearance/Palettes.h"
#include "platform/qt/appearance/XfceColourSettings.h"

#include <QApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QLibraryInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <QVersionNumber>

namespace controls::appearance {

namespace {

// Gives the application a palette, or the platform theme's own back; only a palette
// that differs from the one it has, so that a setting written again repaints nothing.
class PaletteKeeper {
public:
    void give(const std::optional<QPalette>& palette) {
        if (palette == m_given)
            return;
        // A palette that sets no role gives the platform theme's own, and follows it.
        QApplication::setPalette(palette.value_or(QPalette()));
        m_given = palette;
    }

private:
    std::optional<QPalette> m_given;
};

// Runs a function once on the event loop after one or more calls of schedule(): a
// setting of several keys changes once.
class Coalesced {
public:
    Coalesced(QObject* owner, std::function<void()> function) : m_timer(owner) {
        m_timer.setSingleShot(true);
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, owner, std::move(function));
    }
    void schedule() { m_timer.start(); }

private:
    QTimer m_timer;
};

// Follows a desktop's settings that GIO reads (GnomeColourSettings, XfceColourSettings):
// reads them at start and after each change that they tell of, and gives the palette
// that `choose` makes of them.
template <class Settings> class SettingsFollower final : public QObject {
public:
    using Choose = ProgramColours (*)(const Settings&);

    SettingsFollower(QObject* parent, Choose choose)
        : QObject(parent), m_choose(choose), m_update(this, [this] { update(); }),
          m_settings(Settings::open([this] { m_update.schedule(); })) {
        update();
    }

private:
    void update() {
        if (m_settings)
            m_palette.give(programPalette(m_choose(*m_settings)));
    }

    const Choose m_choose;
    Coalesced m_update;
    std::unique_ptr<Settings> m_settings;
    PaletteKeeper m_palette;
};

ProgramColours gnomesChoice(const GnomeColourSettings& settings) {
    const QtFollowsThemeChanges qt = QLibraryInfo::version() >= QVersionNumber(6, 8)
                                         ? QtFollowsThemeChanges::Yes
                                         : QtFollowsThemeChanges::No;
    return coloursOnGnome(settings.read(), qt);
}

ProgramColours xfcesChoice(const XfceColourSettings& settings) {
    return coloursOnXfce(settings.themeName());
}

// Plasma's settings files, the user's first, as Plasma and Qt read them: a key's value
// is the first file's that holds it.
QStringList plasmaSettingsFiles() {
    QStringList files;
    for (const QString& folder :
         QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation))
        files << folder + QLatin1String("/kdeglobals");
    return files;
}

class PlasmaColoursFollower final : public QObject {
public:
    explicit PlasmaColoursFollower(QObject* parent)
        : QObject(parent), m_files(plasmaSettingsFiles()),
          m_userFolder(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)),
          m_watcher(this), m_update(this, [this] { update(); }) {
        // Plasma saves its settings by writing a new file in place of the old: the
        // folder's change tells of it, and the file is watched again.
        if (QFileInfo(m_userFolder).isDir())
            m_watcher.addPath(m_userFolder);
        connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this,
                [this] { m_update.schedule(); });
        connect(&m_watcher, &QFileSystemWatcher::fileChanged, this,
                [this] { m_update.schedule(); });
        update();
    }

private:
    void update() {
        const QFileInfo user(m_files.value(0));
        const auto stamp =
            std::pair{user.exists() ? user.lastModified() : QDateTime(), user.size()};
        if (m_read && stamp == m_stamp)
            return;
        m_read = true;
        m_stamp = stamp;
        if (user.exists() && !m_watcher.files().contains(user.filePath()))
            m_watcher.addPath(user.filePath());

        std::vector<std::unique_ptr<QSettings>> settings;
        for (const QString& file : m_files)
            if (QFileInfo(file).isReadable())
                settings.push_back(std::make_unique<QSettings>(file, QSettings::IniFormat));
        m_palette.give(
            plasmaPalette([&](const QString& group, const QString& key) -> std::optional<QColor> {
                for (const auto& file : settings) {
                    const QVariant value = file->value(group + QLatin1Char('/') + key);
                    if (value.isValid())
                        return plasmaColour(value.toStringList().join(QLatin1Char(',')));
                }
                return std::nullopt;
            }));
    }

    const QStringList m_files;
    const QString m_userFolder;
    QFileSystemWatcher m_watcher;
    Coalesced m_update;
    bool m_read = false;
    std::pair<QDateTime, qint64> m_stamp;
    PaletteKeeper m_palette;
};

// Whether KDE's platform theme for Qt 6 is installed: Qt then takes Plasma's colours from
// it, and follows their changes, and the program leaves them to it.
bool plasmaThemeInstalled() {
    for (const QString& folder : QCoreApplication::libraryPaths())
        if (QFileInfo::exists(folder + QLatin1String("/platformthemes/KDEPlasmaPlatformTheme6.so")))
            return true;
    return false;
}

} // namespace

Follower followerFor(QByteArrayView desktops, QByteArrayView theme, bool plasmaThemeInstalled) {
    // The names of Qt's own themes for these desktops are what Qt chooses by itself; a
    // theme of the user's own choice keeps the colours that it gives.
    const bool gtk = theme == "gtk3" || theme == "gnome";
    if (!theme.isEmpty() && !gtk && theme != "kde")
        return Follower::None;
    const QList<QByteArray> names = desktops.toByteArray().split(':');
    if (names.contains("GNOME") && theme != "kde")
        return Follower::Gnome;
    if (names.contains("KDE") && !gtk && !plasmaThemeInstalled)
        return Follower::Plasma;
    if (names.contains("XFCE") && theme != "kde")
        return Follower::Xfce;
    return Follower::None;
}

QObject* follow(Follower follower) {
    switch (follower) {
    case Follower::None:
        return nullptr;
    case Follower::Gnome:
        return new SettingsFollower<GnomeColourSettings>(qApp, gnomesChoice);
    case Follower::Plasma:
        return new PlasmaColoursFollower(qApp);
    case Follower::Xfce:
        return new SettingsFollower<XfceColourSettings>(qApp, xfcesChoice);
    }
    return nullptr;
}

void followDesktopColours() {
    const QByteArray desktops = qgetenv("XDG_CURRENT_DESKTOP");
    // Away from these desktops this costs two looks at the environment.
    if (!desktops.contains("GNOME") && !desktops.contains("KDE") && !desktops.contains("XFCE"))
        return;
    follow(followerFor(desktops, qgetenv("QT_QPA_PLATFORMTHEME"), plasmaThemeInstalled()));
}

} // namespace controls::appearance
