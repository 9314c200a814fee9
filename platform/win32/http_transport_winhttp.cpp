#include "platform/http_transport.h"

#include "platform/files.h"
#include "platform/win32/wide_text.h"

#include <windows.h>

#include <wincrypt.h>
#include <winhttp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <list>
#include <mutex>

namespace {

using Clock = std::chrono::steady_clock;

constexpr DWORD kMostRedirects = 5;

// A WinHTTP handle, closed when it goes.
struct InternetHandle {
    HINTERNET handle = nullptr;
    explicit InternetHandle(HINTERNET opened) : handle(opened) {}
    InternetHandle(const InternetHandle&) = delete;
    InternetHandle& operator=(const InternetHandle&) = delete;
    ~InternetHandle() {
        if (handle != nullptr) {
            WinHttpCloseHandle(handle);
        }
    }
};

// A store of certificates, closed when it goes.
struct CertificateStore {
    HCERTSTORE store = nullptr;
    CertificateStore() = default;
    CertificateStore(const CertificateStore&) = delete;
    CertificateStore& operator=(const CertificateStore&) = delete;
    ~CertificateStore() {
        if (store != nullptr) {
            CertCloseStore(store, 0);
        }
    }
};

// The certificates of one CA file, read at the first request that names it.
struct CaFile {
    std::string path;
    CertificateStore certificates;
};

} // namespace

// The transport on the system's WinHTTP: one session, whose pool keeps the connections to each
// server for the next request, and the CA files named so far; each request has a connection and
// a request handle of its own, so that requests from several threads never share a handle.
struct HttpTransport {
    HINTERNET session = nullptr;
    std::mutex caFilesLock;
    std::list<CaFile> caFiles;
};

