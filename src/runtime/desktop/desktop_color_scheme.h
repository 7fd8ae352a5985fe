#pragma once

#include <QObject>
#include <QString>

namespace quarnel {

// The light or dark scheme the desktop asks applications for, followed live.
// Linux: the freedesktop appearance portal's "color-scheme" setting
// (org.freedesktop.portal.Settings on the session bus), read without waiting
// and followed through its SettingChanged signal; where it is missing or
// states nothing, what GTK is told (GTK_THEME, GTK 3's settings file), read
// at start. Windows: the per-user
// AppsUseLightTheme value, read again when the system announces a change of
// colour set.
class DesktopColorScheme : public QObject {
    Q_OBJECT
public:
    enum class Preference { none, light, dark };

    // Starts reading; preference() is what GTK is told (or `none`) until the
    // portal has answered, and stays so where the portal states nothing.
    explicit DesktopColorScheme(QObject* parent = nullptr);
    ~DesktopColorScheme() override;

    Preference preference() const { return preference_; }

    // The portal's value (0 no preference, 1 dark, 2 light) as a preference.
    static Preference fromPortalValue(uint value);

signals:
    void changed(DesktopColorScheme::Preference preference);

private:
    void set(Preference preference);

    Preference preference_ = Preference::none;
#ifdef _WIN32
    void readRegistry();
    class ChangeFilter;
    ChangeFilter* filter_ = nullptr;
#endif
};

}  // namespace quarnel
