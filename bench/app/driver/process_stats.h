#pragma once

#include <QtGlobal>

namespace quarnel::bench {

// Resident memory of a process (VmRSS), in KiB; -1 when unreadable.
qint64 residentKiB(qint64 pid);

// Running totals of a process, summed over its threads.
struct ProcessUsage {
    qint64 cpuNs = 0;            // time on a CPU (schedstat)
    qint64 contextSwitches = 0;  // voluntary + involuntary: the wake-ups
};
ProcessUsage processUsage(qint64 pid);

}  // namespace quarnel::bench
