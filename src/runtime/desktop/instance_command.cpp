/*
 * Turns commands and replies of the instance channel into single text lines and back. A listener
 * passes the bytes it has so far to readInstanceRequest(), which finds the first line and looks
 * its word up in the same table that instanceCommandName() writes from. Replies go through
 * encodeInstanceReply(), which blanks unprintable characters, and decodeInstanceReply(), which
 * refuses them. Nothing here keeps state between calls.
 */
#include "runtime/desktop/instance_command.h"

#include <algorithm>
#include <array>
#include <utility>

namespace quarnel {

namespace {
constexpr std::array<std::pair<InstanceCommand, const char*>, 4> kNames{{
    {InstanceCommand::show, "show"},
    {InstanceCommand::connect, "connect"},
    {InstanceCommand::disconnect, "disconnect"},
    {InstanceCommand::quit, "quit"},
}};
}  // namespace

QByteArray instanceCommandName(InstanceCommand command) {
    for (const auto& [value, name] : kNames)
        if (value == command) return QByteArray(name);
    return {};
}

std::optional<InstanceCommand> parseInstanceCommand(QByteArrayView line) {
    if (line.endsWith('\r')) line.chop(1);
    for (const auto& [value, name] : kNames)
        if (line == QByteArrayView(name)) return value;
    return std::nullopt;
}

InstanceRequest readInstanceRequest(QByteArrayView received, qsizetype maxBytes) {
    // The search stops at maxBytes even if more has arrived. With a limit of 8, "connect" and its
    // line feed just fit.
    const qsizetype end = received.first(std::min(received.size(), maxBytes)).indexOf('\n');
    if (end < 0) return {received.size() >= maxBytes ? InstanceRequest::tooLong : InstanceRequest::incomplete, {}};
    const std::optional<InstanceCommand> command = parseInstanceCommand(received.first(end));
    return {command ? InstanceRequest::known : InstanceRequest::unknown, command};
}

namespace {
// What a terminal shows as text: no control characters (escape sequences
// start with one), no invisible formatting, no lone surrogate halves.
bool printable(QChar c) { return c.isPrint() || c == u' '; }
}  // namespace

QByteArray encodeInstanceReply(const InstanceReply& reply) {
    QString text = reply.text;
    // A surrogate half can't be judged alone, so halves are left as they are here; the decoder
    // checks them as pairs.
    for (QChar& c : text)
        if (!printable(c) && !c.isSurrogate()) c = u' ';
    QByteArray line = (reply.ok ? QByteArrayLiteral("OK ") : QByteArrayLiteral("ERR ")) + text.toUtf8();
    if (line.size() > kMaxInstanceReplyBytes - 1) {
        // One byte is kept for the line feed, so cut starts at 1023, the first byte to be dropped.
        // If a two-byte character occupies bytes 1022 and 1023, cut moves back to 1022 and the
        // whole character goes.
        qsizetype cut = kMaxInstanceReplyBytes - 1;
        // Not inside a UTF-8 sequence: back up over continuation bytes.
        while (cut > 0 && (uchar(line.at(cut)) & 0xC0) == 0x80) --cut;
        line.truncate(cut);
    }
    return line + '\n';
}

std::optional<InstanceReply> decodeInstanceReply(QByteArrayView line) {
    if (line.endsWith('\r')) line.chop(1);
    // The reply is printed on the user's terminal: text only.
    const QString text = QString::fromUtf8(line);
    // Invalid bytes decode to a replacement character, which encodes to different bytes, so the
    // round trip exposes them.
    if (text.toUtf8() != line) return std::nullopt;  // not UTF-8
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            if (!QChar::isPrint(QChar::surrogateToUcs4(c, text.at(i + 1)))) return std::nullopt;
            ++i;
        } else if (!printable(c)) {
            return std::nullopt;
        }
    }
    if (line == "OK" || line == "ERR") return InstanceReply{line == "OK", {}};
    if (line.startsWith("OK ")) return InstanceReply{true, QString::fromUtf8(line.sliced(3))};
    if (line.startsWith("ERR ")) return InstanceReply{false, QString::fromUtf8(line.sliced(4))};
    return std::nullopt;
}

}  // namespace quarnel
