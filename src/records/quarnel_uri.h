#pragma once

#include "errors/json_reader.h"

#include <QUrl>

namespace quarnel {

// The local address of a service access once its tunnel is up.
class QuarnelURI {
public:
    QuarnelURI() = default;
    explicit QuarnelURI(QUrl uri) : uri_(std::move(uri)) {}

    // From a service access object: the first element of "localURIs" built
    // from its components, or, without "localURIs", the "localIP" text parsed
    // as a URI. Throws JsonTypeError on wrong member types or an unusable URI.
    static QuarnelURI fromJSON(const Json& access);

    const QUrl& uri() const { return uri_; }
    // The standard text form.
    QString toString() const { return uri_.toString(QUrl::FullyEncoded); }
    bool operator==(const QuarnelURI&) const = default;

private:
    QUrl uri_;
};

}  // namespace quarnel
