// The HTTP client against small servers of the test's own, all on 127.0.0.1.
#include "engine/net/http_client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <nlohmann/json.hpp>

#include "tests/engine/local_http_server.h"
#include "tests/temp_dir.h"

using namespace webtest;
using namespace std::chrono_literals;

namespace {

std::vector<uint8_t> Bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

// Each test gets its own server, whose handlers run on server threads while the client is polled
// on the test's thread. Handlers share the gate, the folder and the hit counters with the test, so
// these must stay alive until the server has stopped.
class HttpClientTest : public ::testing::Test {
protected:
    static constexpr size_t SlowSize = 64 * 1024;  // bytes; the first half comes at once
    static constexpr size_t CutSize = 40000;       // bytes announced by "/cut", under the cap

    void SetUp() override {
        httplib::Server& s = _http.server;
        s.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("hello, courier", "text/plain");
        });
        s.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("no such page", "text/plain");
        });
        s.Get("/broken", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content("oops", "text/plain");
        });
        s.Get("/loop", [this](const httplib::Request&, httplib::Response& res) {
            // Counts each arrival, so a test can check how many redirects were really followed and
            // not only that the request failed.
            ++_loopHits;
            res.set_redirect("/loop");
        });
        // Redirects to itself with one less until 0 is reached: /hop/5 takes five redirects, which
        // makes six requests, before it answers.
        s.Get(R"(/hop/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            int left = std::stoi(req.matches[1]);
            if (left == 0) {
                res.set_content("arrived", "text/plain");
            } else {
                res.set_redirect("/hop/" + std::to_string(left - 1));
            }
        });
        s.Get("/to-file", [this](const httplib::Request&, httplib::Response& res) {
            // Points at a file that the redirect test really creates, so the request cannot fail
            // merely because the file is absent.
            res.set_redirect("file://" + (_dir.Path() / "secret.txt").string());
        });
        s.Get("/chunked", [](const httplib::Request& req, httplib::Response& res) {
            size_t total = std::stoul(req.get_param_value("bytes"));
            // A chunked response announces no length, so the client learns that a body is too
            // large only by counting what arrives.
            res.set_chunked_content_provider(
                "application/octet-stream", [total](size_t offset, httplib::DataSink& sink) {
                    if (offset >= total) {
                        sink.done();
                        return true;
                    }
                    // Pieces are at most 8192 bytes and the last one may be shorter: 65537 bytes
                    // are eight full pieces and one of a single byte. The offset makes the joined
                    // pieces equal to one Pattern of the whole size.
                    std::string chunk = Pattern(std::min<size_t>(8192, total - offset), offset);
                    return sink.write(chunk.data(), chunk.size());
                });
        });
        s.Get("/sized", [](const httplib::Request& req, httplib::Response& res) {
            size_t total = std::stoul(req.get_param_value("bytes"));
            // Here the length is known and sent in the headers, in contrast to the chunked route.
            res.set_content(Pattern(total), "application/octet-stream");
        });
        // Half the body, then nothing until the test opens the gate.
        s.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(SlowSize, "application/octet-stream",
                                     [this](size_t offset, size_t, httplib::DataSink& sink) {
                                         // The first call has offset 0 and sends 32768 bytes at
                                         // once. The next call starts at that offset and blocks
                                         // its server thread here until the gate opens.
                                         if (offset >= SlowSize / 2) _gate.Wait();
                                         std::string half = Pattern(SlowSize / 2, offset);
                                         return sink.write(half.data(), half.size());
                                     });
        });
        // Announces CutSize bytes and closes the connection halfway.
        s.Get("/cut", [](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(CutSize, "application/octet-stream",
                                     [](size_t offset, size_t, httplib::DataSink& sink) {
                                         // Returning false ends the response early, so the client
                                         // gets 20000 of the 40000 bytes it was promised.
                                         if (offset >= CutSize / 2) return false;
                                         std::string half = Pattern(CutSize / 2);
                                         return sink.write(half.data(), half.size());
                                     });
        });
        // Sends back what the server received, as JSON. A header that did not arrive gets a marker
        // text, so a missing header can be told from an empty one.
        auto echo = [this](const httplib::Request& req, httplib::Response& res) {
            ++_echoHits;
            nlohmann::json reply;
            reply["method"] = req.method;
            reply["body"] = req.body;
            for (const char* name : {"Content-Type", "Content-Length", "Expect", "X-Token"}) {
                reply[name] = req.has_header(name) ? req.get_header_value(name) : "<none>";
            }
            res.set_content(reply.dump(), "application/json");
        };
        s.Get("/echo", echo);
        s.Post("/echo", echo);
        s.Put("/echo", echo);
        s.Patch("/echo", echo);
        s.Delete("/echo", echo);
        // All routes are in place before the server starts, so no request can meet a half-filled
        // table.
        _http.Start();
        ASSERT_GT(_http.port, 0);
        // The servers are on the local machine, so proxy settings from the environment must not
        // redirect the requests.
        _client.environmentProxy = false;
    }

    // A handler still waiting would hold the server's shutdown.
    void TearDown() override { _gate.Open(); }

    std::string Url(const std::string& path) const { return _http.Url(path); }

    std::shared_ptr<HttpRequest> Request(const std::string& path, int timeoutSeconds = 5) {
        auto request = std::make_shared<HttpRequest>();
        // A path that contains "://" is taken as a complete address and used unchanged. Anything
        // else is put on the fixture's own server.
        request->url = path.find("://") == std::string::npos ? Url(path) : path;
        request->timeoutSeconds = timeoutSeconds;
        return request;
    }

    // Polls as a frame loop would, with a bound on the number of frames.
    void PollUntil(const std::function<bool()>& condition) {
        // The bound is 2000 frames of 5 ms, about 10 s. Running out is not reported, so a caller
        // has to check its condition again afterwards.
        for (int frame = 0; frame < 2000 && !condition(); ++frame) {
            _client.Poll();
            std::this_thread::sleep_for(5ms);
        }
    }

    TempDir _dir;
    Gate _gate;
    // Atomic because server threads raise the counters while the test's thread reads them.
    std::atomic<int> _loopHits{0};
    std::atomic<int> _echoHits{0};
    // Declared after the folder, the gate and the counters that its handlers use, so it is
    // destroyed before them.
    LocalHttpServer _http;
    HttpClient _client;  // last: it closes its connections before the server stops
};

