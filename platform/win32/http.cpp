// The HTTP service over the WinHttp.WinHttpRequest.5.1 object, driven
// late-bound through IDispatch as any automation client would. Each
// transfer is the object opened asynchronously: Send returns at once, and
// the caller asks it with a zero wait whether the response is complete, so
// nothing ever blocks the thread that called.
#include "platform/http.h"

#include <windows.h>
#include <oleauto.h>

#include <vector>

#include "platform/clock.h"
#include "platform/win32/code_page.h"

namespace platform {
namespace win32 {

// The published IWinHttpRequest interface, declared as far as its
// WaitForResponse: through IDispatch, Wine answers a poll of a response
// that is already complete by leaving the result untouched, which Invoke
// turns into false, the same answer as "not yet". Called directly, the
// untouched result can be told from either answer. Declared outside the
// unnamed namespace: nothing here implements it, and the compiler may treat
// a call through a class that only this file can see, and that nothing
// implements, as one that can never happen.
struct IWinHttpRequestPoll : IDispatch {
    virtual HRESULT __stdcall SetProxy(long, VARIANT, VARIANT) = 0;
    virtual HRESULT __stdcall SetCredentials(BSTR, BSTR, long) = 0;
    virtual HRESULT __stdcall Open(BSTR, BSTR, VARIANT) = 0;
    virtual HRESULT __stdcall SetRequestHeader(BSTR, BSTR) = 0;
    virtual HRESULT __stdcall GetResponseHeader(BSTR, BSTR*) = 0;
    virtual HRESULT __stdcall GetAllResponseHeaders(BSTR*) = 0;
    virtual HRESULT __stdcall Send(VARIANT) = 0;
    virtual HRESULT __stdcall get_Status(long*) = 0;
    virtual HRESULT __stdcall get_StatusText(BSTR*) = 0;
    virtual HRESULT __stdcall get_ResponseText(BSTR*) = 0;
    virtual HRESULT __stdcall get_ResponseBody(VARIANT*) = 0;
    virtual HRESULT __stdcall get_ResponseStream(VARIANT*) = 0;
    virtual HRESULT __stdcall get_Option(long, VARIANT*) = 0;
    virtual HRESULT __stdcall put_Option(long, VARIANT) = 0;
    virtual HRESULT __stdcall WaitForResponse(VARIANT, VARIANT_BOOL*) = 0;
};
// {016FE2EC-B2C8-45F8-B23B-39E53A75396B}
const IID IID_IWinHttpRequest = {0x016fe2ec, 0xb2c8, 0x45f8, {0xb2, 0x3b, 0x39, 0xe5, 0x3a, 0x75, 0x39, 0x6b}};

}  // namespace win32

namespace {

// Owners of the COM values this file handles.
template <typename Interface>
struct ComPtr {
    Interface* p = nullptr;
    ComPtr() = default;
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ~ComPtr() {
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
    return win32::CodePageToWide(ansi.data(), ansi.size(), CP_ACP);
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

// Windows gives up when the response has not begun within its 30 s receive
// time-out, and on a body that stalls for as long. Wine ends a stalled body
// the same way but waits for the response headers without any limit, so
// that wait is bounded here.
constexpr uint64_t ResponseStartMilliseconds = 30000;

}  // namespace

struct HttpTransfer {
    ComPtr<IDispatch> object;
    ComPtr<win32::IWinHttpRequestPoll> poll;
    uint64_t startedAt = 0;
    uint64_t deadlineMilliseconds = TransferDeadlineMilliseconds;
    size_t mostBodyBytes = MostPageBytes;
    std::string bodyFile;
    bool headersArrived = false;
    bool ended = false;
    HttpFailureKind failure = HttpFailureKind::None;
    std::string page;
    // Why it failed, for the command: the request object's error, or the
    // bound on the response's start run out.
    bool notStarted = false;
    bool timedOut = false;
    HRESULT error = S_OK;
    std::string bodyFileProblem;

