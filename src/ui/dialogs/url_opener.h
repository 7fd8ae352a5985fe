#pragma once

#include <QString>

#include <functional>

namespace quarnel {

// How the screens open web pages: openUrlInBrowser unless replaced. Tests
// replace it to see the addresses without starting a browser.
using ScreenUrlOpener = std::function<bool(const QString& url)>;

bool openUrl(const QString& url);
// An empty opener restores openUrlInBrowser.
void setScreenUrlOpener(ScreenUrlOpener opener);

// https://<host><path>
QString consoleUrl(const QString& path);
QString downloadUrl(const QString& path);

}  // namespace quarnel
