#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

// A read-only view of one value of a parsed JSON answer, as lenient as the answers need:
// a member that is absent, or of another type, reads as the empty value of the type asked
// for (empty text, 0, false, an empty object or array). Nothing here throws.
//
// Texts come back as the bytes the service sent: "\uXXXX" escapes stay six literal
// characters (the parsers decode them into the ANSI code page themselves), other escapes
// are decoded, and bytes outside ASCII pass through unchanged.
class JsonValue {
public:
    JsonValue() = default;

    bool IsNull() const;
    bool IsObject() const;
    bool IsArray() const;

    // The member of that name; the empty value for an absent name or a non-object.
    JsonValue operator[](const std::string& name) const;
    // Elements of an array; 0 for anything else.
    size_t Size() const;
    // The element at `index`; the empty value beyond the end or for a non-array.
    JsonValue At(size_t index) const;

    // A JSON string; empty for anything else.
    std::string AsText() const;
    // A JSON number truncated toward zero (a fraction is dropped; beyond 64 bits it is
    // held at the edge); 0 for anything else.
    int64_t AsInt64() const;
    // The same into 32 bits: false, `value` untouched, when the number lies outside them.
    // The service's 32-bit fields never do; one that does makes the answer malformed.
    bool GetInt32(int32_t& value) const;
    double AsNumber() const;
    // A JSON true; false for anything else.
    bool AsBool() const;

private:
    friend bool ReadJson(const std::string& text, JsonValue& out);
    JsonValue(std::shared_ptr<const nlohmann::json> document, const nlohmann::json* node)
        : document_(std::move(document)), node_(node) {}

    std::shared_ptr<const nlohmann::json> document_;
    const nlohmann::json* node_ = nullptr;
};

// Parses one whole JSON text (surrounding white space allowed, nothing else after it).
// False, leaving `out` alone, when it is not JSON.
bool ReadJson(const std::string& text, JsonValue& out);
// The same, and false unless the value is an object.
bool ReadJsonObject(const std::string& text, JsonValue& out);

// The text as the JSON parser is given it: inside strings the backslash of each "\u"
// escape is itself escaped, so the escape survives as six characters; every byte from
// 0x80 up becomes the UTF-8 form of the code point of the same number, which the reader
// turns back into that byte.
std::string KeepUnicodeEscapes(const std::string& text);
