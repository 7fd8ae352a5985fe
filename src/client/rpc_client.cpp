#include "client/rpc_client.h"

#include "client/call_deadlines.h"
#include "client/rpc_deadline_error.h"

#include "config/config.h"
#include "errors/general_error.h"
#include "errors/quarnel_api_exception.h"
#include "errors/quarnel_sdk_exception.h"
#include "errors/quarnel_service_error.h"
#include "protocol/json_log_writer.h"
#include "runtime/logger.h"
#include "runtime/one_shot.h"
#include "runtime/rpc_transport_errors.h"

#include <QTimer>

#include <array>
#include <exception>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace quarnel {

namespace {

const QString kSparkle = QString::fromUtf8("\u2728 [RPCClient] ");

// Secrets and what stands for a sign-in in progress: with a session's
// identifier or its identity-page address, someone reading the log could
// finish that sign-in. Masked in every request and answer.
constexpr std::array<std::string_view, 6> kSessionSecrets = {"password",     "mfaResponse", "mfaId",
                                                             "ssoSessionId", "sessionID",   "redirectUri"};
// Sign-in answers also: the marker in "value" stands where a token would be.
constexpr std::array<std::string_view, 7> kSigninAnswerSecrets = {
    "password", "mfaResponse", "mfaId", "ssoSessionId", "sessionID", "redirectUri", "value"};

// The log text of a message's JSON (secrets masked, then cut to the budget)
// and, when cut, a note of the whole message's length.
QString logText(const JsonLogWriter& writer, const std::function<std::size_t()>& wholeBytes) {
    std::string text = writer.text();
    if (writer.cut()) text += "\u2026 (cut; the message has " + std::to_string(wholeBytes()) + " bytes)";
    return QString::fromStdString(text);
}

// Completes `first` with the call's answer or failure, whenever that comes.
QCoro::Task<void> forwardAnswer(QCoro::Task<ReceivedEnvelope> call, OneShot<ReceivedEnvelope> first) {
    try {
        first.complete(co_await std::move(call));
    } catch (...) {
        first.fail(std::current_exception());
    }
}

// The call's answer, or RPCDeadlineError once `limit` has passed without
// one. The call itself stays with its channel: an answer that still comes
// completes nothing, and the link's end releases it otherwise.
QCoro::Task<ReceivedEnvelope> withinDeadline(QCoro::Task<ReceivedEnvelope> call, std::string wire,
                                             std::chrono::milliseconds limit) {
    OneShot<ReceivedEnvelope> first;
    {
        auto running = forwardAnswer(std::move(call), first);  // goes on by itself
    }
    QTimer timer;
    timer.setSingleShot(true);
    // A coarse timer may fire up to 5% early; a deadline is a promise of at least this long.
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, [first, wire, limit]() mutable {
        logger().e(QString::fromUtf8("RPCClient: %1 had no answer within %2 ms, giving up")
                       .arg(QString::fromStdString(wire))
                       .arg(limit.count()));
        first.fail(std::make_exception_ptr(RPCDeadlineError(wire, limit)));
    });
    if (!first.settled()) timer.start(limit);
    co_return co_await first;
}

bool answersWithSigninResult(RPCProcedureName procedure) {
    return procedure == RPCProcedureName::do_platform_user_login ||
           procedure == RPCProcedureName::do_platform_user_response_mfa ||
           procedure == RPCProcedureName::do_platform_user_sso_get_token;
}

}  // namespace

RPCClient::RPCClient(QObject* parent) : QObject(parent) {
    qRegisterMetaType<UserRouteEventArgs>();
    urlOpener_ = [](const QString& url) {
        logger().w(QString::fromUtf8("RPCClient: no URL opener set, not opening ") + url);
        return false;
    };
}

RPCClient::~RPCClient() { abandon(); }

void RPCClient::abandon() {
    abandoned_ = true;
    disconnect(eventConnection_);
    disconnect(doneConnection_);
    // Channels first: they hold a reference to the transport. The method
    // channel fails the calls still waiting as it goes.
    channelEvent_.reset();
    channelMethod_.reset();
    transport_.reset();
}

