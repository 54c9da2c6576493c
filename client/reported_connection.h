#pragma once
#include <cstdint>
#include <mutex>

class MessageSender;

// The connection the service is told of, from its connect report to its end. The caller
// of the task manager begins and ends it and posts its reports; the reports run later,
// one at a time in posting order, on the VPN worker. A connection's reports are posted
// only while it is up, and the upload timer runs only then: a connect answer starts the
// timer only when its own connection is still the one up, and the end stops it. Both
// post under one lock, so an answer that comes after the end cannot start it again.
class ReportedConnection {
public:
    // A connection begins: `postConnect` (number) posts its connect report, which carries
    // the number.
    template <typename PostConnect>
    void Begin(PostConnect&& postConnect) {
        std::lock_guard<std::mutex> guard(lock);
        ++number;
        up = true;
        postConnect(number);
    }

    // Runs `post` when a connection is up, so that nothing of a connection is posted
    // after its end; false when none is.
    template <typename Post>
    bool WhileUp(Post&& post) {
        std::lock_guard<std::mutex> guard(lock);
        if (up) post();
        return up;
    }

    // The connect answer of connection `connection`: WM_SET_UPLOAD_TIMER (1, seconds)
    // through `poster` when that connection is still the one up; otherwise nothing.
    bool StartUploadTimer(uint32_t connection, int32_t seconds, MessageSender& poster);

    // The connection ended (or none was up): WM_SET_UPLOAD_TIMER (0, 0) through `poster`.
    void End(MessageSender& poster);

private:
    std::mutex lock;
    // The latest connection begun.
    uint32_t number = 0;
    bool up = false;
};
