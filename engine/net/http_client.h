// HTTP requests run by the frame loop: build a request, start it, poll once per frame, read it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/app/engine.h"

class HttpClient;
struct HttpTransfer;  // a running exchange, known only to the transport

// How a request ended. The numbers are stable: logs and game code use them.
enum class HttpResult {
    InProgress = 0,           // not finished
    Success = 1,              // finished with a usable response
    ConnectionError = 2,      // no usable connection: unresolved, refused, timed out, cut,
                              // too many redirects, a scheme other than http/https, or a
                              // request that could not be made (bad method or header)
    ProtocolError = 3,        // the server answered with a status of 400 or more
    DataProcessingError = 4,  // the body could not be kept: over the size cap, or the
                              // download file could not be written or moved into place
};

// "InProgress", "Success", "ConnectionError", "ProtocolError", "DataProcessingError".
const char* HttpResultName(HttpResult result);

// One HTTP exchange. Fill the public fields, hand it to HttpClient::Start and read the
// outcome once IsDone(). Changing the fields after the start has no effect on the transfer.
class HttpRequest {
public:
    std::string url;
    std::string method = "GET";
    std::optional<std::vector<uint8_t>> uploadBody;  // sent as is; none: no body
    std::string downloadPath;                        // empty: the body stays in memory (Body())
    int timeoutSeconds = 0;       // whole exchange, in seconds; 0 or less: the client's default
    bool useHttpContinue = true;  // false: "Expect:" is sent empty, no 100-continue handshake

    HttpRequest();
    ~HttpRequest();
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    // Sets a request header, replacing one of the same name (names compare without case).
    void SetHeader(std::string name, std::string value);
    void RemoveHeader(std::string_view name);
    std::optional<std::string> Header(std::string_view name) const;
    const std::vector<std::pair<std::string, std::string>>& Headers() const { return _headers; }

    bool IsStarted() const { return _started; }
    bool IsDone() const { return _done; }
    // Share of the body received, 0..1; stays 0 while the length is unknown, 1 on success.
    float DownloadProgress() const { return _progress; }
    HttpResult Result() const { return _result; }
    long StatusCode() const { return _status; }  // 0 until a status line arrived
    // Empty on success; "HTTP/1.1 404 Not Found" on a protocol error; otherwise what failed.
    const std::string& Error() const { return _error; }
    // The body of a memory download: kept on Success and ProtocolError (the server's error
    // page), empty after any other ending and for file downloads.
    const std::vector<uint8_t>& Body() const { return _body; }
    std::string BodyText() const { return std::string(_body.begin(), _body.end()); }

    // Releases the body; a request not yet finished ends as a ConnectionError, "Request
    // aborted" (a running transfer is cancelled, its temporary file removed). A disposed
    // request cannot start.
    void Dispose();
    bool IsDisposed() const { return _disposed; }

private:
    friend class HttpClient;

    std::vector<std::pair<std::string, std::string>> _headers;
    bool _started = false;
    bool _done = false;
    bool _disposed = false;
    float _progress = 0;
    HttpResult _result = HttpResult::InProgress;
    long _status = 0;
    std::string _error;
    std::vector<uint8_t> _body;
    HttpClient* _client = nullptr;  // set while the transfer runs
    std::unique_ptr<HttpTransfer> _transfer;
};

// Runs any number of requests at once without threads of its own: Poll() moves every
// transfer on as far as it can without waiting and finishes those that ended. Added to the
// engine as a module, it is polled once per frame before the frame's hooks and routines run.
// Only http and https are spoken, also on redirects; certificates are checked.
class HttpClient : public EngineModule {
public:
    size_t maxBodyBytes = 32u << 20;  // body cap in bytes; a larger reply is a DataProcessingError
    int defaultTimeoutSeconds = 30;   // for requests that set none
    int connectTimeoutSeconds = 10;   // upper bound for connecting, within the request's time-out
    int maxRedirects = 5;
    bool environmentProxy = true;  // honour http_proxy / https_proxy / no_proxy
    std::string caBundlePath;      // empty: the system's certificate store

    HttpClient();
    // Cancels whatever still runs (ConnectionError, "Request aborted").
    ~HttpClient() override;
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Starts the exchange. Returns false, changing nothing, when the request was started
    // before or disposed. Otherwise the request will be done after some Poll() calls, or is
    // already done when it could not be made (bad method or header, unwritable file).
    bool Start(const std::shared_ptr<HttpRequest>& request);
    // Moves every running transfer on without blocking. Returns how many still run.
    int Poll();
    int ActiveCount() const { return static_cast<int>(_active.size()); }
    void BeginFrame() override { Poll(); }

    // Starts `request` unless it was started, then polls on the calling thread until it is
    // done, calling `onProgress` with its download progress between polls. The request's
    // time-out bounds the wait. Other running requests move on meanwhile.
    HttpResult SendBlocking(const std::shared_ptr<HttpRequest>& request,
                            const std::function<void(float)>& onProgress = {});

private:
    friend class HttpRequest;
    struct Impl;

    static void FinishAtOnce(HttpRequest& request, HttpResult result, std::string error);
    void Finish(HttpRequest& request, int curlCode);
    void Abort(HttpRequest& request);
    void Release(HttpRequest& request);

    std::unique_ptr<Impl> _impl;
    std::vector<std::shared_ptr<HttpRequest>> _active;
};
