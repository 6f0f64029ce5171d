// Whole-file reads and writes; the background writer behind WriteToFileAsync.
#include "core/util/util_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "engine/core/main_thread_queue.h"
#include "engine/crypto/md5.h"
#include "engine/io/remove_folder.h"
#include "engine/log/log.h"

namespace Util {

namespace {

std::string Reason(int err) {
    return std::generic_category().message(err);
}

// Closes the file however the scope is left.
struct File {
    std::FILE* f = nullptr;
    File(const std::string& path, const char* mode) : f(std::fopen(path.c_str(), mode)) {}
    ~File() {
        if (f) std::fclose(f);
    }
    // A copy would hold the same stream, and both destructors would close it.
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    // Returns 0 or the errno of the failed close.
    int Close() {
        int rc = std::fclose(f);
        // Cleared even when the close failed, because the stream is gone either way and the
        // destructor must not close it again. The file must be open when Close is called.
        f = nullptr;
        return rc == 0 ? 0 : errno;
    }
};

// `op` is the public operation's name and only labels the error message.
void EnsureFolder(const std::string& op, const std::string& filePath) {
    std::filesystem::path parent = std::filesystem::path(filePath).parent_path();
    // A bare name such as "a.txt" has no parent part, so there is no folder to create.
    if (parent.empty()) return;
    std::error_code ec;
    std::filesystem::create_directories(parent, ec);
    if (ec)
        throw std::runtime_error(op + ": cannot create folder '" + parent.string() +
                                 "': " + ec.message());
}

// Writes, flushes and closes; returns 0 or the errno of the failed step.
int WriteAll(std::FILE* f, std::string_view content) {
    // A short write need not set errno; EIO stands in then, since returning 0 would read as
    // success.
    if (!content.empty() && std::fwrite(content.data(), 1, content.size(), f) != content.size())
        return errno ? errno : EIO;
    // fwrite may only have filled the stream's buffer. Flushing brings out errors such as a full
    // disk here, and hands the bytes to the system before Complete calls fsync.
    if (std::fflush(f) != 0) return errno ? errno : EIO;
    return 0;
}

// Each step runs only while `err` is still 0, so the first failure is the one reported. The
// explicit Close matters because the destructor discards the result of its fclose; after an
// earlier failure the destructor does the closing.
void WriteFile(const char* op, const char* mode, const std::string& filePath,
               std::string_view content, bool lineEnd) {
    EnsureFolder(op, filePath);
    File file(filePath, mode);
    if (!file.f)
        throw std::runtime_error(std::string(op) + ": cannot open '" + filePath +
                                 "': " + Reason(errno));
    int err = WriteAll(file.f, content);
    if (!err && lineEnd) err = WriteAll(file.f, "\n");
    if (!err) err = file.Close();
    if (err)
        throw std::runtime_error(std::string(op) + ": cannot write '" + filePath +
                                 "': " + Reason(err));
}

// One worker thread that completes queued writes in order. Its destructor (at
// a clean exit) finishes what is queued before the program ends.
class FileWriter {
public:
    struct Job {
        // Owned by the job from Enqueue on; Complete closes it, whether or not the write succeeds.
        std::FILE* file;
        std::string path;
        std::string temp;  // written, then renamed over `path`; empty: `file` is `path` itself
        std::string content;
        std::function<void()> done;
    };

    static FileWriter& Instance() {
        static FileWriter writer;
        return writer;
    }

    void Enqueue(Job job) {
        std::lock_guard lock(_mutex);
        _jobs.push_back(std::move(job));
        // The worker starts with the first job. The check runs under the mutex, so concurrent
        // callers cannot start two.
        if (!_thread.joinable()) _thread = std::thread([this] { Run(); });
        _wake.notify_one();
    }

    ~FileWriter() {
        {
            std::lock_guard lock(_mutex);
            // Set under the mutex so that the worker cannot check the condition, miss the change
            // and then sleep through the notification.
            _stop = true;
        }
        _wake.notify_one();
        if (_thread.joinable()) _thread.join();
    }

private:
    void Run() {
        std::unique_lock lock(_mutex);
        for (;;) {
            _wake.wait(lock, [this] { return _stop || !_jobs.empty(); });
            // Tests the queue and not `_stop`, so with three jobs queued at shutdown all three are
            // written before the thread returns.
            if (_jobs.empty()) return;  // stopping, nothing left
            Job job = std::move(_jobs.front());
            _jobs.pop_front();
            // The disk work runs unlocked, so callers of Enqueue do not wait for a slow write.
            lock.unlock();
            Complete(job);
            lock.lock();
        }
    }

