#include "runtime/font_config_warm_up.h"

#if defined(QUARNEL_HAVE_FONTCONFIG)
#include <fontconfig/fontconfig.h>

#include <future>
#endif

namespace quarnel {

#if defined(QUARNEL_HAVE_FONTCONFIG)

namespace {

// Destroyed at exit after waiting for the worker, so no exit path leaves it
// running or needs to join it.
std::future<void>& warmUp() {
    static std::future<void> future;
    return future;
}

}  // namespace

void warmUpFontConfig() {
    if (warmUp().valid()) return;
    warmUp() = std::async(std::launch::async, [] { FcInit(); });
}

void waitForFontConfig() {
    if (warmUp().valid()) warmUp().get();
}

#else

void warmUpFontConfig() {}
void waitForFontConfig() {}

#endif

}  // namespace quarnel
