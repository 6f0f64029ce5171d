// Web requests for game code, over the engine's HTTP client module.
#include "core/mgrs/web_mgr.h"

#include <cstring>
#include <stdexcept>

#include "core/tessel/service_host.h"
#include "engine/app/engine.h"
#include "engine/log/log.h"

namespace Core::Mgrs {

namespace {

const char* FormContentType = "application/x-www-form-urlencoded";

// Throws when no engine runs or the engine has no HttpClient module, so callers get a usable
// client or an exception.
HttpClient& EngineClient() {
    Engine* engine = Engine::Current();
    HttpClient* client = engine ? engine->FindModule<HttpClient>() : nullptr;
    if (!client) throw std::logic_error("web: the engine runs no HttpClient module");
    return *client;
}

const char* AudioTypeName(AudioType type) {
    switch (type) {
        case AudioType::Unknown:
            return "unknown audio";
        case AudioType::Mpeg:
            return "MPEG audio";
        case AudioType::OggVorbis:
            return "Ogg Vorbis";
        case AudioType::Wav:
            return "WAV";
    }
    return "unknown audio";
}

// The encoding the bytes start like; Unknown when none of ours.
AudioType SniffAudio(const std::vector<uint8_t>& b) {
    // The size test comes first, so a body shorter than the marker gives false instead of being
    // read past its end.
    auto starts = [&](const char* magic, size_t at = 0) {
        size_t n = std::strlen(magic);
        return b.size() >= at + n && std::memcmp(b.data() + at, magic, n) == 0;
    };
    // RIFF is a container that other formats use too, so the form type at offset 8, behind the
    // four-byte size, must also match.
    if (starts("RIFF") && starts("WAVE", 8)) return AudioType::Wav;
    if (starts("OggS")) return AudioType::OggVorbis;
    // An ID3 tag, or straight into an MPEG frame's sync bits.
    if (starts("ID3") || (b.size() >= 2 && b[0] == 0xFF && (b[1] & 0xE0) == 0xE0)) {
        // The mask keeps the top three bits of the second byte: FF FB passes because FB & E0 is
        // E0, while FF D8, the start of a JPEG, gives C0 and fails.
        return AudioType::Mpeg;
    }
    return AudioType::Unknown;
}

}  // namespace

NetRequest::NetRequest() : _http(std::make_shared<HttpRequest>()) {}

void NetRequest::SetRequestHeader(std::string name, std::string value) {
    _http->SetHeader(std::move(name), std::move(value));
}

std::optional<std::string> NetRequest::GetRequestHeader(std::string_view name) const {
    return _http->Header(name);
}

// Copies the public fields into the transfer and starts it, so changing them afterwards does not
// reach the running request. Headers are different: they go to the transfer as they are set. A
// request can be sent once; a started or disposed one gives false.
bool NetRequest::Send(HttpClient& client) {
    if (_http->IsStarted() || _http->IsDisposed()) return false;
    _http->url = url;
    _http->method = method;
    _http->uploadBody = uploadBody;
    _http->downloadPath =
        downloadHandler.kind == DownloadHandler::Kind::File ? downloadHandler.filePath : "";
    _http->timeoutSeconds = timeout;
    _http->useHttpContinue = useHttpContinue;
    return client.Start(_http);
}

HttpResult NetRequest::SendBlocking(HttpClient& client,
                                    const std::function<void(float)>& onProgress) {
    Send(client);
    client.SendBlocking(_http, onProgress);
    return Result();
}

// Turns the finished transfer into this object's result, on the first getter that asks after the
// end. Until then it changes nothing, so it may be polled freely.
void NetRequest::Settle() const {
    if (_settled || !_http->IsDone()) return;
    // Set before decoding, so that a body is decoded at most once, whatever comes of it.
    _settled = true;
    _result = _http->Result();
    _error = _http->Error();
    if (_result != HttpResult::Success) return;
    std::string error;
    if (downloadHandler.kind == DownloadHandler::Kind::Texture) {
        _texture = Texture::Decode(_http->Body(), url, &error);
    } else if (downloadHandler.kind == DownloadHandler::Kind::AudioClip) {
        AudioType want = downloadHandler.audioType;
        AudioType got = SniffAudio(_http->Body());
        // Unknown as the wanted type accepts any bytes and leaves the verdict to the decoder.
        // Asking for Wav and receiving bytes that start with OggS gives "expected WAV, got Ogg
        // Vorbis" and no clip.
        if (want != AudioType::Unknown && got != want) {
            error = "audio: " + url + ": expected " + AudioTypeName(want) + ", got " +
                    AudioTypeName(got);
        } else {
            _clip = AudioClip::Decode(_http->Body(), url, &error);
        }
    } else {
        // Buffer and file downloads need no decoding, so the transfer's success stands.
        return;
    }
    // Only texture and audio requests get this far, so having neither object means decoding
    // failed, and a successful transfer becomes a DataProcessingError.
    if (!_texture && !_clip) {
        _result = HttpResult::DataProcessingError;
        _error = error;
    }
}

// The first call after the transfer ends also does the decoding, on the caller's thread, so true
// means the texture or clip is ready or has failed.
bool NetRequest::IsDone() const {
    Settle();
    return _settled;
}

float NetRequest::DownloadProgress() const {
    return _http->DownloadProgress();
}

HttpResult NetRequest::Result() const {
    Settle();
    return _result;
}

const std::string& NetRequest::Error() const {
    Settle();
    return _error;
}

long NetRequest::ResponseCode() const {
    // Read straight from the transfer, without settling, so asking for the status does not trigger
    // decoding.
    return _http->StatusCode();
}

const std::vector<uint8_t>& NetRequest::Data() const {
    Settle();
    return _http->Body();
}

std::string NetRequest::Text() const {
    Settle();
    return _http->BodyText();
}

std::shared_ptr<Texture> NetRequest::GetTexture() const {
    Settle();
    return _texture;
}

std::shared_ptr<AudioClip> NetRequest::GetAudioClip() const {
    Settle();
    return _clip;
}

void NetRequest::Dispose() {
    // Settled from the transfer's own ending so that a finished body is not decoded now.
    _http->Dispose();
    if (!_settled) {
        _settled = true;
        _result = _http->Result();
        _error = _http->Error();
    }
    // Releases only this request's share; a texture or clip already handed to a callback lives on
    // with its holder.
    _texture.reset();
    _clip.reset();
}

// An empty address returns without calling `cb`. A connection error also brings no call, because
// SendWebRequest passes no handler for it; other failures arrive as a null texture.
void WebMgr::ReqTexture(const std::string& url, std::function<void(std::shared_ptr<Texture>)> cb) {
    if (url.empty()) return;
    Component& root = Core::ServiceHost();
    auto request = std::make_shared<NetRequest>();
    request->url = url;
    request->downloadHandler.kind = DownloadHandler::Kind::Texture;
    NetRequest* r = request.get();  // the routine holds the request while the callback runs
    root.StartRoutine(SendWebRequest(request, [r, url, cb = std::move(cb)] {
        std::shared_ptr<Texture> texture = r->GetTexture();
        if (texture) texture->name = url;
        if (cb) cb(std::move(texture));
    }));
}

void WebMgr::ReqAudioClip(const std::string& url,
                          std::function<void(std::shared_ptr<AudioClip>)> cb, AudioType audioType) {
    Component& root = Core::ServiceHost();
    auto request = std::make_shared<NetRequest>();
    request->url = url;
    request->downloadHandler.kind = DownloadHandler::Kind::AudioClip;
    request->downloadHandler.audioType = audioType;
    NetRequest* r = request.get();
    root.StartRoutine(SendWebRequest(request, [r, cb = std::move(cb)] {
        if (cb) cb(r->GetAudioClip());
    }));
}

// Holds up the caller until the transfer is over, which is why the request can live on the stack.
// `finishCb` runs only after a success; a failure is not reported to it.
void WebMgr::DownloadFile(const std::string& url, const std::string& downloadFilePathAndName,
                          std::function<void(float)> downloadProgress,
                          std::function<void()> finishCb) {
    NetRequest request;
    request.url = url;
    request.downloadHandler.kind = DownloadHandler::Kind::File;
    request.downloadHandler.filePath = downloadFilePathAndName;
    request.SetRequestHeader("Content-Type", FormContentType);
    request.useHttpContinue = false;
    request.timeout = downloadTimeoutSeconds;
    // Outside a running engine the download still works, on a client of its own.
    Engine* engine = Engine::Current();
    HttpClient* client = engine ? engine->FindModule<HttpClient>() : nullptr;
    // Owns the fallback client for the rest of the function, since `client` is only a plain
    // pointer to it.
    std::unique_ptr<HttpClient> own;
    if (!client) {
        own = std::make_unique<HttpClient>();
        client = own.get();
    }
    request.SendBlocking(*client, downloadProgress);
    // IsDone settles the request, so Error then holds the transfer's final message; empty means it
    // went well.
    bool succeeded = request.IsDone() && request.Error().empty();
    request.Dispose();
    if (succeeded && finishCb) finishCb();
}

void WebMgr::DownloadFile(const std::string& url,
                          std::function<void(std::optional<std::string>)> finishCb) {
    Component& root = Core::ServiceHost();
    auto request = std::make_shared<NetRequest>();
    request->url = url;
    request->SetRequestHeader("Content-Type", FormContentType);
    request->useHttpContinue = false;
    request->timeout = downloadTimeoutSeconds;
    NetRequest* r = request.get();
    auto onDone = [r, finishCb] {
        if (r->Result() == HttpResult::Success) {
            // An empty body arrives as an empty string, so the receiver can tell it from a
            // failure, which arrives as nullopt.
            if (finishCb) finishCb(r->Text());
            return;
        }
        Log::Error(r->Error());
        if (finishCb) finishCb(std::nullopt);
    };
    // A connection failure is answered too, so that the caller is never left waiting.
    auto onConnectionError = [finishCb] {
        if (finishCb) finishCb(std::nullopt);
    };
    root.StartRoutine(Send(request, onDone, onConnectionError));
}

// Only builds the request; the caller sends it, for instance through SendWebRequest. Empty data
// leaves the upload body unset, and an empty content type adds no header.
std::shared_ptr<NetRequest> WebMgr::CreateWebRequest(const std::string& url,
                                                     const std::string& jsonData,
                                                     const std::string& contentType,
                                                     const std::string& verb) {
    auto request = std::make_shared<NetRequest>();
    request->url = url;
    request->method = verb;
    if (!jsonData.empty())
        request->uploadBody = std::vector<uint8_t>(jsonData.begin(), jsonData.end());
    if (!contentType.empty()) request->SetRequestHeader("Content-Type", contentType);
    request->timeout = createTimeoutSeconds;
    request->useHttpContinue = false;
    request->downloadHandler.kind = DownloadHandler::Kind::Buffer;
    return request;
}

Routine WebMgr::SendWebRequest(std::shared_ptr<NetRequest> webRequest,
                               std::function<void()> callback) {
    return Send(std::move(webRequest), std::move(callback), nullptr);
}

Routine WebMgr::Send(std::shared_ptr<NetRequest> webRequest, std::function<void()> callback,
                     std::function<void()> onConnectionError) {
    // Tested before the guard below is built, because its destructor uses the pointer without a
    // check.
    if (!webRequest) throw std::invalid_argument("web: SendWebRequest without a request");
    // Disposes of the request however the routine ends: finished, stopped, or with its host.
    struct DisposeAtEnd {
        // A plain pointer is enough: the routine's own webRequest parameter is destroyed after
        // this local guard.
        NetRequest* request;
        ~DisposeAtEnd() { request->Dispose(); }
    } disposeAtEnd{webRequest.get()};

    webRequest->timeout = sendTimeoutSeconds;
    webRequest->Send(EngineClient());
    // The condition settles the request as it polls, so decoding is over before a callback runs.
    co_await WaitUntil{[r = webRequest.get()] { return r->IsDone(); }};
    // Only a connection error takes the other path. Any other outcome, DataProcessingError
    // included, goes to `callback`, which must look at the result itself.
    if (webRequest->Result() == HttpResult::ConnectionError) {
        Log::Info(HttpResultName(HttpResult::ConnectionError));
        if (onConnectionError) onConnectionError();
    } else if (callback) {
        // Runs before the guard disposes of the request, so body, texture and clip can still be
        // read here; whatever is needed later has to be taken now.
        callback();
    }
}

}  // namespace Core::Mgrs
