#pragma once

#include "protocol/channel_desktop.h"
#include "protocol/rpc_procedures.h"
#include "records/quarnel_node.h"
#include "records/quarnel_route.h"

#include <QList>
#include <QObject>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace quarnel {

// The one object through which the application talks to the service: owns
// the link (transport and channels), offers one asynchronous operation per
// procedure, raises error responses as typed exceptions and republishes
// route-status events on userRouteStatusEvent.
//
// Failures: QuarnelAPIException / QuarnelSDKException / QuarnelServiceError
// for error responses, JsonTypeError (or GeneralError) for malformed bodies,
// RPCLinkClosedError when the link ends before the answer (or no link is up),
// RPCTransportConnectError from start().
class RPCClient : public QObject {
    Q_OBJECT
public:
    // Opens an address in the default handler; returns whether it was handed over.
    using UrlOpener = std::function<bool(const QString& url)>;

    explicit RPCClient(QObject* parent = nullptr);
    ~RPCClient() override;

    // ---- lifecycle ----

    // Keeps the transport, builds the channels on it, starts it (throws
    // RPCTransportConnectError when the service cannot be reached), then
    // listens to the event stream. A link still held is retired first.
    QCoro::Task<void> start(std::unique_ptr<RPCTransport> transport);
    // Stops the current transport and waits for that; the link is released.
    QCoro::Task<void> stop();
    // Stops the current transport without waiting and removes every
    // subscriber of userRouteStatusEvent.
    void reset();
    // For good and at once, when the state objects wind down: calls in
    // flight fail, later calls and starts fail at once, and the link closes
    // without a wait.
    void abandon();

    RPCTransport* transport() const { return transport_.get(); }
    MethodChannelDesktop* channelMethod() const { return channelMethod_.get(); }
    EventChannelDesktop* channelEvent() const { return channelEvent_.get(); }

    // ---- service operations ----

    QCoro::Task<ServiceInfo> getServiceInfo();
    QCoro::Task<QList<QuarnelNode>> getListQnodes();
    QCoro::Task<QList<QuarnelNode>> getListMaster();
    QCoro::Task<QList<QuarnelNode>> getListFar();
    QCoro::Task<QList<QuarnelRoute>> getAllRoutes();
    QCoro::Task<std::optional<QuarnelRoute>> getRoute(qint64 routeId);
    QCoro::Task<RouteStartResponse> startPrivacyRoute(QuarnelRouteConstraint constraint);
    QCoro::Task<RouteStartResponse> startTunnelRoute(QuarnelTenantAccess access);
    QCoro::Task<void> stopRoute(qint64 routeId);
    // get_all_routes, then do_route_stop for every route at once; fails with
    // the first failure once all have finished.
    QCoro::Task<void> stopAllRoutes();
    QCoro::Task<void> setConnectionSettings(QuarnelSDKConnSettings settings);
    QCoro::Task<SDKConfig> getSDKConfig();
    QCoro::Task<void> setSDKConfig(SDKConfig config);
    QCoro::Task<ServiceLog> getServiceLog();
    QCoro::Task<void> restartService();
    QCoro::Task<QuarnelVersion> getLatestVersion();
    QCoro::Task<PlatformSigninResponse> userSignin(QString email, QString password);
    QCoro::Task<PlatformSigninResponse> userResponseMFA(QString mfaId, QString code);
    QCoro::Task<void> userSignout();
    QCoro::Task<SSOSession> userSSOLogin(QString email);
    QCoro::Task<SSOGetTokenResponse> userSSOGetToken(QString sessionId);
    QCoro::Task<QuarnelUser> getCurrentUser();
    QCoro::Task<QList<QuarnelTenantAccess>> getUserVeiledServices();
    // Opens the account console's sign-up page through the URL opener.
    QCoro::Task<void> userSignup();

    // The sign-up page: https://<console host>/auth/signup.
    static QString signupUrl();
    // The default opener only logs; the application sets the real one.
    void setUrlOpener(UrlOpener opener);

    // The common path of every procedure call. The request is read before
    // the first suspension, so a temporary may be passed.
    QCoro::Task<std::unique_ptr<IProcedureResponse>> _makeRPCRequest(const IProcedureRequest& request);

    // How a call's response envelope becomes its typed response: the
    // response, or the error it carries raised as its type. A malformed body
    // fails with GeneralError or JsonTypeError, never with another exception.
    // Success answers arrive read so already (see ResponseReader); this reads
    // the rest, on the owning thread.
    static std::unique_ptr<IProcedureResponse> readResult(RPCProcedureName procedure, const RPCResponseWrapper& response);
    // The route event in an event's data, if it is one; none for any other
    // event. A malformed route event fails with JsonTypeError.
    static std::optional<UserRouteEventArgs> readRouteEvent(const Json& data);

    // Text replacing secrets in log lines.
    static constexpr const char* kLogMask = "******";
    // Log lines show at most this many bytes of a message's JSON text,
    // followed by a note of the whole length when cut.
    static constexpr std::size_t kLogTextBytes = 4096;

Q_SIGNALS:
    // One route status change; subscribers run synchronously in connection order.
    void userRouteStatusEvent(const quarnel::UserRouteEventArgs& args);
    // The link ended on its own (service stopped or restarted). Emitted before
    // the client resets itself; the application shows the crash state and
    // later starts a new link. Not emitted for stop() or reset().
    void linkLost();

private:
    template <typename R>
    QCoro::Task<R> call(const IProcedureRequest& request);
    QCoro::Task<QList<QuarnelNode>> nodeList(QuarnelNodeCompat type);
    void handleEvent(const Json& data);
    void handleStreamDone();
    // Detaches from the current link and stops it in the background; the
    // returned task completes once it has stopped.
    QCoro::Task<void> retireLink();

    std::unique_ptr<RPCTransport> transport_;
    std::unique_ptr<MethodChannelDesktop> channelMethod_;
    std::unique_ptr<EventChannelDesktop> channelEvent_;
    QMetaObject::Connection eventConnection_;
    QMetaObject::Connection doneConnection_;
    UrlOpener urlOpener_;
    bool abandoned_ = false;
};

}  // namespace quarnel

Q_DECLARE_METATYPE(quarnel::UserRouteEventArgs)
