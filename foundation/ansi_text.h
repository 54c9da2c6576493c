#pragma once
#include <string>

// Conversions between the ANSI code page (records, network texts) and UTF-16 (wide
// Windows calls). Invalid input converts as far as the system converts it.
std::wstring AnsiToWide(const std::string& text);
std::string WideToAnsi(const std::wstring& text);
