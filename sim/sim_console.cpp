/*
 * Turns text arriving on standard input into calls on the simulated service. A socket notifier
 * wakes the reader, bytes collect in a buffer, and each complete non-blank line goes through the
 * command dispatcher, whose returned reply is printed. Service notices pass through the same print
 * function, so replies and notices come out as flushed lines on one stream. Quitting is only
 * signalled from here, not carried out.
 */
#include "sim_console.h"

#include "sim_service.h"

#include <QRegularExpression>

#include <cstdio>
#include <unistd.h>

namespace quarnel::sim {

namespace {

// Stays on one line because help returns it inside a single reply line, and within Latin-1 because
// it is decoded that way.
const char* kCommands =
    "drop, restart, stop, answer[-always] <procedure> <json>, "
    "error[-always] <procedure> <class> <code> [message], clear [procedure], event <json>, "
    "lose-route, signout, latency <ms>, hang [procedure], unhang, commit <id>, preboot <text>|-, latest <version>, status, help";

// Splits off the first `n` blank-separated words; the rest stays whole.
QStringList words(const QString& line, int n) {
    // Yields at most n + 1 entries, fewer for a short line. With n = 3, "do_route_start sdk 1031
    // Tunnel refused" gives four, the last being "Tunnel refused". Callers detect missing
    // arguments by the size.
    QStringList out;
    QString rest = line.trimmed();
    for (int i = 0; i < n && !rest.isEmpty(); ++i) {
        const qsizetype space = rest.indexOf(QRegularExpression(QStringLiteral("\\s")));
        if (space < 0) {
            out << rest;
            rest.clear();
        } else {
            out << rest.left(space);
            rest = rest.mid(space).trimmed();
        }
    }
    if (!rest.isEmpty()) out << rest;
    return out;
}

}  // namespace

SimConsole::SimConsole(SimService* service, bool quitOnEof, QObject* parent)
    : QObject(parent), service_(service), quitOnEof_(quitOnEof), notifier_(STDIN_FILENO, QSocketNotifier::Read) {
    connect(&notifier_, &QSocketNotifier::activated, this, &SimConsole::onReadable);
    connect(service_, &SimService::notice, this, &SimConsole::print);
}

void SimConsole::print(const QString& line) {
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    // Piped stdout is block-buffered, so without the flush a script waiting for a reply might not
    // see it.
    std::fflush(stdout);
}

void SimConsole::onReadable() {
    char chunk[4096];
    // One read per wake-up: a second could block the event loop, and the notifier fires again
    // while input remains.
    const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
    if (n <= 0) {
        // A descriptor at end of input stays readable, so an enabled notifier would keep firing
        // without pause.
        notifier_.setEnabled(false);  // end of input: keep serving
        if (quitOnEof_) Q_EMIT quitRequested();
        return;
    }
    // Raw bytes are kept until the newline arrives, so a UTF-8 character cut between two reads is
    // still decoded whole.
    buffer_.append(chunk, n);
    qsizetype nl;
    while ((nl = buffer_.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(buffer_.left(nl)).trimmed();
        buffer_.remove(0, nl + 1);
        if (line.isEmpty()) continue;
        print(execute(line));
    }
}

QString SimConsole::execute(const QString& line) {
    const QStringList w = words(line, 1);
    const QString cmd = w.value(0);
    const QString rest = w.value(1);
    const QString ok = QStringLiteral("OK ") + cmd;

    if (cmd == "drop") {
        service_->drop();
        return ok;
    }
    if (cmd == "restart") {
        service_->restart();
        return ok;
    }
    if (cmd == "stop" || cmd == "quit") {
        Q_EMIT quitRequested();
        return ok;
    }
    if (cmd == "answer" || cmd == "answer-always") {
        const QStringList a = words(rest, 1);
        if (a.size() < 2) return QStringLiteral("ERR usage: answer <procedure> <json>");
        // With exceptions turned off, bad input yields a discarded value, which becomes an ERR
        // reply instead of a throw.
        Json data = Json::parse(a[1].toStdString(), nullptr, false);
        if (data.is_discarded()) return QStringLiteral("ERR not JSON: ") + a[1];
        service_->forceAnswer(a[0], std::move(data), cmd == "answer-always");
        return ok;
    }
    if (cmd == "error" || cmd == "error-always") {
        const QStringList a = words(rest, 3);
        if (a.size() < 3) return QStringLiteral("ERR usage: error <procedure> <class> <code> [message]");
        FaultSpec f;
        // A returned string is the reason for refusal; a missing message is passed as an empty
        // string.
        if (auto why = parseFault(a[0], a[1], a[2], a.value(3), &f)) return QStringLiteral("ERR ") + *why;
        service_->forceError(f, cmd == "error-always");
        return ok;
    }
    if (cmd == "clear") {
        service_->clearForced(rest);
        return ok;
    }
    if (cmd == "event") {
        Json data = Json::parse(rest.toStdString(), nullptr, false);
        if (data.is_discarded()) return QStringLiteral("ERR not JSON: ") + rest;
        service_->writeEvent(data);
        return ok;
    }
    if (cmd == "lose-route") {
        // An empty reason means success.
        const QString why = service_->loseRoute();
        return why.isEmpty() ? ok : QStringLiteral("ERR ") + why;
    }
    if (cmd == "signout") {
        service_->signOut();
        return ok;
    }
    if (cmd == "latency") {
        bool isInt = false;
        // A bare "latency" fails here too, since empty text is no integer.
        const int ms = rest.toInt(&isInt);
        if (!isInt || ms < 0) return QStringLiteral("ERR usage: latency <ms>");
        service_->setLatency(ms);
        return ok;
    }
    if (cmd == "hang") {
        service_->hang(rest);
        return ok;
    }
    if (cmd == "unhang") {
        service_->unhang();
        return ok;
    }
    if (cmd == "commit") {
        service_->setCommit(rest);
        return ok;
    }
    if (cmd == "preboot") {
        // A bare "preboot" is refused, so clearing the error takes an explicit "-".
        if (rest.isEmpty()) return QStringLiteral("ERR usage: preboot <text> | preboot -");
        service_->setPrebootError(rest == "-" ? std::nullopt : std::optional<QString>(rest));
        return ok;
    }
    if (cmd == "latest") {
        if (rest.isEmpty()) return QStringLiteral("ERR usage: latest <version>");
        service_->setLatestVersion(rest);
        return ok;
    }
    if (cmd == "status") return QStringLiteral("OK status ") + service_->statusLine();
    if (cmd == "help") return QStringLiteral("OK help ") + QString::fromLatin1(kCommands);
    return QStringLiteral("ERR unknown command ") + cmd + QStringLiteral(" (try help)");
}

}  // namespace quarnel::sim

#include "moc_sim_console.cpp"
