#include "agent/net_address.h"

#include <cstring>

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string NetAddress::ToString() const {
    if (kind == Kind::IPv6) return "[" + host + "]:" + std::to_string(port);
    return host + ":" + std::to_string(port);
}

bool ParseIPv4(const std::string& text, uint8_t out[4]) {
    int part = 0;
    unsigned value = 0;
    int digits = 0;
    uint8_t bytes[4];
    for (size_t i = 0; i <= text.size(); ++i) {
        const char c = i < text.size() ? text[i] : '.';
        if (c >= '0' && c <= '9') {
            value = value * 10 + static_cast<unsigned>(c - '0');
            if (++digits > 3 || value > 255) return false;
        } else if (c == '.') {
            if (digits == 0 || part > 3) return false;
            bytes[part++] = static_cast<uint8_t>(value);
            value = 0;
            digits = 0;
        } else {
            return false;
        }
    }
    if (part != 4) return false;
    std::memcpy(out, bytes, 4);
    return true;
}

bool ParseIPv6(const std::string& text, uint8_t out[16]) {
    uint16_t groups[8] = {};
    int count = 0;
    int gap = -1;  // index where "::" stands
    size_t i = 0;
    if (text.size() < 2) return false;
    if (text[0] == ':') {
        if (text[1] != ':') return false;
        gap = 0;
        i = 2;
        if (i == text.size()) {
            std::memset(out, 0, 16);
            return true;
        }
    }
    while (i < text.size()) {
        const size_t end = text.find(':', i);
        const std::string piece = text.substr(i, end == std::string::npos ? std::string::npos : end - i);
        if (piece.find('.') != std::string::npos) {
            // A trailing dotted IPv4 part fills two groups.
            uint8_t v4[4];
            if (end != std::string::npos || count > 6 || !ParseIPv4(piece, v4)) return false;
            groups[count++] = static_cast<uint16_t>(v4[0] << 8 | v4[1]);
            groups[count++] = static_cast<uint16_t>(v4[2] << 8 | v4[3]);
            break;
        }
        if (piece.empty() || piece.size() > 4 || count == 8) return false;
        unsigned value = 0;
        for (const char c : piece) {
            const int h = HexValue(c);
            if (h < 0) return false;
            value = value * 16 + static_cast<unsigned>(h);
        }
        groups[count++] = static_cast<uint16_t>(value);
        if (end == std::string::npos) break;
        i = end + 1;
        if (i < text.size() && text[i] == ':') {
            if (gap >= 0) return false;
            gap = count;
            ++i;
        } else if (i == text.size()) {
            return false;  // a single trailing colon
        }
    }
    if (gap < 0 && count != 8) return false;
    if (gap >= 0 && count > 7) return false;
    uint16_t full[8] = {};
    if (gap < 0) {
        std::memcpy(full, groups, sizeof full);
    } else {
        const int tail = count - gap;
        for (int k = 0; k < gap; ++k) full[k] = groups[k];
        for (int k = 0; k < tail; ++k) full[8 - tail + k] = groups[gap + k];
    }
    for (int k = 0; k < 8; ++k) {
        out[2 * k] = static_cast<uint8_t>(full[k] >> 8);
        out[2 * k + 1] = static_cast<uint8_t>(full[k] & 0xFF);
    }
    return true;
}

bool MakeNetAddress(const std::string& host, uint16_t port, NetAddress& address) {
    std::string text = host;
    if (text.size() >= 2 && text.front() == '[' && text.back() == ']') text = text.substr(1, text.size() - 2);
    if (text.empty() || text.size() > 255) return false;
    // A control byte or a blank has no place in a host, and a NUL would cut it short on the way.
    for (const char c : text)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;
    NetAddress result;
    result.port = port;
    result.host = text;
    if (ParseIPv4(text, result.ip.data())) {
        result.kind = NetAddress::Kind::IPv4;
    } else if (text.find(':') != std::string::npos) {
        if (!ParseIPv6(text, result.ip.data())) return false;
        result.kind = NetAddress::Kind::IPv6;
    } else {
        result.kind = NetAddress::Kind::Domain;
    }
    address = result;
    return true;
}

std::vector<uint8_t> ShadowsocksAddressHeader(const NetAddress& address) {
    const size_t body = address.kind == NetAddress::Kind::IPv4   ? 4
                        : address.kind == NetAddress::Kind::IPv6 ? 16
                                                                 : 1 + address.host.size();
    std::vector<uint8_t> header(1 + body + 2);
    uint8_t* at = header.data();
    if (address.kind == NetAddress::Kind::Domain) {
        *at++ = 3;
        *at++ = static_cast<uint8_t>(address.host.size());
        std::memcpy(at, address.host.data(), address.host.size());
        at += address.host.size();
    } else {
        *at++ = address.kind == NetAddress::Kind::IPv4 ? 1 : 4;
        std::memcpy(at, address.ip.data(), body);
        at += body;
    }
    at[0] = static_cast<uint8_t>(address.port >> 8);
    at[1] = static_cast<uint8_t>(address.port & 0xFF);
    return header;
}
