#pragma once

// A process-wide object created on first use. The first use happens on the user-interface
// thread before any worker exists, so creation takes no lock.
template <typename T>
class xsingleton {
public:
    static T* GetInstance() {
        if (instance == nullptr) instance = new T();
        return instance;
    }
    // For objects with an end (the facade); the rest live until the process ends.
    static void DestroyInstance() {
        delete instance;
        instance = nullptr;
    }
    static bool Exists() { return instance != nullptr; }

protected:
    xsingleton() = default;
    ~xsingleton() = default;

private:
    static inline T* instance = nullptr;
};