TEST_F(HttpClientTest, FetchesABodyIntoMemoryWhilePolledPerFrame) {
    auto request = Request("/hello");
    ASSERT_TRUE(_client.Start(request));
    // Start only sets the request going. It is finished by later calls to Poll, so it cannot be
    // done yet.
    EXPECT_FALSE(request->IsDone());
    EXPECT_EQ(_client.ActiveCount(), 1);
    PollUntil([&] { return request->IsDone(); });

    ASSERT_TRUE(request->IsDone());
    EXPECT_EQ(request->Result(), HttpResult::Success);
    EXPECT_EQ(request->StatusCode(), 200);
    EXPECT_EQ(request->Error(), "");
    EXPECT_EQ(request->BodyText(), "hello, courier");
    // Exactly 1 once the request has succeeded, so a caller may compare without a tolerance.
    EXPECT_EQ(request->DownloadProgress(), 1.0f);
    EXPECT_EQ(_client.ActiveCount(), 0);
    EXPECT_FALSE(_client.Start(request)) << "a request runs once";

    request->Dispose();
    // Dispose releases the received body, so a caller has to read or copy it first.
    EXPECT_TRUE(request->Body().empty());
}

TEST_F(HttpClientTest, ErrorStatusIsAProtocolErrorWithTheStatusLine) {
    struct Case {
        const char* path;
        long status;
        const char* error;
        const char* body;
    };
    for (Case c : {Case{"/missing", 404, "HTTP/1.1 404 Not Found", "no such page"},
                   {"/broken", 500, "HTTP/1.1 500 Internal Server Error", "oops"}}) {
        auto request = Request(c.path);
        // An error status is still a complete answer: the request fails, but its status code and
        // body stay readable. SendBlocking needs no Poll from the caller.
        EXPECT_EQ(_client.SendBlocking(request), HttpResult::ProtocolError) << c.path;
        EXPECT_STREQ(HttpResultName(request->Result()), "ProtocolError");
        EXPECT_EQ(request->StatusCode(), c.status) << c.path;
        EXPECT_EQ(request->Error(), c.error) << c.path;
        EXPECT_EQ(request->BodyText(), c.body) << c.path;
    }
}

