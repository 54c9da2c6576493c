/*
 * Holds a server group as the plain text fields it was given, together with its own copy of one
 * chosen server. Setters store the text without checking it, and only two derived questions are
 * answered here: whether the group can be used, from the server, and whether it is open to non-VIP
 * users, from the vip text. Copies are complete and independent, which lets the list code hand
 * groups out by value.
 */
#pragma once
#include <string>

#include "model/model_base.h"
#include "model/server.h"

// A server group and the one server chosen for it. The group is available when that
// server is valid, and free unless its "vip" text is exactly "1".
class ServerGroupA : public ModelBase {
public:
    ServerGroupA() = default;
    ServerGroupA(const ServerGroupA&) = default;
    ServerGroupA& operator=(const ServerGroupA&) = default;

    virtual void SetGroupId(const std::string& text) { groupId = text; }
    virtual void SetVip(const std::string& text) { vip = text; }
    virtual void SetGroupName(const std::string& text) { groupName = text; }
    virtual void SetSsr(const std::string& text) { ssr = text; }
    virtual void SetCheckConn(const std::string& text) { checkConn = text; }
    virtual void SetImageUrl(const std::string& text) { imageUrl = text; }
    virtual void SetImagePath(const std::string& text) { imagePath = text; }
    virtual void SetImageTempPath(const std::string& text) { imageTempPath = text; }
    virtual std::string GetGroupId() const { return groupId; }
    virtual std::string GetVip() const { return vip; }
    virtual std::string GetGroupName() const { return groupName; }
    virtual std::string GetSsr() const { return ssr; }
    virtual std::string GetCheckConn() const { return checkConn; }
    virtual std::string GetImageUrl() const { return imageUrl; }
    virtual std::string GetImagePath() const { return imagePath; }
    virtual std::string GetImageTempPath() const { return imageTempPath; }

    void SetServer(const SServer& chosen) { server = chosen; }
    // Refers to the group's own server, so a change made through it can change the result of
    // IsAvailable. The reference lasts only as long as this group object.
    SServer& GetServerRef() { return server; }
    const SServer& GetServerRef() const { return server; }

    bool IsAvailable() const { return server.IsValid(); }
    // Reads the field and not GetVip(), so overriding that getter does not change the result. An
    // empty text, "0" and "01" all count as free.
    bool IsFree() const { return vip != "1"; }

private:
    std::string groupId;
    std::string vip;
    std::string groupName;
    std::string ssr;
    std::string checkConn;
    std::string imageUrl;
    std::string imagePath;
    std::string imageTempPath;
    SServer server;
};
