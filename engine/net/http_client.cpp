// HTTP requests over libcurl's multi interface, moved on by the frame loop's Poll().
#include "engine/net/http_client.h"

#include <curl/curl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "engine/log/log.h"

namespace {

constexpr const char* AbortedText = "Request aborted";

// libcurl's global set-up belongs to the process, not to one client, so the flag is static. A
// failure is only logged and not tried again.
void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT);
        if (code != CURLE_OK) {
            Log::Error(std::string("http: cannot initialise libcurl: ") + curl_easy_strerror(code));
        }
    });
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (std::tolower(x) != std::tolower(y)) return false;
    }
    return true;
}

// A token of HTTP: what methods and header names are made of.
bool IsToken(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s) {
        unsigned char u = static_cast<unsigned char>(c);
        if (std::isalnum(u)) continue;
        // strchr also finds the string's closing NUL, so a NUL character needs its own test.
        if (!std::strchr("!#$%&'*+-.^_`|~", c) || c == '\0') return false;
    }
    return true;
}

bool HasLineBreakOrNul(std::string_view s) {
    // The length is given because the literal holds a NUL, at which a plain C string would end.
    return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

std::string Trimmed(std::string_view s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ')) {
        s.remove_suffix(1);
    }
    return std::string(s);
}

const char* ReasonPhrase(long status) {
    switch (status) {
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 408:
            return "Request Timeout";
        case 409:
            return "Conflict";
        case 410:
            return "Gone";
        case 413:
            return "Payload Too Large";
        case 429:
            return "Too Many Requests";
        case 500:
            return "Internal Server Error";
        case 501:
            return "Not Implemented";
        case 502:
            return "Bad Gateway";
        case 503:
            return "Service Unavailable";
        case 504:
            return "Gateway Timeout";
        default:
            return nullptr;
    }
}

// "HTTP/1.1 404 Not Found" as the server sent it; HTTP/2 sends no reason, so a known
// one is added to keep the text readable.
std::string StatusText(const std::string& statusLine, long status) {
    // Two spaces mean that a reason is there. "HTTP/2 404" has one and becomes "HTTP/2 404 Not
    // Found"; a status without an entry in ReasonPhrase stays as it is.
    std::string text = statusLine.empty() ? "HTTP " + std::to_string(status) : statusLine;
    if (std::count(text.begin(), text.end(), ' ') < 2) {
        if (const char* reason = ReasonPhrase(status)) text += std::string(" ") + reason;
    }
    return text;
}

}  // namespace

const char* HttpResultName(HttpResult result) {
    switch (result) {
        case HttpResult::InProgress:
            return "InProgress";
        case HttpResult::Success:
            return "Success";
        case HttpResult::ConnectionError:
            return "ConnectionError";
        case HttpResult::ProtocolError:
            return "ProtocolError";
        case HttpResult::DataProcessingError:
            return "DataProcessingError";
    }
    return "Unknown";
}

// What one running request needs from Start to Release. The request owns it, so body and progress,
// which point into that request, stay valid; curl in turn keeps raw pointers to this object, to
// upload and to errorBuffer, so it must outlive the easy handle.
struct HttpTransfer {
    std::vector<uint8_t>* body = nullptr;  // the request's body, for memory downloads
    float* progress = nullptr;             // the request's download progress
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::vector<uint8_t> upload;  // curl reads the body from here while sending
    FILE* file = nullptr;         // the temporary file of a file download
    std::string tempPath;
    std::string finalPath;
    size_t cap = 0;       // bytes
    size_t received = 0;  // bytes of the body so far
    // OnBody stops curl the same way for the cap and for a failed write, so Finish needs this flag
    // and writeErrno to tell the causes apart.
    bool capExceeded = false;
    int writeErrno = 0;  // set when writing the temporary file failed
    std::string statusLine;
    char errorBuffer[CURL_ERROR_SIZE] = {};
};

struct HttpClient::Impl {
    CURLM* multi = nullptr;
    bool triedMulti = false;
    // The multi handle, made on first use; false when libcurl cannot give one.
    bool Transport();
};

