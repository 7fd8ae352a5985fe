#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace quarnel {

// What another start of the application may ask the running one to do. The
// instance channel carries nothing else: any process of the same user can
// reach it, so it can only trigger these.
enum class InstanceCommand { show, connect, disconnect, quit };

// The answer: one line, "OK <text>" or "ERR <text>".
struct InstanceReply {
    bool ok = false;
    QString text;

    bool operator==(const InstanceReply&) const = default;
};

// The request line's word ("show", "connect", ...).
QByteArray instanceCommandName(InstanceCommand command);
// Reads one request line (without its line feed; a trailing CR is allowed).
// Anything but one of the four words, exactly, is refused.
std::optional<InstanceCommand> parseInstanceCommand(QByteArrayView line);

// What the bytes a peer sent so far ask for. Only the first line counts;
// `maxBytes` bounds it, line feed included.
struct InstanceRequest {
    enum Status {
        incomplete,  // no line feed yet, and room for one
        tooLong,     // no line feed within maxBytes
        unknown,     // a line that is not a command
        known,       // one of the commands: `command` holds it
    } status = incomplete;
    std::optional<InstanceCommand> command;
};
InstanceRequest readInstanceRequest(QByteArrayView received, qsizetype maxBytes);

// Longest reply line, line feed included; longer texts are cut.
inline constexpr qsizetype kMaxInstanceReplyBytes = 1024;

// "OK text\n" / "ERR text\n": line breaks and other characters a terminal
// does not print become blanks, and the line is cut to kMaxInstanceReplyBytes
// on a character boundary.
QByteArray encodeInstanceReply(const InstanceReply& reply);
// Reads a reply line (without its line feed); nullopt when it is neither
// form, or holds anything but printable UTF-8 text.
std::optional<InstanceReply> decodeInstanceReply(QByteArrayView line);

}  // namespace quarnel
