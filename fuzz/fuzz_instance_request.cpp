// The instance channel's reading of what another start sends, and of the
// reply a command prints. The first input byte splits the rest: bit 7 picks
// the reply reader, bits 0-6 where the request arrives in two parts.
#include "runtime/desktop/instance_command.h"
#include "runtime/desktop/single_instance.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <cstdlib>

using namespace quarnel;

namespace {

constexpr std::array<const char*, 4> kWords = {"show", "connect", "disconnect", "quit"};

void checkRequest(const QByteArray& bytes, qsizetype cut) {
    const qsizetype limit = SingleInstance::kMaxRequestBytes;
    // The peer keeps at most the limit; the request is read as it grows.
    const QByteArray kept = bytes.first(std::min(bytes.size(), limit));
    const InstanceRequest part = readInstanceRequest(kept.first(std::min(cut, kept.size())), limit);
    const InstanceRequest whole = readInstanceRequest(kept, limit);
    // Once read, more bytes change nothing.
    if (part.status != InstanceRequest::incomplete && (part.status != whole.status || part.command != whole.command))
        std::abort();
    const qsizetype end = kept.indexOf('\n');
    switch (whole.status) {
    case InstanceRequest::incomplete:
        if (end >= 0 || kept.size() >= limit) std::abort();
        break;
    case InstanceRequest::tooLong:
        if (end >= 0 || kept.size() < limit) std::abort();
        break;
    case InstanceRequest::unknown:
    case InstanceRequest::known: {
        if (end < 0) std::abort();
        QByteArray line = kept.first(end);
        if (line.endsWith('\r')) line.chop(1);
        bool isWord = false;
        for (const char* word : kWords) isWord = isWord || line == word;
        if (isWord != (whole.status == InstanceRequest::known) || whole.command.has_value() != isWord) std::abort();
        if (isWord && instanceCommandName(*whole.command) != line) std::abort();
        break;
    }
    }
}

void checkReply(const QByteArray& line) {
    const std::optional<InstanceReply> reply = decodeInstanceReply(line);
    if (!reply) return;
    // What is printed is text: no control or formatting characters.
    for (const char32_t c : reply->text.toUcs4())
        if (!QChar::isPrint(c) && c != U' ') std::abort();
    // A reply a real instance could send reads back the same.
    const QByteArray again = encodeInstanceReply(*reply);
    if (again.size() < kMaxInstanceReplyBytes && decodeInstanceReply(again.chopped(1)) != reply) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    if (data[0] & 0x80)
        checkReply(bytes);
    else
        checkRequest(bytes, qsizetype(data[0] & 0x7f));
    return 0;
}
