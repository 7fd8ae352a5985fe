#pragma once

#include <QString>

#include <exception>
#include <string>

namespace quarnel {

// Base of the errors raised by the service link and the records. Callers
// catch the concrete types; toString() is the text form used in logs.
class QuarnelException : public std::exception {
public:
    virtual QString toString() const = 0;
    const char* what() const noexcept override { return what_.c_str(); }

protected:
    // Called by each constructor once the fields are set.
    void setWhat(const QString& text) { what_ = text.toStdString(); }

private:
    std::string what_;
};

}  // namespace quarnel