    void Abort() { Call(object.p, L"Abort", DISPATCH_METHOD, {}, nullptr); }
    // Ends the transfer, taking the page when the response came whole and
    // within the bound. The object keeps the body to itself until its end,
    // and is not aborted while a long body pours in (Wine's object has
    // crashed the host so), so a page is measured here; the deadline bounds
    // how long it may come.
    void End(bool complete, HttpFailureKind why = HttpFailureKind::None) {
        ended = true;
        if (!complete) {
            failure = why;
            return;
        }
        if (!bodyFile.empty()) {
            WriteBodyFile();
            return;
        }
        Variant body;
        if (SUCCEEDED(Call(object.p, L"ResponseText", DISPATCH_PROPERTYGET, {}, &body.v)) &&
            body.v.vt == VT_BSTR && body.v.bstrVal != nullptr) {
            UINT length = SysStringLen(body.v.bstrVal);
            // As long as the body in a single-byte code page, shorter when
            // it came as UTF-8: the bound holds for what is kept.
            if (length > mostBodyBytes) {
                failure = HttpFailureKind::PageTooLarge;
                return;
            }
            page = Narrow(body.v.bstrVal, length);
        }
    }
    // The body's bytes as they came, from the object's stream into the
    // request's file a piece at a time, within the bound.
    void WriteBodyFile() {
        Variant response;
        HRESULT hr = Call(object.p, L"ResponseStream", DISPATCH_PROPERTYGET, {}, &response.v);
        ComPtr<IStream> stream;
        if (SUCCEEDED(hr)) {
            IUnknown* unknown =
                response.v.vt == VT_UNKNOWN || response.v.vt == VT_DISPATCH ? response.v.punkVal : nullptr;
            hr = unknown == nullptr
                     ? E_NOINTERFACE
                     : unknown->QueryInterface(IID_IStream, reinterpret_cast<void**>(&stream.p));
        }
        if (FAILED(hr)) {
            error = hr;
            return;
        }
        HANDLE file = CreateFileA(bodyFile.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            FailBodyFile();
            return;
        }
        std::vector<char> piece(64 * 1024);
        uint64_t written = 0;
        for (;;) {
            ULONG got = 0;
            hr = stream.p->Read(piece.data(), static_cast<ULONG>(piece.size()), &got);
            if (FAILED(hr)) {
                error = hr;
                break;
            }
            if (got == 0) break;
            if (got > mostBodyBytes - written) {
                failure = HttpFailureKind::PageTooLarge;
                break;
            }
            DWORD put = 0;
            if (!WriteFile(file, piece.data(), got, &put, nullptr) || put != got) {
                FailBodyFile();
                break;
            }
            written += got;
        }
        CloseHandle(file);
    }
    void FailBodyFile() {
        failure = HttpFailureKind::BodyFile;
        bodyFileProblem = "system error " + std::to_string(GetLastError());
    }
};

void HttpTransferRelease::operator()(HttpTransfer* transfer) const {
    if (!transfer->ended && transfer->object.p) transfer->Abort();
    delete transfer;
}

HttpTransferPtr StartHttpGet(const HttpGet& request) {
    HttpTransferPtr transfer(new HttpTransfer);
    transfer->startedAt = SteadyMilliseconds();
    transfer->deadlineMilliseconds =
        request.deadlineMilliseconds < 0 ? 0 : static_cast<uint64_t>(request.deadlineMilliseconds);
    transfer->mostBodyBytes = request.mostBodyBytes;
    transfer->bodyFile = request.bodyFile;
    if (!transfer->bodyFile.empty()) {
        // Replaced at the start: a failed transfer leaves it empty.
        HANDLE file = CreateFileA(request.bodyFile.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            transfer->FailBodyFile();
            transfer->ended = true;
            return transfer;
        }
        CloseHandle(file);
    }
    CLSID clsid;
    if (FAILED(CLSIDFromProgID(L"WinHttp.WinHttpRequest.5.1", &clsid)) ||
        FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IDispatch,
                                reinterpret_cast<void**>(&transfer->object.p))) ||
        FAILED(transfer->object.p->QueryInterface(win32::IID_IWinHttpRequest,
                                                  reinterpret_cast<void**>(&transfer->poll.p)))) {
        transfer->ended = true;
        transfer->notStarted = true;
        return transfer;
    }
    IDispatch* object = transfer->object.p;

    std::vector<Argument> proxy;
    proxy.push_back(Argument::Text(request.proxySetting));
    Call(object, L"SetProxy", DISPATCH_METHOD, proxy, nullptr);

    std::vector<Argument> open;
    open.push_back(Argument::Text("GET"));
    open.push_back(Argument::Text(request.url));
    open.push_back(Argument::Bool(true));  // asynchronous: the caller asks whether it has ended
    Call(object, L"Open", DISPATCH_METHOD, open, nullptr);

    std::vector<Argument> credentials;
    credentials.push_back(Argument::Text(request.user));
    credentials.push_back(Argument::Text(request.password));
    credentials.push_back(Argument::Text(request.credentialsFlags));
    Call(object, L"SetCredentials", DISPATCH_METHOD, credentials, nullptr);

