#pragma once
#include <string>

// Every ".", ":" and "\" of the text becomes "_" (a path made into an object name).
void ReplacePathChars(std::string& text);
void ReplacePathChars(std::wstring& text);
