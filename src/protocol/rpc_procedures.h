/*
 * Declares the typed form of each procedure's request and response, on top of the untyped "data"
 * of the envelopes. A request pairs name() with toJson(), which together give what an envelope
 * needs. A response is built by its type's static fromJson, usually by way of parseRPCResponse,
 * and is then held through the IProcedureResponse base. Procedures with nothing to send or nothing
 * to read share two templates, told apart by their enumerator. Adding a procedure means extending
 * the enum, the name table and the switch in the source file together.
 */
#pragma once

#include "errors/json_reader.h"
#include "records/platform_signin_response.h"
#include "records/quarnel_node.h"
#include "records/quarnel_route.h"
#include "records/quarnel_route_constraint.h"
#include "records/quarnel_tenant_access.h"
#include "records/quarnel_user.h"
#include "records/quarnel_version.h"
#include "records/sdk_config.h"
#include "records/sso_session.h"

#include <QList>
#include <QStringList>

#include <memory>
#include <optional>
#include <string_view>

namespace quarnel {

// The service's procedures; each value's name is its wire name.
enum class RPCProcedureName {
    // The values count up from 0 and index the table of wire names, so new entries must go in at
    // the same position in both places and none may be given an explicit value.
    get_service_info,
    get_nodes_list,
    get_nodes_country,
    get_connection_settings,
    do_set_connection_settings,
    get_sdk_config,
    do_set_sdk_config,
    get_all_routes,
    get_route,
    do_route_start,
    do_route_stop,
    get_log,
    do_restart_service,
    get_latest_version,
    do_platform_user_login,
    do_platform_user_response_mfa,
    do_platform_user_logout,
    do_platform_user_sso_login,
    do_platform_user_sso_get_token,
    get_platform_user_info,
    get_platform_latest_version,
    get_user_services_accesses,
    do_platform_user_signup,
};

// The pointer refers to a string literal, so it stays valid for the whole run and must not be
// freed.
const char* toWire(RPCProcedureName name);
// Returns nullopt for a name that is not in the table. The view is only read during the call.
std::optional<RPCProcedureName> rpcProcedureNameFromWire(std::string_view wire);

// ---- small results ----

struct ServiceInfo {
    std::optional<QString> preBootError;  // none when the service started cleanly
    QString ciCommitSHA;                  // empty when the service sends none
};

// Both texts are required in the response, so an empty one here means the service sent it empty or
// the struct was never filled.
struct ServiceLog {
    QString content;
    QString platform;
};

struct RouteStartResponse {
    // Starts at -1 to mark that no id has been read. PStartRouteResponse::fromJson overwrites it
    // or throws, so a parsed response holds the id the service sent.
    qint64 routeId = -1;
};

// ---- requests ----

class IProcedureRequest {
public:
    // Virtual so that a request can be deleted through a pointer to this base.
    virtual ~IProcedureRequest() = default;
    // Selects the procedure the body is meant for. The body does not repeat it, so the two have to
    // be taken from the same object.
    virtual RPCProcedureName name() const = 0;
    // The body put into the request envelope's "data".
    virtual Json toJson() const = 0;
};

// Requests whose body is {}.
template <RPCProcedureName N>
class PEmptyRequest : public IProcedureRequest {
public:
    // The template argument is the only difference between these requests, so each alias below is
    // a separate type with no state.
    RPCProcedureName name() const override { return N; }
    Json toJson() const override { return Json::object(); }
};

using PServiceInfoRequest = PEmptyRequest<RPCProcedureName::get_service_info>;
using PGetSDKConfigRequest = PEmptyRequest<RPCProcedureName::get_sdk_config>;
using PGetAllRoutesRequest = PEmptyRequest<RPCProcedureName::get_all_routes>;
using PGetLogRequest = PEmptyRequest<RPCProcedureName::get_log>;
using PRestartServiceRequest = PEmptyRequest<RPCProcedureName::do_restart_service>;
using PGetLatestVersionRequest = PEmptyRequest<RPCProcedureName::get_latest_version>;
using PUserLogoutRequest = PEmptyRequest<RPCProcedureName::do_platform_user_logout>;
using PUserInfoRequest = PEmptyRequest<RPCProcedureName::get_platform_user_info>;
using PUserAccessesRequest = PEmptyRequest<RPCProcedureName::get_user_services_accesses>;

// Asks for the nodes of one kind; the kind is mandatory, as there is no default constructor.
class PGetNodeListRequest : public IProcedureRequest {
public:
    explicit PGetNodeListRequest(QuarnelNodeCompat type) : type(type) {}
    RPCProcedureName name() const override { return RPCProcedureName::get_nodes_list; }
    Json toJson() const override;  // {"type":"farnode"|"master"|"pu"}
    QuarnelNodeCompat type;
};

// The body is the settings object itself, with no key wrapped around it. PGetConnSettingsResponse
// reads the same type, so settings that were fetched can be changed and sent back.
class PSetConnSettingsRequest : public IProcedureRequest {
public:
    explicit PSetConnSettingsRequest(QuarnelSDKConnSettings settings) : settings(settings) {}
    RPCProcedureName name() const override { return RPCProcedureName::do_set_connection_settings; }
    Json toJson() const override { return settings.toJson(); }
    // Public and read only when toJson runs, so a change made after construction still goes out.
    QuarnelSDKConnSettings settings;
};

// Works like the connection settings request: the config forms the whole body, in the type that
// PGetSDKConfigResponse returns.
class PSetSDKConfigRequest : public IProcedureRequest {
public:
    explicit PSetSDKConfigRequest(SDKConfig config) : config(config) {}
    RPCProcedureName name() const override { return RPCProcedureName::do_set_sdk_config; }
    Json toJson() const override { return config.toJson(); }
    SDKConfig config;
};

// Has the same body as PStopRouteRequest, so name() alone decides whether the route is looked up
// or stopped.
class PGetRouteRequest : public IProcedureRequest {
public:
    explicit PGetRouteRequest(qint64 routeId) : routeId(routeId) {}
    RPCProcedureName name() const override { return RPCProcedureName::get_route; }
    Json toJson() const override;  // {"routeId":…}
    qint64 routeId;
};

class PStopRouteRequest : public IProcedureRequest {
public:
    // Explicit, so a bare number is not turned into a stop request by accident. The id is not
    // checked here, and even -1 is sent as given.
    explicit PStopRouteRequest(qint64 routeId) : routeId(routeId) {}
    RPCProcedureName name() const override { return RPCProcedureName::do_route_stop; }
    Json toJson() const override;  // {"routeId":…}
    qint64 routeId;
};

// One of two kinds of start, chosen by `mode`. The factories set the mode and its matching payload
// together. The members are public, so other combinations can be built, and they are caught only
// when toJson runs.
class PStartRouteRequest : public IProcedureRequest {
public:
    static PStartRouteRequest privacy(QuarnelRouteConstraint constraint);
    static PStartRouteRequest tunnel(QuarnelTenantAccess service);

