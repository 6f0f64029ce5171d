// Small HTTP servers on 127.0.0.1 for the web tests, and the helpers those tests share.
#pragma once

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <stb_image_write.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/file_text.h"

namespace webtest {

namespace fs = std::filesystem;

// Serves on a free port of 127.0.0.1 from Start() until it is destroyed. Add the handlers
// before Start(). Destroy the clients first: the server waits for their open connections.
class LocalHttpServer {
public:
    httplib::Server server;
    int port = 0;

    void Start() {
        port = server.bind_to_any_port("127.0.0.1");
        _thread = std::thread([this] { server.listen_after_bind(); });
        // A stop() before the loop runs would be missed and the thread never end.
        for (int i = 0; i < 500 && !server.is_running(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    ~LocalHttpServer() {
        server.stop();
        if (_thread.joinable()) _thread.join();
    }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port) + path;
    }

private:
    std::thread _thread;
};

// A TCP socket on 127.0.0.1 with a port of its own: not listening, connections to it are
// refused; listening but never accepting, requests to it stall.
struct RawSocket {
    int fd = -1;
    int port = 0;
    explicit RawSocket(bool listening) {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t size = sizeof address;
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
        port = ntohs(address.sin_port);
        if (listening) listen(fd, 8);
    }
    ~RawSocket() { close(fd); }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port) + "/"; }
};

// A one-shot signal from the test to a server handler; waits are bounded.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    void Open() {
        std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
    void Wait() {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, std::chrono::seconds(5), [&] { return open; });
    }
};

using TestFiles::ReadFile;
using TestFiles::WriteFile;

inline std::vector<std::string> FilesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Bytes `offset` .. `offset + size` of an endless "abc...z" run, so pieces join up.
inline std::string Pattern(size_t size, size_t offset = 0) {
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>('a' + (offset + i) % 26);
    return s;
}

// 3 x 2 pixels, top row red, green, blue; bottom row white, black, half-transparent grey.
inline std::vector<uint8_t> TestPixels() {
    return {255, 0,   0,   255, 0, 255, 0, 255, 0,   0,   255, 255,
            255, 255, 255, 255, 0, 0,   0, 255, 128, 128, 128, 64};
}

inline std::string EncodePng(const std::vector<uint8_t>& rgba, int width, int height) {
    std::string png;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            static_cast<std::string*>(context)->append(static_cast<char*>(data), size);
        },
        &png, width, height, 4, rgba.data(), width * 4);
    return png;
}

// A 16-bit PCM WAV file of the given interleaved samples.
inline std::string EncodeWav(const std::vector<int16_t>& samples, int frequency, int channels) {
    std::string out;
    auto u16 = [&](uint32_t v) {
        out.push_back(char(v & 0xFF));
        out.push_back(char(v >> 8 & 0xFF));
    };
    auto u32 = [&](uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    uint32_t dataBytes = uint32_t(samples.size() * 2);
    out += "RIFF";
    u32(36 + dataBytes);
    out += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(uint32_t(channels));
    u32(uint32_t(frequency));
    u32(uint32_t(frequency * channels * 2));
    u16(uint32_t(channels * 2));
    u16(16);
    out += "data";
    u32(dataBytes);
    for (int16_t s : samples) u16(uint16_t(s));
    return out;
}

}  // namespace webtest
