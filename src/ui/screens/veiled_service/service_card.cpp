/*
 * Shows one service access as a card and starts the action behind each of its buttons. The
 * constructor builds the widgets once, without the service's data; setAccess() then fills them,
 * and is called again for each change, with serviceCardState() deciding what is shown and enabled.
 * The button handlers read the stored access_ when pressed, so they act on the access last passed
 * in. Connecting runs as a coroutine that does not need the card, while opening and details finish
 * within the press.
 */
#include "ui/screens/veiled_service/service_card.h"

#include "state/app_state.h"

#include "i18n/locale_settings.h"
#include "state/detach.h"
#include "state/veiled_service_provider.h"
#include "ui/components/qn_button.h"
#include "ui/components/qn_card.h"
#include "ui/components/qn_colors.h"
#include "ui/components/qn_elided_label.h"
#include "ui/components/qn_icon.h"
#include "ui/components/announcer.h"
#include "ui/components/qn_status_indicator.h"
#include "ui/components/qn_text_style.h"
#include "ui/components/quiet_accessible_text.h"
#include "ui/components/spacing.h"
#include "ui/dialogs/dialogs.h"
#include "ui/dialogs/url_opener.h"
#include "ui/dialogs/widget_view_context.h"
#include "ui/screens/veiled_service/service_card_rules.h"
#include "ui/screens/veiled_service/veiled_service_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <memory>

namespace quarnel {

namespace {

constexpr int kButtonHeight = 30;

// Plain text keeps markup in a text from being interpreted; QLabel would otherwise guess the
// format from the content.
QLabel* textLabel(QWidget* parent, qreal size, QFont::Weight weight) {
    auto* label = new QLabel(parent);
    label->setFont(kitFont(size, weight));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colors::ink);
    label->setPalette(pal);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

QNElidedLabel* nameLabel(QWidget* parent, qreal size, QFont::Weight weight) {
    auto* label = new QNElidedLabel(QString(), parent);
    label->setFont(kitFont(size, weight));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colors::ink);
    label->setPalette(pal);
    return label;
}

// The context lives as long as the operation, which may outlast the card:
// alerts go to the window's alert bar.
QCoro::Task<void> connectOrDisconnect(VeiledServiceProvider& services, std::shared_ptr<WidgetViewContext> context,
                                      QuarnelTenantAccess access) {
    // The coroutine holds context and access by value across the wait, but services only by
    // reference, so the provider must outlive the operation.
    const RouteOutcome outcome = co_await services.connectOrDisconnect(std::move(access));
    context->show(outcome);
}

}  // namespace