namespace {

// Called by curl for each piece of the body. Returning less than length makes curl end the
// transfer with a write error, which Finish explains from the fields set here. Since received
// never exceeds cap, the subtraction cannot wrap: with cap 100 and received 90, 10 more bytes are
// taken and 11 are refused whole.
size_t OnBody(char* data, size_t size, size_t count, void* userData) {
    auto& t = *static_cast<HttpTransfer*>(userData);
    size_t length = size * count;
    // Enforced here and not only through curl's file-size limit, which a chunked reply
    // never meets.
    if (length > t.cap - t.received) {
        t.capExceeded = true;
        return 0;
    }
    if (t.file) {
        if (std::fwrite(data, 1, length, t.file) != length) {
            t.writeErrno = errno ? errno : EIO;
            return 0;
        }
    } else {
        t.body->insert(t.body->end(), data, data + length);
    }
    t.received += length;
    // Progress needs the announced size: 50 of 200 bytes give 0.25. Without one it stays where it
    // was until Finish sets 1, and max keeps it from going back.
    curl_off_t total = -1;
    if (curl_easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total) == CURLE_OK &&
        total > 0) {
        float share = static_cast<float>(t.received) / static_cast<float>(total);
        *t.progress = std::max(*t.progress, std::min(1.0f, share));
    }
    return length;
}

size_t OnHeader(char* data, size_t size, size_t count, void* userData) {
    auto& t = *static_cast<HttpTransfer*>(userData);
    size_t length = size * count;
    std::string_view line(data, length);
    // The last status line counts: after a redirect or a "100 Continue" another follows.
    if (line.size() >= 5 && line.substr(0, 5) == "HTTP/") t.statusLine = Trimmed(line);
    return length;
}

}  // namespace

HttpRequest::HttpRequest() = default;
HttpRequest::~HttpRequest() = default;

// Replaces the value of a header already there under any casing, keeping its first spelling and
// place, so a name appears at most once.
void HttpRequest::SetHeader(std::string name, std::string value) {
    for (auto& [n, v] : _headers) {
        if (EqualsNoCase(n, name)) {
            v = std::move(value);
            return;
        }
    }
    _headers.emplace_back(std::move(name), std::move(value));
}

void HttpRequest::RemoveHeader(std::string_view name) {
    std::erase_if(_headers, [&](const auto& h) { return EqualsNoCase(h.first, name); });
}

std::optional<std::string> HttpRequest::Header(std::string_view name) const {
    for (const auto& [n, v] : _headers) {
        if (EqualsNoCase(n, name)) return v;
    }
    return std::nullopt;
}

// Ends the request for good: Start refuses it afterwards. A request that had already finished
// keeps its result and error but loses its body; a running one goes through Abort, after which no
// member may be touched.
void HttpRequest::Dispose() {
    _disposed = true;
    _body.clear();
    _body.shrink_to_fit();
    if (_client) {
        // Last: the client may drop its hold on this request.
        _client->Abort(*this);
    } else if (!_done) {
        // Whoever waits for this request sees it end.
        _result = HttpResult::ConnectionError;
        _error = AbortedText;
        _done = true;
    }
}

// libcurl (and the TLS library under it) is set up by the first request, not at start: most
// runs never send one, and the set-up is a good part of a headless start.
HttpClient::HttpClient() : _impl(std::make_unique<Impl>()) {}

bool HttpClient::Impl::Transport() {
    if (!triedMulti) {
        triedMulti = true;
        InitCurlOnce();
        multi = curl_multi_init();
        if (!multi) Log::Error("http: cannot create a libcurl multi handle");
    }
    return multi != nullptr;
}

HttpClient::~HttpClient() {
    // Abort takes the request out of _active through Release, so the loop walks a copy. The copy
    // also keeps each request alive until the handles are gone.
    auto running = _active;
    for (auto& request : running) Abort(*request);
    if (_impl->multi) curl_multi_cleanup(_impl->multi);
}

void HttpClient::FinishAtOnce(HttpRequest& request, HttpResult result, std::string error) {
    request._result = result;
    request._error = std::move(error);
    request._done = true;
}

