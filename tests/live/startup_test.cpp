// What the program does at start instead of Qt's defaults gives the same program: the
// font configuration that the start loads is fontconfig's own, with the user's files.

#include "platform/qt/startup/FontConfiguration.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <fontconfig/fontconfig.h>

using namespace controls;

namespace {

// The files of a configuration's fonts.
QSet<QString> fontFiles(FcConfig* config) {
    QSet<QString> files;
    if (FcFontSet* fonts = FcConfigGetFonts(config, FcSetSystem)) {
        for (int i = 0; i < fonts->nfont; ++i) {
            FcChar8* file = nullptr;
            if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) == FcResultMatch)
                files << QString::fromUtf8(reinterpret_cast<const char*>(file));
        }
    }
    return files;
}

// The font that a configuration gives for a request ("sans-serif:lang=ru"): its file
// and its index in the file.
QString match(FcConfig* config, const char* request) {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(request));
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* found = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (!found)
        return QStringLiteral("(none)");
    FcChar8* file = nullptr;
    int index = 0;
    FcPatternGetString(found, FC_FILE, 0, &file);
    FcPatternGetInteger(found, FC_INDEX, 0, &index);
    const QString answer =
        QString::fromUtf8(reinterpret_cast<const char*>(file)) + u'#' + QString::number(index);
    FcPatternDestroy(found);
    return answer;
}

} // namespace

class StartUpTest : public QObject {
    Q_OBJECT

private slots:
    // Fontconfig keeps state of its own until it is told to end; this test is its only
    // user here (no GUI application), so it ends it, and a leak check sees nothing.
    void cleanupTestCase() { FcFini(); }

    // The configuration that the start loads, against the one that fontconfig's FcInit
    // loads: the same fonts, and the same font for every request, with a user's own
    // file that changes what a family gives.
    void theStartLoadsFontconfigsOwnConfiguration() {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QVERIFY(QDir(home.path()).mkpath(QStringLiteral("fontconfig")));
        QFile userFile(home.filePath(QStringLiteral("fontconfig/fonts.conf")));
        QVERIFY(userFile.open(QIODevice::WriteOnly));
        userFile.write(R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <match target="pattern">
    <test name="family"><string>sans-serif</string></test>
    <edit name="family" mode="prepend" binding="strong"><string>DejaVu Serif</string></edit>
  </match>
</fontconfig>
)");
        userFile.close();
        qputenv("XDG_CONFIG_HOME", home.path().toUtf8());

        FcConfig* before = FcConfigReference(nullptr);
        startup::loadFontConfiguration();
        FcConfig* loaded = FcConfigReference(nullptr);
        QVERIFY2(loaded != before, "the start loaded no configuration of its own");
        FcConfig* fontconfigs = FcInitLoadConfigAndFonts();
        QVERIFY(fontconfigs);

        const QSet<QString> files = fontFiles(loaded);
        QVERIFY(!files.isEmpty());
        QCOMPARE(files, fontFiles(fontconfigs));
        QCOMPARE(match(loaded, "sans-serif"), match(fontconfigs, "DejaVu Serif"));
        for (const char* request :
             {"sans-serif", "serif", "monospace", "sans-serif:lang=ru", "sans-serif:lang=ar",
              "sans-serif:lang=he", "sans-serif:lang=el", "Noto Sans:bold", "Cantarell"})
            QCOMPARE(match(loaded, request), match(fontconfigs, request));

        FcConfigDestroy(fontconfigs);
        FcConfigDestroy(loaded);
        FcConfigDestroy(before);
        qunsetenv("XDG_CONFIG_HOME");
    }
};

QTEST_GUILESS_MAIN(StartUpTest)
#include "startup_test.moc"
