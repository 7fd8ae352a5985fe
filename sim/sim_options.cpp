/*
 * Turns the command line into one filled SimOptions value, or into a message on stderr and an
 * empty result. Qt's parser first checks the syntax, then help and version print and exit, and
 * only after that are the values converted and range-checked. Options that were not given keep the
 * defaults from the struct's initialisers. The check for a forced error is shared with the
 * console's "error" command, so both entry points accept the same classes and codes.
 */
#include "sim_options.h"

#include "config/config.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>

#include <cstdio>

namespace quarnel::sim {

namespace {

// Printed verbatim after Qt's own option list; the line break right after the opening delimiter
// leaves a blank line between the two. The command list here is separate from the short one the
// console prints for "help", so a new or changed command has to be entered in both.
const char* kEpilogue = R"(
Endpoints:
  The simulator binds and listens on two Unix-domain stream sockets,
  <RPC path>_tx (it writes there) and <RPC path>_rx (it reads there), and takes
  one client on each. Lines are UTF-16LE text ending in CR LF. The RPC path is
  --rpc-path, else QUARNEL_RPC_PATH, else $XDG_RUNTIME_DIR/quarneld. A missing
  folder is created with mode 0700. Stale socket files are removed at start
  (a live service on the same path is refused) and at exit.

Standard output (one line each, for scripts to wait on):
  READY <rpc path>           both endpoints listen (again after a restart)
  LINK UP | LINK DOWN        a client connected on both endpoints / went away
  REQ <procedure>            a request arrived
  EVENT <routeId> <status>   a route status event was written
  RESTARTING                 the endpoints closed for a service restart
  OK <command> | ERR <text>  the answer to a command on standard input
  STOPPED                    the endpoints are closed and the program ends
The service's own log (the one get_log answers) is copied to standard error
unless --quiet. Exit status: 0 after stop/SIGINT/SIGTERM, 1 when the endpoints
cannot be opened, 2 for bad options or a bad scenario.

Commands on standard input (one per line):
  drop                       close the client's link now (endpoints stay open)
  restart                    close both endpoints, reopen after --restart-ms
  stop | quit                exit cleanly (SIGINT and SIGTERM do the same)
  answer <procedure> <json>  answer the next call of <procedure> with <json>
  answer-always <procedure> <json>   ... every call
  error <procedure> <class> <code> [message]   fail the next call of
                             <procedure>: class platform (code e.g. ERR_NETWORK),
                             sdk (integer code, e.g. 1031) or generic (code =
                             the error text, message = the stack text)
  error-always <procedure> <class> <code> [message]   ... every call
  clear [procedure]          forget forced answers and errors
  event <json>               write an event whose data is <json>
  lose-route                 lose the privacy route: it reconnects when auto
                             reconnect is on, otherwise it goes away
  signout                    end the signed-in session (as if it expired)
  latency <ms>               extra delay before every answer
  hang [procedure]           take requests and never answer them: every one,
                             or those of <procedure>
  unhang                     answer again (requests taken meanwhile stay
                             unanswered)
  commit <id>                report another commit identifier
  preboot <text> | preboot - set or clear the reported pre-boot error
  latest <version>           report another latest version
  status                     print the link, user and routes on one line
  help                       list the commands
SIGUSR1 drops the client's link like "drop".

Scenario (JSON object, every member optional; see --dump-scenario):
  "accounts": [ { "email", "password" (absent: no password sign-in),
      "verified" (false: ERR_USER_NOT_VERIFIED), "mfaCode" (six digits: second
      factor required), "sso": { "type", "redirectUri", "pollsUntilDone" }
      (absent: ERR_SSO_NOT_CONFIGURED), "user": the user object answered by
      get_platform_user_info } ]
  "nodes": { "pu": [...], "master": [...], "farnode": [...] }, each node
      { "_id", "address", "masterCompatible", "status": { "active" },
        "location": { "country", "lat", "lng" } } with lat/lng written with a
      fraction (52.0, not 52); further members are sent along unchanged
  "serviceAccesses": [ { "_id", "nickname", "publicIP", "localIP",
      "localURIs" (optional), "status": { "active" }, "tenant": { "name" } } ]
  "latestVersion": "x.y.z" or null (null: the build's own version)
  "sdkConfig": { "logLevel", "sdkNodePort" }
  "connectionSettings": { "autoReconnect", "killSwitch" }
)";

// Reads an optional integer option, with min as the lowest accepted value. False means that a bad
// value was given and already reported, not that the option was absent.
bool readInt(const QCommandLineParser& p, const QString& name, int min, int* out) {
    // An absent option leaves *out alone, so the struct's default survives. That is how a value
    // below min can remain in force: --drop-after 0 is refused, yet leaving the option out keeps
    // 0, which means never.
    if (!p.isSet(name)) return true;
    bool ok = false;
    // The whole text must be a decimal int: "10ms", "1.5" and numbers beyond the int range all
    // clear the flag.
    const int v = p.value(name).toInt(&ok);
    if (!ok || v < min) {
        std::fprintf(stderr, "quarneld-sim: --%s needs an integer >= %d\n", qPrintable(name), min);
        return false;
    }
    *out = v;
    return true;
}

}  // namespace

// The result reads the other way round from a success flag: a string is the reason for refusal,
// nullopt means accepted. *out is written only after all the checks have passed, so a refused
// fault leaves it as it was.
std::optional<QString> parseFault(const QString& procedure, const QString& errorClass,
                                  const QString& code, const QString& message, FaultSpec* out) {
    if (procedure.isEmpty()) return QStringLiteral("missing procedure");
    if (errorClass != "platform" && errorClass != "sdk" && errorClass != "generic")
        return QStringLiteral("error class must be platform, sdk or generic");
    if (code.isEmpty()) return QStringLiteral("missing code");
    // Only the form is checked and the number is thrown away, because the code is stored as text
    // for all three classes. "1031" passes; "ERR_NETWORK" is fine for platform but refused here.
    if (errorClass == "sdk") {
        bool ok = false;
        code.toInt(&ok);
        if (!ok) return QStringLiteral("an sdk code is an integer");
    }
    out->procedure = procedure;
    out->errorClass = errorClass;
    out->code = code;
    out->message = message;
    // Removes a success body left from earlier use of *out, since this entry describes an error.
    out->dataJson.clear();
    return std::nullopt;
}

std::optional<SimOptions> parseOptions(const QStringList& arguments) {
    QCommandLineParser p;
    p.setApplicationDescription(
        "Plays the local quarneld service for the Quarnel Orlix client: answers every\n"
        "procedure from a scenario, builds privacy routes and tunnels with status events.");
    // Declared by hand and tested below through this object, where kEpilogue is added to the
    // generated help.
    const QCommandLineOption help({"h", "help"}, "Show this help.");
    p.addOption(help);
    p.addVersionOption();
    // An entry with a third string takes a value; one without is a plain flag. The lookups below
    // repeat these names as strings, so a renamed option must be changed there too. Defaults
    // quoted in the descriptions are only text: the effective ones are set in SimOptions.
    p.addOptions({
        {"rpc-path", "Base path of the two endpoints (default: QUARNEL_RPC_PATH or $XDG_RUNTIME_DIR/quarneld).", "path"},
        {"scenario", "Scenario JSON file (default: the built-in one).", "file"},
        {"dump-scenario", "Print the built-in scenario and exit."},
        {"commit", "Report this commit identifier in get_service_info (default: the first six characters of the build's).", "id"},
        {"no-commit", "Leave ciCommitSHA out of get_service_info."},
        {"preboot-error", "Report this pre-boot error in get_service_info.", "text"},
        {"latest-version", "Report this latest version (e.g. 99.0.0 for a newer one).", "version"},
        {"signed-in", "Start with this scenario account signed in.", "email"},
        {"latency-ms", "Extra delay before every answer (default 0).", "ms"},
        {"hang", "Take requests and never answer them: those of PROCEDURE, or every one with '*'. Repeatable.",
         "procedure"},
        {"fail", "Fail every call of a procedure: PROCEDURE=CLASS:CODE[:MESSAGE], e.g. "
                 "do_route_start=sdk:1031:Tunnel refused or get_platform_user_info=platform:ERR_NETWORK. Repeatable.",
         "failure"},
        {"drop-after", "Drop the link once, right after answering this many requests.", "n"},
        {"chunk-bytes", "Write output in pieces of this many bytes (odd values split UTF-16 code units).", "n"},
        {"chunk-pause-ms", "Pause between pieces with --chunk-bytes (default 2).", "ms"},
        {"route-active-ms", "Delay from PENDING_START to ROUTE_ACTIVE (default 1500).", "ms"},
        {"route-stop-ms", "Delay from PENDING_STOP to the route's removal (default 500).", "ms"},
        {"reconnect-ms", "Delay from RECONNECTING back to ROUTE_ACTIVE (default: --route-active-ms).", "ms"},
        {"lose-route-after", "Lose each privacy route this long after it became active (once per route).", "ms"},
        {"restart-ms", "How long the endpoints stay closed on a restart (default 1000).", "ms"},
        {"shuffle", "Starting value of the random node choice (default 1).", "n"},
        {"quiet", "Do not copy the service log to standard error."},
        {"quit-on-eof", "Exit when standard input ends (for test harnesses)."},
    });

    // parse() only reports a problem, whereas process() would end the program itself; this way the
    // caller gets the empty result and decides.
    if (!p.parse(arguments)) {
        std::fprintf(stderr, "quarneld-sim: %s\n", qPrintable(p.errorText()));
        return std::nullopt;
    }
    // Handled before any value is checked, so --help works even next to a bad value such as
    // --latency-ms x. An unknown option has already failed above.
    if (p.isSet(help)) {
        std::fputs(qPrintable(p.helpText()), stdout);
        std::fputs(kEpilogue, stdout);
        std::exit(0);
    }
    // showVersion() prints and exits; it does not return.
    if (p.isSet("version")) p.showVersion();
    if (!p.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "quarneld-sim: unexpected argument %s\n", qPrintable(p.positionalArguments().first()));
        return std::nullopt;
    }