TEST_F(HttpClientTest, RefusedAndStalledServersAreConnectionErrors) {
    // This one does not listen, so connecting to it is refused. The other accepts and stays
    // silent, so only the one-second timeout ends that request.
    RawSocket refusing(false);
    RawSocket stalling(true);  // accepts connections in the kernel, never answers
    for (const RawSocket* socket : {&refusing, &stalling}) {
        auto request = Request(socket->Url(), 1);
        EXPECT_EQ(_client.SendBlocking(request), HttpResult::ConnectionError) << socket->Url();
        EXPECT_STREQ(HttpResultName(request->Result()), "ConnectionError");
        EXPECT_TRUE(request->IsDone());
        EXPECT_FALSE(request->Error().empty());
        // No status line ever arrived, so the code stays 0. This tells a failed connection from an
        // error sent by a server.
        EXPECT_EQ(request->StatusCode(), 0);
    }
}

TEST_F(HttpClientTest, RedirectsAreFollowedWithinTheLimitAndOnlyToHttp) {
    // The file really exists, so a client that followed a file address would succeed and return
    // this text. The empty bodies expected below rule that out.
    WriteFile(_dir.Path() / "secret.txt", "local secret");
    struct Case {
        std::string url;
        HttpResult result;
        const char* body;
    };
    // Five redirects are the limit: /hop/5 uses all of them and arrives, while /hop/6 would need a
    // sixth. The last two cases reach a file address, once through a redirect and once directly.
    for (const Case& c :
         {Case{Url("/hop/5"), HttpResult::Success, "arrived"},
          {Url("/hop/6"), HttpResult::ConnectionError, ""},
          {Url("/loop"), HttpResult::ConnectionError, ""},
          {Url("/to-file"), HttpResult::ConnectionError, ""},
          {"file://" + (_dir.Path() / "secret.txt").string(), HttpResult::ConnectionError, ""}}) {
        auto request = Request(c.url);
        EXPECT_EQ(_client.SendBlocking(request), c.result) << c.url << ": " << request->Error();
        EXPECT_EQ(request->BodyText(), c.body) << c.url;
    }
    EXPECT_LE(_loopHits.load(), 6) << "the first request and at most 5 redirects";
}

TEST_F(HttpClientTest, BodiesOverTheCapAreRefused) {
    _client.maxBodyBytes = 64 * 1024;
    struct Case {
        std::string path;
        HttpResult result;
    };
    // The cap is inclusive: 65536 bytes pass and 65537 do not. Both routes are tried, because an
    // announced length can be refused early while a chunked body has to be counted.
    for (const Case& c : {Case{"/chunked?bytes=65536", HttpResult::Success},
                          {"/chunked?bytes=65537", HttpResult::DataProcessingError},
                          {"/chunked?bytes=8388608", HttpResult::DataProcessingError},
                          {"/sized?bytes=65536", HttpResult::Success},
                          {"/sized?bytes=1048576", HttpResult::DataProcessingError}}) {
        auto request = Request(c.path);
        EXPECT_EQ(_client.SendBlocking(request), c.result) << c.path << ": " << request->Error();
        if (c.result == HttpResult::Success) {
            // Compares inside EXPECT_TRUE, so a failure does not print 64 KiB of body.
            EXPECT_TRUE(request->BodyText() == Pattern(65536)) << c.path;
        } else {
            EXPECT_EQ(request->Error(), "response body larger than 65536 bytes") << c.path;
            // A refused body is dropped completely. The part that had arrived before the cap was
            // passed is not handed out.
            EXPECT_TRUE(request->Body().empty()) << c.path;
        }
    }
}

