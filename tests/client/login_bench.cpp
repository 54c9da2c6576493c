// Sign-in latency against the development service (127.0.0.1:18000, started beforehand):
// 200 sign-ins, each timed from TaskManager::Login to WM_LOGIN_RESULT arriving at a
// hidden window. Prints the median and the 95th percentile. Not a test.
#include <windows.h>

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "client/messages.h"
#include "client/task_manager.h"
#include "model/configure.h"
#include "model/data_manager.h"
#include "tests/client/message_window.h"

int main() {
    curl_global_init(CURL_GLOBAL_ALL);
    constexpr int kRuns = 200;
    {
        // The inner block destroys the manager, then the window, then the store, all before
        // libcurl's global cleanup below.
        DataManager store;
        if (!store.Init()) {
            std::fprintf(stderr, "data store did not initialise\n");
            return 1;
        }
        UrlConfig config;
        // Set by hand, as this program makes no GetUrl call to fetch it.
        config.loginUrl = "http://127.0.0.1:18000/";
        store.SetUrlConfig(config);

        MessageWindow window;
        TaskManager manager(&store);
        manager.target = window.handle();
        manager.PropagateTarget();

        LARGE_INTEGER frequency;
        QueryPerformanceFrequency(&frequency);
        std::vector<double> ms;
        for (int i = 0; i < kRuns; ++i) {
            // Without this the previous sign-in's result would satisfy the wait at once.
            window.Clear();
            LARGE_INTEGER start, end;
            QueryPerformanceCounter(&start);
            manager.Login("vexatest", "vexa1234");
            // One time-out or refusal ends the run, so the figures always cover all 200 sign-ins.
            if (!window.WaitFor(WM_LOGIN_RESULT, 10000) || window.First(WM_LOGIN_RESULT).w != 1) {
                std::fprintf(stderr, "sign-in %d failed: %s\n", i, window.First(WM_LOGIN_RESULT).result.GetMessage().c_str());
                return 1;
            }
            QueryPerformanceCounter(&end);
            // Ticks to milliseconds: 50000 ticks at 10000000 a second are 5.0 ms.
            ms.push_back(1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) /
                         static_cast<double>(frequency.QuadPart));
        }
        std::sort(ms.begin(), ms.end());
        // In the sorted times the median is index 100, the upper of the two middle values, and the
        // 95th percentile is index 190, with nine slower sign-ins above it.
        std::printf("sign-ins: %d  median: %.1f ms  p95: %.1f ms  min: %.1f ms  max: %.1f ms\n", kRuns,
                    ms[kRuns / 2], ms[kRuns * 95 / 100], ms.front(), ms.back());
    }
    curl_global_cleanup();
    return 0;
}
