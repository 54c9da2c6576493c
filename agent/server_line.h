#pragma once
#include <cstdint>
#include <string>

// The server the client hands over: six fields joined by blanks, DES-CBC enciphered under
// the text-cipher key, then Base64.
struct ServerLine {
    std::string host;
    uint16_t port = 0;        // the first of the comma-separated ports
    std::string cipher;       // "secret"
    std::string password;     // "starospassword"
    uint16_t localPort = 0;   // where the local proxy listens
    bool ruleMode = true;     // "1" rule-based, "0" global
};

// Reads the plain line. A password holding blanks survives: the fields around it are
// counted from both ends. On failure `error` says why (never with the password).
bool ParseServerLine(const std::string& line, ServerLine& server, std::string& error);

// Base64, then DES-CBC, then ParseServerLine.
bool DecodeServerLine(const std::string& encoded, ServerLine& server, std::string& error);

// A decimal port 1..65535 and nothing else.
bool ParsePort(const std::string& text, uint16_t& port);