namespace {

// One request as it goes: its deadline, and what the status callback learns while WinHTTP sends
// it: the flags of a failed TLS check, the server and scheme its redirects lead to, and, for a
// request verified against a CA file, why a server's chain was refused.
struct RequestWatch {
    Clock::time_point deadline;
    int connectTimeoutMs = 0;
    HCERTSTORE caStore = nullptr; // null: the system's store verifies
    std::wstring host;
    bool secure = false; // the address it goes to now, after its redirects so far, is https://
    DWORD secureFailureFlags = 0;
    std::string certificateRefusal;
    std::string timedOut; // what a timeout of the request's present wait means
};

std::string FailureWords(DWORD error) {
    switch (error) {
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
        return "the server's name could not be found";
    case ERROR_WINHTTP_CANNOT_CONNECT:
    case WSAECONNREFUSED:
        return "the server could not be reached";
    case ERROR_WINHTTP_CONNECTION_ERROR:
    case WSAECONNRESET: // Wine gives the socket's own error for a reset
    case WSAECONNABORTED:
        return "the connection to the server was broken";
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:
    case ERROR_WINHTTP_HEADER_NOT_FOUND:
        return "the server's answer was not understood";
    case ERROR_WINHTTP_REDIRECT_FAILED:
        return "the server redirected more than 5 times or to an address that is not http or "
               "https";
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
        return "the server's certificate could not be verified (it has expired or is not valid "
               "yet)";
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
        return "the server's certificate could not be verified (it is for another name)";
    case ERROR_WINHTTP_SECURE_INVALID_CA:
        return "the server's certificate could not be verified (it is not signed by a trusted "
               "authority)";
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
        return "the server's certificate could not be verified (it has been revoked)";
    case ERROR_WINHTTP_SECURE_CERT_REV_FAILED:
        return "the server's certificate could not be verified (its revocation could not be "
               "checked)";
    case ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE:
        return "the server's certificate could not be verified (it is not one for a web server)";
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
        return "the server's certificate could not be verified (it is not valid)";
    case ERROR_WINHTTP_SECURE_FAILURE:
        return "the server's certificate could not be verified";
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
        return "the secure connection to the server could not be made";
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return "there is not enough memory";
    default:
        return "WinHTTP error " + std::to_string(error);
    }
}

// The reasons a failed TLS check may give in the secure-failure callback, each with its error,
// the first that applies named.
constexpr struct {
    DWORD flag;
    DWORD error;
} kSecureFailureReasons[] = {
    {WINHTTP_CALLBACK_STATUS_FLAG_CERT_REVOKED, ERROR_WINHTTP_SECURE_CERT_REVOKED},
    {WINHTTP_CALLBACK_STATUS_FLAG_INVALID_CA, ERROR_WINHTTP_SECURE_INVALID_CA},
    {WINHTTP_CALLBACK_STATUS_FLAG_CERT_CN_INVALID, ERROR_WINHTTP_SECURE_CERT_CN_INVALID},
    {WINHTTP_CALLBACK_STATUS_FLAG_CERT_DATE_INVALID, ERROR_WINHTTP_SECURE_CERT_DATE_INVALID},
    {WINHTTP_CALLBACK_STATUS_FLAG_CERT_WRONG_USAGE, ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE},
    {WINHTTP_CALLBACK_STATUS_FLAG_INVALID_CERT, ERROR_WINHTTP_SECURE_INVALID_CERT},
    {WINHTTP_CALLBACK_STATUS_FLAG_CERT_REV_FAILED, ERROR_WINHTTP_SECURE_CERT_REV_FAILED},
};

DWORD SecureFailureError(DWORD flags) {
    for (const auto& reason : kSecureFailureReasons) {
        if (flags & reason.flag) {
            return reason.error;
        }
    }
    return ERROR_WINHTTP_SECURE_FAILURE;
}

// The failure of the last WinHTTP call, in a user's words: a failed TLS check names its reason,
// a timeout what was waited for.
void FailWithLastError(const RequestWatch& watch, HttpRangeResponse* response) {
    DWORD error = GetLastError();
    if (error == ERROR_WINHTTP_TIMEOUT || error == WSAETIMEDOUT) {
        response->failure = watch.timedOut;
        return;
    }
    if (error == ERROR_WINHTTP_SECURE_FAILURE && watch.secureFailureFlags != 0) {
        error = SecureFailureError(watch.secureFailureFlags);
    }
    response->failure = FailureWords(error);
}

// A time in seconds as the failures give it: "1.5 s".
std::string Seconds(int milliseconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g s", milliseconds / 1000.0);
    return text;
}

// The host, port and path (with its query, without a fragment) of an http:// or https:// URL.
struct WebAddress {
    bool secure = false;
    std::wstring host;
    INTERNET_PORT port = 0;
    std::wstring path;
};

bool ReadWebAddress(const char* url, WebAddress* address, std::string* why) {
    std::wstring wide = WideOf(url != nullptr ? url : "");
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    parts.dwSchemeLength = static_cast<DWORD>(-1);
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (wide.empty() ||
        !WinHttpCrackUrl(wide.c_str(), static_cast<DWORD>(wide.size()), 0, &parts)) {
        *why = GetLastError() == ERROR_WINHTTP_UNRECOGNIZED_SCHEME
                   ? "only http and https addresses can be read"
                   : "the address is not a valid web address";
        return false;
    }
    if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) {
        *why = "only http and https addresses can be read";
        return false;
    }
    if (parts.dwHostNameLength == 0) {
        *why = "the address names no server";
        return false;
    }
    address->secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
    address->host.assign(parts.lpszHostName, parts.dwHostNameLength);
    address->port = parts.nPort;
    address->path.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
    std::wstring extra(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    address->path += extra.substr(0, extra.find(L'#'));
    if (address->path.empty()) {
        address->path = L"/";
    }
    return true;
}

// Whether a value to send in a header holds a line break, which would start another header.
bool BreaksTheLine(const char* value) {
    return value != nullptr && std::string(value).find_first_of("\r\n") != std::string::npos;
}

// The range and the validators as request headers. A length of 0 asks for the whole file.
std::wstring RequestHeaders(const HttpRangeRequest& request) {
    std::string headers;
    if (request.length > 0) {
        headers += "Range: bytes=" + std::to_string(request.offset) + "-" +
                   std::to_string(request.offset + request.length - 1) + "\r\n";
    }
    if (request.ifNoneMatch != nullptr) {
        headers += std::string("If-None-Match: ") + request.ifNoneMatch + "\r\n";
    }
    if (request.ifModifiedSince != nullptr) {
        headers += std::string("If-Modified-Since: ") + request.ifModifiedSince + "\r\n";
    }
    return WideOf(headers);
}

// Reads the PEM certificates of `path` into an in-memory store; false with `why` when the file
// cannot be read or holds none.
bool LoadCaFile(const char* path, CertificateStore* ca, std::string* why) {
    std::string cause;
    std::FILE* file = PlatformOpenRegularFile(path, &cause);
    if (file == nullptr) {
        *why = "the CA file could not be read (" + cause + ")";
        return false;
    }
    std::string text;
    char block[4096];
    std::size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0) {
        text.append(block, got);
    }
    std::fclose(file);
    ca->store = CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, 0, nullptr);
    if (ca->store == nullptr) {
        *why = "there is not enough memory for the CA file's certificates";
        return false;
    }
    const std::string begin = "-----BEGIN CERTIFICATE-----";
    const std::string end = "-----END CERTIFICATE-----";
    int added = 0;
    for (std::size_t at = text.find(begin); at != std::string::npos; at = text.find(begin, at)) {
        std::size_t last = text.find(end, at);
        if (last == std::string::npos) {
            break;
        }
        last += end.size();
        const std::string pem = text.substr(at, last - at);
        DWORD size = 0;
        if (CryptStringToBinaryA(pem.c_str(), static_cast<DWORD>(pem.size()),
                                 CRYPT_STRING_BASE64HEADER, nullptr, &size, nullptr, nullptr)) {
            std::string der(size, '\0');
            if (CryptStringToBinaryA(pem.c_str(), static_cast<DWORD>(pem.size()),
                                     CRYPT_STRING_BASE64HEADER, reinterpret_cast<BYTE*>(&der[0]),
                                     &size, nullptr, nullptr) &&
                CertAddEncodedCertificateToStore(ca->store, X509_ASN_ENCODING,
                                                 reinterpret_cast<const BYTE*>(der.data()), size,
                                                 CERT_STORE_ADD_ALWAYS, nullptr)) {
                ++added;
            }
        }
        at = last;
    }
    if (added == 0) {
        *why = "the CA file holds no PEM certificate";
        return false;
    }
    return true;
}

