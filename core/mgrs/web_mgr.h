// Web requests for game code: pictures, clips, files and text, run as routines on the root.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/tessel/singleton.h"
#include "engine/audio/audio_clip.h"
#include "engine/net/http_client.h"
#include "engine/render/texture.h"
#include "engine/time/routine.h"

namespace Core::Mgrs {

// The encoding a fetched sound clip must have; Unknown takes any we decode.
enum class AudioType { Unknown = 0, Mpeg = 13, OggVorbis = 14, Wav = 20 };

// What becomes of a response body.
struct DownloadHandler {
    enum class Kind { Buffer, File, Texture, AudioClip };
    Kind kind = Kind::Buffer;
    std::string filePath;                   // Kind::File: where the body is written
    AudioType audioType = AudioType::Mpeg;  // Kind::AudioClip
};

// One web request: set it up, send it once, read the outcome when done, dispose of it.
class NetRequest {
public:
    std::string url;
    std::string method = "GET";
    std::optional<std::vector<uint8_t>> uploadBody;  // none: no body
    DownloadHandler downloadHandler;
    int timeout = 0;              // whole seconds; 0: the client's default
    bool useHttpContinue = true;  // the HTTP 100-continue handshake for bodies

    NetRequest();
    NetRequest(const NetRequest&) = delete;
    NetRequest& operator=(const NetRequest&) = delete;

    void SetRequestHeader(std::string name, std::string value);
    std::optional<std::string> GetRequestHeader(std::string_view name) const;

    // Starts the transfer on `client`. False when sent before or disposed.
    bool Send(HttpClient& client);
    // Sends and waits on the calling thread, calling `onProgress` while not done; the time-out
    // bounds the wait.
    HttpResult SendBlocking(HttpClient& client, const std::function<void(float)>& onProgress);

    // Done once the transfer ended and the download handler has processed the body.
    bool IsDone() const;
    float DownloadProgress() const;  // 0..1
    HttpResult Result() const;
    const std::string& Error() const;  // empty on success
    long ResponseCode() const;         // 0 until a status line arrived

    // The download handler's content; empty (null) until a successful end and after Dispose.
    // Buffer downloads also keep a server's error page.
    const std::vector<uint8_t>& Data() const;
    std::string Text() const;
    std::shared_ptr<Texture> GetTexture() const;
    std::shared_ptr<AudioClip> GetAudioClip() const;

    // Cancels a running transfer and releases the content. A disposed request cannot be sent.
    void Dispose();
    bool IsDisposed() const { return _http->IsDisposed(); }

private:
    void Settle() const;

    std::shared_ptr<HttpRequest> _http;
    mutable bool _settled = false;
    mutable HttpResult _result = HttpResult::InProgress;
    mutable std::string _error;
    mutable std::shared_ptr<Texture> _texture;
    mutable std::shared_ptr<AudioClip> _clip;
};

// Requests that do not block run on the services' host component (Core::ServiceHost, the
// game's root); without one they throw MissingReferenceError.
class WebMgr final : public Tessel::Singleton<WebMgr> {
public:
    // Time-outs in whole seconds.
    int sendTimeoutSeconds = 5;      // every request SendWebRequest sends
    int downloadTimeoutSeconds = 2;  // requests built by DownloadFile
    int createTimeoutSeconds = 10;   // requests built by CreateWebRequest

    // Fetches a picture; `cb` gets the texture named after `url`, or null when the server
    // answered an error or the body is no picture. Nothing happens for an empty `url`.
    void ReqTexture(const std::string& url,
                    std::function<void(std::shared_ptr<Texture>)> cb = nullptr);
    // Fetches a sound clip of `audioType`; `cb` gets the clip, or null on a server or decoding
    // error.
    void ReqAudioClip(const std::string& url,
                      std::function<void(std::shared_ptr<AudioClip>)> cb = nullptr,
                      AudioType audioType = AudioType::Mpeg);
    // Downloads into the file, holding the calling thread until done (at most the download
    // time-out) and calling `downloadProgress` meanwhile; `finishCb` runs on success only.
    // The file appears only once complete.
    void DownloadFile(const std::string& url, const std::string& downloadFilePathAndName,
                      std::function<void(float)> downloadProgress, std::function<void()> finishCb);
    // Downloads into memory; `finishCb` gets the body as text, or none on any failure.
    void DownloadFile(const std::string& url,
                      std::function<void(std::optional<std::string>)> finishCb);
    // Builds an unsent request: `jsonData` as its UTF-8 body unless empty, "Content-Type" set
    // to `contentType` unless empty, the body kept in memory.
    std::shared_ptr<NetRequest> CreateWebRequest(const std::string& url,
                                                 const std::string& jsonData = "",
                                                 const std::string& contentType = "",
                                                 const std::string& verb = "POST");
    // Sends with the send time-out, waits, and calls `callback` unless the request ended in a
    // connection error (logged as "ConnectionError"); disposes of the request at the end, also
    // when the routine is stopped. The caller starts it on a component.
    Routine SendWebRequest(std::shared_ptr<NetRequest> webRequest, std::function<void()> callback);

private:
    friend class Tessel::Singleton<WebMgr>;
    WebMgr() = default;

    Routine Send(std::shared_ptr<NetRequest> webRequest, std::function<void()> callback,
                 std::function<void()> onConnectionError);
};

}  // namespace Core::Mgrs
