#pragma once

namespace quarnel {

// Fontconfig reads the system's font configuration and caches (about 10 ms
// here) the first time a text is measured, on the UI thread. Nothing needs it
// before the theme is applied, so a worker reads it while the application
// object is built. No-ops where fonts do not come from fontconfig.

// Call first thing in main, before the application object; the application
// object's end waits for the worker.
void warmUpFontConfig();

// Waits for the worker, if one runs; call before the font database is first
// used. Without it, the first use would read the configuration a second time
// beside the worker.
void waitForFontConfig();

}  // namespace quarnel