// The TLS failure of the SSL policy's verdict on a chain.
DWORD PolicyFailureError(HRESULT verdict) {
    switch (verdict) {
    case CERT_E_CN_NO_MATCH:
        return ERROR_WINHTTP_SECURE_CERT_CN_INVALID;
    case CERT_E_EXPIRED:
        return ERROR_WINHTTP_SECURE_CERT_DATE_INVALID;
    case CERT_E_WRONG_USAGE:
        return ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE;
    case CERT_E_REVOKED:
        return ERROR_WINHTTP_SECURE_CERT_REVOKED;
    default:
        return ERROR_WINHTTP_SECURE_INVALID_CERT;
    }
}

// Whether the certificate the server sent on this request's connection is valid for `host`
// (names, dates, use) and its chain ends in a certificate of the CA store; else why not.
std::string CaFileRefusal(HINTERNET request, const RequestWatch& watch) {
    PCCERT_CONTEXT server = nullptr;
    DWORD size = sizeof server;
    if (!WinHttpQueryOption(request, WINHTTP_OPTION_SERVER_CERT_CONTEXT, &server, &size) ||
        server == nullptr) {
        return watch.secure ? "the server's certificate could not be verified (it sent none)" : "";
    }
    char serverUse[] = szOID_PKIX_KP_SERVER_AUTH;
    LPSTR uses[] = {serverUse};
    CERT_CHAIN_PARA chainPara{};
    chainPara.cbSize = sizeof chainPara;
    chainPara.RequestedUsage.dwType = USAGE_MATCH_TYPE_AND;
    chainPara.RequestedUsage.Usage.cUsageIdentifier = 1;
    chainPara.RequestedUsage.Usage.rgpszUsageIdentifier = uses;
    PCCERT_CHAIN_CONTEXT chain = nullptr;
    const bool built = CertGetCertificateChain(nullptr, server, nullptr, watch.caStore, &chainPara,
                                               0, nullptr, &chain) != FALSE;
    CertFreeCertificateContext(server);
    if (!built) {
        return "the server's certificate could not be verified (its chain could not be built)";
    }
    // The SSL policy checks the name, the dates and the use; an unknown root is allowed here
    // only because the root is then required to be one of the CA file's.
    SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl{};
    ssl.cbSize = sizeof ssl;
    ssl.dwAuthType = AUTHTYPE_SERVER;
    ssl.pwszServerName = const_cast<wchar_t*>(watch.host.c_str());
    CERT_CHAIN_POLICY_PARA policy{};
    policy.cbSize = sizeof policy;
    policy.dwFlags = CERT_CHAIN_POLICY_ALLOW_UNKNOWN_CA_FLAG;
    policy.pvExtraPolicyPara = &ssl;
    CERT_CHAIN_POLICY_STATUS status{};
    status.cbSize = sizeof status;
    std::string refusal;
    if (!CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain, &policy, &status)) {
        refusal = "the server's certificate could not be verified";
    } else if (status.dwError != 0) {
        refusal = FailureWords(PolicyFailureError(static_cast<HRESULT>(status.dwError)));
    } else {
        const CERT_SIMPLE_CHAIN* simple = chain->rgpChain[0];
        PCCERT_CONTEXT root = simple->rgpElement[simple->cElement - 1]->pCertContext;
        PCCERT_CONTEXT known = CertFindCertificateInStore(watch.caStore, X509_ASN_ENCODING, 0,
                                                          CERT_FIND_EXISTING, root, nullptr);
        if (known == nullptr) {
            refusal = "the server's certificate could not be verified (it is not signed by the CA "
                      "file's certificates)";
        } else {
            CertFreeCertificateContext(known);
        }
    }
    CertFreeCertificateChain(chain);
    return refusal;
}

