#pragma once

#include "i18n/locale_settings.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <type_traits>

namespace quarnel {

// How views follow state.
//
// A view builds its widgets once. Each part that shows state gets a binding:
// a function (by convention the view's refresh()) that sets its texts,
// enabled states and visibility from the state objects and the language. The
// binding runs at once and again after every change of its sources, for as
// long as the owner lives. Updating in place keeps focus, scroll positions
// and a press in progress.
//
// Where the shape really changes (a list gets other rows), rebuild inside a
// ViewPlace: it remembers the focused control and the scroll positions under
// a root by object name and puts them back on the new widgets.

// The interface language as a source of bindState.
inline LocaleSettings* language() { return &LocaleSettings::instance(); }

namespace detail {
template <typename Source>
auto changeSignal() {
    if constexpr (std::is_same_v<Source, LocaleSettings>) return &LocaleSettings::localeChanged;
    else return &Source::changed;
}
}  // namespace detail

// Runs `update` now and after every change of each source (a state object's
// changed(), the language's change), until `owner` goes.
template <typename... Sources>
void bindState(QObject* owner, const std::function<void()>& update, Sources*... sources) {
    (QObject::connect(sources, detail::changeSignal<Sources>(), owner, update), ...);
    update();
}

// Focus and scroll positions under a root, kept across a rebuild of its children.
class ViewPlace {
public:
    explicit ViewPlace(QWidget* root);

    // Puts focus and scroll back on the widgets of the same names. Scroll
    // ranges are known only after layout, so positions are set again on the
    // next turn of the event loop.
    void restore() const;

    bool hadFocus() const { return !focusPath_.isEmpty(); }

private:
    struct Scroll {
        QStringList path;
        int x = 0;
        int y = 0;
    };

    QStringList pathOf(QWidget* w) const;
    QWidget* find(const QStringList& path) const;
    void applyScroll() const;

    QPointer<QWidget> root_;
    QStringList focusPath_;
    QList<Scroll> scroll_;
};

}  // namespace quarnel
