/*
 * Maps procedures to their wire names and converts request and response bodies to and from JSON. A
 * request writes only its body, while its name travels separately through name(). Incoming data
 * enters at parseRPCResponse, which checks that it is an object and picks the response type by
 * procedure; that type's fromJson then reads the fields through readResponse. A read error leaves
 * as an exception, so callers get either a complete response or none. The name table and the enum
 * in the header are tied together by position alone.
 */
#include "protocol/rpc_procedures.h"

#include "errors/general_error.h"

#include <array>

namespace quarnel {

namespace {

// Indexed by the enumerator's value, so the order must match RPCProcedureName: do_route_start is 9
// in both. A name inserted in only one of them shifts every later one. The size must match too,
// since a table with fewer names than 23 ends in null pointers, which the lookup below cannot
// compare.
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

// The response read from `data`: `fill` reads its fields, and the data is
// kept as received.
template <typename R, typename Fill>
R readResponse(const Json& data, Fill fill) {
    // R needs a default constructor. The data is copied in full, and only after `fill` succeeds,
    // so input that fails to read costs no copy.
    R response;
    fill(response);
    response.data = data;
    return response;
}

// Keeps the order of the array. An exception from `read` leaves the loop and drops the elements
// read so far, so one bad element fails the whole list.
template <typename Record, typename Read>
QList<Record> readList(const Json& data, const char* key, Read read) {
    QList<Record> out;
    for (const Json& element : strict::array(data, key)) out.append(read(element));
    return out;
}

// {"<key>":[…]} with each item written by `write`.
template <typename List, typename Write>
Json listBody(const char* key, const List& items, Write write) {
    // Starting from an array rather than a default value makes an empty list come out as [] and
    // not null.
    Json list = Json::array();
    for (const auto& item : items) list.push_back(write(item));
    Json out = Json::object();
    out[key] = std::move(list);
    return out;
}

// Shared by the requests that get and stop a route, whose bodies are the same.
Json routeIdBody(qint64 routeId) {
    Json body = Json::object();
    body["routeId"] = routeId;
    return body;
}

}  // namespace

const char* toWire(RPCProcedureName name) {
    // at() is bounds-checked: a value past the end of the table throws std::out_of_range instead
    // of reading beyond it.
    return kProcedures.at(static_cast<std::size_t>(name));
}

// A linear scan with exact comparison. The index found is cast straight to the enum, which is
// right only while the table and the enum share their order.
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
    // `service` stays empty here, just as `routeConstraint` does in tunnel(), so each factory
    // fills exactly the part that toJson demands for its mode.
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
    // The mode and its payload must agree. Tunnel mode with only a routeConstraint set falls
    // through to the throw, while a payload belonging to the other mode is ignored when the right
    // one is there.
    if (mode == QuarnelMode::privacy && routeConstraint) {
        body["mode"] = toWire(QuarnelMode::privacy);
        body["routeConstraint"] = routeConstraint->toJson();
    } else if (mode == QuarnelMode::tunnel && service) {
        body["mode"] = toWire(QuarnelMode::tunnel);
        // Sends the stored raw record instead of calling toJson() on the access, so what goes out
        // does not depend on which fields the record type reads.
        body["service"] = service->rawData;
    } else {
        throw GeneralError(QStringLiteral("Invalid state"));
    }
    return body;
}

Json PUserLoginRequest::toJson() const {
    Json body = Json::object();
    // The namespace is spelled out because inside a member function the plain name toJson finds
    // the member, which hides the free function.
    body["email"] = quarnel::toJson(email);
    body["password"] = quarnel::toJson(password);
    return body;
}

Json PUserResponseMFARequest::toJson() const {
    Json body = Json::object();
    body["mfaId"] = quarnel::toJson(mfaId);
    // Fixed text: the request has no field for the type, so supporting another kind of factor
    // means adding one.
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
    // The lambda captures `data` by reference, which is sound because readResponse calls it before
    // returning and does not keep it.
    return readResponse<PServiceInfoResponse>(data, [&](auto& r) {
        r.info.preBootError = strict::optString(data, "preBootError");
        // A missing commit becomes an empty string, so toJson writes "" for it. preBootError stays
        // optional and keeps the difference between missing and empty.
        r.info.ciCommitSHA = strict::optString(data, "ciCommitSHA").value_or(QString());
    });
}

Json PServiceInfoResponse::toJson() const {
    Json out = Json::object();
    out["preBootError"] = quarnel::toJson(info.preBootError);
    out["ciCommitSHA"] = quarnel::toJson(info.ciCommitSHA);
    return out;
}