    HRESULT sent = Call(object, L"Send", DISPATCH_METHOD, {}, nullptr);
    if (FAILED(sent)) {
        transfer->error = sent;
        transfer->End(false);
    }
    return transfer;
}

bool HttpTransferEnded(HttpTransfer& transfer) {
    if (transfer.ended) return true;
    // Windows answers true once the response is complete; Wine leaves the
    // result as it was, so a value that is neither true nor false means
    // complete too. A failed request answers its error, once.
    constexpr VARIANT_BOOL Untouched = 0x1234;
    VARIANT_BOOL completed = Untouched;
    VARIANT noWait;
    VariantInit(&noWait);
    noWait.vt = VT_I4;
    noWait.lVal = 0;
    HRESULT hr = transfer.poll.p->WaitForResponse(noWait, &completed);
    uint64_t spent = SteadyMilliseconds() - transfer.startedAt;
    if (FAILED(hr)) {
        transfer.error = hr;
        transfer.End(false);
    } else if (completed != VARIANT_FALSE) {
        transfer.End(true);
    } else if (!transfer.headersArrived) {
        // Status answers once the response headers are in; its value is not
        // looked at, so an error page is read like any other page.
        Variant status;
        transfer.headersArrived = SUCCEEDED(Call(transfer.object.p, L"Status", DISPATCH_PROPERTYGET, {}, &status.v));
        if (!transfer.headersArrived && spent >= ResponseStartMilliseconds) {
            transfer.Abort();
            transfer.timedOut = true;
            transfer.End(false);
        }
    }
    // Neither Windows nor Wine bounds the whole of a response: a body that
    // brings a byte now and then never stalls for 30 s and never ends.
    if (!transfer.ended && spent >= transfer.deadlineMilliseconds) {
        transfer.Abort();
        transfer.End(false, HttpFailureKind::DeadlinePassed);
    }
    return transfer.ended;
}

std::string HttpTransferText(HttpTransfer& transfer) { return transfer.ended ? transfer.page : std::string(); }

namespace {

// WinHTTP's errors as the request object reports them (HRESULT_FROM_WIN32).
constexpr HRESULT WinHttpTimeout = static_cast<HRESULT>(0x80072EE2);          // 12002
constexpr HRESULT WinHttpNameNotResolved = static_cast<HRESULT>(0x80072EE7);  // 12007
constexpr HRESULT WinHttpCannotConnect = static_cast<HRESULT>(0x80072EFD);    // 12029
constexpr HRESULT WinHttpConnectionError = static_cast<HRESULT>(0x80072EFE);  // 12030
constexpr HRESULT WinHttpInvalidResponse = static_cast<HRESULT>(0x80072F78);  // 12152

}  // namespace

HttpFailure HttpTransferFailure(HttpTransfer& transfer) {
    if (!transfer.ended) return {};
    // The page bound and the deadline, which this layer enforces itself.
    if (transfer.failure != HttpFailureKind::None) return {transfer.failure, 0, transfer.bodyFileProblem};
    if (transfer.notStarted) return {HttpFailureKind::NotStarted, 0, {}};
    if (transfer.timedOut || transfer.error == WinHttpTimeout) return {HttpFailureKind::TimedOut, 0, {}};
    if (transfer.error == WinHttpCannotConnect || transfer.error == WinHttpNameNotResolved)
        return {HttpFailureKind::Unreachable, 0, {}};
    if (transfer.error == WinHttpConnectionError || transfer.error == WinHttpInvalidResponse)
        return {HttpFailureKind::CutOff, 0, {}};
    if (FAILED(transfer.error))
        return {HttpFailureKind::RequestObject, static_cast<long>(transfer.error), {}};
    // The status is asked only here, for the command; the library's meters
    // never read it.
    Variant status;
    if (FAILED(Call(transfer.object.p, L"Status", DISPATCH_PROPERTYGET, {}, &status.v)) ||
        FAILED(VariantChangeType(&status.v, &status.v, 0, VT_I4)) || status.v.lVal == 200)
        return {};
    Variant reason;
    std::string reasonText;
    if (SUCCEEDED(Call(transfer.object.p, L"StatusText", DISPATCH_PROPERTYGET, {}, &reason.v)) &&
        reason.v.vt == VT_BSTR && reason.v.bstrVal != nullptr)
        reasonText = Narrow(reason.v.bstrVal, SysStringLen(reason.v.bstrVal));
    return {HttpFailureKind::Status, status.v.lVal, reasonText};
}

void WaitForHttpProgress(int milliseconds) {
    // The request object works on threads of its own and signals nothing
    // this thread could wait on without dispatching the host's messages, so
    // the wait is a short sleep between polls.
    if (milliseconds > 0)
        Sleep(static_cast<DWORD>(milliseconds < HttpPollMilliseconds ? milliseconds : HttpPollMilliseconds));
}

}  // namespace platform
