#pragma once

#include <QString>

namespace quarnel {

// Hands a web or mail address to the system's default handler. Only "https",
// "http" and "mailto" are passed on: an address from the service could name a
// local file or another program's scheme, which is refused and logged.
// Returns whether the address was handed over: false when refused or when
// the desktop has no program for it (no browser, no mail program).
bool openUrlInBrowser(const QString& url);

bool isOpenableUrl(const QString& url);

}  // namespace quarnel
