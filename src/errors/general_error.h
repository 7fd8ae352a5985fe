#pragma once

#include "errors/quarnel_exception.h"

namespace quarnel {

// A local inconsistency: no response text, a start request without
// constraint or service, a sign-in result with neither token nor factor id.
class GeneralError : public QuarnelException {
public:
    explicit GeneralError(QString message) : message_(std::move(message)) { setWhat(toString()); }

    const QString& message() const { return message_; }
    QString toString() const override { return QStringLiteral("GeneralError: ") + message_; }

private:
    QString message_;
};

}  // namespace quarnel