// False means only that the request was not accepted: null, started before or disposed. One that
// cannot be sent still returns true and is done at once with its reason in _error. Until the
// request joins _active, each early return has to undo what was made before it.
bool HttpClient::Start(const std::shared_ptr<HttpRequest>& requestPtr) {
    if (!requestPtr || requestPtr->_started || requestPtr->_disposed) return false;
    HttpRequest& r = *requestPtr;
    r._started = true;

    // What would let the caller's strings reshape the request line or add headers is refused.
    if (r.url.empty()) {
        FinishAtOnce(r, HttpResult::ConnectionError, "empty URL");
        return true;
    }
    if (!IsToken(r.method)) {
        FinishAtOnce(r, HttpResult::ConnectionError, "invalid method '" + r.method + "'");
        return true;
    }
    for (const auto& [name, value] : r._headers) {
        if (!IsToken(name)) {
            FinishAtOnce(r, HttpResult::ConnectionError, "invalid header name '" + name + "'");
            return true;
        }
        if (HasLineBreakOrNul(value)) {
            FinishAtOnce(r, HttpResult::ConnectionError,
                         "header '" + name + "': value holds a line break or NUL");
            return true;
        }
    }
    if (!_impl->Transport()) {
        FinishAtOnce(r, HttpResult::ConnectionError, "no HTTP transport");
        return true;
    }

    auto t = std::make_unique<HttpTransfer>();
    t->body = &r._body;
    t->progress = &r._progress;
    t->cap = maxBodyBytes;

    // A file download writes beside its target and moves into place only when complete.
    if (!r.downloadPath.empty()) {
        t->finalPath = r.downloadPath;
        std::string pattern = r.downloadPath + ".part-XXXXXX";
        // mkstemp fills in the X's in pattern itself, so pattern is the real name from here on.
        // Being in the target's folder, the file can take its final name with a plain rename.
        int fd = mkstemp(pattern.data());
        if (fd < 0) {
            FinishAtOnce(r, HttpResult::DataProcessingError,
                         "cannot create " + pattern + ": " + std::strerror(errno));
            return true;
        }
        fchmod(fd, 0644);
        t->tempPath = pattern;
        t->file = fdopen(fd, "wb");
        if (!t->file) {
            std::string error = "cannot open " + pattern + ": " + std::strerror(errno);
            close(fd);
            std::remove(pattern.c_str());
            FinishAtOnce(r, HttpResult::DataProcessingError, error);
            return true;
        }
    }

    CURL* easy = curl_easy_init();
    if (!easy) {
        if (t->file) {
            std::fclose(t->file);
            std::remove(t->tempPath.c_str());
        }
        FinishAtOnce(r, HttpResult::ConnectionError, "cannot create a libcurl handle");
        return true;
    }
    t->easy = easy;

    // Lets Poll get from a finished handle back to its request. The raw pointer holds because
    // _active keeps the request alive until Release.
    curl_easy_setopt(easy, CURLOPT_PRIVATE, static_cast<void*>(&r));
    curl_easy_setopt(easy, CURLOPT_URL, r.url.c_str());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t->errorBuffer);
#if LIBCURL_VERSION_NUM >= 0x075500
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
#else
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS, static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS));
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS,
                     static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS));
