#pragma once
#include <string>

// The current UTC time as "YYYY-MM-DDTHH:MM:SSZ".
std::string GetUtcTimeString();
