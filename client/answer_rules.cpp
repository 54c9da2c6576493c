/*
 * Small text rules that the answer handlers share: two work on a whole response body and two on
 * single fields taken from the parsed JSON. They keep no state between calls, and a field that
 * cannot be deciphered becomes an empty string.
 */
#include "client/answer_rules.h"

#include "foundation/des_cipher.h"
#include "foundation/ucs_decode.h"

namespace {
// Enciphered fields hold at most 1016 bytes: longer texts are not the service's.
constexpr size_t kMaxCipherHexDigits = 2032;
}  // namespace

std::string CutTrailer(const std::string& answer) {
    const size_t k = answer.rfind("0\r\n");
    // For example "{}0\r\n\r\n" is 7 characters long with k = 2, and 2 + 5 = 7, so "{}" is left.
    if (k != std::string::npos && answer.size() == k + 5) return answer.substr(0, k);
    return answer;
}

bool PassesAnswerGate(const std::string& answer) {
    // The empty test comes first because front() and back() need at least one character.
    return !answer.empty() && (answer.front() == '{' || answer.back() == '}');
}

std::string DecryptResponseValue(const std::string& hex) {
    if (hex.size() > kMaxCipherHexDigits) return std::string();
    std::string plain;
    if (!DesDecryptFromHex(hex, plain)) return std::string();
    return plain;
}

std::string DecodeEscapes(const std::string& text) {
    std::string out;
    UcsDecode::Decode(text, out);
    return out;
}
