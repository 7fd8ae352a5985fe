#pragma once

#include <QString>

namespace quarnel {

// Percent-encoding of a URI component: keeps A-Z a-z 0-9 - _ . ! ~ * ' ( )
// and writes every other character as %XX per UTF-8 byte (upper-case hex).
QString encodeUriComponent(const QString& text);

// The bug-report mail's subject, encoded.
const QString& bugReportSubject();

// The bug-report mail's body for a platform description and application
// version, trimmed at both ends and encoded.
QString bugReportBody(const QString& platform, const QString& appVersion);

// "mailto:" + address + "?subject=" + subject + "&body=" + body.
QString bugReportMailLink(const QString& supportEmail, const QString& platform, const QString& appVersion);

}  // namespace quarnel