    SimOptions o;
    // A given option wins even when its value is empty, so an empty --rpc-path ends in the error
    // below instead of falling back to the configured path.
    o.rpcPath = p.isSet("rpc-path") ? p.value("rpc-path") : QString::fromStdString(Config::RPC_PATH());
    if (o.rpcPath.isEmpty()) {
        std::fprintf(stderr, "quarneld-sim: empty RPC path\n");
        return std::nullopt;
    }
    o.scenarioPath = p.value("scenario");
    o.dumpScenario = p.isSet("dump-scenario");
    // Set only when given, so that nullopt keeps meaning "use the default" and stays distinct from
    // a value the user supplied.
    if (p.isSet("commit")) o.commit = p.value("commit");
    o.omitCommit = p.isSet("no-commit");
    if (p.isSet("preboot-error")) o.prebootError = p.value("preboot-error");
    if (p.isSet("latest-version")) o.latestVersion = p.value("latest-version");
    if (p.isSet("signed-in")) o.signedIn = p.value("signed-in");
    // Collects every occurrence in the order given; "*" is passed on as it stands, without being
    // interpreted here.
    o.hang = p.values("hang");
    o.quiet = p.isSet("quiet");
    o.quitOnEof = p.isSet("quit-on-eof");
    // The chain stops at the first bad value, so one run reports one bad integer. Values already
    // stored in o are dropped with it.
    if (!readInt(p, "latency-ms", 0, &o.latencyMs) || !readInt(p, "drop-after", 1, &o.dropAfter) ||
        !readInt(p, "chunk-bytes", 1, &o.chunkBytes) || !readInt(p, "chunk-pause-ms", 0, &o.chunkPauseMs) ||
        !readInt(p, "route-active-ms", 0, &o.routeActiveMs) || !readInt(p, "route-stop-ms", 0, &o.routeStopMs) ||
        !readInt(p, "reconnect-ms", 0, &o.reconnectMs) || !readInt(p, "lose-route-after", 0, &o.loseRouteAfterMs) ||
        !readInt(p, "restart-ms", 0, &o.restartMs))
        return std::nullopt;
    // Read apart from the others because the full unsigned 32-bit range is allowed: 4294967295 is
    // accepted here but would fail readInt.
    if (p.isSet("shuffle")) {
        bool ok = false;
        o.shuffle = p.value("shuffle").toUInt(&ok);
        if (!ok) {
            std::fprintf(stderr, "quarneld-sim: --shuffle needs a non-negative integer\n");
            return std::nullopt;
        }
    }
    // Has to follow the integer parsing, since it copies the final routeActiveMs.
    // --route-active-ms 200 alone gives a reconnect delay of 200 too, while an explicit
    // --reconnect-ms 0 stays 0; a negative value can only be the untouched default.
    if (o.reconnectMs < 0) o.reconnectMs = o.routeActiveMs;

