#pragma once

#include "records/quarnel_tenant_access.h"

#include <QList>
#include <QWidget>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace quarnel {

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

private:
    enum class Shape { loading, error, list };

    Shape wantedShape() const;
    // Follows both state objects: in place while the rows stay the same.
    void refresh();
    // The spinner or rows differ from those shown.
    bool shapeChanged() const;
    // New content, keeping focus and scroll position.
    void rebuild();
    void showSpinner();
    void showError();
    void showList();
    void clearContent();

    QVBoxLayout* layout_;
    QWidget* content_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QList<ServiceCard*> cards_;
    QStringList shownIds_;  // ids of the cards on screen, to update them in place
    Shape shownShape_ = Shape::loading;
    QString shownError_;
    bool rebuildQueued_ = false;
    QLabel* emptyText_ = nullptr;
    QNButton* retry_ = nullptr;
    AppState& state_;
};

// Opens the details of one service access as they are now.
void showServiceInfoDialog(QWidget* context, const QuarnelTenantAccess& access);

}  // namespace quarnel
