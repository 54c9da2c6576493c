#pragma once

class XTask;

// Hands a task to one worker; which one is the posting function's choice.
using PostFunction = void (*)(XTask* task);

class TaskPoster {
public:
    explicit TaskPoster(PostFunction function) : postFunction(function) {}
    virtual ~TaskPoster() = default;

    PostFunction postFunction;
};
