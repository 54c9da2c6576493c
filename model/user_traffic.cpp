#include "model/user_traffic.h"

#include <cmath>
#include <limits>

#include "model/configure.h"

namespace {

constexpr int64_t kMost = std::numeric_limits<int64_t>::max();
constexpr int64_t kLeast = std::numeric_limits<int64_t>::min();

// The count goes through single precision first: 2^24 + 1 bytes count as 2^24. Each step
// is stored through volatile, so that a build doing float arithmetic on the x87 unit (the
// 32-bit one) rounds as the others do instead of keeping extra precision. The product is
// held within 64 bits.
int64_t Scale(int64_t bytes, float multiple) {
    volatile float asFloat = static_cast<float>(bytes);
    volatile float product = asFloat * multiple;
    const float scaled = product;
    if (std::isnan(scaled)) return 0;
    if (scaled >= 9223372036854775808.0f) return kMost;
    if (scaled < -9223372036854775808.0f) return kLeast;
    return static_cast<int64_t>(scaled);
}

// A counter that would pass the edge of 64 bits stays at the edge.
int64_t SaturatingAdd(int64_t total, int64_t more) {
    int64_t sum;
    if (__builtin_add_overflow(total, more, &sum)) return more > 0 ? kMost : kLeast;
    return sum;
}

}  // namespace

bool UserTraffic::AddUsage(int64_t sent, int64_t received, float multiple) {
    if (availableBytes <= 0) return false;
    if (multiple < 0.0f || !std::isfinite(multiple)) multiple = 1.0f;
    usedSentBytes = SaturatingAdd(usedSentBytes, Scale(sent, multiple));
    usedReceivedBytes = SaturatingAdd(usedReceivedBytes, Scale(received, multiple));
    return true;
}

bool UserTraffic::AddUsage(int64_t sent, int64_t received) {
    return AddUsage(sent, received, Configure::GetInstance()->GetUrlConfig()->GetTrafficMultiple());
}

void UserTraffic::ResetUsage() {
    usedSentBytes = 0;
    usedReceivedBytes = 0;
}
