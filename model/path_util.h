#pragma once
#include <string>

// Path texts in the ANSI code page.
std::string AddTrailingBackslash(const std::string& path);
std::string RemoveTrailingBackslash(const std::string& path);
std::string JoinPath(const std::string& folder, const std::string& name);

// Creates the folder with every missing parent; true when it exists afterwards.
bool CreateDirectoryPath(const std::string& path);
// Deletes that one file (never a folder); a missing file counts as deleted. False for
// a path longer than 259 characters.
bool DeleteFilePath(const std::string& path);

// The working folder `name` in the user's temporary folder, or name0 ... name49 when a
// file or an uncreatable folder is in the way, or the temporary folder itself when all
// fail. False only when there is no temporary folder. No trailing backslash.
bool CreateTempSubfolder(const std::string& name, std::string& path);

// Every byte other than a digit, an ASCII letter or "." becomes "_" (each byte of a GBK
// character too). A result of dots alone would name a folder: its dots become "_".
std::string MakeSafeFileName(const std::string& text);
