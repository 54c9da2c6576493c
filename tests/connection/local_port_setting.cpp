// The agent's local proxy port of these tests (the system proxy points there), set
// before any system proxy switch is built.
#include <gtest/gtest.h>

#include "model/configure.h"
#include "tests/connection/agent_harness.h"

namespace {

class LocalPortEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        Configure::GetInstance()->GetVpnConfig()->localPort = std::to_string(agent_harness::kLocalPort);
    }
};

const auto* const kLocalPortEnvironment = ::testing::AddGlobalTestEnvironment(new LocalPortEnvironment);

}  // namespace
