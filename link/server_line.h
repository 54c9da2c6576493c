#pragma once
#include <cstdint>
#include <string>

// The server the client hands the agent: six fields joined by single blanks (host, ports,
// cipher, password, local port, mode flag), DES-CBC enciphered under the text-cipher key,
// then Base64.

// The fields as the client has them, texts as the service sent them.
struct ServerLineFields {
    std::string host;
    std::string ports;     // the first of a comma-separated list is the server port
    std::string cipher;    // "secret"
    std::string password;  // "starospassword"
    std::string localPort;
    bool ruleMode = true;  // "1" rule-based, "0" global
};

// The longest plain line the encoder takes.
constexpr size_t kMaxServerLine = 375;

// The plain line; empty when the ports, the cipher or the password is empty, when any
// field holds a control character (a zero byte included), or when the line would be
// longer than kMaxServerLine.
std::string ComposeServerLine(const ServerLineFields& fields);
// DES-CBC with PKCS#5 padding under the text-cipher key, then standard Base64; empty
// for an empty line.
std::string EncodeServerLine(const std::string& line);

// The server as the agent reads it.
struct ServerLine {
    std::string host;
    uint16_t port = 0;        // the first of the comma-separated ports
    std::string cipher;       // "secret"
    std::string password;     // "starospassword"
    uint16_t localPort = 0;   // where the local proxy listens
    bool ruleMode = true;     // "1" rule-based, "0" global
};

// Reads the plain line. A password holding blanks survives: the fields around it are
// counted from both ends. A line with a control character is refused. On failure `error`
// says why (never with the password).
bool ParseServerLine(const std::string& line, ServerLine& server, std::string& error);

// Base64, then DES-CBC, then ParseServerLine.
bool DecodeServerLine(const std::string& encoded, ServerLine& server, std::string& error);

// A decimal port 1..65535 and nothing else.
bool ParsePort(const std::string& text, uint16_t& port);
