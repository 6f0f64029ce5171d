// Whole-file reads and writes, folder clearing and file digests.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace Util {

// The whole file as UTF-8 text: a UTF-8 byte-order mark is dropped, UTF-16 and
// UTF-32 files with a byte-order mark are converted. Throws std::runtime_error
// naming the file when it cannot be read.
std::string GetFileText(const std::string& path);

// Appends `content` and a line end ("\n"), creating the file and its folders
// when missing. Throws std::runtime_error naming the file on failure.
void WriteToFile(const std::string& filePath, std::string_view content);
// Replaces the file's contents with `content` (no line end added), creating
// the file and its folders when missing. Throws like WriteToFile.
void WriteToFileCover(const std::string& filePath, std::string_view content);
// Like WriteToFileCover, but only the folder creation and the opening of a
// temporary file beside the target happen in the call; the writing happens on
// a worker thread, the temporary file then replaces the target (so the target
// holds the old content or the new one whole, and the last of several writes
// wins), and `finishCallback` runs afterwards on the main thread, from the
// frame loop. Writes run in call order. A failure at any step is logged as an error
// naming the file and the callback is not called. Writes still queued at a
// clean exit are completed.
void WriteToFileAsync(const std::string& filePath, std::string content,
                      std::function<void()> finishCallback = {});

// Deletes everything inside `path`; `path` itself stays. Links inside are
// deleted as links, never what they point to, and a `path` that is itself a
// link is refused, as is any `path` outside the data directory (RemoveFolder,
// engine/io/remove_folder.h). Throws std::filesystem::filesystem_error on failure.
void DeleteFolder(const std::string& path);

// MD5 of the file's bytes as 32 lower-case hexadecimal digits. Throws
// std::runtime_error "md5file() fail, error:" + the reason when the file
// cannot be opened or read.
std::string md5file(const std::string& file);

}  // namespace Util
