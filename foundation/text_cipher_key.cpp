/*
 * Reads the cipher's key and initialisation vector together on the first request and hands out
 * pointers into one static object that lasts until the process ends. A setting changed later
 * therefore takes effect only after a restart.
 */
#include "foundation/text_cipher_key.h"

#include <cstring>
#include <string>

#include "foundation/settings.h"

namespace {

constexpr char kDefaultKey[] = "kxeb2035";
constexpr size_t kBlockSize = 8;

struct TextCipherSettings {
    uint8_t key[kBlockSize];
    uint8_t iv[kBlockSize];

    TextCipherSettings() {
        Read("textCipherKey", key);
        Read("textCipherIv", iv);
    }

    static void Read(const char* name, uint8_t out[kBlockSize]) {
        std::string value = settings::ReadText(name, kDefaultKey);
        // Exactly eight bytes are copied next, so a shorter value would be read past its end.
        if (value.size() != kBlockSize) value = kDefaultKey;
        std::memcpy(out, value.data(), kBlockSize);
    }
};

const TextCipherSettings& Settings() {
    static const TextCipherSettings instance;
    return instance;
}

}  // namespace

const uint8_t* TextCipherKey() { return Settings().key; }
const uint8_t* TextCipherIv() { return Settings().iv; }
