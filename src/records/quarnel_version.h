#pragma once

#include "errors/json_reader.h"

#include <qcoro/qcorotask.h>

namespace quarnel {

// A version text and its comparison number major × 1,000,000 + minor × 1,000
// + patch (0, with an error log line, when the text cannot be read).
class QuarnelVersion {
public:
    qint64 number = 0;
    QString version;

    explicit QuarnelVersion(QString versionText = {});

    // Strict: "version" must be a string.
    static QuarnelVersion fromJson(const Json& obj);
    // The running application's own version.
    static QCoro::Task<QuarnelVersion> currentAppVersion();

    // {"version":…}
    Json toJson() const;
    QString toString() const { return version; }

    auto operator<=>(const QuarnelVersion& other) const { return number <=> other.number; }
    bool operator==(const QuarnelVersion& other) const { return number == other.number; }
};

}  // namespace quarnel
