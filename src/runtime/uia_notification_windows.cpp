/*
 * Raises a UI Automation notification through entry points looked up in UIAutomationCore.dll at
 * run time instead of linked. The first call resolves them into one process-wide table; each call
 * then checks that table, asks for the window's host provider and raises the event on it with its
 * own copies of the strings. Built for another platform, the same function just answers false.
 */
#include "runtime/uia_notification.h"

#ifdef _WIN32

#include <windows.h>
#include <oleauto.h>
#include <unknwn.h>

namespace quarnel {

namespace {

// From UIAutomationCore.h / UIAutomationCoreApi.h; declared here and looked
// up at run time, since UiaRaiseNotificationEvent exists only from
// Windows 10 1709 on. An IRawElementProviderSimple is passed as its IUnknown.
enum UiaNotificationKind { kNotificationKindOther = 4 };
enum UiaNotificationProcessing {
    kProcessingImportantAll = 0,
    kProcessingMostRecent = 3,
};
using HostProviderFromHwnd = HRESULT(WINAPI*)(HWND, IUnknown**);
using RaiseNotificationEvent = HRESULT(WINAPI*)(IUnknown*, int, int, BSTR, BSTR);
using ClientsAreListening = BOOL(WINAPI*)();

struct UiaCore {
    HostProviderFromHwnd hostProvider = nullptr;
    RaiseNotificationEvent raise = nullptr;
    ClientsAreListening listening = nullptr;
};

const UiaCore& uiaCore() {
    // Runs once, on the first call, and its result is kept even when the load failed: later calls
    // see the same null pointers and do not try again. The DLL is not unloaded, so the pointers
    // stay valid.
    static const UiaCore core = [] {
        UiaCore c;
        HMODULE dll = LoadLibraryW(L"UIAutomationCore.dll");
        if (!dll) return c;
        c.hostProvider = reinterpret_cast<HostProviderFromHwnd>(
            reinterpret_cast<void*>(GetProcAddress(dll, "UiaHostProviderFromHwnd")));
        c.raise = reinterpret_cast<RaiseNotificationEvent>(
            reinterpret_cast<void*>(GetProcAddress(dll, "UiaRaiseNotificationEvent")));
        c.listening = reinterpret_cast<ClientsAreListening>(
            reinterpret_cast<void*>(GetProcAddress(dll, "UiaClientsAreListening")));
        return c;
    }();
    return core;
}

}  // namespace

bool raiseUiaNotification(void* hwnd, const wchar_t* text, const wchar_t* activity, UiaUrgency urgency) {
    const UiaCore& core = uiaCore();
    // A missing `listening` is no reason to stop: the event is then raised without asking first.
    if (!core.hostProvider || !core.raise || !hwnd || !text) return false;
    // Nobody to tell: skip the provider and the strings.
    if (core.listening && !core.listening()) return false;
    IUnknown* provider = nullptr;
    if (FAILED(core.hostProvider(static_cast<HWND>(hwnd), &provider)) || !provider) return false;
    BSTR display = SysAllocString(text);
    BSTR id = SysAllocString(activity ? activity : L"");
    const int processing = urgency == UiaUrgency::assertive ? kProcessingImportantAll : kProcessingMostRecent;
    // A BSTR is null when its allocation failed. The event is then skipped, but the clean-up below
    // still runs, as SysFreeString accepts null.
    const HRESULT hr =
        display && id ? core.raise(provider, kNotificationKindOther, processing, display, id) : E_OUTOFMEMORY;
    SysFreeString(display);
    SysFreeString(id);
    provider->Release();
    return SUCCEEDED(hr);
}

}  // namespace quarnel

#else

namespace quarnel {

bool raiseUiaNotification(void*, const wchar_t*, const wchar_t*, UiaUrgency) { return false; }

}  // namespace quarnel

#endif