// ---- lifecycle ----

QCoro::Task<void> RPCClient::start(std::unique_ptr<RPCTransport> transport) {
    if (abandoned_) throw RPCLinkClosedError();
    if (transport_) {
        auto retiring = retireLink();
    }
    transport_ = std::move(transport);
    channelMethod_ = std::make_unique<MethodChannelDesktop>(*transport_);
    channelEvent_ = std::make_unique<EventChannelDesktop>(*transport_);
    RPCTransport* started = transport_.get();
    co_await started->start();
    if (transport_.get() != started) throw RPCLinkClosedError();  // reset while starting

    RPCEventStream* stream = channelEvent_->receiveBroadcastStream();
    eventConnection_ = connect(stream, &RPCEventStream::received, this, &RPCClient::handleEvent);
    doneConnection_ = connect(stream, &RPCEventStream::done, this, &RPCClient::handleStreamDone);
    if (stream->isDone()) handleStreamDone();
}

QCoro::Task<void> RPCClient::stop() {
    co_await retireLink();
}

void RPCClient::reset() {
    auto retiring = retireLink();
    disconnect(this, &RPCClient::userRouteStatusEvent, nullptr, nullptr);
}

QCoro::Task<void> RPCClient::retireLink() {
    // A deliberate stop is not a lost link: leave the stream first.
    disconnect(eventConnection_);
    disconnect(doneConnection_);
    // The channels stay until the transport has stopped, so that its
    // disconnect reaches them: calls still waiting fail instead of hanging.
    std::unique_ptr<RPCTransport> transport = std::move(transport_);
    std::unique_ptr<MethodChannelDesktop> method = std::move(channelMethod_);
    std::unique_ptr<EventChannelDesktop> events = std::move(channelEvent_);
    if (transport) {
        try {
            co_await transport->stop();
        } catch (const std::exception& e) {
            logger().e(QString::fromUtf8("RPCClient: stopping the transport failed: ") + QString::fromUtf8(e.what()));
        }
    }
    // Deferred: this may run inside one of the channels' or the transport's
    // own signals. Nothing of `this` is touched after the wait.
    if (method) method.release()->deleteLater();
    if (events) events.release()->deleteLater();
    if (transport) transport.release()->deleteLater();
}

std::optional<UserRouteEventArgs> RPCClient::readRouteEvent(const Json& event) {
    if (!event.is_object()) return std::nullopt;
    const auto type = event.find("type");
    if (type == event.end() || *type != "UserRouteStatus") return std::nullopt;
    return UserRouteEventArgs::fromJson(event);
}

void RPCClient::handleEvent(const Json& data) {
    JsonLogWriter text(kLogTextBytes, kSessionSecrets, kLogMask);
    text.value(data);
    // The whole length is not known without writing it all out.
    logger().d(QString::fromUtf8("Received real-time event: ") + QString::fromStdString(text.text()) +
               (text.cut() ? QString::fromUtf8("… (cut)") : QString()));
    std::optional<UserRouteEventArgs> args;
    try {
        args = readRouteEvent(data);
    } catch (const std::exception& e) {
        logger().e(QString::fromUtf8("RPCClient: dropping route event: ") + QString::fromUtf8(e.what()));
        return;
    }
    if (args) Q_EMIT userRouteStatusEvent(*args);
}

void RPCClient::handleStreamDone() {
    logger().e(QString::fromUtf8("RPCClient: the link to the service ended"));
    Q_EMIT linkLost();
    reset();
}

// ---- the common call path ----

