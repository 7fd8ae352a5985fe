#pragma once

// All error types of the service link, for callers that catch several.
#include "errors/general_error.h"
#include "errors/json_type_error.h"
#include "errors/quarnel_api_exception.h"
#include "errors/quarnel_sdk_exception.h"
#include "errors/quarnel_service_error.h"
#include "runtime/rpc_transport_errors.h"