// The server and scheme that a redirect to `url` leads the request to, for the check of the
// next server's certificate.
void WatchTheRedirect(const wchar_t* url, RequestWatch* watch) {
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    if (WinHttpCrackUrl(url, 0, 0, &parts)) {
        watch->secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
        watch->host.assign(parts.lpszHostName, parts.dwHostNameLength);
    }
}

// WinHTTP's report of each request's progress, on the thread that sends it: the reasons of a
// failed TLS check, the address a redirect leads to, and, with a CA file, the check of every
// server's chain once its TLS connection is made, as the request goes (redirects included).
// A refusal is kept for the request to fail with: the request has been sent, but its answer is
// never read.
void CALLBACK WatchRequest(HINTERNET handle, DWORD_PTR context, DWORD status, LPVOID information,
                           DWORD) {
    RequestWatch* watch = reinterpret_cast<RequestWatch*>(context);
    if (watch == nullptr) {
        return;
    }
    if (status == WINHTTP_CALLBACK_STATUS_SECURE_FAILURE && information != nullptr) {
        watch->secureFailureFlags |= *static_cast<DWORD*>(information);
    }
    if (status == WINHTTP_CALLBACK_STATUS_REDIRECT && information != nullptr) {
        WatchTheRedirect(static_cast<const wchar_t*>(information), watch);
    }
    if (status == WINHTTP_CALLBACK_STATUS_SENDING_REQUEST && watch->caStore != nullptr &&
        watch->certificateRefusal.empty()) {
        watch->certificateRefusal = CaFileRefusal(handle, *watch);
    }
}

// Milliseconds until `deadline`, or 0 when it has passed.
int MillisecondsLeft(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Limits the request's next wait to the time left (the name's lookup and the connection each to
// the connect timeout too); false with the timeout's failure when no time is left. WinHTTP's
// timeouts are for each wait, so they are set again before each one, and the request ends by
// its deadline.
bool LimitTheWait(HINTERNET request, const RequestWatch& watch, HttpRangeResponse* response) {
    const int left = MillisecondsLeft(watch.deadline);
    if (left == 0) {
        response->failure = watch.timedOut;
        return false;
    }
    const int connect = std::max(1, std::min(watch.connectTimeoutMs, left));
    DWORD answer = static_cast<DWORD>(left);
    if (!WinHttpSetTimeouts(request, connect, connect, left, left) ||
        !WinHttpSetOption(request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &answer,
                          sizeof answer)) {
        FailWithLastError(watch, response);
        return false;
    }
    return true;
}

// A header of the answer as UTF-8; empty when the server sent none.
std::string AnswerHeader(HINTERNET request, DWORD which) {
    DWORD size = 0;
    WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER,
                        &size, WINHTTP_NO_HEADER_INDEX);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) {
        return std::string();
    }
    std::wstring value(size / sizeof(wchar_t), L'\0');
    if (!WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, &value[0], &size,
                             WINHTTP_NO_HEADER_INDEX)) {
        return std::string();
    }
    value.resize(size / sizeof(wchar_t));
    return Utf8Of(value);
}

// Content-Range's "bytes FIRST-LAST/TOTAL" into the response; a total of "*" leaves the size 0.
void ReadContentRange(const std::string& range, HttpRangeResponse* response) {
    unsigned long long first = 0;
    unsigned long long last = 0;
    unsigned long long total = 0;
    if (std::sscanf(range.c_str(), "bytes %llu-%llu/%llu", &first, &last, &total) == 3) {
        response->fileSize = total;
    }
    if (std::sscanf(range.c_str(), "bytes %llu-%llu", &first, &last) == 2) {
        response->rangeStart = first;
    }
}

