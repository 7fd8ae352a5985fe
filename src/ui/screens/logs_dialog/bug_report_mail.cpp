/*
 * Builds the mailto link for a bug report from fixed English text, the platform and the version.
 * Subject and body are each encoded before they are joined, so an & or a line break in them cannot
 * end a field early.
 */
#include "ui/screens/logs_dialog/bug_report_mail.h"

#include <QUrl>

namespace quarnel {

QString encodeUriComponent(const QString& text) {
    // toPercentEncoding keeps the unreserved set (letters, digits, - . _ ~);
    // a URI component also keeps these five.
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("!*'()")));
}

const QString& bugReportSubject() {
    // Encoded on the first call and kept, so the returned reference stays valid.
    static const QString subject = encodeUriComponent(QStringLiteral("Report bug from Orlix"));
    return subject;
}

QString bugReportBody(const QString& platform, const QString& appVersion) {
    const QString body = QStringLiteral("List all steps to reproduce the bugs:\n1. Open Quarnel Orlix and login\n"
                                        "2. ...\n3. ...\n\nEnvironment: ") +
                         platform + QStringLiteral("\nQuarnel Orlix version: ") + appVersion +
                         QStringLiteral("\n\nPlease also paste the log below this line. Thank you.\n\n"
                                        "(Paste the log here)\n");
    // Trimmed before encoding: afterwards the closing line break would be %0A, which trimmed()
    // does not remove.
    return encodeUriComponent(body.trimmed());
}

// The address goes in as given; the other parts are already encoded, and a second pass would turn
// %20 into %2520.
QString bugReportMailLink(const QString& supportEmail, const QString& platform, const QString& appVersion) {
    return QStringLiteral("mailto:") + supportEmail + QStringLiteral("?subject=") + bugReportSubject() +
           QStringLiteral("&body=") + bugReportBody(platform, appVersion);
}

}  // namespace quarnel
