// Any JSON handed to a record reader is either read or refused with the
// reader's own errors (JsonTypeError, GeneralError), never a crash or another
// exception; what is read writes back a form that reads again the same.
#include "errors/general_error.h"
#include "errors/quarnel_api_exception.h"
#include "errors/quarnel_sdk_exception.h"
#include "errors/quarnel_service_error.h"
#include "protocol/rpc_common.h"
#include "protocol/rpc_procedures.h"
#include "records/quarnel_route.h"
#include "records/quarnel_user.h"

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string_view>

using namespace quarnel;

namespace {

template <typename F>
void refusedOrRead(F&& read) {
    try {
        read();
    } catch (const JsonTypeError&) {
    } catch (const GeneralError&) {
    }
}

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Records only ever see what the envelope reader let through.
    Json value;
    try {
        value = parseReceivedJson(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const RPCEnvelopeError&) {
        return 0;
    }

    refusedOrRead([&] { check(QuarnelNode::fromJson(value).toJson() == value); });
    refusedOrRead([&] {
        const Json written = QuarnelRoute::fromJson(value).toJson();
        check(QuarnelRoute::fromJson(written).toJson() == written);
    });
    refusedOrRead([&] {
        const Json written = UserRouteEventArgs::fromJson(value).toJson();
        check(UserRouteEventArgs::fromJson(written).toJson() == written);
    });
    refusedOrRead([&] {
        const QuarnelUser user = QuarnelUser::fromJson(value);
        check(user.toJson() == value && !user.getPlanDisplayName().isEmpty());
    });
    refusedOrRead([&] { (void)QuarnelTenantAccess::fromJson(value).toString(); });
    refusedOrRead([&] {
        const Json written = SDKConfig::fromJson(value).toJson();
        check(SDKConfig::fromJson(written).toJson() == written);
    });
    refusedOrRead([&] { (void)SSOGetTokenResponse::fromJson(value).toJson(); });
    refusedOrRead([&] { (void)QuarnelAPIException::fromJson(value).toString(); });
    refusedOrRead([&] { (void)QuarnelSDKException::fromJson(value).toString(); });
    refusedOrRead([&] { (void)QuarnelServiceError::fromJson(value).toString(); });
    for (int p = 0; p <= int(RPCProcedureName::do_platform_user_signup); ++p)
        refusedOrRead([&] { (void)parseRPCResponse(RPCProcedureName(p), value)->toJson(); });
    (void)textForm(value);
    (void)listDynamicToListString(value);
    (void)dumpCompact(value);
    return 0;
}
