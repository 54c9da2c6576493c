/*
 * Creates a directory named after the caller's label and the process id, so test programs running
 * side by side don't collide; two objects with one label in the same process would share it.
 * Construction and destruction both clear it through the same recursive removal, and the static
 * helpers take full paths.
 */
#pragma once
// A private folder under %TEMP% for one test, removed with everything in it afterwards.
#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>

class TestFolder {
public:
    explicit TestFolder(const std::string& name) {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        path = std::string(temp) + name + "-" + std::to_string(GetCurrentProcessId()) + "\\";
        // Clears what an aborted run with the same process id may have left.
        Remove(path);
        CreateDirectoryA(path.c_str(), nullptr);
    }
    ~TestFolder() { Remove(path); }
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    std::string File(const std::string& name) const { return path + name; }

    // Binary mode keeps CRLF visible to the caller. A file that can't be opened reads as empty
    // text.
    static std::string Read(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static void Write(const std::string& file, const std::string& text) {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << text;
    }
    static bool Exists(const std::string& file) { return GetFileAttributesA(file.c_str()) != INVALID_FILE_ATTRIBUTES; }

    std::string path;  // with a trailing backslash

private:
    static void Remove(const std::string& folder) {
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                std::string name = found.cFileName;
                // Entering "." would recurse without end; continue still advances the search.
                if (name == "." || name == "..") continue;
                std::string full = folder + name;
                if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) Remove(full + "\\");
                else DeleteFileA(full.c_str());
            } while (FindNextFileA(search, &found));
            FindClose(search);
        }
        // Succeeds only on an empty folder, hence last.
        RemoveDirectoryA(folder.c_str());
    }
};