TEST_F(HttpClientTest, BlockingFileDownloadReportsProgressAndAppearsOnlyWhenComplete) {
    fs::path target = _dir.Path() / "level.bin";
    auto request = Request("/slow", 10);
    // With a path set, the body goes to the file and not to memory, which is why Body() is empty
    // at the end.
    request->downloadPath = target.string();
    std::vector<float> seen;
    bool fileSeenEarly = false;
    HttpResult result = _client.SendBlocking(request, [&](float progress) {
        seen.push_back(progress);
        if (fs::exists(target)) fileSeenEarly = true;
        // The server holds back the second half until this callback opens the gate. If progress
        // were not reported while the request runs, the download would stall until its 10 s
        // timeout.
        if (progress >= 0.5f) _gate.Open();
    });

    ASSERT_EQ(result, HttpResult::Success) << request->Error();
    EXPECT_FALSE(fileSeenEarly);
    EXPECT_TRUE(ReadFile(target) == Pattern(SlowSize));
    // The finished file is the only one in the folder, so whatever was used during the transfer
    // has been renamed or removed.
    EXPECT_EQ(FilesIn(_dir.Path()), std::vector<std::string>{"level.bin"});
    EXPECT_TRUE(request->Body().empty());
    ASSERT_FALSE(seen.empty());
    // Reported progress may repeat a value but must never go back.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_GE(seen.front(), 0.0f);
    // Comparing floats exactly works here, since 32768 of 65536 bytes is 0.5 without rounding.
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](float p) { return p == 0.5f; }))
        << "the callback saw the first half arrive before the rest was sent";
}

TEST_F(HttpClientTest, FailedFileDownloadLeavesNothingAtThePath) {
    // The cap matters only for the last case, with its 1 MiB body. The 40000 bytes announced by
    // /cut stay below it, so that case fails through the broken connection and not through its
    // size.
    _client.maxBodyBytes = 64 * 1024;
    struct Case {
        const char* path;
        HttpResult result;
    };
    for (Case c : {Case{"/missing", HttpResult::ProtocolError},
                   {"/cut", HttpResult::ConnectionError},
                   {"/chunked?bytes=1048576", HttpResult::DataProcessingError}}) {
        // Each failure is tried with and without a file already at the path. An earlier file has
        // to keep its content, and neither round may leave anything else in the folder.
        for (bool existing : {false, true}) {
            fs::path target = _dir.Path() / "download.bin";
            // Removes what the previous round left, so that each round starts from an empty
            // folder.
            fs::remove(target);
            if (existing) WriteFile(target, "earlier copy");
            auto request = Request(c.path);
            request->downloadPath = target.string();
            EXPECT_EQ(_client.SendBlocking(request), c.result) << c.path;
            EXPECT_FALSE(request->Error().empty()) << c.path;
            if (existing) {
                EXPECT_EQ(ReadFile(target), "earlier copy") << c.path;
                EXPECT_EQ(FilesIn(_dir.Path()), std::vector<std::string>{"download.bin"});
            } else {
                EXPECT_TRUE(FilesIn(_dir.Path()).empty()) << c.path;
            }
        }
    }
}

TEST_F(HttpClientTest, DownloadIntoAMissingFolderIsADataProcessingError) {
    auto request = Request("/hello");
    request->downloadPath = (_dir.Path() / "no-such-folder" / "file.txt").string();
    // Start returns true because it accepted the request, not because the request succeeded. The
    // file cannot be created, so the request is already finished with an error before any Poll.
    ASSERT_TRUE(_client.Start(request));
    EXPECT_TRUE(request->IsDone());
    EXPECT_EQ(request->Result(), HttpResult::DataProcessingError);
    EXPECT_NE(request->Error().find("no-such-folder"), std::string::npos) << request->Error();
}

