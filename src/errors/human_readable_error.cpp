/*
 * Turns a platform error code into text for the user, by a switch over the codes that have a
 * catalogue entry. QuarnelAPIException::fromJson stores the result when a response has no message,
 * so that text keeps the language of that moment.
 */
#include "errors/human_readable_error.h"

#include "i18n/locale_settings.h"

namespace quarnel {

QString getHumanReableError(QuarnelAPIError error) {
    const auto& e = t().error;
    switch (error) {
    case QuarnelAPIError::ERR_UNKNOWN:
        return e.unknown_error_please_try_again;
    case QuarnelAPIError::ERR_AUTH_REQUIRED:
        return e.session_expired_please_login_again;
    case QuarnelAPIError::ERR_USER_NOT_VERIFIED:
        return e.account_have_not_yet_verified_please_check_your_inbox;
    case QuarnelAPIError::ERR_USER_EMAIL_PASSWORD_INCORRECT:
        return e.incorrect_email_or_password;
    case QuarnelAPIError::ERR_NETWORK:
        return e.network_error_please_check_your_internet_connection;
    case QuarnelAPIError::ERR_NOT_ENOUGH_NODES:
        return e.there_are_not_enough_nodes_to_make_a_route;
    default:
        // ERR_VALIDATION, for example, is shown under that very name.
        return QString::fromLatin1(toWire(error));
    }
}

}  // namespace quarnel
