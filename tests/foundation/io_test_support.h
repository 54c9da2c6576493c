/*
 * Gives the file tests a folder of their own under the temp path, with helpers to read a file
 * whole or see whether it exists. Paths are kept as ANSI text and widened for each Win32 call.
 */
#pragma once
#include <windows.h>
#include <string>

#include "foundation/ansi_text.h"

namespace iotest {

// A fresh folder of its own under %TEMP%, removed with everything in it at the end.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& tag) {
        wchar_t temp[MAX_PATH + 1] = {};
        GetTempPathW(MAX_PATH + 1, temp);
        path_ = WideToAnsi(temp) + "vexa-io-" + tag + "-" + std::to_string(GetCurrentProcessId());
        // Process ids are reused, so a folder of this name may remain from an earlier run;
        // emptying it first keeps old files out of the test.
        Remove();
        CreateDirectoryW(AnsiToWide(path_).c_str(), nullptr);
    }
    ~ScratchFolder() { Remove(); }
    const std::string& path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "\\" + name; }

private:
    void Remove() {
        std::wstring wide = AnsiToWide(path_);
        WIN32_FIND_DATAW found;
        HANDLE find = FindFirstFileW((wide + L"\\*").c_str(), &found);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                std::wstring name = found.cFileName;
                if (name != L"." && name != L"..") DeleteFileW((wide + L"\\" + name).c_str());
            } while (FindNextFileW(find, &found));
            // The search handle goes first, because an open handle on the folder can keep it from
            // being removed.
            FindClose(find);
        }
        RemoveDirectoryW(wide.c_str());
    }
    std::string path_;
};

inline bool ReadWholeFile(const std::string& path, std::string& bytes) {
    // Sharing for writing lets a file be read while a writer still has it open.
    HANDLE file = CreateFileW(AnsiToWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    // Cleared only once the file is open, so a failed open leaves the caller's text as it was.
    bytes.clear();
    char chunk[4096];
    DWORD got = 0;
    while (ReadFile(file, chunk, sizeof(chunk), &got, nullptr) && got > 0) bytes.append(chunk, got);
    CloseHandle(file);
    return true;
}

inline bool FileExists(const std::string& path) {
    return GetFileAttributesW(AnsiToWide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace iotest
