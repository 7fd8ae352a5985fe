#pragma once

#include "errors/json_reader.h"
#include "errors/quarnel_exception.h"

namespace quarnel {

// An unexpected failure inside the service (error class "generic").
class QuarnelServiceError : public QuarnelException {
public:
    QuarnelServiceError(QString error, QString stack);

    // "error" (else "Unknown error") and "stack" (else "Unknown stack trace");
    // throws JsonTypeError when either is present and not a string.
    static QuarnelServiceError fromJson(const Json& data);

    const QString& error() const { return error_; }
    const QString& stack() const { return stack_; }

    Json toJson() const;
    QString toString() const override;

private:
    QString error_;
    QString stack_;
};

}  // namespace quarnel
