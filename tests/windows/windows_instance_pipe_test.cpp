// Runs under Wine: the instance channel's pipe helpers (its name, the check
// that nobody holds the name, and the owner of the process serving a pipe).
#include "runtime/desktop/instance_pipe_windows.h"

#include <cstdio>
#include <string>

using namespace quarnel;

namespace {

int failures = 0;

void check(bool ok, const char* what, unsigned long detail = 0) {
    std::printf("%s: %s (%lu)\n", ok ? "ok" : "FAIL", what, detail);
    if (!ok) ++failures;
}

}  // namespace

int main() {
    const std::wstring sid = currentUserSid();
    check(sid.rfind(L"S-1-", 0) == 0, "the user's SID reads as text");
    const std::wstring name = instancePipeName();
    check(name.rfind(L"quarnel-orlix-" + sid + L"-", 0) == 0, "the pipe name carries the SID and the session");

    const std::wstring full = L"\\\\.\\pipe\\" + name + L"-test";
    DWORD error = 0;
    check(instancePipeNameIsFree(full, &error), "a name nobody holds is free", error);
    check(instancePipeNameIsFree(full, &error), "and free again once the check closed its instance", error);
    // (Windows also refuses a name someone else holds; Wine does not enforce
    // FILE_FLAG_FIRST_PIPE_INSTANCE, so that is not checked here.)

    const HANDLE served = CreateNamedPipeW(full.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, PIPE_UNLIMITED_INSTANCES,
                                           1024, 1024, 0, nullptr);
    check(served != INVALID_HANDLE_VALUE, "this process serves the pipe", GetLastError());
    const HANDLE client =
        CreateFileW(full.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    check(client != INVALID_HANDLE_VALUE, "a client connects", GetLastError());
    std::string why;
    const bool sameUser = pipeServerIsUser(client, &why);
    if (!sameUser) std::printf("  %s\n", why.c_str());
    check(sameUser, "the process serving it runs as the user");
    std::string none;
    check(!pipeServerIsUser(INVALID_HANDLE_VALUE, &none) && !none.empty(), "no pipe, no trust, and a reason");
    CloseHandle(client);
    CloseHandle(served);

    std::printf(failures ? "FAILED\n" : "all passed\n");
    return failures ? 1 : 0;
}