#endif
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    // curl reads -1 as no limit, so a negative setting is raised to 0, which allows no redirect at
    // all.
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, static_cast<long>(std::max(0, maxRedirects)));
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caBundlePath.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, caBundlePath.c_str());
    if (!environmentProxy) curl_easy_setopt(easy, CURLOPT_PROXY, "");

    // The request's own limit wins over the client's default; 0 means no limit on the whole
    // transfer. The connect limit is kept within the total: with total 30, a connect limit of 10
    // stays, while 60 or 0 becomes 30.
    long total = r.timeoutSeconds > 0 ? r.timeoutSeconds : std::max(0, defaultTimeoutSeconds);
    long connect = connectTimeoutSeconds > 0 ? connectTimeoutSeconds : total;
    if (total > 0 && (connect <= 0 || connect > total)) connect = total;
    curl_easy_setopt(easy, CURLOPT_TIMEOUT, total);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, connect);
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t->cap));

    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, static_cast<void*>(t.get()));
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, static_cast<void*>(t.get()));

    // Methods that carry content say "Content-Length: 0" when there is none: servers wait
    // for a body they cannot delimit otherwise.
    bool hasBody =
        r.uploadBody.has_value() || r.method == "POST" || r.method == "PUT" || r.method == "PATCH";
    // GET and HEAD take these short ways only without a body. A GET with an uploadBody goes out as
    // a POST whose name is replaced by GET, a PUT without one as a PUT of 0 bytes, and a DELETE
    // without one through the last branch.
    if (r.method == "GET" && !hasBody) {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else if (r.method == "HEAD" && !hasBody) {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else if (hasBody) {
        // Copied because curl does not copy POSTFIELDS: the bytes must stay in place until the
        // transfer ends, whatever the caller does to uploadBody.
        if (r.uploadBody) t->upload = *r.uploadBody;
        static const char Empty[] = "";
        // Never null, since with a null pointer curl would ask a read callback for the body.
        const char* data =
            t->upload.empty() ? Empty : reinterpret_cast<const char*>(t->upload.data());
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(t->upload.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, data);
        if (r.method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, r.method.c_str());
    } else {
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, r.method.c_str());
    }

    // Only the caller's headers go out: curl would add a form Content-Type to every body and,
    // for larger bodies, "Expect: 100-continue"; a name with no value removes curl's own.
    for (const auto& [name, value] : r._headers) {
        // For curl, a name followed by a semicolon is a header with an empty value, while a colon
        // with nothing after it removes the header. X-Flag with no value becomes "X-Flag;".
        std::string line = value.empty() ? name + ";" : name + ": " + value;
        t->headers = curl_slist_append(t->headers, line.c_str());
    }
    if (hasBody && !r.Header("Content-Type")) {
        t->headers = curl_slist_append(t->headers, "Content-Type:");
    }
    if (!r.useHttpContinue && !r.Header("Expect")) {
        t->headers = curl_slist_append(t->headers, "Expect:");
    }
    if (t->headers) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t->headers);

    CURLMcode added = curl_multi_add_handle(_impl->multi, easy);
    if (added != CURLM_OK) {
        curl_slist_free_all(t->headers);
        curl_easy_cleanup(easy);
        if (t->file) {
            std::fclose(t->file);
            std::remove(t->tempPath.c_str());
        }
        FinishAtOnce(r, HttpResult::ConnectionError,
                     std::string("cannot start the transfer: ") + curl_multi_strerror(added));
        return true;
    }
    // Moving the unique_ptr leaves the transfer at the same address, so the pointers given to curl
    // stay good. From here the request owns the transfer, _active holds the request, and a
    // non-null _client means it is running.
    r._transfer = std::move(t);
    r._client = this;
    _active.push_back(requestPtr);
    return true;
}

// Does not wait: it moves the transfers on as far as they can go now and finishes those that are
// done. It has to be called regularly for them to advance.
int HttpClient::Poll() {
    if (_active.empty() || !_impl->multi) return ActiveCount();
    int running = 0;
    curl_multi_perform(_impl->multi, &running);
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(_impl->multi, &queued)) {
        if (message->msg != CURLMSG_DONE) continue;
        // Read out of the message before Finish, because removing the handle from the multi handle
        // makes the message invalid.
        CURL* easy = message->easy_handle;
        CURLcode code = message->data.result;
        char* owner = nullptr;
        curl_easy_getinfo(easy, CURLINFO_PRIVATE, &owner);
        if (owner) Finish(*reinterpret_cast<HttpRequest*>(owner), code);
    }
    return ActiveCount();
}