    static void Complete(Job& job) {
        int err = WriteAll(job.file, job.content);
        // The data is on the disk before the name points at it. The temporary was opened
        // when the job was queued (so a bad path fails at the call) and is written here on
        // the writer thread, which AtomicWrite's open-write-rename in one call cannot split.
        if (!err && !job.temp.empty() && fsync(fileno(job.file)) != 0) err = errno;
        // Closes after a failed write too, but an earlier error takes precedence over the one from
        // closing.
        int closeErr = std::fclose(job.file) == 0 ? 0 : errno;
        if (!err) err = closeErr;
        if (!job.temp.empty()) {
            // The temporary lies in the target's own folder, so the rename stays within one
            // directory and replaces the old file in a single step.
            if (!err && std::rename(job.temp.c_str(), job.path.c_str()) != 0) err = errno;
            // A failed job removes its temporary and leaves the previous target as it was.
            if (err) unlink(job.temp.c_str());
        }
        if (err) {
            std::string msg = "WriteToFileAsync: cannot write '" + job.path + "': " + Reason(err);
            // Both outcomes are handed to the main thread's queue instead of running on the
            // worker. After a failure only the message is posted and `done` is not called.
            MainThreadQueue::Post([msg] { Log::Error(msg); });
        } else if (job.done) {
            MainThreadQueue::Post(std::move(job.done));
        }
    }

    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<Job> _jobs;
    bool _stop = false;
    std::thread _thread;
};

// Picks 1 to 4 bytes by the size of the code point: U+20AC falls below 0x10000 and becomes E2 82
// AC. It does not check its input, so callers replace surrogates and values above 0x10FFFF first.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(char(cp));
    } else if (cp < 0x800) {
        out.push_back(char(0xC0 | (cp >> 6)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(char(0xE0 | (cp >> 12)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (cp >> 18)));
        out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    }
}

constexpr char32_t Replacement = 0xFFFD;

// Expects the bytes after the byte order mark; `big` says whether the high byte of each unit comes
// first.
std::string FromUtf16(std::string_view b, bool big) {
    std::string out;
    auto unit = [&](size_t i) {
        auto hi = uint8_t(b[big ? i : i + 1]), lo = uint8_t(b[big ? i + 1 : i]);
        return char16_t((hi << 8) | lo);
    };
    size_t i = 0;
    for (; i + 1 < b.size(); i += 2) {
        char16_t u = unit(i);
        // A high surrogate counts only if a whole second unit follows, hence the check that byte i
        // + 3 exists.
        if (u >= 0xD800 && u < 0xDC00 && i + 3 < b.size()) {
            char16_t next = unit(i + 2);
            if (next >= 0xDC00 && next < 0xE000) {
                // Each half carries 10 bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
                // 0x1F600.
                AppendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (next - 0xDC00));
                // Skips the low half; the loop's own step then passes the high one.
                i += 2;
                continue;
            }
        }
        // A surrogate that found no partner becomes the replacement character, and reading goes on
        // with the next unit.
        AppendUtf8(out, u >= 0xD800 && u < 0xE000 ? Replacement : char32_t(u));
    }
    if (i < b.size()) AppendUtf8(out, Replacement);  // a lone last byte
    return out;
}

std::string FromUtf32(std::string_view b, bool big) {
    std::string out;
    size_t i = 0;
    for (; i + 3 < b.size(); i += 4) {
        char32_t cp = 0;
        for (int k = 0; k < 4; ++k) {
            // Visits the most significant byte first in either order: for little-endian 41 00 00
            // 00 it reads offsets 3, 2, 1, 0 and ends with 0x41.
            size_t at = big ? i + size_t(k) : i + 3 - size_t(k);
            cp = (cp << 8) | uint8_t(b[at]);
        }
        bool valid = cp <= 0x10FFFF && !(cp >= 0xD800 && cp < 0xE000);
        AppendUtf8(out, valid ? cp : Replacement);
    }
    // One to three leftover bytes give a single replacement character.
    if (i < b.size()) AppendUtf8(out, Replacement);
    return out;
}

}  // namespace

