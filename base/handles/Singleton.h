#pragma once
// Base of every process-wide manager: one instance pointer per class T, null
// when there is none. Not synchronised: the Application creates and destroys
// managers on the main thread.
#include <new>

namespace tpk::ut {

template <typename T>
class Singleton {
public:
    virtual ~Singleton() = default;

    // Deletes any earlier instance, then constructs a new one.
    template <typename... Args>
    static T* CreateInstance(Args&&... args) {
        DestroyInstance();
        s_instance = new (std::nothrow) T(static_cast<Args&&>(args)...);
        return s_instance;
    }
    static T* GetInstance() { return s_instance; }
    static void DestroyInstance() {
        T* old = s_instance;
        s_instance = nullptr;
        delete old;
    }

protected:
    Singleton() = default;

private:
    static inline T* s_instance = nullptr;
};

}  // namespace tpk::ut
