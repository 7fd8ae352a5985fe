#include "protocol/rpc_procedures.h"

#include "errors/general_error.h"

#include <array>

namespace quarnel {

namespace {

constexpr std::array<const char*, 23> kProcedures = {
    "get_service_info",
    "get_nodes_list",
    "get_nodes_country",
    "get_connection_settings",
    "do_set_connection_settings",
    "get_sdk_config",
    "do_set_sdk_config",
    "get_all_routes",
    "get_route",
    "do_route_start",
    "do_route_stop",
    "get_log",
    "do_restart_service",
    "get_latest_version",
    "do_platform_user_login",
    "do_platform_user_response_mfa",
    "do_platform_user_logout",
    "do_platform_user_sso_login",
    "do_platform_user_sso_get_token",
    "get_platform_user_info",
    "get_platform_latest_version",
    "get_user_services_accesses",
    "do_platform_user_signup",
};

template <typename R>
R withData(R response, const Json& data) {
    response.data = data;
    return response;
}

template <typename Record, typename Read>
QList<Record> readList(const Json& data, const char* key, Read read) {
    QList<Record> out;
    for (const Json& element : strict::array(data, key)) out.append(read(element));
    return out;
}

Json routeIdBody(qint64 routeId) {
    Json body = Json::object();
    body["routeId"] = routeId;
    return body;
}

}  // namespace

const char* toWire(RPCProcedureName name) {
    return kProcedures.at(static_cast<std::size_t>(name));
}

std::optional<RPCProcedureName> rpcProcedureNameFromWire(std::string_view wire) {
    for (std::size_t i = 0; i < kProcedures.size(); ++i)
        if (wire == kProcedures[i]) return static_cast<RPCProcedureName>(i);
    return std::nullopt;
}

// ---- requests ----

Json PGetNodeListRequest::toJson() const {
    Json body = Json::object();
    body["type"] = toWire(type);
    return body;
}

Json PGetRouteRequest::toJson() const {
    return routeIdBody(routeId);
}

Json PStopRouteRequest::toJson() const {
    return routeIdBody(routeId);
}

PStartRouteRequest PStartRouteRequest::privacy(QuarnelRouteConstraint constraint) {
    PStartRouteRequest r;
    r.mode = QuarnelMode::privacy;
    r.routeConstraint = std::move(constraint);
    return r;
}

PStartRouteRequest PStartRouteRequest::tunnel(QuarnelTenantAccess service) {
    PStartRouteRequest r;
    r.mode = QuarnelMode::tunnel;
    r.service = std::move(service);
    return r;
}

Json PStartRouteRequest::toJson() const {
    Json body = Json::object();
    if (mode == QuarnelMode::privacy && routeConstraint) {
        body["mode"] = toWire(QuarnelMode::privacy);
        body["routeConstraint"] = routeConstraint->toJson();
    } else if (mode == QuarnelMode::tunnel && service) {
        body["mode"] = toWire(QuarnelMode::tunnel);
        body["service"] = service->rawData;
    } else {
        throw GeneralError(QStringLiteral("Invalid state"));
    }
    return body;
}

Json PUserLoginRequest::toJson() const {
    Json body = Json::object();
    body["email"] = quarnel::toJson(email);
    body["password"] = quarnel::toJson(password);
    return body;
}

Json PUserResponseMFARequest::toJson() const {
    Json body = Json::object();
    body["mfaId"] = quarnel::toJson(mfaId);
    body["mfaType"] = "totp";
    body["mfaResponse"] = quarnel::toJson(mfaResponse);
    return body;
}

Json PUserLoginWithSSORequest::toJson() const {
    Json body = Json::object();
    body["email"] = quarnel::toJson(email);
    return body;
}

Json PUserSSOGetTokenRequest::toJson() const {
    Json body = Json::object();
    body["sessionID"] = quarnel::toJson(sessionID);
    return body;
}

// ---- responses ----

PServiceInfoResponse PServiceInfoResponse::fromJson(const Json& data) {
    PServiceInfoResponse r;
    r.info.preBootError = strict::optString(data, "preBootError");
    r.info.ciCommitSHA = strict::optString(data, "ciCommitSHA").value_or(QString());
    return withData(std::move(r), data);
}

Json PServiceInfoResponse::toJson() const {
    Json out = Json::object();
    out["preBootError"] = quarnel::toJson(info.preBootError);
    out["ciCommitSHA"] = quarnel::toJson(info.ciCommitSHA);
    return out;
}

PGetNodeListResponse PGetNodeListResponse::fromJson(const Json& data) {
    PGetNodeListResponse r;
    r.list = readList<QuarnelNode>(data, "list", QuarnelNode::fromJson);
    return withData(std::move(r), data);
}

Json PGetNodeListResponse::toJson() const {
    Json list = Json::array();
    for (const auto& node : this->list) list.push_back(node.toJson());
    Json out = Json::object();
    out["list"] = std::move(list);
    return out;
}

PGetNodeCountryListResponse PGetNodeCountryListResponse::fromJson(const Json& data) {
    PGetNodeCountryListResponse r;
    r.list = listDynamicToListString(strict::array(data, "list"));
    return withData(std::move(r), data);
}

Json PGetNodeCountryListResponse::toJson() const {
    Json list = Json::array();
    for (const auto& country : this->list) list.push_back(country.toStdString());
    Json out = Json::object();
    out["list"] = std::move(list);
    return out;
}

PGetConnSettingsResponse PGetConnSettingsResponse::fromJson(const Json& data) {
    PGetConnSettingsResponse r;
    r.settings = QuarnelSDKConnSettings::fromJson(data);
    return withData(std::move(r), data);
}

PGetSDKConfigResponse PGetSDKConfigResponse::fromJson(const Json& data) {
    PGetSDKConfigResponse r;
    r.config = SDKConfig::fromJson(data);
    return withData(std::move(r), data);
}

PGetAllRoutesResponse PGetAllRoutesResponse::fromJson(const Json& data) {
    PGetAllRoutesResponse r;
    r.routes = readList<QuarnelRoute>(data, "routes", QuarnelRoute::fromJson);
    return withData(std::move(r), data);
}

Json PGetAllRoutesResponse::toJson() const {
    Json list = Json::array();
    for (const auto& route : routes) list.push_back(route.toJson());
    Json out = Json::object();
    out["routes"] = std::move(list);
    return out;
}

PGetRouteResponse PGetRouteResponse::fromJson(const Json& data) {
    strict::requireObject(data, "get_route data");
    PGetRouteResponse r;
    if (strict::present(data, "route")) r.route = QuarnelRoute::fromJson(data.at("route"));
    return withData(std::move(r), data);
}

Json PGetRouteResponse::toJson() const {
    Json out = Json::object();
    out["route"] = route ? route->toJson() : Json(nullptr);
    return out;
}

PStartRouteResponse PStartRouteResponse::fromJson(const Json& data) {
    PStartRouteResponse r;
    r.result.routeId = strict::integer(data, "routeId");
    return withData(std::move(r), data);
}

Json PStartRouteResponse::toJson() const {
    Json out = Json::object();
    out["routeId"] = result.routeId;
    return out;
}

PGetLogResponse PGetLogResponse::fromJson(const Json& data) {
    PGetLogResponse r;
    r.log.content = strict::string(data, "content");
    r.log.platform = strict::string(data, "platform");
    return withData(std::move(r), data);
}

Json PGetLogResponse::toJson() const {
    Json out = Json::object();
    out["content"] = quarnel::toJson(log.content);
    out["platform"] = quarnel::toJson(log.platform);
    return out;
}

PGetLatestVersionResponse PGetLatestVersionResponse::fromJson(const Json& data) {
    PGetLatestVersionResponse r;
    r.version = QuarnelVersion::fromJson(data);
    return withData(std::move(r), data);
}

PUserLoginResponse PUserLoginResponse::fromJson(const Json& data) {
    PUserLoginResponse r;
    r.signin = PlatformSigninResponse::fromJson(data);
    return withData(std::move(r), data);
}

PUserResponseMFAResponse PUserResponseMFAResponse::fromJson(const Json& data) {
    PUserResponseMFAResponse r;
    r.signin = PlatformSigninResponse::fromJson(data);
    return withData(std::move(r), data);
}

PUserLoginWithSSOResponse PUserLoginWithSSOResponse::fromJson(const Json& data) {
    PUserLoginWithSSOResponse r;
    r.session = SSOSession::fromJSON(data);
    return withData(std::move(r), data);
}

PUserSSOGetTokenResponse PUserSSOGetTokenResponse::fromJson(const Json& data) {
    PUserSSOGetTokenResponse r;
    r.answer = SSOGetTokenResponse::fromJson(data);
    return withData(std::move(r), data);
}

PUserInfoResponse PUserInfoResponse::fromJson(const Json& data) {
    PUserInfoResponse r;
    r.user = QuarnelUser::fromJson(data);
    return withData(std::move(r), data);
}

PUserAccessesResponse PUserAccessesResponse::fromJson(const Json& data) {
    PUserAccessesResponse r;
    r.list = readList<QuarnelTenantAccess>(data, "list", QuarnelTenantAccess::fromJson);
    return withData(std::move(r), data);
}

Json PUserAccessesResponse::toJson() const {
    Json list = Json::array();
    for (const auto& access : this->list) list.push_back(access.toJson());
    Json out = Json::object();
    out["list"] = std::move(list);
    return out;
}

std::unique_ptr<IProcedureResponse> parseRPCResponse(RPCProcedureName procedure, const Json& data) {
    strict::requireObject(data, std::string("the data of ") + toWire(procedure));
    using N = RPCProcedureName;
    auto make = [](auto response) -> std::unique_ptr<IProcedureResponse> {
        return std::make_unique<decltype(response)>(std::move(response));
    };
    switch (procedure) {
    case N::get_service_info: return make(PServiceInfoResponse::fromJson(data));
    case N::get_nodes_list: return make(PGetNodeListResponse::fromJson(data));
    case N::get_nodes_country: return make(PGetNodeCountryListResponse::fromJson(data));
    case N::get_connection_settings: return make(PGetConnSettingsResponse::fromJson(data));
    case N::do_set_connection_settings: return make(PSetConnSettingsResponse{});
    case N::get_sdk_config: return make(PGetSDKConfigResponse::fromJson(data));
    case N::do_set_sdk_config: return make(PSetSDKConfigResponse{});
    case N::get_all_routes: return make(PGetAllRoutesResponse::fromJson(data));
    case N::get_route: return make(PGetRouteResponse::fromJson(data));
    case N::do_route_start: return make(PStartRouteResponse::fromJson(data));
    case N::do_route_stop: return make(PStopRouteResponse{});
    case N::get_log: return make(PGetLogResponse::fromJson(data));
    case N::do_restart_service: return make(PRestartServiceResponse{});
    case N::get_latest_version:
    case N::get_platform_latest_version: return make(PGetLatestVersionResponse::fromJson(data));
    case N::do_platform_user_login: return make(PUserLoginResponse::fromJson(data));
    case N::do_platform_user_response_mfa: return make(PUserResponseMFAResponse::fromJson(data));
    case N::do_platform_user_logout: return make(PUserLogoutResponse{});
    case N::do_platform_user_sso_login: return make(PUserLoginWithSSOResponse::fromJson(data));
    case N::do_platform_user_sso_get_token: return make(PUserSSOGetTokenResponse::fromJson(data));
    case N::get_platform_user_info: return make(PUserInfoResponse::fromJson(data));
    case N::get_user_services_accesses: return make(PUserAccessesResponse::fromJson(data));
    case N::do_platform_user_signup: return make(PUserSignupResponse{});
    }
    throw GeneralError(QStringLiteral("Unknown procedure"));
}

}  // namespace quarnel
