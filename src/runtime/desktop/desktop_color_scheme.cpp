/*
 * Tracks the desktop's light or dark preference and signals when it changes. Every source ends in
 * set(), which holds the current value and drops repeats. On Windows a native event filter
 * triggers a fresh registry read; elsewhere the GTK setting is taken first and portal answers then
 * override it.
 */
#include "runtime/desktop/desktop_color_scheme.h"

#ifdef _WIN32
#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QSettings>

#include <windows.h>
#else
#include "runtime/desktop/gtk_color_scheme.h"
#include "runtime/desktop/portal_color_scheme.h"
#endif

namespace quarnel {

DesktopColorScheme::Preference DesktopColorScheme::fromPortalValue(uint value) {
    switch (value) {
    case 1: return Preference::dark;
    case 2: return Preference::light;
    default: return Preference::none;
    }
}

// Stores before emitting, so a slot that calls preference() already sees the new value.
void DesktopColorScheme::set(Preference preference) {
    if (preference == preference_) return;
    preference_ = preference;
    emit changed(preference);
}

#ifdef _WIN32

// WM_SETTINGCHANGE with the text "ImmersiveColorSet" announces a change of the
// apps' light or dark mode.
class DesktopColorScheme::ChangeFilter : public QAbstractNativeEventFilter {
public:
    explicit ChangeFilter(DesktopColorScheme* owner) : owner_(owner) {}
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        // The pointer is a MSG only for this event type, so the test must precede the cast.
        if (eventType != "windows_generic_MSG") return false;
        const MSG* msg = static_cast<const MSG*>(message);
        // lParam can be null for this message, so it is tested before being compared as text.
        if (msg->message == WM_SETTINGCHANGE && msg->lParam &&
            lstrcmpW(reinterpret_cast<LPCWSTR>(msg->lParam), L"ImmersiveColorSet") == 0)
            owner_->readRegistry();
        // False even after a match, so that Qt and other filters still get the message.
        return false;
    }

private:
    DesktopColorScheme* owner_;
};

// The application object must exist by now, as the filter is installed on it. A change emitted by
// this first read reaches no slot, since nothing can be connected yet; callers read preference()
// after construction.
DesktopColorScheme::DesktopColorScheme(QObject* parent) : QObject(parent) {
    readRegistry();
    filter_ = new ChangeFilter(this);
    QCoreApplication::instance()->installNativeEventFilter(filter_);
}

DesktopColorScheme::~DesktopColorScheme() {
    // The application may already be gone, and then there is nothing to unregister from. Otherwise
    // removal comes before the delete, or a later event would call a freed filter.
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(filter_);
    delete filter_;
}

void DesktopColorScheme::readRegistry() {
    // 0: dark, 1: light; absent before Windows 10's dark mode.
    const QSettings personalize(
        QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize"),
        QSettings::NativeFormat);
    const QVariant value = personalize.value(QStringLiteral("AppsUseLightTheme"));
    if (!value.isValid()) set(Preference::none);
    else set(value.toInt() == 0 ? Preference::dark : Preference::light);
}

#else

DesktopColorScheme::DesktopColorScheme(QObject* parent) : QObject(parent) {
    // What GTK is told stands where the portal is missing or states nothing.
    Preference gtk = Preference::none;
    switch (GtkColorScheme::fromEnvironment()) {
    case GtkColorScheme::Stated::nothing: break;
    case GtkColorScheme::Stated::light: gtk = Preference::light; break;
    case GtkColorScheme::Stated::dark: gtk = Preference::dark; break;
    }
    set(gtk);
    // Without a session bus the GTK preference simply stays.
    if (const std::optional<QDBusConnection> bus = PortalColorScheme::sessionBus())
        new PortalColorScheme(*bus, [this, gtk](uint value) {
            // With GTK dark, a portal value of 2 gives light, and a later 0 returns to dark. The
            // GTK value is captured by copy because it is a constructor local that the callback
            // can outlive.
            const Preference portal = fromPortalValue(value);
            set(portal == Preference::none ? gtk : portal);
        }, this);
}

DesktopColorScheme::~DesktopColorScheme() = default;

#endif

}  // namespace quarnel

#include "moc_desktop_color_scheme.cpp"
