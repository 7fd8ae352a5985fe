/*
 * Reads a process's figures from Linux's /proc text files. A file that cannot be read comes back
 * empty: residentKiB() turns that into -1, while processUsage() adds 0 for it. The usage figures
 * are running totals, so a caller takes two and subtracts.
 */
#include "driver/process_stats.h"

#include <QDir>
#include <QFile>
#include <QString>

namespace quarnel::bench {

namespace {

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The number after "<key>:" in a /proc status file, or 0.
qint64 statusField(const QByteArray& status, const QByteArray& key) {
    // The colon keeps longer keys from matching. "VmRSS:   5120 kB" gives "5120 kB" after
    // trimming, then 5120.
    for (const QByteArray& line : status.split('\n'))
        if (line.startsWith(key + ':')) return line.mid(key.size() + 1).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

}  // namespace

qint64 residentKiB(qint64 pid) {
    const QByteArray status = readAll(QStringLiteral("/proc/%1/status").arg(pid));
    return status.isEmpty() ? -1 : statusField(status, "VmRSS");
}

ProcessUsage processUsage(qint64 pid) {
    ProcessUsage usage;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    // A thread that ends after this listing reads as empty files and adds 0.
    for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString base = tasks + QLatin1Char('/') + task;
        usage.cpuNs += readAll(base + QStringLiteral("/schedstat")).split(' ').value(0).toLongLong();
        const QByteArray status = readAll(base + QStringLiteral("/status"));
        usage.contextSwitches +=
            statusField(status, "voluntary_ctxt_switches") + statusField(status, "nonvoluntary_ctxt_switches");
    }
    return usage;
}

}  // namespace quarnel::bench
