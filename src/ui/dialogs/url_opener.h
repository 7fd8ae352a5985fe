#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace quarnel {

// How the screens open web pages: openUrlInBrowser unless replaced. Tests
// replace it to see the addresses without starting a browser.
using ScreenUrlOpener = std::function<bool(const QString& url)>;

// Opens `url`; when that fails, the window's alert bar says so and shows the
// address with an action that copies it, so the user can open it elsewhere.
bool openUrl(const QString& url);
// Opens `url` and says nothing when that fails: for a caller that explains
// the failure itself.
bool openUrlQuietly(const QString& url);
// An empty opener restores openUrlInBrowser.
void setScreenUrlOpener(ScreenUrlOpener opener);

// The alert of a failed open, in `context`'s window.
void showCouldNotOpen(QWidget* context, const QString& url);
// `url` as the alert shows it: a very long one loses its middle (the copy
// action still takes all of it).
QString shownAddress(const QString& url);

// https://<host><path>
QString consoleUrl(const QString& path);
QString downloadUrl(const QString& path);

}  // namespace quarnel
