#include "model/user_traffic.h"

#include "model/configure.h"

namespace {

// The count goes through single precision first: 2^24 + 1 bytes count as 2^24.
int64_t Scale(int64_t bytes, float multiple)
{
    const float asFloat = static_cast<float>(bytes);
    const float product = static_cast<float>(asFloat * multiple);
    return static_cast<int64_t>(product);
}

}  // namespace

bool UserTraffic::AddUsage(int64_t sent, int64_t received, float multiple)
{
    if (availableBytes <= 0)
        return false;
    if (multiple < 0.0f)
        multiple = 1.0f;
    usedSentBytes += Scale(sent, multiple);
    usedReceivedBytes += Scale(received, multiple);
    return true;
}

bool UserTraffic::AddUsage(int64_t sent, int64_t received)
{
    return AddUsage(sent, received, Configure::GetInstance()->GetUrlConfig()->GetTrafficMultiple());
}

void UserTraffic::ResetUsage()
{
    usedSentBytes = 0;
    usedReceivedBytes = 0;
}
