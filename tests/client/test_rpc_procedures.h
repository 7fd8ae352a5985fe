/*
 * Declares the response, request and procedure-name cases as private slots, which Qt Test runs in
 * declaration order.
 */
#pragma once

#include <QObject>

class TestRPCProcedures : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void responsesAreReadByProcedure_data();
    void responsesAreReadByProcedure();
    void movingAResponseKeepsItsBuffers();
    void malformedAccessIsNamedSafely();
    void startRequestNeedsItsPayload();
    void procedureNamesAreTheWireNames();
};
