/*
 * Words the reconnect line and works out when its seconds next change; both functions must round
 * alike, or the countdown would skip or lag.
 */
#include "ui/screens/auth/reconnect_text.h"

#include "i18n/locale_settings.h"

namespace quarnel {

namespace {
// Rounds up: 2001 ms gives 3, 2000 gives 2, 1 gives 1, and 0 or -1 gives 0.
qint64 secondsShown(std::chrono::milliseconds left) { return (left.count() + 999) / 1000; }
}  // namespace

QString reconnectText(std::optional<std::chrono::milliseconds> untilNextTry, bool trying) {
    const auto& status = t().status;
    if (!trying && untilNextTry && secondsShown(*untilNextTry) > 0)
        return status.reconnecting_by_itself_next_try_in_seconds_s(QString::number(secondsShown(*untilNextTry)));
    // Due now, the try starts on the next turn of the event loop.
    if (trying || untilNextTry) return status.reconnecting_by_itself_trying_now;
    // No try is running or scheduled: callers hide the line on empty text.
    return {};
}

// From 2500 ms the wait is 500; on a whole second, or at zero or below, it is 1000, so a timer
// never spins on 0.
std::chrono::milliseconds untilReconnectTextChanges(std::chrono::milliseconds untilNextTry) {
    const qint64 intoSecond = untilNextTry.count() % 1000;
    return std::chrono::milliseconds(intoSecond > 0 ? intoSecond : 1000);
}

}  // namespace quarnel