    // The code may not contain a colon but the message may: "do_route_start=generic:boom:a:b"
    // gives code "boom" and message "a:b". The dot option lets a message span several lines.
    // Procedure names are limited to lower-case letters and underscores here, a limit parseFault
    // itself does not set.
    static const QRegularExpression faultRe(QStringLiteral("^([a-z_]+)=([a-z]+):([^:]+)(?::(.*))?$"),
                                            QRegularExpression::DotMatchesEverythingOption);
    for (const QString& failure : p.values("fail")) {
        const auto m = faultRe.match(failure);
        FaultSpec f;
        // Starts out as the syntax error and is replaced by parseFault's verdict only when the
        // pattern matches; without a message the fourth capture is empty.
        std::optional<QString> err = QStringLiteral("expected PROCEDURE=CLASS:CODE[:MESSAGE]");
        if (m.hasMatch()) err = parseFault(m.captured(1), m.captured(2), m.captured(3), m.captured(4), &f);
        if (err) {
            std::fprintf(stderr, "quarneld-sim: --fail %s: %s\n", qPrintable(failure), qPrintable(*err));
            return std::nullopt;
        }
        // Repeated procedures are kept as separate entries, in command-line order.
        o.faults.append(f);
    }
    return o;
}

}  // namespace quarnel::sim
