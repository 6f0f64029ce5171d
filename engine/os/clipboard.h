// The system clipboard's text, behind a seam: the window's clipboard when a window runs
// (engine/platform), a clipboard in memory otherwise (headless runs, tests, scripts).
#pragma once

#include <memory>
#include <string>

class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual void SetText(const std::string& text) = 0;
    virtual std::string GetText() = 0;  // empty when it holds no text

    // The clipboard in use; a memory one until another is installed.
    static Clipboard& Current();
    // Installs `clipboard`; nullptr goes back to a fresh memory one.
    static void Install(std::unique_ptr<Clipboard> clipboard);
};

// Holds the text in the process.
class MemoryClipboard final : public Clipboard {
public:
    void SetText(const std::string& text) override { _text = text; }
    std::string GetText() override { return _text; }

private:
    std::string _text;
};