// The tenant, name, status and connect button stay without text until the first setAccess(), so
// the owner has to call it before the card is of use.
ServiceCard::ServiceCard(AppState& state, QWidget* parent) : QWidget(parent), state_(state) {
    setObjectName(QStringLiteral("serviceCard"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    // Names come from the service: one line each, elided when long.
    tenant_ = nameLabel(body, 13, QFont::Normal);
    tenant_->setObjectName(QStringLiteral("tenantName"));
    name_ = nameLabel(body, 17, QFont::Bold);
    name_->setObjectName(QStringLiteral("serviceName"));
    column->addWidget(tenant_);
    column->addWidget(name_);

    auto* statusRow = new QHBoxLayout;
    statusRow->setSpacing(8);
    indicator_ = new QNStatusIndicator(QNStatusIndicatorState::inactive, 15, body);
    indicator_->setObjectName(QStringLiteral("statusIndicator"));
    offline_ = new QNIcon(QNIconGlyph::close, 15, colors::error, body);
    offline_->setObjectName(QStringLiteral("offlineIcon"));
    // A mark, not the close action its glyph is named after: the text beside it says "Offline".
    setAccessibleNameQuietly(offline_, QString());
    status_ = textLabel(body, 14, QFont::Normal);
    status_->setObjectName(QStringLiteral("statusText"));
    // Overrides the wrapping that textLabel() turns on, which keeps the status on one line beside
    // its mark.
    status_->setWordWrap(false);
    statusRow->addWidget(indicator_);
    statusRow->addWidget(offline_);
    statusRow->addWidget(status_, 1);
    column->addLayout(statusRow);
    column->addWidget(Spacing::vertical(8, body));

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    // The handlers capture this rather than a copy of the access, so a later setAccess() also
    // changes what a press acts on.
    connect_ = new QNButton(QString(), QNButtonType::primary, [this] { onConnect(); }, body);
    connect_->setObjectName(QStringLiteral("connectButton"));
    // "Open" is a fixed English text.
    open_ = new QNButton(QStringLiteral("Open"), QNButtonType::secondary, [this] { onOpen(); }, body);
    open_->setObjectName(QStringLiteral("openButton"));
    info_ = new QNButton(QString(), QNButtonType::secondary, [this] { showServiceInfoDialog(this, access_); }, body);
    info_->setObjectName(QStringLiteral("infoButton"));
    info_->setContent(new QNIcon(QNIconGlyph::more, 18));
    // The button shows only an icon, so this name is what a screen reader has to read out.
    setAccessibleNameQuietly(info_, t().veiled_services.service_info);
    info_->setFixedWidth(52);
    for (QNButton* b : {connect_, open_, info_}) b->setButtonHeight(kButtonHeight);
    connect_->setFillWidth(true);
    open_->setFillWidth(true);
    // Equal stretch factors share the free width between connect and open, while the details
    // button keeps its fixed 52 pixels.
    buttons->addWidget(connect_, 1);
    buttons->addWidget(open_, 1);
    buttons->addWidget(info_);
    column->addLayout(buttons);

    auto* card = new QNCard(body);
    card->setFillWidth(true);
    card->setPadding(16);
    outer->addWidget(card);
}

void ServiceCard::setAccess(const QuarnelTenantAccess& access, UserRouteStatus status, bool busy) {
    // Compared before access_ is overwritten, as afterwards the ids would always match. A card
    // given another service must not announce the difference between two services as a status
    // change.
    const bool sameAccess = access_.id == access.id;
    access_ = access;
    const ServiceCardState s = serviceCardState(access.active, status);
    tenant_->setText(access.tenantName);
    name_->setText(access.nickname);

    // The indicator and the offline mark exclude each other, so exactly one of them stands before
    // the status text.
    indicator_->setVisible(s.online);
    indicator_->setState(s.indicator);
    offline_->setVisible(!s.online);
    status_->setText(s.statusText);
    // Said wherever focus is, with the service it is about.
    if (sameAccess && shownStatus_ && *shownStatus_ != status)
        announce(this, QStringLiteral("%1: %2").arg(access.nickname, s.statusText));
    // Stored after the comparison above, which needs the old value. The first call finds no old
    // value and stays silent; for the same id, going from PENDING_START to ROUTE_ACTIVE announces
    // the name with the new status text, and a repeat of ROUTE_ACTIVE announces nothing.
    shownStatus_ = status;

    connect_->setText(s.connectLabel);
    connect_->setType(s.connectType);
    connect_->setEnabled(s.connectEnabled);
    // This busy means a press still in flight, as the caller reports it. It is separate from the
    // busy in ServiceCardState, which follows from the tunnel status alone.
    connect_->setLoading(busy);
    open_->setType(s.openType);
    open_->setEnabled(s.openEnabled);
    // Set again on each call so that the name follows a change of language, like the other
    // translated texts here.
    setAccessibleNameQuietly(info_, t().veiled_services.service_info);
}

QString ServiceCard::statusText() const { return status_->text(); }

void ServiceCard::onConnect() {
    // The context is made for window() and not for the card, because the list may be rebuilt, and
    // this card replaced, before the operation ends. access_ is copied into the coroutine, so a
    // later setAccess() does not alter an operation already started.
    detach(connectOrDisconnect(state_.services(), std::make_shared<WidgetViewContext>(window()), access_),
           "connect or disconnect a service tunnel");
}

void ServiceCard::onOpen() {
    const QUrl& uri = access_.localURI.uri();
    // Lower case makes the comparison below independent of how the scheme was written. An address
    // with the scheme "ssh", for example, matches neither name and ends in the alert.
    const QString scheme = uri.scheme().toLower();
    // Only web addresses go to the browser; any other local address is shown
    // so the user can use it with the right program.
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        openUrl(access_.localURI.toString());
        return;
    }
    showAlert(this, t().veiled_services.local_uri_uri(access_.localURI.toString()));
}

}  // namespace quarnel

#include "moc_service_card.cpp"