// Reads the body into `into` until it ends, the capacity is full or the deadline passes. The
// body is complete when it ended as long as Content-Length said (or, without one, when the
// server ended it).
void ReadBody(HINTERNET request, const RequestWatch& watch, std::uint8_t* into,
              std::size_t capacity, HttpRangeResponse* response) {
    const std::string declared = AnswerHeader(request, WINHTTP_QUERY_CONTENT_LENGTH);
    const bool hasLength = !declared.empty();
    const unsigned long long length = std::strtoull(declared.c_str(), nullptr, 10);
    for (;;) {
        DWORD waiting = 0;
        if (!LimitTheWait(request, watch, response)) {
            return;
        }
        if (!WinHttpQueryDataAvailable(request, &waiting)) {
            FailWithLastError(watch, response);
            return;
        }
        if (waiting == 0) {
            break;
        }
        if (response->bodyBytes == capacity) {
            response->failure = "the server sent more than was asked for";
            return;
        }
        const DWORD room =
            static_cast<DWORD>(std::min<std::size_t>(capacity - response->bodyBytes, MAXDWORD));
        DWORD got = 0;
        if (!WinHttpReadData(request, into + response->bodyBytes, std::min(waiting, room), &got)) {
            FailWithLastError(watch, response);
            return;
        }
        response->bodyBytes += got;
    }
    if (hasLength && response->bodyBytes != length) {
        response->failure = "the server sent less than it said it would (" +
                            std::to_string(response->bodyBytes) + " of " + declared + " bytes)";
        return;
    }
    response->bodyComplete = true;
}

// The request's options: redirects followed at most 5 times and never from https:// to
// http://, and with a CA file the system's check of the chain's authority left to our own.
bool SetRequestOptions(HINTERNET request, bool withCaFile) {
    DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_DISALLOW_HTTPS_TO_HTTP;
    DWORD redirects = kMostRedirects;
    if (!WinHttpSetOption(request, WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof policy) ||
        !WinHttpSetOption(request, WINHTTP_OPTION_MAX_HTTP_AUTOMATIC_REDIRECTS, &redirects,
                          sizeof redirects)) {
        return false;
    }
    if (withCaFile) {
        // WinHTTP has no option for a CA file: the unknown authority is the one check left out
        // of the system's, and WatchRequest then requires every server's chain to end in the
        // file's certificates. Where the flag cannot be set (a plain http:// request, before a
        // redirect to https://) the system's whole check stays, which refuses the file's CA.
        DWORD flags = SECURITY_FLAG_IGNORE_UNKNOWN_CA;
        WinHttpSetOption(request, WINHTTP_OPTION_SECURITY_FLAGS, &flags, sizeof flags);
        // Such a connection is not kept: a request that the system's store verifies could be
        // sent on it later unchecked (Wine, for one, pools connections by server alone).
        DWORD keepNothing = WINHTTP_DISABLE_KEEP_ALIVE;
        return WinHttpSetOption(request, WINHTTP_OPTION_DISABLE_FEATURE, &keepNothing,
                                sizeof keepNothing) != FALSE;
    }
    return true;
}

// The certificates of `path` (null: none, the system's store verifies), read at the first
// request that names the file; null with `why` when it cannot be read (it is tried again at the
// next request).
HCERTSTORE CaCertificates(HttpTransport* transport, const char* path, std::string* why) {
    std::lock_guard<std::mutex> hold(transport->caFilesLock);
    for (const CaFile& file : transport->caFiles) {
        if (file.path == path) {
            return file.certificates.store;
        }
    }
    CaFile& file = transport->caFiles.emplace_back();
    file.path = path;
    if (!LoadCaFile(path, &file.certificates, why)) {
        transport->caFiles.pop_back();
        return nullptr;
    }
    return file.certificates.store;
}

} // namespace

HttpTransport* StartHttpTransport(std::string* why) {
    // The proxy as the user's system settings name it (Windows 8.1 and later), else as WinHTTP's
    // own settings do.
    const std::wstring agent = WideOf("veltra/" VELTRA_VERSION);
    HINTERNET session = WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                                    WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
    if (session == nullptr) {
        session = WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                              WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
    }
    const DWORD watched = WINHTTP_CALLBACK_FLAG_SECURE_FAILURE |
                          WINHTTP_CALLBACK_FLAG_SEND_REQUEST | WINHTTP_CALLBACK_FLAG_REDIRECT;
    if (session == nullptr || WinHttpSetStatusCallback(session, WatchRequest, watched, 0) ==
                                  WINHTTP_INVALID_STATUS_CALLBACK) {
        *why = "WinHTTP could not be started (" + FailureWords(GetLastError()) + ")";
        if (session != nullptr) {
            WinHttpCloseHandle(session);
        }
        return nullptr;
    }
    HttpTransport* transport = new HttpTransport;
    transport->session = session;
    return transport;
}

