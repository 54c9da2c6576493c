#pragma once
// The development service's control endpoint (127.0.0.1:18000/_control), as the tests
// drive it: switches, reset and the log of the requests it received.
#include <string>
#include <vector>

#include "client/json_reader.h"

namespace devservice {

constexpr char kBaseUrl[] = "http://127.0.0.1:18000/";

// The body of GET /_control/<action>; empty when the service did not answer.
std::string Control(const std::string& actionAndQuery);
// Switches and state as at start, log emptied.
void Reset();
// Switches only; accounts and sessions stay.
void ResetSwitches();
// Sets switches; `query` is already URL-encoded ("delay.login=6&trailer.login=1").
bool Set(const std::string& query);
// The sequence number the next logged request gets.
int NextSeq();
// Logged requests of one endpoint from sequence number `since` on.
std::vector<JsonValue> Log(const std::string& endpoint, int since = 0);
// Waits (polling) until the log holds `count` requests of that endpoint.
std::vector<JsonValue> WaitForLog(const std::string& endpoint, size_t count, int since = 0, unsigned timeoutMs = 10000);
// A parameter of a logged request ("params", or "secret_params" for enciphered ones).
std::string Param(const JsonValue& entry, const char* list, const std::string& name);
// The deciphered secret query of a logged request, as the bytes the client sent.
std::string SecretPlain(const JsonValue& entry);
// Percent-encodes every byte but letters and digits.
std::string UrlEncode(const std::string& text);

}  // namespace devservice
