/*
 * Builds the details dialog of one service access, a column of four text lines inside a modal, and
 * shows it over the given widget.
 */
#include "i18n/locale_settings.h"
#include "ui/components/qn_colors.h"
#include "ui/components/qn_elided_label.h"
#include "ui/components/qn_modal.h"
#include "ui/components/qn_text_style.h"
#include "ui/dialogs/dialogs.h"
#include "ui/screens/veiled_service/veiled_service_page.h"

#include <QLabel>
#include <QVBoxLayout>

namespace quarnel {

void showServiceInfoDialog(QWidget* context, const QuarnelTenantAccess& access) {
    const auto& vs = t().veiled_services;
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(16, 0, 16, 20);
    column->setSpacing(8);
    // The texts are put together once, at the call. An open dialog therefore keeps the details and
    // the language it was opened with, even when the card behind it is updated.
    const QStringList lines{
        vs.name_name(access.nickname),
        vs.organization_name(access.tenantName),
        vs.status_status(access.active ? vs.online : vs.offline),
        vs.local_uri_uri(access.localURI.toString()),
    };
    // One pass styles all four lines alike; they also share one object name, so a search by that
    // name finds several labels.
    for (const QString& line : lines) {
        // Names and the address come from the service: literal, one line,
        // elided with the whole line as tooltip when long.
        auto* label = new QNElidedLabel(line, body);
        label->setObjectName(QStringLiteral("infoLine"));
        label->setFont(kitFont(15));
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, colors::ink);
        label->setPalette(pal);
        column->addWidget(label);
    }
    auto* modal = new QNModal(vs.service_info, body);
    modal->setObjectName(QStringLiteral("serviceInfoDialog"));
    // The dialog asks for 420 pixels and may not grow beyond 500, so a long name is elided instead
    // of widening it.
    modal->setPreferredWidth(420);
    modal->setMaximumWidth(500);
    showDialog(context, modal);
}

}  // namespace quarnel
