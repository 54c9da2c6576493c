/*
 * Renames a damaged file within its folder and then prunes the earlier ones set aside for the same
 * name. Both steps depend on one name form: the prefix finds the files, and the fixed-width stamp
 * makes text order the order of age. Changing the stamp means changing IsStamp with it.
 */
#include "foundation/damaged_file.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "foundation/ansi_text.h"

namespace {

constexpr wchar_t kAsideMark[] = L".damaged-";
constexpr size_t kKeptAside = 3;

// "YYYYMMDD-HHMMSS", the form of the stamp after the mark; so names sort by time.
bool IsStamp(const std::wstring& text) {
    if (text.size() != 15 || text[8] != L'-') return false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (i != 8 && (text[i] < L'0' || text[i] > L'9')) return false;
    }
    return true;
}

// Owns a search handle. The constructor already fetches the first match, so the first Next hands
// that out without moving on.
class FileSearch {
public:
    explicit FileSearch(const std::wstring& pattern) : search(FindFirstFileW(pattern.c_str(), &found)) {}
    ~FileSearch() {
        if (search != INVALID_HANDLE_VALUE) FindClose(search);
    }
    FileSearch(const FileSearch&) = delete;
    FileSearch& operator=(const FileSearch&) = delete;

    // The next name found, false at the end.
    bool Next(std::wstring& name) {
        if (search == INVALID_HANDLE_VALUE) return false;
        if (started && !FindNextFileW(search, &found)) return false;
        started = true;
        name = found.cFileName;
        return true;
    }

private:
    // Must stay declared before `search`: members are initialised in this order, and the search
    // writes its first match into `found`, which would otherwise be cleared afterwards.
    WIN32_FIND_DATAW found{};
    HANDLE search;
    bool started = false;
};

// `folder` is empty or ends with its slash, as the names are joined to it directly.
void DeleteAllButNewest(const std::wstring& folder, const std::wstring& prefix) {
    std::vector<std::wstring> aside;
    FileSearch search(folder + prefix + L"*");
    std::wstring name;
    while (search.Next(name)) {
        // The search also matches short names: take only the long names of our form.
        if (name.compare(0, prefix.size(), prefix) == 0 && IsStamp(name.substr(prefix.size()))) {
            aside.push_back(name);
        }
    }
    if (aside.size() <= kKeptAside) return;
    std::sort(aside.begin(), aside.end());
    // Sorted oldest first: of five files, those at 0 and 1 go and the last three stay.
    for (size_t i = 0; i + kKeptAside < aside.size(); ++i) DeleteFileW((folder + aside[i]).c_str());
}

}  // namespace

bool SetDamagedFileAside(const std::string& path, std::string& asidePath) {
    const std::wstring wide = AnsiToWide(path);
    const size_t slash = wide.find_last_of(L"\\/");
    // For "C:\data\a.db" the folder is "C:\data\" and the prefix "a.db.damaged-"; a bare name
    // leaves the folder empty.
    const std::wstring folder = slash == std::wstring::npos ? std::wstring() : wide.substr(0, slash + 1);
    const std::wstring prefix = wide.substr(folder.size()) + kAsideMark;

    SYSTEMTIME now;
    GetLocalTime(&now);
    char stamp[32];
    snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", now.wYear, now.wMonth, now.wDay, now.wHour,
             now.wMinute, now.wSecond);
    const std::wstring aside = folder + prefix + AnsiToWide(stamp);
    if (!MoveFileW(wide.c_str(), aside.c_str())) return false;
    asidePath = WideToAnsi(aside);
    // Runs after the move, so the new file counts among those kept. A failed deletion does not
    // change the result.
    DeleteAllButNewest(folder, prefix);
    return true;
}
