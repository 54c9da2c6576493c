#include "connection/xvor_pipe_protocol.h"

#include "client/json_reader.h"

namespace {

std::string Pack(const char* packtype, const std::string& content) {
    return std::string("{\"Flag\":\"xvorpipepack\",\"Packtype\":\"") + packtype + "\",\"Packcontent\":\"" +
           content + "\"}";
}

}  // namespace

std::string XVorPipeProtocol::BuildStopPack() { return Pack("0", "1"); }

std::string XVorPipeProtocol::BuildServerPack(const std::string& encodedLine) { return Pack("1", encodedLine); }

std::string XVorPipeProtocol::BuildPacModePack(bool ruleMode) { return Pack("2", ruleMode ? "1" : "0"); }

bool XVorPipeProtocol::ParseTraffic(const std::string& payload, int64_t& sent, int64_t& received) {
    JsonValue report;
    if (!ReadJsonObject(payload, report)) return false;
    if (report["Type"].AsText() != "traffic") return false;
    sent = report["SendTraffic"].AsInt64();
    received = report["RecvTraffic"].AsInt64();
    return true;
}

bool XVorPipeProtocol::ParseStatus(const std::string& payload, std::string& status, std::string& pacMode) {
    JsonValue report;
    if (!ReadJsonObject(payload, report)) return false;
    if (report["Type"].AsText() != "status") return false;
    status = report["Status"].AsText();
    pacMode = report["PacMode"].AsText();
    return true;
}
