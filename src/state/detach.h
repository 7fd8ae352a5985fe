#pragma once

#include <qcoro/qcorotask.h>

namespace quarnel {

// Runs a task without waiting for it; a failure is logged instead of being lost.
void detach(QCoro::Task<void> task, const char* what);

}  // namespace quarnel
