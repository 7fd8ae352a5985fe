#include "runtime/font_config_warm_up.h"

#if defined(QUARNEL_HAVE_FONTCONFIG)
#include <QCoreApplication>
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
    // The application object's end reads and frees fontconfig's configuration
    // too (Qt's font database): never beside the worker, also when a start
    // ends before any text is measured (a second instance).
    qAddPostRoutine(waitForFontConfig);
}

void waitForFontConfig() {
    if (warmUp().valid()) warmUp().get();
}

#else

void warmUpFontConfig() {}
void waitForFontConfig() {}

#endif

}  // namespace quarnel
