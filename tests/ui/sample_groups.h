#pragma once
// Server groups for the window tests and the look programs.
#include <string>
#include "model/server_group.h"

// A server group whose server is a loopback port; `available`: its server is valid.
inline ServerGroupA Group(const std::string& id, const std::string& name, const std::string& vip = "0",
                          bool available = true) {
    SServer server;
    server.SetHost("127.0.0.1");
    server.SetPorts("18599");
    server.SetId("s-" + id);
    server.SetValid(available);
    ServerGroupA group;
    group.SetGroupId(id);
    group.SetGroupName(name);
    group.SetVip(vip);
    group.SetImageUrl("http://127.0.0.1:18000/images/" + id + ".png");
    group.SetServer(server);
    group.SetValid(true);
    return group;
}
