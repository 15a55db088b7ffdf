#include "platform/startup/FontConfiguration.h"

#include <dlfcn.h>
#include <fontconfig/fontconfig.h>

namespace controls::startup {

namespace {

// The fontconfig functions that the start needs. Fontconfig comes loaded with Qt's
// GUI library, so they are found among the loaded libraries rather than linked: a
// library linked by the program itself would lengthen every symbol lookup of every
// library at load time. Any that is missing is null.
template <class Function> Function* loadedFunction(const char* name) {
    return reinterpret_cast<Function*>(dlsym(RTLD_DEFAULT, name));
}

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

} // namespace controls::startup