TEST_F(HttpClientTest, SendsMethodHeadersAndBodyAsSet) {
    struct Case {
        const char* method;
        std::optional<std::string> body;
        std::optional<std::string> contentType;
        const char* sentContentLength;
    };
    const std::string json = R"({"shop":3,"coins":40})";
    // The lengths are byte counts: the JSON text has 21 and "plain words" has 11. POST and PUT
    // without a body still send a length of 0, while GET and DELETE send no length at all. A body
    // sent without a type has to arrive without one, so the client may not add its own.
    for (const Case& c : {Case{"POST", json, "application/json", "21"},
                          {"POST", std::nullopt, std::nullopt, "0"},
                          {"POST", json, std::nullopt, "21"},
                          {"PUT", std::string("plain words"), "text/plain", "11"},
                          {"PATCH", json, "application/json", "21"},
                          {"PUT", std::nullopt, std::nullopt, "0"},
                          {"DELETE", std::nullopt, std::nullopt, "<none>"},
                          {"GET", std::nullopt, std::nullopt, "<none>"}}) {
        auto request = Request("/echo");
        request->method = c.method;
        // Leaves the upload body unset when the case has none, so that the client's own treatment
        // of a missing body is tested.
        if (c.body) request->uploadBody = Bytes(*c.body);
        if (c.contentType) request->SetHeader("Content-Type", *c.contentType);
        request->SetHeader("X-Token", "abc");
        request->SetHeader("x-token", "courier-7");  // same header, replaced
        ASSERT_EQ(_client.SendBlocking(request), HttpResult::Success) << c.method;
        auto reply = nlohmann::json::parse(request->BodyText());
        EXPECT_EQ(reply["method"], c.method);
        EXPECT_EQ(reply["body"], c.body.value_or("")) << c.method;
        EXPECT_EQ(reply["Content-Type"], c.contentType.value_or("<none>")) << c.method;
        EXPECT_EQ(reply["Content-Length"], c.sentContentLength) << c.method;
        // Header names are compared without regard to case, so the second SetHeader replaced "abc"
        // and the server sees only the later value.
        EXPECT_EQ(reply["X-Token"], "courier-7") << c.method;
    }
}

TEST_F(HttpClientTest, HundredContinueHandshakeFollowsTheSwitch) {
    // The echo returns these 2 MiB inside its reply, so the client's default cap on bodies has to
    // be larger than that.
    const std::string body = Pattern(2 * 1024 * 1024);
    for (bool handshake : {true, false}) {
        auto request = Request("/echo");
        request->method = "POST";
        request->uploadBody = Bytes(body);
        request->SetHeader("Content-Type", "application/octet-stream");
        request->useHttpContinue = handshake;
        ASSERT_EQ(_client.SendBlocking(request), HttpResult::Success) << request->Error();
        auto reply = nlohmann::json::parse(request->BodyText());
        // With the switch on, the client announces that it waits for the server's go-ahead before
        // sending the body. The whole body has to arrive in both cases.
        EXPECT_EQ(reply["Expect"], handshake ? "100-continue" : "<none>");
        EXPECT_EQ(reply["body"].get<std::string>().size(), body.size());
    }
}

