#pragma once
#include <string>

// Opens web pages in the user's default browser.
class BrowserAgent {
public:
    virtual ~BrowserAgent() = default;
    // Always true: whether the shell could show the page is not known. Anything but a
    // web address (see IsWebAddress) is skipped.
    bool OpenUrl(const std::string& url);
};

// Whether a text from the service may be handed to the shell's "open": it starts with
// "http://" or "https://" (any letter case) and holds no control character, blank or
// double quote, so it can name neither a file, a program nor extra browser arguments.
bool IsWebAddress(const std::string& url);

// The shell's "open" on a web address, window shown with `showCommand`; false without
// asking the shell when the text is not a web address.
bool ShellOpenWebAddress(const std::string& url, int showCommand);
