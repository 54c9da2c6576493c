#pragma once
#include <string>

// One visited URL reported by the proxy agent. The last three texts belong to a URL
// log, which this client does not keep; they stay empty.
class XUrlRecord {
public:
    virtual ~XUrlRecord() = default;

    std::string method;
    std::string host;
    std::string url;
    std::string protocol;
    std::string userAgent;
    std::string logTime;
    std::string logUser;
    std::string logExtra;
};
