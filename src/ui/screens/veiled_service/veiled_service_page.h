#pragma once

#include "records/quarnel_tenant_access.h"

#include <QList>
#include <QWidget>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace quarnel {

class LoadPlace;

class AppState;

class QNButton;
class ServiceCard;

// The "Veiled Services" screen: shows VeilServLeft.
class VeiledServicePage : public QWidget {
    Q_OBJECT
public:
    explicit VeiledServicePage(AppState& state, QWidget* parent = nullptr);

private:
    AppState& state_;
};

// The list of the user's service accesses with their tunnels. Loads the list
// 10 ms after it is created and clears the ready flag 10 ms after it goes.
class VeilServLeft : public QWidget {
    Q_OBJECT
public:
    explicit VeilServLeft(AppState& state, QWidget* parent = nullptr);
    ~VeilServLeft() override;

    // The cards in list order (empty while the spinner or the error shows).
    QList<ServiceCard*> cards() const { return cards_; }
    // The spinner, the load error with Retry, or the list.
    LoadPlace* loadPlace() const { return place_; }

private:
    // Follows both state objects and the language: in place while the rows stay the same.
    void refresh();
    // What the state asks for differs from what is shown (shape, error, rows).
    bool shapeChanged() const;
    // Shows what the state asks for, keeping focus and scroll position.
    void showWanted();
    // Cards and texts of the rows shown, in place.
    void refreshInPlace();
    QWidget* buildList(QWidget* parent);
    void clearList();

    LoadPlace* place_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QList<ServiceCard*> cards_;
    QStringList shownIds_;  // ids of the cards on screen, to update them in place
    bool rebuildQueued_ = false;
    QLabel* emptyText_ = nullptr;
    AppState& state_;
};

// Opens the details of one service access as they are now.
void showServiceInfoDialog(QWidget* context, const QuarnelTenantAccess& access);

}  // namespace quarnel
