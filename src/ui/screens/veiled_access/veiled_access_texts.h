#pragma once

#include "records/quarnel_node.h"
#include "records/quarnel_route_constraint.h"
#include "records/user_route_status.h"
#include "state/veiled_access_provider.h"
#include "ui/components/qn_button.h"
#include "ui/components/qn_status_indicator.h"

#include <QString>

#include <functional>
#include <optional>

namespace quarnel {

// The rules of the privacy access screen, free of widgets and of the shared
// state, so that every case can be checked on plain values.

// A route's settings may change only while there is no live route.
bool isRouteLocked(UserRouteStatus status);

// What the status row and the connect button show for a route status.
struct RouteStatusView {
    QNStatusIndicatorState indicator;
    QString statusWord;    // "Connected", "Disconnected", ...
    QString connectLabel;  // "Connect", "Disconnect", ...
    QNButtonType connectType;
    bool connectEnabled;
};
RouteStatusView routeStatusView(UserRouteStatus status);

// The country of the node that has an address ("unknown" for an unlisted one).
using CountryOfAddress = std::function<QString(const QString& address)>;

// The Farnode country shown on the screen: the route's Farnode, else the
// constraint's country, else the constraint's address, else "Automatic".
QString displayedFarnodeCountry(const std::optional<QString>& connectedFarIp, const QuarnelNodeConstraint& far,
                                const CountryOfAddress& countryOf);

// The address block: two lines of text, then (after a space, in bold) the
// country. The parts are shown as separate plain texts: the address and the
// country come from the service.
struct AddressBlock {
    QString firstLine;
    QString secondLine;
    QString country;

    // "first\nsecond country", as read on screen.
    QString plainText() const { return firstLine + u'\n' + secondLine + u' ' + country; }
};
AddressBlock addressBlock(UserRouteStatus status, const QuarnelNodeConstraint& far,
                          const std::optional<QString>& connectedFarIp, const QString& displayedCountry);

// The label of a role's selection button in the customisation panel.
QString nodeDisplayConstraint(const QuarnelNodeConstraint& constraint, const std::optional<QString>& connectedIp,
                              const CountryOfAddress& countryOf);

// One entry of the by-address list: "address (country)".
QString nodeEntryText(const QuarnelNode& node);

// What the privacy screen tells of a route that went down unasked; none for none.
std::optional<QString> routeLossText(RouteLoss loss);

// The selection dialog's title for a role, in the current language.
QString nodeSelectTitle(NodeRole role);

}  // namespace quarnel
