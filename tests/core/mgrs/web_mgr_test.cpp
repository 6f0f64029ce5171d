// Web requests as game code makes them: frames run by the engine, a server on 127.0.0.1.
#include "core/mgrs/web_mgr.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/tessel/service_host.h"
#include "engine/app/engine.h"
#include "engine/log/log.h"
#include "engine/scene/scene_node.h"
#include "tests/engine/local_http_server.h"
#include "tests/temp_dir.h"

using namespace webtest;
using namespace std::chrono_literals;
using Core::Mgrs::AudioType;
using Core::Mgrs::NetRequest;
using Core::Mgrs::WebMgr;

namespace {

// An empty component whose work is to be the service host: the web manager's requests run as
// routines on it, so destroying its node ends them.
struct RootHost : Component {
    TARVO_COMPONENT("Test::RootHost")
};

// Interleaved stereo in these tests: eight values over two channels make four frames. Both 16-bit
// extremes are in, so clipping or a lost sign on the way through the encoder and decoder would
// show.
const std::vector<int16_t> ClipSamples = {0, 1000, -1000, 32767, -32768, 5, 6, -7};

class WebMgrTest : public ::testing::Test {
protected:
    static constexpr size_t SlowSize = 64 * 1024;  // bytes; the first half comes at once

    // Registers every route first, then starts the server, then builds the engine, its HTTP client
    // and the root component. Handlers run on the server's own threads, so what they share with a
    // test goes through the atomic counter or the gate, and the strings they send are captured by
    // value because they outlive this method.
    void SetUp() override {
        httplib::Server& s = _http.server;
        const std::string png = EncodePng(TestPixels(), 3, 2);
        s.Get("/picture.png", [png](const httplib::Request&, httplib::Response& res) {
            res.set_content(png, "image/png");
        });
        const std::string wav = EncodeWav(ClipSamples, 22050, 2);
        s.Get("/clip.wav", [wav](const httplib::Request&, httplib::Response& res) {
            res.set_content(wav, "audio/wav");
        });
        s.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("hello, courier", "text/plain");
        });
        s.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("no such page", "text/plain");
        });
        // Redirects to itself, so a client that follows it never reaches a final answer and has to
        // give up by itself.
        s.Get("/loop",
              [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
        // Points at a file that ConnectionFailuresAreLoggedAndTheDownloadAnswersNone really
        // writes; a client that followed the redirect would find text to return, and that test
        // would fail.
        s.Get("/to-file", [this](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("file://" + (_dir.Path() / "secret.txt").string());
        });
        // The size comes from the query, but a chunked answer carries no Content-Length, so the
        // client learns how long the body is only as it arrives.
        s.Get("/chunked", [this](const httplib::Request& req, httplib::Response& res) {
            size_t total = std::stoul(req.get_param_value("bytes"));
            res.set_chunked_content_provider(
                "application/octet-stream", [this, total](size_t offset, httplib::DataSink& sink) {
                    // The offset is the number of bytes handed over in earlier calls. Storing it
                    // before the end check lets a test read how far the transfer got.
                    _chunkedSent = offset;
                    if (offset >= total) {
                        sink.done();
                        return true;
                    }
                    // The pattern continues from the offset, so the pieces join into one unbroken
                    // run. For 20000 bytes the calls give 8192, 8192 and 3616.
                    std::string chunk = Pattern(std::min<size_t>(8192, total - offset), offset);
                    return sink.write(chunk.data(), chunk.size());
                });
        });
        // Half the body, then nothing until the test opens the gate.
        s.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            // Here the length is announced, which lets the client turn received bytes into a
            // fraction: 32768 of 65536 is 0.5.
            res.set_content_provider(SlowSize, "application/octet-stream",
                                     [this](size_t offset, size_t, httplib::DataSink& sink) {
                                         // The first call has offset 0 and passes. The second has
                                         // offset 32768 and blocks this server thread until the
                                         // gate opens, so a test that uses this route, or
                                         // TearDown, must open it.
                                         if (offset >= SlowSize / 2) _gate.Wait();
                                         std::string half = Pattern(SlowSize / 2, offset);
                                         return sink.write(half.data(), half.size());
                                     });
        });
        auto echo = [](const httplib::Request& req, httplib::Response& res) {
            nlohmann::json reply;
            reply["method"] = req.method;
            reply["body"] = req.body;
            for (const char* name : {"Content-Type", "Content-Length", "Expect"}) {
                reply[name] = req.has_header(name) ? req.get_header_value(name) : "<none>";
            }
            res.set_content(reply.dump(), "application/json");
        };
        s.Get("/echo", echo);
        s.Post("/echo", echo);
        s.Put("/echo", echo);
        _http.Start();
        // A fatal failure here skips the test body, but TearDown still runs, at a time when there
        // is no engine yet.
        ASSERT_GT(_http.port, 0);

        _engine = std::make_unique<Engine>();
        // The engine owns the module; the plain pointer is for tests that change limits or count
        // active requests, and it is valid only as long as the engine.
        _client = &_engine->AddModule(std::make_unique<HttpClient>());
        // A proxy configured on the machine could otherwise take the requests meant for the
        // loopback server.
        _client->environmentProxy = false;
        _root = _engine->GetScene().CreateNode("GameRoot")->AddComponent<RootHost>();
        // Must come before the first request: without a host, the request calls throw
        // MissingReferenceError.
        Core::SetServiceHost(_root);
    }

    // Opens the gate first, because a /slow handler may still be blocked on it and would hold up
    // the server's shutdown. Some tests have opened it already, so opening has to be repeatable.
    // The host is cleared because the root goes away with the engine, while the host setting is
    // global.
    void TearDown() override {
        _gate.Open();
        Core::SetServiceHost(nullptr);
    }

    std::string Url(const std::string& path) const { return _http.Url(path); }

    // Runs frames until `done`, within a bound far above any time-out the tests use.
    void RunFramesUntil(const std::function<bool()>& done) {
        // Running out of time is not reported here; the loop just ends. Callers therefore assert
        // on their own condition afterwards.
        auto end = std::chrono::steady_clock::now() + 15s;
        // The condition is checked before each frame, so one that already holds runs no frame at
        // all.
        while (!done() && std::chrono::steady_clock::now() < end) {
            _engine->RunFrames(1);
            // Gives the server threads and the sockets real time to move; frames alone could spin
            // through without any data arriving.
            std::this_thread::sleep_for(1ms);
        }
    }
    // A few more frames, for callbacks that must not come.
    void RunSomeFrames() {
        // Twenty frames with 2 ms pauses leave at least 40 ms for a late or second callback to
        // show up.
        for (int i = 0; i < 20; ++i) {
            _engine->RunFrames(1);
            std::this_thread::sleep_for(2ms);
        }
    }

    // Members are destroyed in reverse order, so the engine goes before the server, and the server
    // before the counter, gate and folder that its handlers use. Keep that order when adding
    // members.
    TempDir _dir;
    Gate _gate;
    std::atomic<size_t> _chunkedSent{0};
    LocalHttpServer _http;
    std::unique_ptr<Engine> _engine;  // after the server: its client closes connections first
    HttpClient* _client = nullptr;
    RootHost* _root = nullptr;
};

