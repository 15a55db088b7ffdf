#include "platform/startup/FontConfiguration.h"

#include <fontconfig/fontconfig.h>

namespace controls::startup {

// FcInit loads the system's files and the user's own, then makes a further pass over
// every template in conf.avail, whose result only fc-conflist reads: a tenth of the
// program's start-up. This loads the configuration as FcInit does without that pass,
// and Qt's own FcInit then finds it in place. Should anything fail, Qt's FcInit does
// it all. Fontconfig comes with Qt's GUI library.
void loadFontConfiguration() {
    if (FcConfig* config = FcConfigCreate()) {
        if (FcConfigParseAndLoad(config, nullptr, FcTrue) && FcConfigBuildFonts(config))
            FcConfigSetCurrent(config);
        FcConfigDestroy(config); // The current configuration holds a reference of its own.
    }
}

} // namespace controls::startup
