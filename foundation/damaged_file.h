#pragma once
#include <string>

// Moves a damaged file aside in its own folder as "<name>.damaged-YYYYMMDD-HHMMSS" (local
// time), so that nothing it held is lost, then deletes the oldest of those files beyond
// the three newest. False, with nothing changed and GetLastError telling why, when the
// file cannot be moved: held open by another process, or a file of that name is there.
bool SetDamagedFileAside(const std::string& path, std::string& asidePath);