TEST_F(WebMgrTest, FetchesAPictureAsATextureNamedAfterItsAddress) {
    std::shared_ptr<Texture> texture;
    int calls = 0;
    const std::string url = Url("/picture.png");
    WebMgr::Ins().ReqTexture(url, [&](std::shared_ptr<Texture> t) {
        texture = std::move(t);
        ++calls;
    });
    // Checked before any frame has run: the callback must not come from inside the call itself.
    EXPECT_EQ(calls, 0) << "the request runs over later frames";
    RunFramesUntil([&] { return calls > 0; });

    ASSERT_EQ(calls, 1);
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->name, url);
    EXPECT_EQ(texture->width, 3);
    EXPECT_EQ(texture->height, 2);
    // Rows count from the bottom, so in a picture two pixels high y = 1 is the top row.
    EXPECT_EQ(texture->GetPixel(0, 1), Color(1, 0, 0, 1)) << "top left";
    // Bottom right, half grey at a quarter opacity. The colour must stay 128; a picture with
    // opacity multiplied in would give about 32 (128 * 64 / 255).
    EXPECT_EQ(texture->GetPixel(2, 0),
              Color(128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 64 / 255.0f));
    EXPECT_EQ(_client->ActiveCount(), 0);
}

TEST_F(WebMgrTest, FetchesASoundClipOfTheGivenEncoding) {
    struct Case {
        AudioType type;
        bool decoded;
    };
    // The same WAV bytes are served in every round; only the encoding the caller names differs.
    for (Case c : {Case{AudioType::Wav, true},
                   {AudioType::Unknown, true},
                   {AudioType::Mpeg, false},  // the default encoding: the WAV is refused
                   {AudioType::OggVorbis, false}}) {
        std::shared_ptr<AudioClip> clip;
        int calls = 0;
        WebMgr::Ins().ReqAudioClip(
            Url("/clip.wav"),
            [&](std::shared_ptr<AudioClip> a) {
                clip = std::move(a);
                ++calls;
            },
            c.type);
        RunFramesUntil([&] { return calls > 0; });
        ASSERT_EQ(calls, 1) << int(c.type);
        // A refused encoding still calls back once, with no clip, so the caller learns of the
        // failure.
        ASSERT_EQ(bool(clip), c.decoded) << int(c.type);
        if (!clip) continue;
        EXPECT_EQ(clip->name, Url("/clip.wav"));
        EXPECT_EQ(clip->frequency, 22050);
        EXPECT_EQ(clip->channels, 2);
        EXPECT_EQ(clip->samples, ClipSamples);
        // Length counts frames and not single values: 8 samples / 2 channels = 4, divided by the
        // frequency.
        EXPECT_FLOAT_EQ(clip->Length(), 4.0f / 22050);
    }
}

