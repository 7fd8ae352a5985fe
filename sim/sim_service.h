#pragma once

#include "scenario.h"
#include "sim_link.h"
#include "sim_options.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRandomGenerator>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <map>
#include <optional>

namespace quarnel::sim {

// The simulated quarneld: answers every request line of the link with one
// response line, keeps the session, routes and configuration, and writes a
// route status event for every change.
class SimService : public QObject {
    Q_OBJECT
public:
    SimService(SimOptions options, Scenario scenario, QObject* parent = nullptr);
    ~SimService() override;

    // Opens the endpoints; prints READY on success.
    bool start(QString* error);
    // Closes the endpoints (socket files removed).
    void shutdown();

    // ---- controls for scripting ----
    void drop();
    void restart();
    void forceAnswer(const QString& procedure, Json data, bool always);
    void forceError(const FaultSpec& fault, bool always);
    void clearForced(const QString& procedure);
    void writeEvent(const Json& data);
    // Empty on success, otherwise why nothing was lost.
    QString loseRoute();
    void signOut();
    void setLatency(int ms) { options_.latencyMs = ms; }
    // Never answers the requests of `procedure` from now on (empty: every request).
    void hang(const QString& procedure) { options_.hang.append(procedure.isEmpty() ? QStringLiteral("*") : procedure); }
    void unhang() { options_.hang.clear(); }
    void setCommit(const QString& commit) {
        options_.commit = commit;
        options_.omitCommit = false;
    }
    void setPrebootError(std::optional<QString> text) { options_.prebootError = std::move(text); }
    void setLatestVersion(const QString& v) { options_.latestVersion = v; }
    QString statusLine() const;

Q_SIGNALS:
    // One line for standard output (READY, LINK UP, REQ ..., EVENT ...).
    void notice(const QString& line);

private:
    struct Outcome {
        Json data = Json::object();
        QString errorClass;  // empty on success
        std::vector<std::function<void()>> after;  // run once the answer is written
    };
    struct Route {
        qint64 id = 0;
        bool privacy = true;
        Json positions = Json::object();  // pu1, pu2, ps1, ps2, pr
        QString status;
        Json service = nullptr;
        bool autoReconnect = false;
        bool killSwitch = false;
        bool lost = false;  // --lose-route-after fired once already
        QPointer<QTimer> timer;
    };
    using Handler = Outcome (SimService::*)(const Json& body);

    void onLine(const QString& line);
    void answer(const QString& reqId, const QString& procedure, const Json& body, quint64 generation);
    void writeResponse(const QString& reqId, const Outcome& outcome);
    std::optional<Outcome> forcedOutcome(const QString& procedure);
    void doRestart();
    void reopen();

    // log
    void log(char level, const QString& text);
    QString configText() const;

    // routes
    Json routeJson(const Route& r) const;
    void setStatus(qint64 id, const QString& status);
    void removeRoute(qint64 id);
    void schedule(qint64 id, int ms, std::function<void()> fn);
    void becomeActive(qint64 id);
    void loseRouteNow(qint64 id);
    std::optional<qint64> privacyRouteId() const;

    static Outcome platformError(const QString& code, const QString& message = {});
    static Outcome sdkError(int code, const QString& message);
    static Outcome genericError(const QString& error, const QString& stack);

    bool signedIn() const { return signedIn_ != nullptr; }

    // procedures
    Outcome getServiceInfo(const Json&);
    Outcome getNodesList(const Json&);
    Outcome getNodesCountry(const Json&);
    Outcome getConnectionSettings(const Json&);
    Outcome setConnectionSettings(const Json&);
    Outcome getSdkConfig(const Json&);
    Outcome setSdkConfig(const Json&);
    Outcome getAllRoutes(const Json&);
    Outcome getRoute(const Json&);
    Outcome routeStart(const Json&);
    Outcome routeStop(const Json&);
    Outcome getLog(const Json&);
    Outcome restartService(const Json&);
    Outcome getLatestVersion(const Json&);
    Outcome userLogin(const Json&);
    Outcome userMfa(const Json&);
    Outcome userLogout(const Json&);
    Outcome userSsoLogin(const Json&);
    Outcome userSsoGetToken(const Json&);
    Outcome userInfo(const Json&);
    Outcome userSignup(const Json&);
    Outcome userAccesses(const Json&);
    Outcome startPrivacy(const Json& body);
    Outcome startTunnel(const Json& body);
    Outcome signedInAnswer(const Account& account);

    SimOptions options_;
    Scenario scenario_;
    SimLink link_;
    QHash<QString, Handler> handlers_;
    quint64 generation_ = 0;  // bumped whenever the client's link ends
    int requests_ = 0;
    int answered_ = 0;
    bool droppedOnce_ = false;
    bool restarting_ = false;

    const Account* signedIn_ = nullptr;
    QHash<QString, QString> pendingMfa_;  // mfaId -> e-mail
    struct SsoPending {
        QString email;
        int polls = 0;
    };
    QHash<QString, SsoPending> ssoSessions_;
    bool autoReconnect_ = false;
    bool killSwitch_ = false;
    Json storedConfig_;   // what get_sdk_config answers
    Json activeConfig_;   // the one in force (until the next restart)
    std::map<qint64, Route> routes_;
    qint64 nextRouteId_ = 1;
    QRandomGenerator rng_;

    struct Forced {
        FaultSpec failure;
        bool always = false;
    };
    QList<Forced> forced_;
    QStringList log_;
};

}  // namespace quarnel::sim
