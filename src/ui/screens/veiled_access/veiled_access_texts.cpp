/*
 * Turns a route status, a node constraint or a route loss into the words and button settings of
 * the privacy access screen. The functions keep no state and read only their arguments and the
 * texts t() returns at that moment, so a caller has to ask again after a language change. The
 * lookup from address to country is passed in as a function. The result of
 * displayedFarnodeCountry() has the form addressBlock() takes as its last argument.
 */
#include "ui/screens/veiled_access/veiled_access_texts.h"

#include "i18n/locale_settings.h"

namespace quarnel {

// Starting, stopping and reconnecting count as locked too, so the settings open again only once
// the route is fully down.
bool isRouteLocked(UserRouteStatus status) { return status != UserRouteStatus::ROUTE_INACTIVE; }

RouteStatusView routeStatusView(UserRouteStatus status) {
    const auto& tr = t();
    const QNButtonType type =
        status == UserRouteStatus::ROUTE_INACTIVE ? QNButtonType::primary : QNButtonType::secondary;
    switch (status) {
    case UserRouteStatus::PENDING_START:
        return {QNStatusIndicatorState::loading, tr.status.connecting, tr.status.connecting, type, true};
    case UserRouteStatus::ROUTE_ACTIVE:
        return {QNStatusIndicatorState::active, tr.status.connected, tr.common.disconnect, type, true};
    case UserRouteStatus::PENDING_STOP:
        // PENDING_STOP is the one status that disables the button. While starting, the button
        // reads "connecting" but stays enabled.
        return {QNStatusIndicatorState::loading, tr.status.disconnecting, tr.status.disconnecting, type, false};
    case UserRouteStatus::ROUTE_INACTIVE:
        return {QNStatusIndicatorState::inactive, tr.status.disconnected, tr.common.connect, type, true};
    case UserRouteStatus::RECONNECTING:
    case UserRouteStatus::RECONNECTING_WITH_KILLSW:
        return {QNStatusIndicatorState::loading, tr.status.reconnecting, tr.common.disconnect, type, true};
    }
    // Reached only by a value that no case names: the status word is then empty and the button
    // still offers to disconnect.
    return {QNStatusIndicatorState::loading, {}, tr.common.disconnect, type, true};
}

QString displayedFarnodeCountry(const std::optional<QString>& connectedFarIp, const QuarnelNodeConstraint& far,
                                const CountryOfAddress& countryOf) {
    // The connected address goes first because the route may use another node than the constraint
    // suggests: with a constraint on country A and a connection through a node in B, the result is
    // B.
    if (connectedFarIp) return countryOf(*connectedFarIp);
    if (far.country) return *far.country;
    if (far.ip) return countryOf(*far.ip);
    return t().veiled_access.advanced.automatic;
}

AddressBlock addressBlock(UserRouteStatus status, const QuarnelNodeConstraint& far,
                          const std::optional<QString>& connectedFarIp, const QString& displayedCountry) {
    const auto& tr = t().veiled_access;
    const QString automatic = tr.advanced.automatic;
    if (status == UserRouteStatus::ROUTE_ACTIVE) {
        // The constraint's address goes before the connected one; "Automatic" appears only when
        // both are absent.
        const QString ip = far.ip.value_or(connectedFarIp.value_or(automatic));
        return {tr.your_public_ip_is_publicvisibleip(ip), tr.country, displayedCountry};
    }
    // In every status but ROUTE_ACTIVE the block describes the selection, and connectedFarIp plays
    // no part.
    return {tr.selected_target_farnode, tr.ip_publicvisibleip__country(far.ip.value_or(automatic)), displayedCountry};
}

QString nodeDisplayConstraint(const QuarnelNodeConstraint& constraint, const std::optional<QString>& connectedIp,
                              const CountryOfAddress& countryOf) {
    const QString current = connectedIp ? t().veiled_access.current_info(*connectedIp) : QString();
    if (!constraint.ip && !constraint.country) return t().veiled_access.advanced.automatic + u' ' + current;
    if (constraint.country) return *constraint.country + u' ' + current;
    // Here ip must hold a value: the first return took the case with neither field set, the second
    // every case with a country. This label leaves out the connected address.
    return *constraint.ip + QStringLiteral(" (") + countryOf(*constraint.ip) + u')';
}

QString nodeEntryText(const QuarnelNode& node) { return node.address + QStringLiteral(" (") + node.country + u')'; }

QString nodeSelectTitle(NodeRole role) {
    const auto& tr = t().veiled_access.advanced;
    switch (role) {
    case NodeRole::pu1: return tr.select_pu1_node;
    case NodeRole::pu2: return tr.select_pu2_node;
    case NodeRole::slave: return tr.select_slave_node;
    case NodeRole::master: return tr.select_master_node;
    case NodeRole::far: return tr.select_farnode;
    }
    return {};
}

std::optional<QString> routeLossText(RouteLoss loss) {
    const auto& va = t().veiled_access;
    switch (loss) {
    case RouteLoss::none: return std::nullopt;
    case RouteLoss::serviceRestarted: return va.the_service_restarted_and_closed_your_veiled_access_conn;
    case RouteLoss::linkLost: return va.the_link_to_the_service_was_lost_and_your_veiled_access;
    case RouteLoss::routeLost: return va.your_veiled_access_connection_was_lost_and_has_closed;
    }
    return std::nullopt;
}

}  // namespace quarnel