void HttpClient::Finish(HttpRequest& r, int curlCode) {
    HttpTransfer& t = *r._transfer;
    auto code = static_cast<CURLcode>(curlCode);
    long status = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);

    HttpResult result = HttpResult::Success;
    std::string error;
    // The order matters: after a stop in OnBody, code is an error as well, and the cause recorded
    // there says more than curl's general write error. A status of 400 or more counts only when
    // the transfer itself went through.
    if (t.capExceeded || code == CURLE_FILESIZE_EXCEEDED) {
        result = HttpResult::DataProcessingError;
        error = "response body larger than " + std::to_string(t.cap) + " bytes";
    } else if (t.writeErrno != 0) {
        result = HttpResult::DataProcessingError;
        error = "cannot write " + t.tempPath + ": " + std::strerror(t.writeErrno);
    } else if (code != CURLE_OK) {
        result = HttpResult::ConnectionError;
        error = t.errorBuffer[0] ? std::string(t.errorBuffer) : curl_easy_strerror(code);
    } else if (status >= 400) {
        result = HttpResult::ProtocolError;
        error = StatusText(t.statusLine, status);
    }

    if (t.file) {
        // fclose writes out what is still buffered, so a full disk may show only here. errno is
        // saved before later calls can change it.
        bool closed = std::fclose(t.file) == 0;
        int closeErrno = errno;
        t.file = nullptr;
        if (result == HttpResult::Success) {
            if (!closed) {
                result = HttpResult::DataProcessingError;
                error = "cannot write " + t.tempPath + ": " + std::strerror(closeErrno);
            } else if (  // the download streamed into its temporary; now it takes its name
                std::rename(t.tempPath.c_str(), t.finalPath.c_str()) != 0) {
                result = HttpResult::DataProcessingError;
                error = "cannot move " + t.tempPath + " to " + t.finalPath + ": " +
                        std::strerror(errno);
            }
        }
        // Also for a status such as 404: the error page does not replace the target, and a file
        // already there stays.
        if (result != HttpResult::Success) std::remove(t.tempPath.c_str());
    }

    // After a ProtocolError the body stays, so the server's own explanation can be read; after
    // other failures it may be a fragment.
    if (result != HttpResult::Success && result != HttpResult::ProtocolError) {
        r._body.clear();
        r._body.shrink_to_fit();
    }
    if (result == HttpResult::Success) r._progress = 1;
    r._status = status;
    r._result = result;
    r._error = std::move(error);
    r._done = true;
    Release(r);
}

void HttpClient::Abort(HttpRequest& r) {
    HttpTransfer& t = *r._transfer;
    if (t.file) {
        std::fclose(t.file);
        t.file = nullptr;
        std::remove(t.tempPath.c_str());
    }
    r._body.clear();
    r._body.shrink_to_fit();
    r._result = HttpResult::ConnectionError;
    r._error = AbortedText;
    r._done = true;
    Release(r);
}

// The easy handle leaves the multi handle first, then is cleaned up, and only then go the header
// list and the transfer, whose buffers it points to. The request itself may be gone on return, so
// callers do this last.
void HttpClient::Release(HttpRequest& r) {
    HttpTransfer& t = *r._transfer;
    curl_multi_remove_handle(_impl->multi, t.easy);
    curl_easy_cleanup(t.easy);
    curl_slist_free_all(t.headers);
    r._transfer.reset();
    r._client = nullptr;
    // Kept until the end of this call: dropping the client's hold may destroy the request.
    std::shared_ptr<HttpRequest> hold;
    auto it =
        std::find_if(_active.begin(), _active.end(), [&](const auto& p) { return p.get() == &r; });
    if (it != _active.end()) {
        hold = std::move(*it);
        _active.erase(it);
    }
}

// Drives the request by polling until it ends, which also moves on the client's other transfers. A
// request started earlier on this client is just waited for; one finished, disposed or started on
// another client returns its present result at once.
HttpResult HttpClient::SendBlocking(const std::shared_ptr<HttpRequest>& request,
                                    const std::function<void(float)>& onProgress) {
    if (!request) return HttpResult::InProgress;
    if (!request->_started) Start(request);
    // Ends when the transfer finishes here; curl's time-out guarantees that it does.
    while (request->_client == this) {
        Poll();
        // Checked again after Poll and after onProgress: the callback may dispose of the request,
        // and then there is nothing left to wait for.
        if (request->_client != this) break;
        if (onProgress) onProgress(request->_progress);
        if (request->_client != this) break;
        curl_multi_poll(_impl->multi, nullptr, 0, 10, nullptr);
    }
    return request->_result;
}
