/*
 * Builds the local address of a service access, either from the parts in the first "localURIs"
 * entry or from the "localIP" text. Both ways end in the same validity check, so an invalid URL
 * becomes a JsonTypeError.
 */
#include "records/quarnel_uri.h"

namespace quarnel {

namespace {

QUrl checked(const QUrl& url, const QString& source) {
    if (!url.isValid())
        throw JsonTypeError("local URI is not a valid URI: " + source.toStdString() + " (" +
                            url.errorString().toStdString() + ")");
    return url;
}

}  // namespace

QuarnelURI QuarnelURI::fromJSON(const Json& access) {
    strict::requireObject(access, "a service access");
    if (!strict::present(access, "localURIs")) {
        const QString text = strict::string(access, "localIP");
        // StrictMode refuses malformed text that QUrl's default mode would try to repair, such as
        // a stray percent sign.
        return QuarnelURI(checked(QUrl(text, QUrl::StrictMode), text));
    }
    const Json& list = strict::array(access, "localURIs");
    // Must come before front(), which is undefined on an empty array.
    if (list.empty()) throw JsonTypeError("\"localURIs\" must not be empty");
    const Json& first = strict::requireObject(list.front(), "\"localURIs\" element");

    const QString ip = strict::string(first, "ip");
    const auto scheme = strict::optString(first, "scheme");
    // "ip" is required even when "host" replaces it.
    const QString host = strict::optString(first, "host").value_or(ip);
    const auto port = strict::optInteger(first, "port");
    const auto path = strict::optString(first, "path");
    const auto query = strict::optString(first, "query");
    const auto fragment = strict::optString(first, "fragment");

    QUrl url;
    if (scheme) url.setScheme(*scheme);
    url.setHost(host);
    if (port) {
        // Checked before the cast, since narrowing could turn 4294967376 into the valid-looking
        // port 80.
        if (*port < 0 || *port > 65535) throw JsonTypeError("\"port\" must be between 0 and 65535");
        url.setPort(static_cast<int>(*port));
    }
    // "app" becomes "/app"; "/app" and an empty path stay as they are.
    if (path) {
        // With an authority the path is absolute.
        url.setPath(!path->isEmpty() && !path->startsWith(QLatin1Char('/')) ? QLatin1Char('/') + *path : *path);
    }
    if (query) url.setQuery(*query);
    if (fragment) url.setFragment(*fragment);
    return QuarnelURI(checked(url, host));
}

}  // namespace quarnel
