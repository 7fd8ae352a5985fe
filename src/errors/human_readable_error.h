#pragma once

#include "errors/quarnel_api_error.h"

#include <QString>

namespace quarnel {

// The user-facing text for a platform error code, in the current language
// (read from the catalogue at every call). Codes without a catalogue text
// give their own name.
QString getHumanReableError(QuarnelAPIError error);

}  // namespace quarnel
