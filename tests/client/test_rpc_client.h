/*
 * Declares a Qt Test class for the RPC client: its private slots are the test cases, run in
 * declaration order, and a slot ending in _data fills the table over which the slot of the same
 * name without that ending runs once per row.
 */
#pragma once

#include <QObject>

class TestRPCClient : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void requestsCarryTheirExactBodies_data();
    void requestsCarryTheirExactBodies();
    void responsesAreParsed();
    void errorResponsesRaiseTheirTypes_data();
    void errorResponsesRaiseTheirTypes();
    void callsPastTheirDeadlineFailAndTheLinkGoesOn();
    void secretsNeverReachTheLog();
    void largeMessagesAreLoggedCutAfterMasking();
    void routeEventsArePublishedToSubscribersInOrder();
    void unreadableLinesAreDroppedAndTheLinkGoesOn_data();
    void unreadableLinesAreDroppedAndTheLinkGoesOn();
    void stopAllRoutesWithoutRoutesOnlyLists();
    void stopAllRoutesStopsEveryRouteAndReportsAFailure();
    void linkLossFailsPendingCallsAndFiresTheHook();
    void startWithoutServiceFailsQuietly();
    void stopReleasesTheLinkWithoutReportingALoss();
    void deliberateStopLogsNoErrorAndEndsWaitingCalls();
    void signupOpensTheConsolePage();
};
