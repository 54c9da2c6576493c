#pragma once
// Holds the pool's workers, as workers slow to wake would be: while held they take no task
// (a state other than running), and tasks posted meanwhile wait in their queues.
#include "client/task_runners.h"
#include "foundation/task_runner.h"

inline void HoldPoolRunners(bool hold) {
    for (int i = TaskRunnerManager::kFirstPoolRunner; i <= TaskRunnerManager::kLastPoolRunner; ++i) {
        if (hold) TaskRunnerManager::runners[i]->state = 2;
        else TaskRunnerManager::runners[i]->BaseTaskRunner::Start();
    }
}
