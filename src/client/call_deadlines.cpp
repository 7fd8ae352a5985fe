/*
 * Picks how long a call may wait: an entry in a process-wide map wins, otherwise a fixed table
 * decides. RPCClient looks the limit up once per request, before sending it, so a change reaches
 * later calls and not those already waiting. The map has no lock.
 */
#include "client/call_deadlines.h"

#include <map>

namespace quarnel {

namespace {
// Set ones only; read and written on the UI thread.
std::map<RPCProcedureName, CallDeadlines::Limit>& overrides() {
    static std::map<RPCProcedureName, CallDeadlines::Limit> set;
    return set;
}
}  // namespace

CallDeadlines::Limit CallDeadlines::defaultFor(RPCProcedureName procedure) {
    using namespace std::chrono_literals;
    using N = RPCProcedureName;
    switch (procedure) {
    // Answered from what the service holds.
    case N::get_service_info:
    case N::get_nodes_list:
    case N::get_nodes_country:
    case N::get_connection_settings:
    case N::get_sdk_config:
    case N::get_all_routes:
    case N::get_route: return 10s;
    case N::do_set_connection_settings:
    case N::do_set_sdk_config:
    case N::do_restart_service:
    case N::get_log: return 30s;
    // The service asks the account platform or the network first.
    case N::do_route_start:
    case N::do_route_stop:
    case N::get_latest_version:
    case N::do_platform_user_login:
    case N::do_platform_user_response_mfa:
    case N::do_platform_user_logout:
    case N::do_platform_user_sso_login:
    case N::get_platform_user_info:
    case N::get_platform_latest_version:
    case N::get_user_services_accesses:
    case N::do_platform_user_signup: return 60s;
    case N::do_platform_user_sso_get_token: return std::nullopt;
    }
    // Without a default label above, the compiler can warn of an enumerator that has no case; such
    // a value gets 60 s.
    return 60s;
}

CallDeadlines::Limit CallDeadlines::of(RPCProcedureName procedure) {
    const auto set = overrides().find(procedure);
    // Tests for an entry, not its value: a stored nullopt lifts the deadline, where get_route
    // would otherwise get 10 s.
    return set != overrides().end() ? set->second : defaultFor(procedure);
}

void CallDeadlines::set(RPCProcedureName procedure, Limit limit) { overrides()[procedure] = limit; }

void CallDeadlines::resetAll() { overrides().clear(); }

}  // namespace quarnel
