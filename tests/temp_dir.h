// A fresh folder under the system's temporary directory, removed with its contents.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

// Owns the folder for the lifetime of the object.
class TempDir {
public:
    TempDir() {
        // mkdtemp overwrites the X's in place, so the pattern must be a writable string, and it
        // holds the real name only afterwards.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tarvo-test-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create " + pattern);
        _path = pattern;
    }
    // Calls take an error code so that a failed clean-up does not throw from the destructor.
    // Rights are added before the iterator steps into a folder.
    ~TempDir() {
        std::error_code ec;
        // Tests may leave read-only folders behind; make them removable first.
        for (auto it = std::filesystem::recursive_directory_iterator(_path, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            if (it->is_directory(ec) && !it->is_symlink(ec))
                std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                             std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(_path, ec);
    }
    // A copy would remove the same folder a second time.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return _path; }
    // Only joins the path and creates nothing; an absolute part replaces the folder.
    std::filesystem::path operator/(const std::string& part) const { return _path / part; }

private:
    std::filesystem::path _path;
};
