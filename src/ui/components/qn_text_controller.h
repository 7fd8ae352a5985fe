#pragma once

#include <QObject>
#include <QString>

namespace quarnel {

// Owns the text of an input, so the text outlives the input (a form rebuilt in
// another state keeps what was typed) and can be read or cleared by the screen.
class QNTextController : public QObject {
    Q_OBJECT

public:
    explicit QNTextController(QObject* parent = nullptr) : QObject(parent) {}
    explicit QNTextController(const QString& text, QObject* parent = nullptr) : QObject(parent), m_text(text) {}

    QString text() const { return m_text; }
    void setText(const QString& text) {
        if (text == m_text) return;
        m_text = text;
        emit textChanged(m_text);
    }
    void clear() { setText(QString()); }

Q_SIGNALS:
    void textChanged(const QString& text);

private:
    QString m_text;
};

}  // namespace quarnel
