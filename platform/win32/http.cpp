// The HTTP service over the WinHttp.WinHttpRequest.5.1 object, driven
// late-bound through IDispatch as any automation client would.
#include "platform/http.h"

#include <windows.h>
#include <oleauto.h>

#include <vector>

#include "platform/win32/code_page.h"

namespace platform {
namespace {

// Owners of the COM values this file handles.
struct DispatchPtr {
    IDispatch* p = nullptr;
    DispatchPtr() = default;
    DispatchPtr(const DispatchPtr&) = delete;
    DispatchPtr& operator=(const DispatchPtr&) = delete;
    ~DispatchPtr() {
        if (p) p->Release();
    }
};

struct Variant {
    VARIANT v;
    Variant() { VariantInit(&v); }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
    ~Variant() { VariantClear(&v); }
};

std::wstring Widen(const std::string& ansi) {
    if (ansi.empty()) return {};
    int length = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), wide.data(), length);
    return wide;
}

// UTF-16 into the ANSI code page; characters it lacks become its default
// character ("?" for Windows-1252), never look-alikes ("Łódź" as "Lódz").
std::string Narrow(const wchar_t* wide, size_t count) { return win32::WideToCodePage(wide, count, CP_ACP); }

// One argument of an automation call: a BSTR text or a boolean.
class Argument {
public:
    static Argument Text(const std::string& ansi) {
        Argument a;
        std::wstring wide = Widen(ansi);
        a.value_.v.vt = VT_BSTR;
        a.value_.v.bstrVal = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
        return a;
    }
    static Argument Bool(bool on) {
        Argument a;
        a.value_.v.vt = VT_BOOL;
        a.value_.v.boolVal = on ? VARIANT_TRUE : VARIANT_FALSE;
        return a;
    }
    static Argument Long(long number) {
        Argument a;
        a.value_.v.vt = VT_I4;
        a.value_.v.lVal = number;
        return a;
    }
    Argument(Argument&& other) noexcept {
        value_.v = other.value_.v;
        VariantInit(&other.value_.v);
    }
    const VARIANT& Get() const { return value_.v; }

private:
    Argument() = default;
    Variant value_;
};

// Invokes a method or reads a property by name. Failures come back as an
// HRESULT (Invoke reports them as DISP_E_EXCEPTION) and are the caller's to
// ignore.
HRESULT Call(IDispatch* object, const wchar_t* name, WORD kind, const std::vector<Argument>& args,
             VARIANT* result) {
    DISPID id = 0;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(hr)) return hr;
    // Automation takes the arguments last first.
    std::vector<VARIANT> reversed;
    for (auto it = args.rbegin(); it != args.rend(); ++it) reversed.push_back(it->Get());
    DISPPARAMS params = {reversed.empty() ? nullptr : reversed.data(), nullptr,
                         static_cast<UINT>(reversed.size()), 0};
    EXCEPINFO exception = {};
    hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, kind, &params, result, &exception, nullptr);
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
    return hr;
}

// Waits up to `seconds` (-1: without limit) for the response to be complete
// or to have failed; false when the time ran out first. Wine answers false
// at once, leaving its result unset, when the response was complete before
// the call, so only a false that took the whole time counts as one.
bool WaitForResponse(IDispatch* object, long seconds) {
    DWORD start = GetTickCount();
    std::vector<Argument> timeout;
    timeout.push_back(Argument::Long(seconds));
    Variant completed;
    Call(object, L"WaitForResponse", DISPATCH_METHOD, timeout, &completed.v);
    if (seconds < 0 || (completed.v.vt == VT_BOOL && completed.v.boolVal != VARIANT_FALSE)) return true;
    // The difference of two 32-bit tick counts is right across their wrap
    // at 49.7 days, as long as the wait is shorter than that.
    constexpr unsigned long long ClockSlackMs = 1000;
    DWORD elapsed = GetTickCount() - start;
    return elapsed + ClockSlackMs < static_cast<unsigned long long>(seconds) * 1000;
}

// Waits for the whole response; false when it did not come. Windows gives
// up when the response has not begun within its 30 s receive time-out, and
// on a body that stalls for as long. Wine ends a stalled body the same way
// but waits for the response headers without any limit, so the request is
// opened asynchronously and the wait is bounded here: at most 30 s for the
// response to begin, then for as long as the body keeps coming. Status is
// asked only to learn whether the headers have arrived; its value is not
// looked at, so an error page is read like any other page.
bool WaitForWholeResponse(IDispatch* object) {
    constexpr long ResponseStartSeconds = 30;
    if (WaitForResponse(object, ResponseStartSeconds)) return true;
    Variant status;
    if (FAILED(Call(object, L"Status", DISPATCH_PROPERTYGET, {}, &status.v))) return false;
    return WaitForResponse(object, -1);
}

}  // namespace

std::string HttpGetText(const HttpGet& request) {
    CLSID clsid;
    if (FAILED(CLSIDFromProgID(L"WinHttp.WinHttpRequest.5.1", &clsid))) return {};
    DispatchPtr object;
    if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IDispatch,
                                reinterpret_cast<void**>(&object.p))))
        return {};

    std::vector<Argument> proxy;
    proxy.push_back(Argument::Text(request.proxySetting));
    Call(object.p, L"SetProxy", DISPATCH_METHOD, proxy, nullptr);

    std::vector<Argument> open;
    open.push_back(Argument::Text("GET"));
    open.push_back(Argument::Text(request.url));
    open.push_back(Argument::Bool(true));  // asynchronous: WaitForWholeResponse bounds the wait
    Call(object.p, L"Open", DISPATCH_METHOD, open, nullptr);

    std::vector<Argument> credentials;
    credentials.push_back(Argument::Text(request.user));
    credentials.push_back(Argument::Text(request.password));
    credentials.push_back(Argument::Text(request.credentialsFlags));
    Call(object.p, L"SetCredentials", DISPATCH_METHOD, credentials, nullptr);

    std::string page;
    if (SUCCEEDED(Call(object.p, L"Send", DISPATCH_METHOD, {}, nullptr))) {
        if (WaitForWholeResponse(object.p)) {
            Variant body;
            if (SUCCEEDED(Call(object.p, L"ResponseText", DISPATCH_PROPERTYGET, {}, &body.v)) &&
                body.v.vt == VT_BSTR && body.v.bstrVal != nullptr)
                page = Narrow(body.v.bstrVal, SysStringLen(body.v.bstrVal));
        } else {
            Call(object.p, L"Abort", DISPATCH_METHOD, {}, nullptr);
        }
    }
    return page;
}

}  // namespace platform