std::string GetFileText(const std::string& path) {
    File file(path, "rb");
    if (!file.f)
        throw std::runtime_error("GetFileText: cannot open '" + path + "': " + Reason(errno));
    std::string bytes;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, file.f)) > 0) bytes.append(buf, n);
    if (std::ferror(file.f))
        throw std::runtime_error("GetFileText: cannot read '" + path + "': " + Reason(errno));

    std::string_view b = bytes;
    // For a file shorter than the mark, substr yields what there is and the comparison fails, so
    // short and empty files need no special case.
    auto starts = [&](std::string_view bom) { return b.substr(0, bom.size()) == bom; };
    using namespace std::string_view_literals;
    if (starts("\xEF\xBB\xBF"sv)) return bytes.substr(3);
    // Must come before the UTF-16 test, because FF FE 00 00 also begins with FF FE. The sv suffix
    // keeps the zero bytes, at which a plain C string would end.
    if (starts("\xFF\xFE\x00\x00"sv)) return FromUtf32(b.substr(4), false);
    if (starts("\x00\x00\xFE\xFF"sv)) return FromUtf32(b.substr(4), true);
    if (starts("\xFF\xFE"sv)) return FromUtf16(b.substr(2), false);
    if (starts("\xFE\xFF"sv)) return FromUtf16(b.substr(2), true);
    // Without a mark the bytes are returned unchanged and unchecked.
    return bytes;
}

void WriteToFile(const std::string& filePath, std::string_view content) {
    // Appends, and ends each call's content with a line break; WriteToFileCover truncates and adds
    // nothing.
    WriteFile("WriteToFile", "ab", filePath, content, true);
}

void WriteToFileCover(const std::string& filePath, std::string_view content) {
    WriteFile("WriteToFileCover", "wb", filePath, content, false);
}

// The content goes to a fresh file beside the target, which is renamed over
// it once complete: a reader sees the old content or the new one whole, and of
// two writes in quick succession the last one wins whole. Targets that are not
// regular files (devices) are written in place.
void WriteToFileAsync(const std::string& filePath, std::string content,
                      std::function<void()> finishCallback) {
    // Together with the process id, gives each queued write its own temporary name, even for the
    // same target from several threads.
    static std::atomic<unsigned> counter{0};
    std::FILE* f = nullptr;
    std::string temp;
    try {
        EnsureFolder("WriteToFileAsync", filePath);
        struct stat st {};
        // A path that does not exist yet fails stat and takes the temporary-file route.
        bool special = stat(filePath.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
        if (special) {
            f = std::fopen(filePath.c_str(), "wb");
        } else {
            temp = filePath + ".tmp-" + std::to_string(getpid()) + "-" +
                   std::to_string(counter.fetch_add(1));
            // O_EXCL makes the open fail if the name is already taken, instead of writing into
            // another file.
            int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd >= 0) {
                f = fdopen(fd, "wb");
                if (!f) {
                    // close and unlink may overwrite errno, which the message below still needs.
                    int err = errno;
                    close(fd);
                    unlink(temp.c_str());
                    errno = err;
                }
            }
        }
        if (!f)
            throw std::runtime_error("WriteToFileAsync: cannot open '" + filePath +
                                     "': " + Reason(errno));
    } catch (const std::exception& e) {
        // Failures up to this point are logged on the calling thread and not thrown; nothing is
        // queued and the callback does not run.
        Log::Error(e.what());
        return;
    }
    FileWriter::Instance().Enqueue(
        {f, filePath, std::move(temp), std::move(content), std::move(finishCallback)});
}

void DeleteFolder(const std::string& path) {
    RemoveFolder(path, FolderItself::Keep);
}

std::string md5file(const std::string& file) {
    const std::string prefix = "md5file() fail, error:";
    File f(file, "rb");
    if (!f.f) throw std::runtime_error(prefix + "cannot open '" + file + "': " + Reason(errno));
    Md5 md5;
    char buf[65536];
    // Hashes in pieces of up to 64 KiB, so memory use does not grow with the file.
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f.f)) > 0) md5.Update(buf, n);
    // fread returns 0 both at the end and on an error; without this check a partly read file would
    // yield a digest.
    if (std::ferror(f.f))
        throw std::runtime_error(prefix + "cannot read '" + file + "': " + Reason(errno));
    return Md5::ToHex(md5.Finish());
}

}  // namespace Util