    RPCProcedureName name() const override { return RPCProcedureName::do_route_start; }
    // Privacy: {"mode":"privacy","routeConstraint":{…}}; tunnel:
    // {"mode":"tunnel","service":<the access as received>}. Any other
    // combination throws GeneralError("Invalid state").
    Json toJson() const override;

    // A default-constructed request is in privacy mode without a constraint, so toJson throws
    // until one is set.
    QuarnelMode mode = QuarnelMode::privacy;
    std::optional<QuarnelRouteConstraint> routeConstraint;
    // Read in tunnel mode only. toJson sends its rawData, so changes to the other fields of the
    // access do not reach the service.
    std::optional<QuarnelTenantAccess> service;
};

// The arguments are taken by value and moved into place. Unlike the sign-in response, whose toJson
// is redacted, this body carries the password as typed, so it is not meant for log text.
class PUserLoginRequest : public IProcedureRequest {
public:
    PUserLoginRequest(QString email, QString password) : email(std::move(email)), password(std::move(password)) {}
    RPCProcedureName name() const override { return RPCProcedureName::do_platform_user_login; }
    Json toJson() const override;  // {"email":…,"password":…}
    QString email;
    QString password;
};

// Answers a second-factor step of the sign-in. The factor type is no member, because toJson always
// writes the same one.
class PUserResponseMFARequest : public IProcedureRequest {
public:
    PUserResponseMFARequest(QString mfaId, QString mfaResponse)
        : mfaId(std::move(mfaId)), mfaResponse(std::move(mfaResponse)) {}
    RPCProcedureName name() const override { return RPCProcedureName::do_platform_user_response_mfa; }
    Json toJson() const override;  // {"mfaId":…,"mfaType":"totp","mfaResponse":…}
    // Comes first in the constructor. Both arguments are QStrings, so swapping them compiles
    // without complaint.
    QString mfaId;
    QString mfaResponse;
};

// Carries no password. Its answer is an SSOSession instead of the sign-in result that
// PUserLoginRequest gets.
class PUserLoginWithSSORequest : public IProcedureRequest {
public:
    explicit PUserLoginWithSSORequest(QString email) : email(std::move(email)) {}
    RPCProcedureName name() const override { return RPCProcedureName::do_platform_user_sso_login; }
    Json toJson() const override;  // {"email":…}
    QString email;
};

// The key in the body is spelled sessionID with a capital D, unlike mfaId and routeId. JSON keys
// are case-sensitive, so the spelling matters.
class PUserSSOGetTokenRequest : public IProcedureRequest {
public:
    explicit PUserSSOGetTokenRequest(QString sessionID) : sessionID(std::move(sessionID)) {}
    RPCProcedureName name() const override { return RPCProcedureName::do_platform_user_sso_get_token; }
    Json toJson() const override;  // {"sessionID":…}
    QString sessionID;
};

// ---- responses ----

class IProcedureResponse {
public:
    // Has to be spelled out, because declaring the copy and move constructors suppresses the
    // implicit one that the derived classes and readResponse rely on.
    IProcedureResponse() = default;
    // Declared so that the destructor does not cost the moves: a response
    // holds its data, which may be megabytes.
    IProcedureResponse(const IProcedureResponse&) = default;
    // Being noexcept lets containers such as std::vector move responses when they grow instead of
    // copying them, provided the derived type's own members move without throwing.
    IProcedureResponse(IProcedureResponse&&) noexcept = default;
    IProcedureResponse& operator=(const IProcedureResponse&) = default;
    IProcedureResponse& operator=(IProcedureResponse&&) noexcept = default;
    // parseRPCResponse returns a unique_ptr to this base, so deleting through it must reach the
    // derived destructor.
    virtual ~IProcedureResponse() = default;
    // The response's "data" as received ({} for the types that do not read it).
    Json data = Json::object();
    // The response written back in the shape it was read from; for logs only.
    virtual Json toJson() const = 0;
};

// Responses whose body is not read.
template <RPCProcedureName N>
class PEmptyResponse : public IProcedureResponse {
public:
    // No field was read, so there is nothing to write back. The template argument is not used in
    // the body and serves only to make each alias a distinct type.
    Json toJson() const override { return Json::object(); }
};

using PSetConnSettingsResponse = PEmptyResponse<RPCProcedureName::do_set_connection_settings>;
using PSetSDKConfigResponse = PEmptyResponse<RPCProcedureName::do_set_sdk_config>;
using PStopRouteResponse = PEmptyResponse<RPCProcedureName::do_route_stop>;
using PRestartServiceResponse = PEmptyResponse<RPCProcedureName::do_restart_service>;
using PUserLogoutResponse = PEmptyResponse<RPCProcedureName::do_platform_user_logout>;
using PUserSignupResponse = PEmptyResponse<RPCProcedureName::do_platform_user_signup>;

// Both members may be missing without an error, so an empty object reads successfully.
class PServiceInfoResponse : public IProcedureResponse {
public:
    static PServiceInfoResponse fromJson(const Json& data);
    Json toJson() const override;
    ServiceInfo info;
};

// Nodes keep the order the service sent. One unreadable node fails the whole response.
class PGetNodeListResponse : public IProcedureResponse {
public:
    static PGetNodeListResponse fromJson(const Json& data);
    Json toJson() const override;
    QList<QuarnelNode> list;
};

class PGetNodeCountryListResponse : public IProcedureResponse {
public:
    static PGetNodeCountryListResponse fromJson(const Json& data);
    Json toJson() const override;
    // Plain strings, not records. The array is still received under the key "list", as in the node
    // list response.
    QStringList list;
};

// `settings` and the inherited `data` come from the same object: the first holds the typed fields,
// the second the full body as it arrived.
class PGetConnSettingsResponse : public IProcedureResponse {
public:
    static PGetConnSettingsResponse fromJson(const Json& data);
    Json toJson() const override { return settings.toJson(); }
    QuarnelSDKConnSettings settings;
};

class PGetSDKConfigResponse : public IProcedureResponse {
public:
    // Hands the whole body to SDKConfig, whose exceptions pass through to the caller unchanged.
    static PGetSDKConfigResponse fromJson(const Json& data);
    Json toJson() const override { return config.toJson(); }
    SDKConfig config;
};

// Its array is under "routes", not "list" as in the node, country and access responses.
class PGetAllRoutesResponse : public IProcedureResponse {
public:
    static PGetAllRoutesResponse fromJson(const Json& data);
    Json toJson() const override;
    QList<QuarnelRoute> routes;
};

class PGetRouteResponse : public IProcedureResponse {
public:
    static PGetRouteResponse fromJson(const Json& data);
    Json toJson() const override;
    // None when the answer holds no route, which is not an error, so callers must test it before
    // use.
    std::optional<QuarnelRoute> route;
};

// Carries only the new route's id. The route's details have to be asked for separately, for
// example with PGetRouteRequest.
class PStartRouteResponse : public IProcedureResponse {
public:
    static PStartRouteResponse fromJson(const Json& data);
    Json toJson() const override;
    RouteStartResponse result;
};

// The content is held twice, once in `log` as a QString and once in the inherited `data`, which
// counts when the log is large.
class PGetLogResponse : public IProcedureResponse {
public:
    static PGetLogResponse fromJson(const Json& data);
    Json toJson() const override;
    ServiceLog log;
};

// parseRPCResponse returns this type for two procedures, so the type alone does not tell which
// version was asked for.
class PGetLatestVersionResponse : public IProcedureResponse {
public:
    static PGetLatestVersionResponse fromJson(const Json& data);
    Json toJson() const override { return version.toJson(); }
    QuarnelVersion version;
};

class PUserLoginResponse : public IProcedureResponse {
public:
    static PUserLoginResponse fromJson(const Json& data);
    Json toJson() const override { return signin.toJson(); }  // token redacted
    // The inherited `data` keeps the body as received, so the redaction done by toJson does not
    // extend to it.
    PlatformSigninResponse signin;
};

// Derives from the login response, so a dynamic_cast to PUserLoginResponse also succeeds on this
// type. Code that must tell the two steps apart has to test for this one first. Its fromJson hides
// the inherited one.
class PUserResponseMFAResponse : public PUserLoginResponse {
public:
    static PUserResponseMFAResponse fromJson(const Json& data);
};

// Holds a session and not a finished sign-in; the token is fetched by a separate procedure.
class PUserLoginWithSSOResponse : public IProcedureResponse {
public:
    static PUserLoginWithSSOResponse fromJson(const Json& data);
    Json toJson() const override { return session.toJson(); }
    SSOSession session;
};

// Has a record type of its own for the answer, so code that handles PUserLoginResponse does not
// cover this case.
class PUserSSOGetTokenResponse : public IProcedureResponse {
public:
    static PUserSSOGetTokenResponse fromJson(const Json& data);
    Json toJson() const override { return answer.toJson(); }
    SSOGetTokenResponse answer;
};

// The user record is the body itself, so its fields sit at the top level of `data`.
class PUserInfoResponse : public IProcedureResponse {
public:
    static PUserInfoResponse fromJson(const Json& data);
    Json toJson() const override { return user.toJson(); }
    QuarnelUser user;
};

// One unreadable access fails the whole list, and the error gives its position, so a list that was
// returned is complete and in the order received.
class PUserAccessesResponse : public IProcedureResponse {
public:
    static PUserAccessesResponse fromJson(const Json& data);
    Json toJson() const override;
    QList<QuarnelTenantAccess> list;
};

// Reads the "data" of a successful response as the response type of
// `procedure`. `data` must be an object; a member of the wrong type throws
// JsonTypeError (GeneralError for a sign-in result with neither token nor factor id).
std::unique_ptr<IProcedureResponse> parseRPCResponse(RPCProcedureName procedure, const Json& data);

}  // namespace quarnel