QCoro::Task<std::unique_ptr<IProcedureResponse>> RPCClient::_makeRPCRequest(const IProcedureRequest& request) {
    const RPCProcedureName procedure = request.name();
    const char* wire = toWire(procedure);
    Json body = request.toJson();
    JsonLogWriter requestText(kLogTextBytes, kSessionSecrets, kLogMask);
    requestText.value(body);
    logger().d(kSparkle + QString::fromUtf8("invokeMethod<String>(") + QString::fromLatin1(wire) +
               QString::fromUtf8(", { \"json_data\": ") + logText(requestText, [&] { return dumpCompact(body).size(); }) +
               QString::fromUtf8(" })"));

    if (!channelMethod_) throw RPCLinkClosedError();
    // The answer comes read, off this thread: it is neither written out nor
    // parsed again here.
    const CallDeadlines::Limit limit = CallDeadlines::of(procedure);
    ReceivedEnvelope answer;
    if (limit)
        answer = co_await withinDeadline(channelMethod_->invoke(wire, std::move(body)), wire, *limit);
    else
        answer = co_await channelMethod_->invoke(wire, std::move(body));
    if (!answer.response) throw GeneralError(QString::fromUtf8("RPCClient: jsonResponse is null"));
    const RPCResponseWrapper& response = *answer.response;

    // The log line shows the result text {"data":…,"errorClass":…} as far as it fits.
    JsonLogWriter resultText(kLogTextBytes,
                             answersWithSigninResult(procedure) ? std::span<const std::string_view>(kSigninAnswerSecrets)
                                                                : std::span<const std::string_view>(kSessionSecrets),
                             kLogMask);
    resultText.raw("{\"data\":").value(response.data);
    if (response.errorClass) resultText.raw(",\"errorClass\":\"").raw(toWire(*response.errorClass)).raw("\"");
    resultText.raw("}");
    logger().d(kSparkle + QString::fromLatin1(wire) + QString::fromUtf8(" ==> ") +
               logText(resultText, [&] { return response.lineBytes; }));

    // A success answer was read as its typed response on the reader thread;
    // an error answer is raised here.
    if (answer.result) {
        if (answer.result->error) std::rethrow_exception(answer.result->error);
        co_return std::move(answer.result->response);
    }
    co_return readResult(procedure, response);
}

std::unique_ptr<IProcedureResponse> RPCClient::readResult(RPCProcedureName procedure, const RPCResponseWrapper& response) {
    const Json& data = strict::requireObject(response.data, "data");
    if (!response.errorClass) return parseRPCResponse(procedure, data);
    switch (*response.errorClass) {
    case RPCErrorClass::platform: throw QuarnelAPIException::fromJson(data);
    case RPCErrorClass::sdk: throw QuarnelSDKException::fromJson(data);
    case RPCErrorClass::generic: break;
    }
    throw QuarnelServiceError::fromJson(data);
}

template <typename R>
QCoro::Task<R> RPCClient::call(const IProcedureRequest& request) {
    std::unique_ptr<IProcedureResponse> response = co_await _makeRPCRequest(request);
    auto* typed = dynamic_cast<R*>(response.get());
    if (!typed) throw GeneralError(QString::fromUtf8("RPCClient: unexpected response type"));
    co_return std::move(*typed);
}

// ---- service operations ----

QCoro::Task<ServiceInfo> RPCClient::getServiceInfo() {
    co_return (co_await call<PServiceInfoResponse>(PServiceInfoRequest{})).info;
}

QCoro::Task<QList<QuarnelNode>> RPCClient::nodeList(QuarnelNodeCompat type) {
    co_return (co_await call<PGetNodeListResponse>(PGetNodeListRequest(type))).list;
}

QCoro::Task<QList<QuarnelNode>> RPCClient::getListQnodes() {
    return nodeList(QuarnelNodeCompat::pu);
}

QCoro::Task<QList<QuarnelNode>> RPCClient::getListMaster() {
    return nodeList(QuarnelNodeCompat::master);
}

QCoro::Task<QList<QuarnelNode>> RPCClient::getListFar() {
    return nodeList(QuarnelNodeCompat::farnode);
}

QCoro::Task<QList<QuarnelRoute>> RPCClient::getAllRoutes() {
    co_return (co_await call<PGetAllRoutesResponse>(PGetAllRoutesRequest{})).routes;
}

QCoro::Task<std::optional<QuarnelRoute>> RPCClient::getRoute(qint64 routeId) {
    co_return (co_await call<PGetRouteResponse>(PGetRouteRequest(routeId))).route;
}

QCoro::Task<RouteStartResponse> RPCClient::startPrivacyRoute(QuarnelRouteConstraint constraint) {
    co_return (co_await call<PStartRouteResponse>(PStartRouteRequest::privacy(std::move(constraint)))).result;
}