TEST_F(WebMgrTest, ReqTextureWithAnEmptyAddressDoesNothing) {
    LogCapture log;
    bool called = false;
    WebMgr::Ins().ReqTexture("", [&](std::shared_ptr<Texture>) { called = true; });
    // Looked at before any frame runs, which shows that no routine was started, rather than one
    // that started and ended quickly.
    EXPECT_EQ(RoutineScheduler::Instance().Count(), 0u);
    RunSomeFrames();
    EXPECT_FALSE(called);
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(WebMgrTest, ServerAndDecodingErrorsGiveTheContentCallbackNone) {
    // Two different failures with one outcome: /missing answers with status 404, while /hello
    // succeeds but its text is neither a picture nor a sound.
    for (const char* path : {"/missing", "/hello"}) {
        int textureCalls = 0, clipCalls = 0;
        bool anyContent = false;
        WebMgr::Ins().ReqTexture(Url(path), [&](std::shared_ptr<Texture> t) {
            ++textureCalls;
            // Gathers over both requests, so a single object delivered by either callback is
            // enough to fail the round.
            anyContent |= bool(t);
        });
        WebMgr::Ins().ReqAudioClip(Url(path), [&](std::shared_ptr<AudioClip> a) {
            ++clipCalls;
            anyContent |= bool(a);
        });
        RunFramesUntil([&] { return textureCalls > 0 && clipCalls > 0; });
        EXPECT_EQ(textureCalls, 1) << path;
        EXPECT_EQ(clipCalls, 1) << path;
        EXPECT_FALSE(anyContent) << path;
    }
}

TEST_F(WebMgrTest, DownloadIntoMemoryGivesTheTextAndSendsAFormContentType) {
    // Collecting the answers in a list shows both how often the callback came and what it brought;
    // an empty optional stands for failure.
    std::vector<std::optional<std::string>> answers;
    WebMgr::Ins().DownloadFile(Url("/echo"),
                               [&](std::optional<std::string> text) { answers.push_back(text); });
    RunFramesUntil([&] { return !answers.empty(); });
    ASSERT_EQ(answers.size(), 1u);
    ASSERT_TRUE(answers[0]);
    auto reply = nlohmann::json::parse(*answers[0]);
    EXPECT_EQ(reply["method"], "GET");
    // The content type is sent although this is a GET without a body.
    EXPECT_EQ(reply["Content-Type"], "application/x-www-form-urlencoded");
    EXPECT_EQ(reply["Expect"], "<none>");
}

TEST_F(WebMgrTest, DownloadIntoMemoryOfAMissingPageLogsTheErrorAndAnswersNone) {
    LogCapture log;
    std::vector<std::optional<std::string>> answers;
    WebMgr::Ins().DownloadFile(Url("/missing"),
                               [&](std::optional<std::string> text) { answers.push_back(text); });
    RunFramesUntil([&] { return !answers.empty(); });
    // The first answer ends the wait above, so these frames are what would reveal a second one.
    RunSomeFrames();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_FALSE(answers[0]);
    // An HTTP error is logged as its status line at error level. It counts as an answer from the
    // server, so the "ConnectionError" line must stay away.
    EXPECT_EQ(log.Texts(LogLevel::Error), std::vector<std::string>{"HTTP/1.1 404 Not Found"});
    EXPECT_EQ(log.Count(LogLevel::Info, "ConnectionError"), 0);
}

// Every connection failure gives the one "ConnectionError" line. The memory download then
// answers none, so that its caller is not left waiting; the content requests stay silent.
TEST_F(WebMgrTest, ConnectionFailuresAreLoggedAndTheDownloadAnswersNone) {
    // The file exists and is readable, so the two cases that lead to it can fail only because the
    // client refuses file addresses.
    WriteFile(_dir.Path() / "secret.txt", "local secret");
    RawSocket refusing(false);
    RawSocket stalling(true);  // accepts connections in the kernel, never answers
    // Keeps the stalling case to about a second, well inside the 15 s bound of RunFramesUntil.
    WebMgr::Ins().sendTimeoutSeconds = 1;
    for (const std::string& url : {refusing.Url(), stalling.Url(), Url("/loop"), Url("/to-file"),
                                   "file://" + (_dir.Path() / "secret.txt").string()}) {
        // A new capture per round, so lines logged for an earlier address are not counted again.
        LogCapture log;
        std::vector<std::optional<std::string>> answers;
        int linesAtAnswer = -1;
        WebMgr::Ins().DownloadFile(url, [&](std::optional<std::string> text) {
            answers.push_back(text);
            // Counted inside the callback, so 1 proves the line was logged before the answer; the
            // starting value -1 would mean that the callback never came.
            linesAtAnswer = log.Count(LogLevel::Info, "ConnectionError");
        });
        RunFramesUntil([&] { return !answers.empty(); });
        RunSomeFrames();
        ASSERT_EQ(answers.size(), 1u) << url;
        EXPECT_FALSE(answers[0]) << url;
        EXPECT_EQ(linesAtAnswer, 1) << url << ": the line comes before the answer";
        EXPECT_EQ(log.Texts(LogLevel::Info), std::vector<std::string>{"ConnectionError"}) << url;
        EXPECT_TRUE(log.Texts(LogLevel::Error).empty()) << url;
    }

    LogCapture log;
    bool called = false;
    WebMgr::Ins().ReqTexture(refusing.Url(), [&](std::shared_ptr<Texture>) { called = true; });
    // The texture callback stays away on a connection failure, so the log line is the only sign
    // that the request has ended.
    RunFramesUntil([&] { return log.Count(LogLevel::Info, "ConnectionError") > 0; });
    RunSomeFrames();
    EXPECT_EQ(log.Texts(LogLevel::Info), std::vector<std::string>{"ConnectionError"});
    EXPECT_FALSE(called);
}

TEST_F(WebMgrTest, OversizedChunkedBodyIsCutAtTheCap) {
    _client->maxBodyBytes = 64 * 1024;
    LogCapture log;
    std::vector<std::optional<std::string>> answers;
    // Asks for 64 MiB against a cap of 64 KiB. With no announced length, the client can notice the
    // excess only while receiving.
    WebMgr::Ins().DownloadFile(Url("/chunked?bytes=67108864"),
                               [&](std::optional<std::string> text) { answers.push_back(text); });
    RunFramesUntil([&] { return !answers.empty(); });
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_FALSE(answers[0]);
    EXPECT_EQ(log.Texts(LogLevel::Error),
              std::vector<std::string>{"response body larger than 65536 bytes"});
    // Bytes already in socket buffers when the client stops count as sent, hence the wide margin:
    // 16 MiB, a quarter of the whole body.
    EXPECT_LT(_chunkedSent.load(), size_t{16} << 20) << "the transfer stopped well before the end";
}

TEST_F(WebMgrTest, BlockingDownloadReportsProgressAndItsFileAppearsOnlyWhenComplete) {
    const fs::path target = _dir.Path() / "level.bin";
    std::vector<float> progress;
    bool fileSeenEarly = false;
    int finished = 0;
    WebMgr::Ins().DownloadFile(
        Url("/slow"), target.string(),
        [&](float p) {
            progress.push_back(p);
            // Kept over all progress calls, so the file showing up under its final name during any
            // of them fails the test.
            fileSeenEarly |= fs::exists(target);
            // The server holds the second half until this runs. If progress were reported only at
            // the end, the gate would stay shut and the transfer could not finish.
            if (p >= 0.5f) _gate.Open();  // the rest of the body may come now
        },
        [&] {
            ++finished;
            EXPECT_TRUE(fs::exists(target)) << "complete before the callback";
        });

    // No frames are run in this test: both callbacks must come from inside the call.
    EXPECT_EQ(finished, 1) << "the call returns only when the download is done";
    EXPECT_FALSE(fileSeenEarly);
    EXPECT_TRUE(ReadFile(target) == Pattern(SlowSize));
    // Also shows that no temporary file stays behind next to the finished one.
    EXPECT_EQ(FilesIn(_dir.Path()), std::vector<std::string>{"level.bin"});
    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    // An exact comparison is fine, since 32768 / 65536 is exactly 0.5 in a float.
    EXPECT_TRUE(std::find(progress.begin(), progress.end(), 0.5f) != progress.end())
        << "progress was reported while the transfer ran";
}

TEST_F(WebMgrTest, FailedBlockingDownloadCallsNothingAndLeavesNoFile) {
    RawSocket stalling(true);
    WebMgr::Ins().downloadTimeoutSeconds = 1;
    // One address fails with an HTTP status, the other by time-out after one second. Unlike the
    // download into memory, this form logs neither and has no failure callback.
    for (const std::string& url : {Url("/missing"), stalling.Url()}) {
        LogCapture log;
        const fs::path target = _dir.Path() / "download.bin";
        int finished = 0;
        WebMgr::Ins().DownloadFile(url, target.string(), nullptr, [&] { ++finished; });
        EXPECT_EQ(finished, 0) << url;
        EXPECT_TRUE(FilesIn(_dir.Path()).empty()) << url;
        EXPECT_TRUE(log.Lines().empty()) << url;
    }
}

TEST_F(WebMgrTest, CreateWebRequestBuildsAnUnsentRequestThatSendWebRequestSends) {
    struct Case {
        std::shared_ptr<NetRequest> request;
        const char* method;
        const char* body;
        const char* contentType;
        const char* contentLength;
    };
    WebMgr& web = WebMgr::Ins();
    // The list lives until the loop ends, so the references into it stay valid. All three requests
    // are created before the first is sent. The JSON body is 12 characters long, which is the
    // expected Content-Length.
    for (Case& c : std::vector<Case>{
             {web.CreateWebRequest(Url("/echo")), "POST", "", "<none>", "0"},
             {web.CreateWebRequest(Url("/echo"), R"({"coins":40})", "application/json"), "POST",
              R"({"coins":40})", "application/json", "12"},
             {web.CreateWebRequest(Url("/echo"), "", "text/plain", "PUT"), "PUT", "", "text/plain",
              "0"}}) {
        NetRequest& r = *c.request;
        EXPECT_EQ(r.method, c.method);
        // An empty body is stored as no body at all, yet the POST and the PUT still send
        // Content-Length 0.
        EXPECT_EQ(r.uploadBody.has_value(), *c.body != '\0');
        EXPECT_EQ(r.GetRequestHeader("Content-Type").value_or("<none>"), c.contentType);
        EXPECT_EQ(r.timeout, 10);
        EXPECT_FALSE(r.useHttpContinue);
        EXPECT_EQ(r.downloadHandler.kind, Core::Mgrs::DownloadHandler::Kind::Buffer);
        EXPECT_FALSE(r.IsDone()) << "not sent";

        std::optional<nlohmann::json> reply;
        int timeoutAtCallback = 0;
        // The reply has to be read inside the callback, because the request is disposed right
        // after it.
        _root->StartRoutine(web.SendWebRequest(c.request, [&] {
            reply = nlohmann::json::parse(r.Text());
            timeoutAtCallback = r.timeout;
        }));
        RunFramesUntil([&] { return reply.has_value(); });
        ASSERT_TRUE(reply) << c.method;
        EXPECT_EQ((*reply)["method"], c.method);
        EXPECT_EQ((*reply)["body"], c.body);
        EXPECT_EQ((*reply)["Content-Type"], c.contentType);
        EXPECT_EQ((*reply)["Content-Length"], c.contentLength);
        EXPECT_EQ((*reply)["Expect"], "<none>");
        // The request was created with 10 seconds; sending replaced that with the manager's own
        // send time-out.
        EXPECT_EQ(timeoutAtCallback, 5);
        EXPECT_TRUE(r.IsDisposed()) << "disposed after the callback";
    }
}

TEST_F(WebMgrTest, SendWebRequestImposesItsTimeOutOverAnEarlierOne) {
    RawSocket stalling(true);
    WebMgr& web = WebMgr::Ins();
    web.sendTimeoutSeconds = 1;
    auto request = web.CreateWebRequest(stalling.Url());
    // Far longer than RunFramesUntil waits, so the test can pass only if sending overrides it.
    request->timeout = 600;
    LogCapture log;
    bool called = false;
    _root->StartRoutine(web.SendWebRequest(request, [&] { called = true; }));
    // Waits for disposal, since the callback does not come after a connection failure. Time-out,
    // result and disposal state remain readable on the disposed request.
    RunFramesUntil([&] { return request->IsDisposed(); });
    EXPECT_EQ(request->timeout, 1);
    EXPECT_EQ(request->Result(), HttpResult::ConnectionError);
    EXPECT_EQ(log.Texts(LogLevel::Info), std::vector<std::string>{"ConnectionError"});
    EXPECT_FALSE(called);
}

TEST_F(WebMgrTest, DestroyingTheRootEndsItsRequestsWithoutCallbacks) {
    auto request = WebMgr::Ins().CreateWebRequest(Url("/slow"), "", "", "GET");
    bool called = false;
    _root->StartRoutine(WebMgr::Ins().SendWebRequest(request, [&] { called = true; }));
    // Progress above zero means body bytes have arrived, and the closed gate keeps the rest back,
    // so the request is certainly in mid-transfer when its root goes.
    RunFramesUntil([&] { return request->DownloadProgress() > 0; });
    ASSERT_EQ(_client->ActiveCount(), 1);

    // From here on the fixture's root pointer must not be used; TearDown only clears the host and
    // does not touch it.
    Destroy(&_root->Node());
    _engine->RunFrames(1);
    EXPECT_TRUE(request->IsDisposed());
    EXPECT_EQ(request->Error(), "Request aborted");
    EXPECT_EQ(_client->ActiveCount(), 0);
    // Opened only after the abort, so that the rest of the body gets its chance to cause a
    // callback that must not come.
    _gate.Open();
    RunSomeFrames();
    EXPECT_FALSE(called);
}

TEST_F(WebMgrTest, RequestsWithoutARootComponentAreRefused) {
    // The engine and its client still run, so the missing host alone causes the errors. They are
    // thrown by the calls themselves, before any request becomes active.
    Core::SetServiceHost(nullptr);
    EXPECT_THROW(WebMgr::Ins().ReqTexture(Url("/picture.png")), MissingReferenceError);
    EXPECT_THROW(WebMgr::Ins().DownloadFile(Url("/hello"), nullptr), MissingReferenceError);
    EXPECT_EQ(_client->ActiveCount(), 0);
}

}  // namespace