PGetNodeListResponse PGetNodeListResponse::fromJson(const Json& data) {
    return readResponse<PGetNodeListResponse>(
        data, [&](auto& r) { r.list = readList<QuarnelNode>(data, "list", QuarnelNode::fromJson); });
}

Json PGetNodeListResponse::toJson() const {
    return listBody("list", list, [](const QuarnelNode& node) { return node.toJson(); });
}

// The whole array goes to one helper instead of through readList, as the elements are plain values
// and not records.
PGetNodeCountryListResponse PGetNodeCountryListResponse::fromJson(const Json& data) {
    return readResponse<PGetNodeCountryListResponse>(
        data, [&](auto& r) { r.list = listDynamicToListString(strict::array(data, "list")); });
}

Json PGetNodeCountryListResponse::toJson() const {
    return listBody("list", list, [](const QString& country) { return quarnel::toJson(country); });
}

// The settings are the body itself, not a member of it, so the same `data` is handed on whole. The
// SDK config, version, sign-in, session and user responses are read the same way.
PGetConnSettingsResponse PGetConnSettingsResponse::fromJson(const Json& data) {
    return readResponse<PGetConnSettingsResponse>(data,
                                                  [&](auto& r) { r.settings = QuarnelSDKConnSettings::fromJson(data); });
}

PGetSDKConfigResponse PGetSDKConfigResponse::fromJson(const Json& data) {
    return readResponse<PGetSDKConfigResponse>(data, [&](auto& r) { r.config = SDKConfig::fromJson(data); });
}

PGetAllRoutesResponse PGetAllRoutesResponse::fromJson(const Json& data) {
    return readResponse<PGetAllRoutesResponse>(
        data, [&](auto& r) { r.routes = readList<QuarnelRoute>(data, "routes", QuarnelRoute::fromJson); });
}

Json PGetAllRoutesResponse::toJson() const {
    return listBody("routes", routes, [](const QuarnelRoute& route) { return route.toJson(); });
}

PGetRouteResponse PGetRouteResponse::fromJson(const Json& data) {
    // Checked here as well as in parseRPCResponse, so a direct call with something other than an
    // object fails with an error that names get_route.
    strict::requireObject(data, "get_route data");
    return readResponse<PGetRouteResponse>(data, [&](auto& r) {
        // A body without a route is a valid answer and leaves `route` empty. The guard also keeps
        // at() from throwing on a missing key.
        if (strict::present(data, "route")) r.route = QuarnelRoute::fromJson(data.at("route"));
    });
}

Json PGetRouteResponse::toJson() const {
    Json out = Json::object();
    // No route is written as an explicit null, so the key is there either way.
    out["route"] = route ? route->toJson() : Json(nullptr);
    return out;
}

PStartRouteResponse PStartRouteResponse::fromJson(const Json& data) {
    return readResponse<PStartRouteResponse>(data, [&](auto& r) { r.result.routeId = strict::integer(data, "routeId"); });
}

Json PStartRouteResponse::toJson() const {
    Json out = Json::object();
    out["routeId"] = result.routeId;
    return out;
}

PGetLogResponse PGetLogResponse::fromJson(const Json& data) {
    return readResponse<PGetLogResponse>(data, [&](auto& r) {
        // Both members are required, unlike those of the service info, which are read with
        // optString.
        r.log.content = strict::string(data, "content");
        r.log.platform = strict::string(data, "platform");
    });
}

Json PGetLogResponse::toJson() const {
    Json out = Json::object();
    out["content"] = quarnel::toJson(log.content);
    out["platform"] = quarnel::toJson(log.platform);
    return out;
}

// Reads the answers of two procedures, get_latest_version and get_platform_latest_version, which
// share one shape.
PGetLatestVersionResponse PGetLatestVersionResponse::fromJson(const Json& data) {
    return readResponse<PGetLatestVersionResponse>(data, [&](auto& r) { r.version = QuarnelVersion::fromJson(data); });
}

PUserLoginResponse PUserLoginResponse::fromJson(const Json& data) {
    return readResponse<PUserLoginResponse>(data, [&](auto& r) { r.signin = PlatformSigninResponse::fromJson(data); });
}

// Needs its own reader although the fields are inherited: the base's static fromJson would return
// a PUserLoginResponse.
PUserResponseMFAResponse PUserResponseMFAResponse::fromJson(const Json& data) {
    return readResponse<PUserResponseMFAResponse>(data,
                                                  [&](auto& r) { r.signin = PlatformSigninResponse::fromJson(data); });
}

