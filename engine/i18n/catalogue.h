// A compiled gettext catalogue (.mo): the translations of one language, looked up by the
// English text (and a context, for texts that read the same but mean different things).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

class Catalogue {
public:
    // Reads the bytes of a .mo file (either byte order). Nothing, with the reason in `error`,
    // when they are not one: a wrong magic number, a table or a string past the end.
    static std::optional<Catalogue> FromBytes(std::string_view bytes, std::string* error);

    // The translation of `english`, or nullptr when the catalogue has none (or an empty one).
    const std::string* Find(std::string_view english) const;
    const std::string* Find(std::string_view context, std::string_view english) const;

    size_t Size() const { return _texts.size(); }

private:
    std::unordered_map<std::string, std::string> _texts;
};
