#pragma once

#ifdef _WIN32
// The instance channel's named pipe, hardened against other users on the
// machine: the pipe namespace is machine-wide and anyone may create a name
// first. Qt-free, so it can be cross-compiled and checked on its own.
#include <windows.h>

#include <string>

namespace quarnel {

// The current user's SID as text ("S-1-5-21-..."), or empty.
std::wstring currentUserSid();

// The pipe's short name (without \\.\pipe\): one per user and session.
std::wstring instancePipeName();

// Whether nobody holds a pipe of that full name (\\.\pipe\...): creates the
// first instance (FILE_FLAG_FIRST_PIPE_INSTANCE, open to the user alone) and
// closes it again. False with `error` set when the name is taken, by a live
// instance or by another user who created it first.
bool instancePipeNameIsFree(const std::wstring& fullName, DWORD* error);

// A security descriptor that lets the current user alone use a pipe, for
// its creation; free it with LocalFree. Null on failure.
PSECURITY_DESCRIPTOR userOnlySecurityDescriptor();

// Whether the process serving the connected client end `pipe` runs as the
// current user; `why` says otherwise.
bool pipeServerIsUser(HANDLE pipe, std::string* why);

}  // namespace quarnel
#endif
