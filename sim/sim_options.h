#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace quarnel::sim {

// One forced answer: either a success body or an error of one class.
struct FaultSpec {
    QString procedure;
    QString errorClass;  // "platform", "sdk", "generic"; empty for a forced success
    QString code;        // platform code, sdk integer code, or generic error text
    QString message;     // optional message (stack text for "generic")
    QString dataJson;    // forced success body (answer command)
};

// Parses "<class> <code> [message]" words for an error override. Returns the
// reason on failure.
std::optional<QString> parseFault(const QString& procedure, const QString& errorClass,
                                  const QString& code, const QString& message, FaultSpec* out);

// Everything the command line can set.
struct SimOptions {
    QString rpcPath;                 // base path; "_tx" / "_rx" appended
    QString scenarioPath;            // empty: the built-in scenario
    std::optional<QString> commit;   // reported ciCommitSHA (default: the build's)
    bool omitCommit = false;         // leave "ciCommitSHA" out of service info
    std::optional<QString> prebootError;
    std::optional<QString> latestVersion;
    std::optional<QString> signedIn;  // e-mail of an account signed in at start
    int latencyMs = 0;
    // Requests taken and never answered: every one ("*"), or those of the
    // procedures named.
    QStringList hang;
    int chunkBytes = 0;
    int chunkPauseMs = 2;
    int dropAfter = 0;       // drop the link once after this many requests (0: never)
    int routeActiveMs = 1500;
    int routeStopMs = 500;
    int reconnectMs = -1;    // -1: same as routeActiveMs
    int loseRouteAfterMs = -1;  // lose every privacy route this long after it is up (-1: never)
    int restartMs = 1000;
    quint32 shuffle = 1;
    bool quiet = false;
    bool quitOnEof = false;
    bool dumpScenario = false;
    QList<FaultSpec> faults;  // forced errors, every call
};

// Parses the arguments (program name first). On a bad value prints the reason
// to stderr and returns nothing; --help and --version print and exit.
std::optional<SimOptions> parseOptions(const QStringList& arguments);

}  // namespace quarnel::sim