QCoro::Task<RouteStartResponse> RPCClient::startTunnelRoute(QuarnelTenantAccess access) {
    co_return (co_await call<PStartRouteResponse>(PStartRouteRequest::tunnel(std::move(access)))).result;
}

QCoro::Task<void> RPCClient::stopRoute(qint64 routeId) {
    co_await call<PStopRouteResponse>(PStopRouteRequest(routeId));
}

QCoro::Task<void> RPCClient::stopAllRoutes() {
    const QList<QuarnelRoute> routes = co_await getAllRoutes();
    std::vector<QCoro::Task<void>> stops;
    stops.reserve(routes.size());
    for (const auto& route : routes) stops.push_back(stopRoute(route.id));  // all sent at once
    std::exception_ptr firstFailure;
    for (auto& stop : stops) {
        try {
            co_await stop;
        } catch (...) {
            if (!firstFailure) firstFailure = std::current_exception();
        }
    }
    if (firstFailure) std::rethrow_exception(firstFailure);
}

QCoro::Task<void> RPCClient::setConnectionSettings(QuarnelSDKConnSettings settings) {
    co_await call<PSetConnSettingsResponse>(PSetConnSettingsRequest(settings));
}

QCoro::Task<SDKConfig> RPCClient::getSDKConfig() {
    co_return (co_await call<PGetSDKConfigResponse>(PGetSDKConfigRequest{})).config;
}

QCoro::Task<void> RPCClient::setSDKConfig(SDKConfig config) {
    co_await call<PSetSDKConfigResponse>(PSetSDKConfigRequest(config));
}

QCoro::Task<ServiceLog> RPCClient::getServiceLog() {
    co_return (co_await call<PGetLogResponse>(PGetLogRequest{})).log;
}

QCoro::Task<void> RPCClient::restartService() {
    co_await call<PRestartServiceResponse>(PRestartServiceRequest{});
}

QCoro::Task<QuarnelVersion> RPCClient::getLatestVersion() {
    co_return (co_await call<PGetLatestVersionResponse>(PGetLatestVersionRequest{})).version;
}

QCoro::Task<PlatformSigninResponse> RPCClient::userSignin(QString email, QString password) {
    co_return (co_await call<PUserLoginResponse>(PUserLoginRequest(std::move(email), std::move(password)))).signin;
}

QCoro::Task<PlatformSigninResponse> RPCClient::userResponseMFA(QString mfaId, QString code) {
    co_return (co_await call<PUserResponseMFAResponse>(PUserResponseMFARequest(std::move(mfaId), std::move(code))))
        .signin;
}

QCoro::Task<void> RPCClient::userSignout() {
    co_await call<PUserLogoutResponse>(PUserLogoutRequest{});
}

QCoro::Task<SSOSession> RPCClient::userSSOLogin(QString email) {
    co_return (co_await call<PUserLoginWithSSOResponse>(PUserLoginWithSSORequest(std::move(email)))).session;
}

QCoro::Task<SSOGetTokenResponse> RPCClient::userSSOGetToken(QString sessionId) {
    co_return (co_await call<PUserSSOGetTokenResponse>(PUserSSOGetTokenRequest(std::move(sessionId)))).answer;
}

QCoro::Task<QuarnelUser> RPCClient::getCurrentUser() {
    co_return (co_await call<PUserInfoResponse>(PUserInfoRequest{})).user;
}

QCoro::Task<QList<QuarnelTenantAccess>> RPCClient::getUserVeiledServices() {
    co_return (co_await call<PUserAccessesResponse>(PUserAccessesRequest{})).list;
}

QString RPCClient::signupUrl() {
    return QString::fromUtf8("https://") + QString::fromStdString(Config::consoleHost()) + QString::fromUtf8("/auth/signup");
}

void RPCClient::setUrlOpener(UrlOpener opener) {
    urlOpener_ = std::move(opener);
}

QCoro::Task<void> RPCClient::userSignup() {
    urlOpener_(signupUrl());
    co_return;
}

}  // namespace quarnel

#include "moc_rpc_client.cpp"
