/*
 * Parses JSON answers whose strings may hold bytes that are not UTF-8, and hands those bytes back
 * unchanged. KeepUnicodeEscapes widens the text before nlohmann::json sees it and AsText narrows
 * each string on the way out, so the two must change together. A JsonValue taken from a document
 * shares its ownership, so an element stays usable after the root value is gone.
 */
#include "client/json_reader.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

namespace {

// The parser rejects invalid UTF-8, so a byte from 0x80 up is written as two: 0xE9 becomes 0xC3
// (0xC0 | 0x03) and 0xA9 (0x80 | 0x29).
void AppendByte(std::string& out, unsigned char byte) {
    if (byte < 0x80) {
        out += static_cast<char>(byte);
        return;
    }
    out += static_cast<char>(0xC0 | (byte >> 6));
    out += static_cast<char>(0x80 | (byte & 0x3F));
}

// Undoes AppendByte. The parser only hands back code points below 0x100: every escape
// that could name a higher one was kept literal.
std::string BytesFromParsed(const std::string& parsed) {
    std::string out;
    out.reserve(parsed.size());
    for (size_t i = 0; i < parsed.size(); ++i) {
        const unsigned char lead = static_cast<unsigned char>(parsed[i]);
        // The pair 0xC3 0xA9 becomes (3 << 6) | 0x29 = 0xE9 again. The length test keeps the read
        // of the second byte inside the text.
        if (lead >= 0xC0 && lead <= 0xC3 && i + 1 < parsed.size()) {
            const unsigned char trail = static_cast<unsigned char>(parsed[i + 1]);
            out += static_cast<char>(((lead & 0x03) << 6) | (trail & 0x3F));
            ++i;
        } else {
            out += static_cast<char>(lead);
        }
    }
    return out;
}

int64_t TruncateToInt64(double value) {
    if (std::isnan(value)) return 0;
    // As a double this constant rounds up to 2^63, one past the largest int64_t, so equality must
    // be caught too: casting that value would be undefined.
    if (value >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
    if (value <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);  // truncates toward zero
}

}  // namespace

std::string KeepUnicodeEscapes(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (!inString) {
            if (c == '"') inString = true;
            AppendByte(out, static_cast<unsigned char>(c));
            continue;
        }
        if (c == '\\' && i + 1 < text.size()) {
            // An escape pair is taken whole, so an escaped backslash never starts another.
            const char next = text[++i];
            out += '\\';
            if (next == 'u') out += "\\";
            AppendByte(out, static_cast<unsigned char>(next));
            continue;
        }
        if (c == '"') inString = false;
        AppendByte(out, static_cast<unsigned char>(c));
    }
    return out;
}

bool ReadJson(const std::string& text, JsonValue& out) {
    auto document = std::make_shared<nlohmann::json>(
        nlohmann::json::parse(KeepUnicodeEscapes(text), nullptr, /*allow_exceptions=*/false));
    if (document->is_discarded()) return false;
    // Taken before the move below, which leaves `document` empty.
    const nlohmann::json* root = document.get();
    out = JsonValue(std::move(document), root);
    return true;
}

bool ReadJsonObject(const std::string& text, JsonValue& out) {
    JsonValue value;
    // Parsed into a local first, so `out` keeps its value when the text is valid JSON but, say, an
    // array.
    if (!ReadJson(text, value) || !value.IsObject()) return false;
    out = value;
    return true;
}

bool JsonValue::IsNull() const { return node_ == nullptr || node_->is_null(); }
bool JsonValue::IsObject() const { return node_ != nullptr && node_->is_object(); }
bool JsonValue::IsArray() const { return node_ != nullptr && node_->is_array(); }

JsonValue JsonValue::operator[](const std::string& name) const {
    if (!IsObject()) return JsonValue();
    auto found = node_->find(name);
    if (found == node_->end()) return JsonValue();
    return JsonValue(document_, &*found);
}

size_t JsonValue::Size() const { return IsArray() ? node_->size() : 0; }

JsonValue JsonValue::At(size_t index) const {
    // Size() is 0 for a non-array, so this test also guards the dereference below against a null
    // node.
    if (index >= Size()) return JsonValue();
    return JsonValue(document_, &(*node_)[index]);
}

std::string JsonValue::AsText() const {
    if (node_ == nullptr || !node_->is_string()) return std::string();
    return BytesFromParsed(node_->get_ref<const std::string&>());
}

int64_t JsonValue::AsInt64() const {
    if (node_ == nullptr) return 0;
    // is_number_integer() is true for unsigned numbers as well, hence the second test; those are
    // handled below, where they can exceed int64_t.
    if (node_->is_number_integer() && !node_->is_number_unsigned()) return node_->get<int64_t>();
    if (node_->is_number_unsigned()) {
        const uint64_t value = node_->get<uint64_t>();
        return value > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())
                   ? std::numeric_limits<int64_t>::max()
                   : static_cast<int64_t>(value);
    }
    if (node_->is_number_float()) return TruncateToInt64(node_->get<double>());
    return 0;
}

bool JsonValue::GetInt32(int32_t& value) const {
    // An absent or non-numeric member arrives as 0 and succeeds; 3.9 gives 3, while 2147483648
    // gives false.
    const int64_t wide = AsInt64();
    if (wide < std::numeric_limits<int32_t>::min() || wide > std::numeric_limits<int32_t>::max()) return false;
    value = static_cast<int32_t>(wide);
    return true;
}

double JsonValue::AsNumber() const {
    if (node_ == nullptr || !node_->is_number()) return 0.0;
    return node_->get<double>();
}

bool JsonValue::AsBool() const { return node_ != nullptr && node_->is_boolean() && node_->get<bool>(); }
