#include "platform/StartUp.h"

#include "resources/IconPixels.h"

#include <QEvent>
#include <QImage>
#include <QPixmap>
#include <QToolButton>

#include <dlfcn.h>
#include <fontconfig/fontconfig.h>

#include <utility>

namespace controls::startup {

namespace {

// The fontconfig functions that the start needs. Fontconfig comes loaded with Qt's
// GUI library, so they are found among the loaded libraries rather than linked: a
// library linked by the program itself would lengthen every symbol lookup of every
// library at load time. Any that is missing is null.
template <class Function> Function* loadedFunction(const char* name) {
    return reinterpret_cast<Function*>(dlsym(RTLD_DEFAULT, name));
}

// Gives a menu bar's extension button its icon whenever it shows without one: at its
// first show, and after a change of style, when the bar asks the style again.
class IconWhenShown final : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* button = static_cast<QToolButton*>(watched);
        if (event->type() == QEvent::Show && button->icon().isNull())
            button->setIcon(button->style()->standardIcon(
                QStyle::SP_ToolBarHorizontalExtensionButton, nullptr, button));
        return false;
    }
};

} // namespace

// FcInit loads the system's files and the user's own, then makes a further pass over
// every template in conf.avail, whose result only fc-conflist reads: a tenth of the
// program's start-up. This loads the configuration as FcInit does without that pass,
// and Qt's own FcInit then finds it in place. Should anything fail, Qt's FcInit does
// it all.
void loadFontConfiguration() {
    auto* create = loadedFunction<decltype(FcConfigCreate)>("FcConfigCreate");
    auto* parseAndLoad = loadedFunction<decltype(FcConfigParseAndLoad)>("FcConfigParseAndLoad");
    auto* buildFonts = loadedFunction<decltype(FcConfigBuildFonts)>("FcConfigBuildFonts");
    auto* setCurrent = loadedFunction<decltype(FcConfigSetCurrent)>("FcConfigSetCurrent");
    auto* destroy = loadedFunction<decltype(FcConfigDestroy)>("FcConfigDestroy");
    if (!create || !parseAndLoad || !buildFonts || !setCurrent || !destroy)
        return;
    if (FcConfig* config = create()) {
        if (parseAndLoad(config, nullptr, FcTrue) && buildFonts(config))
            setCurrent(config);
        destroy(config); // The current configuration holds a reference of its own.
    }
}

// Built from pixels, the icon costs no image reader and none of the plugins that a
// reader looks for.
QIcon programIcon() {
    QIcon icon;
    for (const auto& [pixels, size] : {std::pair{icon::pixels16, 16}, {icon::pixels32, 32}}) {
        const QImage image(reinterpret_cast<const uchar*>(pixels), size, size,
                           QImage::Format_ARGB32);
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

void giveIconWhenShown(QToolButton* extension) {
    extension->installEventFilter(new IconWhenShown(extension));
}

} // namespace controls::startup
