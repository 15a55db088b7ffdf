#include "platform/qt/startup/FontConfiguration.h"

#include "platform/qt/support/LoadedLibrary.h"

#include <fontconfig/fontconfig.h>

namespace controls::startup {

// FcInit loads the system's files and the user's own, then makes a further pass over
// every template in conf.avail, whose result only fc-conflist reads: a tenth of the
// program's start-up. This loads the configuration as FcInit does without that pass,
// and Qt's own FcInit then finds it in place. Should anything fail, Qt's FcInit does
// it all. Fontconfig comes with Qt's GUI library (LoadedLibrary.h).
void loadFontConfiguration() {
    static const auto create = CONTROLS_LOADED_FUNCTION(FcConfigCreate);
    static const auto parseAndLoad = CONTROLS_LOADED_FUNCTION(FcConfigParseAndLoad);
    static const auto buildFonts = CONTROLS_LOADED_FUNCTION(FcConfigBuildFonts);
    static const auto setCurrent = CONTROLS_LOADED_FUNCTION(FcConfigSetCurrent);
    static const auto destroy = CONTROLS_LOADED_FUNCTION(FcConfigDestroy);
    if (!create || !parseAndLoad || !buildFonts || !setCurrent || !destroy)
        return;
    if (FcConfig* config = create()) {
        if (parseAndLoad(config, nullptr, FcTrue) && buildFonts(config))
            setCurrent(config);
        destroy(config); // The current configuration holds a reference of its own.
    }
}

} // namespace controls::startup
