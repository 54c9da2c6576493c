/*
 * Builds path texts and creates or deletes what they name. Callers pass and receive ANSI strings,
 * while the functions that touch the disk convert to wide strings for the Windows calls. Folder
 * creation judges success by whether the folder exists afterwards rather than by the create call
 * alone, so a folder that was already there, or that another process makes meanwhile, counts as
 * success.
 */
#include "model/path_util.h"

#include <windows.h>

#include "foundation/ansi_text.h"

namespace {

// MAX_PATH is 260 including the terminating null, which leaves 259 characters.
constexpr size_t kMaxPath = 259;
constexpr int kAlternatives = 50;

bool IsFolder(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A folder that is there, or that could be made.
bool UsableFolder(const std::wstring& path) {
    if (IsFolder(path)) return true;
    if (Exists(path)) return false;
    // The second IsFolder covers a folder that someone else created between the checks above and
    // this call, which makes CreateDirectoryW fail.
    return CreateDirectoryW(path.c_str(), nullptr) != FALSE || IsFolder(path);
}

}  // namespace

std::string AddTrailingBackslash(const std::string& path) {
    if (path.empty() || path.back() == '\\') return path;
    return path + '\\';
}

std::string RemoveTrailingBackslash(const std::string& path) {
    if (!path.empty() && path.back() == '\\') return path.substr(0, path.size() - 1);
    return path;
}

std::string JoinPath(const std::string& folder, const std::string& name) { return AddTrailingBackslash(folder) + name; }

bool CreateDirectoryPath(const std::string& path) {
    std::wstring wide = AnsiToWide(path);
    for (wchar_t& c : wide) {
        if (c == L'/') c = L'\\';
    }
    while (!wide.empty() && wide.back() == L'\\') wide.pop_back();
    if (wide.empty()) return false;
    if (IsFolder(wide)) return true;
    // Every prefix that ends before a separator, then the whole path.
    for (size_t i = 1; i <= wide.size(); ++i) {
        // For "C:\a\b" the prefixes tried are "C:" (i = 2, skipped below), "C:\a" (i = 4) and the
        // whole path (i = 6).
        if (i < wide.size() && wide[i] != L'\\') continue;
        std::wstring part = wide.substr(0, i);
        if (part.size() == 2 && part[1] == L':') continue;  // a drive
        // The result is ignored because a parent may exist yet refuse creation; the final IsFolder
        // decides.
        if (!IsFolder(part)) CreateDirectoryW(part.c_str(), nullptr);
    }
    return IsFolder(wide);
}

bool DeleteFilePath(const std::string& path) {
    if (path.size() > kMaxPath) return false;
    std::wstring wide = AnsiToWide(path);
    if (wide.empty()) return false;
    if (DeleteFileW(wide.c_str())) return true;
    DWORD error = GetLastError();
    // A missing parent folder also means that the file is not there, so it counts as deleted.
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

bool CreateTempSubfolder(const std::string& name, std::string& path) {
    wchar_t temp[MAX_PATH + 1] = {};
    DWORD n = GetTempPathW(MAX_PATH + 1, temp);
    // On a buffer that is too small GetTempPathW returns the size it needs, so a value above
    // MAX_PATH means temp was not filled.
    if (n == 0 || n > MAX_PATH) return false;
    std::wstring base(temp, n);
    if (base.back() != L'\\') base += L'\\';
    std::wstring wideName = AnsiToWide(name);

    std::wstring chosen = base + wideName;
    if (!UsableFolder(chosen)) {
        chosen.clear();
        for (int i = 0; i < kAlternatives && chosen.empty(); ++i) {
            std::wstring candidate = base + wideName + std::to_wstring(i);
            if (UsableFolder(candidate)) chosen = candidate;
        }
        // base always ends in a backslash by now; dropping it keeps the result in the same form as
        // the other choices.
        if (chosen.empty()) chosen = base.substr(0, base.size() - 1);
    }
    path = WideToAnsi(chosen);
    return true;
}

std::string MakeSafeFileName(const std::string& text) {
    std::string safe = text;
    bool dotsOnly = !safe.empty();
    for (char& c : safe) {
        bool keep = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.';
        if (!keep) c = '_';
        if (c != '.') dotsOnly = false;
    }
    // So ".." becomes "__", while "..a" keeps its dots because the letter cleared dotsOnly. Empty
    // text stays empty.
    if (dotsOnly) safe.assign(safe.size(), '_');
    return safe;
}