TEST_F(HttpClientTest, RequestsThatWouldInjectIntoTheMessageAreNotSent) {
    struct Case {
        const char* method;
        const char* header;
        const char* value;
    };
    // HTTP/1.1 ends each header line with CR LF, so a line break in a method, header name or value
    // would begin a new line of the message. An empty method or header name is refused as well.
    for (Case c : {Case{"GET /other HTTP/1.1\r\nX:", "X-Token", "a"},
                   {"", "X-Token", "a"},
                   {"GET", "X-Token", "a\r\nX-Evil: 1"},
                   {"GET", "X-Token: b\r\nX-Evil", "a"},
                   {"GET", "", "a"}}) {
        auto request = Request("/echo");
        request->method = c.method;
        request->SetHeader(c.header, c.value);
        // As with other failures found before sending, Start accepts the request and finishes it
        // at once with an error, so callers have one place to look for the result.
        ASSERT_TRUE(_client.Start(request));
        EXPECT_TRUE(request->IsDone());
        EXPECT_EQ(request->Result(), HttpResult::ConnectionError);
        EXPECT_FALSE(request->Error().empty());
    }
    EXPECT_EQ(_client.ActiveCount(), 0);
    // The server's own count shows that nothing was sent, which the client's error alone would not
    // prove.
    EXPECT_EQ(_echoHits.load(), 0);
}

TEST_F(HttpClientTest, DisposingARunningDownloadCancelsItAndRemovesItsFile) {
    fs::path target = _dir.Path() / "cancelled.bin";
    auto inFile = Request("/slow", 10);
    inFile->downloadPath = target.string();
    auto inMemory = Request("/slow", 10);
    ASSERT_TRUE(_client.Start(inFile));
    ASSERT_TRUE(_client.Start(inMemory));
    // Waits until both transfers have received data, so that each is cancelled in the middle and
    // not before it began. The closed gate keeps them from finishing.
    PollUntil([&] { return inFile->DownloadProgress() > 0 && inMemory->DownloadProgress() > 0; });
    ASSERT_FALSE(FilesIn(_dir.Path()).empty()) << "the temporary file is being written";

    // Dispose finishes a running request by itself: result, error and clean-up are all in place
    // before the next Poll. One request writes to a file and the other to memory, so both ways of
    // storing a body are covered.
    for (auto* request : {&inFile, &inMemory}) {
        (*request)->Dispose();
        EXPECT_TRUE((*request)->IsDone());
        EXPECT_TRUE((*request)->IsDisposed());
        EXPECT_EQ((*request)->Result(), HttpResult::ConnectionError);
        EXPECT_EQ((*request)->Error(), "Request aborted");
        EXPECT_TRUE((*request)->Body().empty());
    }
    EXPECT_EQ(_client.ActiveCount(), 0);
    EXPECT_TRUE(FilesIn(_dir.Path()).empty());

    auto disposed = Request("/hello");
    // Disposing a request that was never started also marks it as done and failed. After that
    // Start refuses it, and SendBlocking returns the failure without contacting the server.
    disposed->Dispose();
    EXPECT_TRUE(disposed->IsDone()) << "nobody waits for a disposed request";
    EXPECT_EQ(disposed->Result(), HttpResult::ConnectionError);
    EXPECT_FALSE(_client.Start(disposed));
    EXPECT_EQ(_client.SendBlocking(disposed), HttpResult::ConnectionError);
}

TEST_F(HttpClientTest, DestroyedClientAbortsWhatStillRuns) {
    // Uses a client of its own, because the fixture's client lives until the test object is
    // destroyed and could not be removed in the middle of a test.
    auto client = std::make_unique<HttpClient>();
    client->environmentProxy = false;
    auto request = Request("/slow", 10);
    ASSERT_TRUE(client->Start(request));
    // PollUntil polls the fixture's client, so this loop repeats its bound of 2000 frames for the
    // local one.
    for (int frame = 0; frame < 2000 && request->DownloadProgress() == 0; ++frame) {
        client->Poll();
        std::this_thread::sleep_for(5ms);
    }
    // The test still holds a share of the request, so its result can be read after the client is
    // gone. Destroying the client has to finish the request, or a caller waiting on IsDone() would
    // wait for ever.
    client.reset();
    EXPECT_TRUE(request->IsDone());
    EXPECT_EQ(request->Result(), HttpResult::ConnectionError);
    EXPECT_EQ(request->Error(), "Request aborted");
}

}  // namespace
