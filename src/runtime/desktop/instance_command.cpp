#include "runtime/desktop/instance_command.h"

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

QByteArray encodeInstanceReply(const InstanceReply& reply) {
    QString text = reply.text;
    for (QChar& c : text)
        if (c == u'\n' || c == u'\r') c = u' ';
    QByteArray line = (reply.ok ? QByteArrayLiteral("OK ") : QByteArrayLiteral("ERR ")) + text.toUtf8();
    if (line.size() > kMaxInstanceReplyBytes - 1) {
        qsizetype cut = kMaxInstanceReplyBytes - 1;
        // Not inside a UTF-8 sequence: back up over continuation bytes.
        while (cut > 0 && (uchar(line.at(cut)) & 0xC0) == 0x80) --cut;
        line.truncate(cut);
    }
    return line + '\n';
}

std::optional<InstanceReply> decodeInstanceReply(QByteArrayView line) {
    if (line.endsWith('\r')) line.chop(1);
    if (line == "OK" || line == "ERR") return InstanceReply{line == "OK", {}};
    if (line.startsWith("OK ")) return InstanceReply{true, QString::fromUtf8(line.sliced(3))};
    if (line.startsWith("ERR ")) return InstanceReply{false, QString::fromUtf8(line.sliced(4))};
    return std::nullopt;
}

}  // namespace quarnel
