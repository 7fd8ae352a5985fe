/*
 * Declares the Qt Test slots for records: nodes, routes, users, versions, sign-in results and
 * configuration. Qt Test runs the private slots in the order they are declared. A slot whose name
 * ends in _data is not a test itself: it runs first and fills the table for the slot of the same
 * name, which then runs once per row.
 */
#pragma once

#include <QObject>

class TestRecords : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // ---- nodes ----
    void nodeReading_data();
    // Runs once per row of nodeReading_data(). Renaming one of the two breaks the pair, since Qt
    // Test matches them by name alone.
    void nodeReading();
    void nodeIdentityIsTheAddress();
    void emptyNodeAndTextForm();
    void nodePoolKeepsTheThreeListsInOrder();
    // ---- route constraints ----
    void newConstraintWritesFiveEmptySlots();
    void duplicatedNodes_data();
    void duplicatedNodes();
    // ---- routes and events ----
    void routeReading_data();
    void routeReading();
    void routeTextForm();
    void routeEvent_data();
    void routeEvent();
    // ---- users ----
    void userPlans_data();
    void userPlans();
    void userReadingIsStrict_data();
    void userReadingIsStrict();
    void userTextForm();
    // ---- versions ----
    void versionNumbers_data();
    void versionNumbers();
    void versionsCompareByNumber();
    // ---- service accesses and local addresses ----
    void localURI_data();
    void localURI();
    void tenantAccessReading();
    // ---- sign-in results ----
    void signinResult_data();
    void signinResult();
    void pollAnswer_data();
    void pollAnswer();
    void ssoSession();
    // ---- configuration ----
    void sdkConfig_data();
    void sdkConfig();
    void connSettingsAreTrueOnlyForJsonTrue();
    void listToStrings();
};
