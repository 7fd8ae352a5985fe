/*
 * Ties a named pipe to one Windows user and checks who serves it. Everything rests on the user SID
 * read from a process token: it becomes part of the pipe's name, the sole entry in the security
 * descriptor, and the value compared with the serving process. Failures come back as empty
 * strings, null or false with an error or reason, not as exceptions.
 */
#ifdef _WIN32
#include "runtime/desktop/instance_pipe_windows.h"

#include <sddl.h>

#include <memory>
#include <vector>

namespace quarnel {

namespace {

// The user SID of a process token, in a buffer that holds it.
std::vector<unsigned char> tokenUser(HANDLE token) {
    DWORD size = 0;
    // The first call has no buffer and is expected to fail; it only reports the size needed for
    // the second.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    if (size == 0 || !GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) return {};
    return buffer;
}

std::vector<unsigned char> processUser(HANDLE process) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &token)) return {};
    std::vector<unsigned char> user = tokenUser(token);
    CloseHandle(token);
    return user;
}

// The SID lies inside the buffer, so the pointer is valid only while the vector lives and isn't
// resized.
PSID sidOf(std::vector<unsigned char>& user) {
    return user.empty() ? nullptr : reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
}

}  // namespace

std::wstring currentUserSid() {
    std::vector<unsigned char> user = processUser(GetCurrentProcess());
    PSID sid = sidOf(user);
    LPWSTR text = nullptr;
    if (!sid || !ConvertSidToStringSidW(sid, &text)) return {};
    // The text is copied because the system allocated it and it's released on the next line.
    std::wstring out(text);
    LocalFree(text);
    return out;
}

std::wstring instancePipeName() {
    DWORD session = 0;
    ProcessIdToSessionId(GetCurrentProcessId(), &session);
    return L"quarnel-orlix-" + currentUserSid() + L"-" + std::to_wstring(session);
}

PSECURITY_DESCRIPTOR userOnlySecurityDescriptor() {
    const std::wstring sid = currentUserSid();
    if (sid.empty()) return nullptr;
    // Protected DACL: full access for the user, nobody else.
    const std::wstring sddl = L"D:P(A;;GA;;;" + sid + L")";
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr))
        return nullptr;
    return descriptor;
}

bool instancePipeNameIsFree(const std::wstring& fullName, DWORD* error) {
    SECURITY_ATTRIBUTES attributes{sizeof attributes, userOnlySecurityDescriptor(), FALSE};
    const HANDLE pipe = CreateNamedPipeW(fullName.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                         PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                                         PIPE_UNLIMITED_INSTANCES, 1024, 1024, 0,
                                         attributes.lpSecurityDescriptor ? &attributes : nullptr);
    *error = pipe == INVALID_HANDLE_VALUE ? GetLastError() : 0;
    // The descriptor has to last until the pipe is created. It's freed after GetLastError() has
    // been read, because a further system call could overwrite that value.
    if (attributes.lpSecurityDescriptor) LocalFree(attributes.lpSecurityDescriptor);
    if (pipe == INVALID_HANDLE_VALUE) return false;
    CloseHandle(pipe);
    return true;
}

bool pipeServerIsUser(HANDLE pipe, std::string* why) {
    ULONG serverPid = 0;
    if (!GetNamedPipeServerProcessId(pipe, &serverPid)) {
        *why = "cannot tell which process serves the pipe (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    // Limited query access is enough to open the process token, and is granted more readily than
    // full query access.
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, serverPid);
    if (!process) {
        *why = "the process serving the pipe cannot be examined (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    std::vector<unsigned char> server = processUser(process);
    CloseHandle(process);
    std::vector<unsigned char> own = processUser(GetCurrentProcess());
    // A SID that can't be read on either side counts as a mismatch, and the null tests come first
    // because EqualSid() needs two valid SIDs.
    if (!sidOf(server) || !sidOf(own) || !EqualSid(sidOf(server), sidOf(own))) {
        *why = "the process serving the pipe runs as another user";
        return false;
    }
    return true;
}

}  // namespace quarnel
#endif
