#pragma once
#include <string>

// Decodes the "\uXXXX" escapes the service writes for Chinese texts into the ANSI code
// page. A plain "0x" is decoded as if it were an escape; each escape takes six characters.
class UcsDecode {
public:
    virtual ~UcsDecode() = default;

    // Always true.
    static bool Decode(std::string text, std::string& out);
};