void StopHttpTransport(HttpTransport* transport) {
    if (transport == nullptr) {
        return;
    }
    WinHttpCloseHandle(transport->session);
    delete transport;
}

void HttpGetRange(HttpTransport* transport, const HttpRangeRequest& request, std::uint8_t* into,
                  std::size_t capacity, HttpRangeResponse* response) {
    *response = HttpRangeResponse();
    const Clock::time_point deadline =
        Clock::now() + std::chrono::milliseconds(request.transferTimeoutMs);
    WebAddress address;
    if (!ReadWebAddress(request.url, &address, &response->failure)) {
        return;
    }
    if (BreaksTheLine(request.ifNoneMatch) || BreaksTheLine(request.ifModifiedSince)) {
        response->failure = "a validator to send holds a line break";
        return;
    }
    RequestWatch watch;
    watch.deadline = deadline;
    watch.connectTimeoutMs = request.connectTimeoutMs;
    watch.timedOut = "the server could not be reached within " +
                     Seconds(std::min(request.connectTimeoutMs, request.transferTimeoutMs));
    watch.host = address.host;
    watch.secure = address.secure;
    if (request.caFile != nullptr) {
        watch.caStore = CaCertificates(transport, request.caFile, &response->failure);
        if (watch.caStore == nullptr) {
            return;
        }
    }
    InternetHandle connection(
        WinHttpConnect(transport->session, address.host.c_str(), address.port, 0));
    if (connection.handle == nullptr) {
        FailWithLastError(watch, response);
        return;
    }
    InternetHandle exchange(WinHttpOpenRequest(
        connection.handle, L"GET", address.path.c_str(), nullptr, WINHTTP_NO_REFERER,
        WINHTTP_DEFAULT_ACCEPT_TYPES, address.secure ? WINHTTP_FLAG_SECURE : 0));
    DWORD_PTR context = reinterpret_cast<DWORD_PTR>(&watch);
    if (exchange.handle == nullptr ||
        !WinHttpSetOption(exchange.handle, WINHTTP_OPTION_CONTEXT_VALUE, &context,
                          sizeof context) ||
        !SetRequestOptions(exchange.handle, watch.caStore != nullptr)) {
        FailWithLastError(watch, response);
        return;
    }
    const std::wstring headers = RequestHeaders(request);
    if (!LimitTheWait(exchange.handle, watch, response)) {
        return;
    }
    if (!WinHttpSendRequest(exchange.handle, headers.c_str(), static_cast<DWORD>(headers.size()),
                            WINHTTP_NO_REQUEST_DATA, 0, 0, context)) {
        FailWithLastError(watch, response);
        return;
    }
    if (!watch.certificateRefusal.empty()) {
        response->failure = watch.certificateRefusal;
        return;
    }
    watch.timedOut =
        "the server did not send its answer within " + Seconds(request.transferTimeoutMs);
    if (!LimitTheWait(exchange.handle, watch, response)) {
        return;
    }
    if (!WinHttpReceiveResponse(exchange.handle, nullptr)) {
        FailWithLastError(watch, response);
        return;
    }
    if (!watch.certificateRefusal.empty()) {
        response->failure = watch.certificateRefusal;
        return;
    }
    response->status = std::atoi(AnswerHeader(exchange.handle, WINHTTP_QUERY_STATUS_CODE).c_str());
    ReadContentRange(AnswerHeader(exchange.handle, WINHTTP_QUERY_CONTENT_RANGE), response);
    response->etag = AnswerHeader(exchange.handle, WINHTTP_QUERY_ETAG);
    response->lastModified = AnswerHeader(exchange.handle, WINHTTP_QUERY_LAST_MODIFIED);
    ReadBody(exchange.handle, watch, into, capacity, response);
    if (response->status >= 300 && response->status < 400 && response->status != 304 &&
        response->failure.empty()) {
        response->failure =
            "the server's redirect was not followed (one from https:// to http://, or one "
            "without an address)";
    }
}