PUserLoginWithSSOResponse PUserLoginWithSSOResponse::fromJson(const Json& data) {
    return readResponse<PUserLoginWithSSOResponse>(data, [&](auto& r) { r.session = SSOSession::fromJSON(data); });
}

PUserSSOGetTokenResponse PUserSSOGetTokenResponse::fromJson(const Json& data) {
    return readResponse<PUserSSOGetTokenResponse>(data, [&](auto& r) { r.answer = SSOGetTokenResponse::fromJson(data); });
}

PUserInfoResponse PUserInfoResponse::fromJson(const Json& data) {
    return readResponse<PUserInfoResponse>(data, [&](auto& r) { r.user = QuarnelUser::fromJson(data); });
}

namespace {

// One bad service access fails the whole list; the error names it, so the
// log says which record the service got wrong.
QuarnelTenantAccess readAccessInList(const Json& list, std::size_t index) {
    // The index must be below list.size(), since operator[] on a const array does not check it.
    // The only caller loops within that bound.
    const Json& element = list[index];
    try {
        return QuarnelTenantAccess::fromJson(element);
    } catch (const JsonTypeError& e) {
        // Counted from one for the reader: index 0 in a list of three gives "service access 1 of
        // 3".
        std::string which = "service access " + std::to_string(index + 1) + " of " + std::to_string(list.size());
        // An element that is not an object has no _id to show, so its position alone identifies
        // it.
        if (element.is_object()) {
            const auto id = element.find("_id");
            // The service's text goes into the log: quoted and escaped, so it
            // cannot forge lines, and cut, so it cannot flood it.
            constexpr std::size_t kShownIdBytes = 64;
            // Cutting at 64 bytes can split a multi-byte UTF-8 character. The replace handler
            // turns the broken tail into a replacement character, where the default handler would
            // throw from inside this catch block.
            if (id != element.end() && id->is_string())
                which += " (_id " +
                         Json(id->get_ref<const std::string&>().substr(0, kShownIdBytes))
                             .dump(-1, ' ', false, Json::error_handler_t::replace) +
                         ")";
        }
        std::string reason = e.what();
        constexpr std::string_view kPrefix = "type error: ";
        // Removed so that the prefix does not land in the middle of the new message, after the
        // record's position.
        if (reason.starts_with(kPrefix)) reason.erase(0, kPrefix.size());
        // Thrown as the same type, so handlers for JsonTypeError still match. Other exceptions
        // from fromJson pass through without the position.
        throw JsonTypeError(which + ": " + reason);
    }
}

}  // namespace

PUserAccessesResponse PUserAccessesResponse::fromJson(const Json& data) {
    return readResponse<PUserAccessesResponse>(data, [&](auto& r) {
        const Json& list = strict::array(data, "list");
        // Loops by index instead of using readList because readAccessInList needs the position and
        // the list size for its message.
        for (std::size_t i = 0; i < list.size(); ++i) r.list.append(readAccessInList(list, i));
    });
}

Json PUserAccessesResponse::toJson() const {
    return listBody("list", list, [](const QuarnelTenantAccess& access) { return access.toJson(); });
}

std::unique_ptr<IProcedureResponse> parseRPCResponse(RPCProcedureName procedure, const Json& data) {
    // Applies to every procedure, including those whose body is not read. toWire is evaluated
    // first to build the description, so a value outside the name table already throws
    // std::out_of_range here.
    strict::requireObject(data, std::string("the data of ") + toWire(procedure));
    using N = RPCProcedureName;
    // Takes a response of any concrete type by value and moves it to the heap, so the large `data`
    // inside is not copied again. decltype keeps the concrete type, which callers can recover by a
    // downcast.
    auto make = [](auto response) -> std::unique_ptr<IProcedureResponse> {
        return std::make_unique<decltype(response)>(std::move(response));
    };
    // Without a default label, compilers can warn when a new enumerator has no case here.
    switch (procedure) {
    case N::get_service_info: return make(PServiceInfoResponse::fromJson(data));
    case N::get_nodes_list: return make(PGetNodeListResponse::fromJson(data));
    case N::get_nodes_country: return make(PGetNodeCountryListResponse::fromJson(data));
    case N::get_connection_settings: return make(PGetConnSettingsResponse::fromJson(data));
    // Nothing is read from the body, so unexpected members in it cannot make the call fail. The
    // other empty responses below behave alike.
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
