#pragma once
#include <windows.h>
#include <wininet.h>

#include <atomic>
#include <string>

// Plain-HTTP GET through WinInet with the system's preconfigured proxy settings: file
// downloads and the connectivity probe. Success only with status 200 and a complete
// read. One thread uses an object at a time.
class HttpAgent {
public:
    HttpAgent() = default;
    virtual ~HttpAgent();
    HttpAgent(const HttpAgent&) = delete;
    HttpAgent& operator=(const HttpAgent&) = delete;

    // The whole body to the file (ANSI path, truncated if it exists). A failure after the
    // file was created leaves what was written; a failure before leaves no file. Fails as
    // soon as `giveUp` (when given) turns true.
    bool DownloadToFile(const std::string& url, const std::string& filePath,
                        const std::atomic<bool>* giveUp = nullptr);
    // The body appended to `text`, each chunk cut at its first zero byte. Fails for a body
    // beyond kMaxAnswerBytes, and as soon as `giveUp` (when given) turns true.
    bool DownloadToString(const std::string& url, std::string& text, const std::atomic<bool>* giveUp = nullptr);

    bool OpenRequest(int timeoutSeconds, const std::string& url);
    bool SendRequest(int timeoutSeconds);
    bool ReadToFile(int timeoutSeconds, const std::string& filePath, const std::atomic<bool>* giveUp = nullptr);
    bool ReadToString(int timeoutSeconds, std::string& text, const std::atomic<bool>* giveUp = nullptr);
    void Close();

private:
    // What has arrived of the body, at most `size` bytes (0 at its end); false on a
    // failed read or once `giveUp` is true.
    bool ReadArrived(char* buffer, DWORD size, DWORD& got, const std::atomic<bool>* giveUp);

    std::string url;
    HINTERNET session = nullptr;
    HINTERNET connection = nullptr;
    HINTERNET request = nullptr;
    int timeoutSeconds = 6;
};
