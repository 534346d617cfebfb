#pragma once
// Local sign-in: the two local users, one per local player, and the listeners
// told about a user whose sign-in state changed. There is no sign-in dialog:
// both users exist from start-up, named after the logged-in user (user 1 gets
// "-1" appended), each with a fresh GUID as id, and every listener registered
// before the first frame hears about each user once in that frame.
// Process-wide singleton created by the framework set-up; main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "base/handles/Singleton.h"

namespace xgs::user {

// One local user as listeners see it; owned by the sign-in manager.
struct SigninUser {
    // Bits 0 and 1: a change not yet notified.
    uint8_t changeBits = 0;
    uint8_t status[2] = {0, 0};
    // Local users stay signed in for the whole run; a listener that follows
    // sign-outs (the online facade) reads this.
    uint8_t signedIn = 1;
    std::u16string name;
    std::string id;  // GUID text, lower-case 8-4-4-4-12 hexadecimal
};

}  // namespace xgs::user

namespace xgs::platform {

class SigninManager_Impl {
public:
    static constexpr int32_t kUserCount = 2;

    // userName: the logged-in user's name (empty when unknown).
    explicit SigninManager_Impl(const std::u16string& userName);
    virtual ~SigninManager_Impl() = default;

    const user::SigninUser& GetUser(int32_t index) const { return m_users[index == 1 ? 1 : 0]; }

    // "{XXXXXXXX-XXXX-...}" as the OS gives it, to the id form; empty (with a
    // trace line) when the text is not a GUID.
    static std::string GuidToId(const std::string& guidText);

protected:
    user::SigninUser m_users[kUserCount];
};

}  // namespace xgs::platform

namespace xgs::user {

class SigninManager : public platform::SigninManager_Impl, public tpk::ut::Singleton<SigninManager> {
public:
    using Callback = void (*)(SigninUser* user, void* userData);

    explicit SigninManager(const std::u16string& userName) : SigninManager_Impl(userName) {}

    void AddListener(Callback callback, void* userData);
    // Removes every entry with that callback.
    void RemoveListener(Callback callback);
    // Once a frame, before the controller update: tells every listener about
    // each user with unnotified changes, then clears them. Listeners may add
    // or remove listeners while being told; the walk uses the list as it was.
    void Update();

private:
    struct Listener {
        Callback callback;
        void* userData;
    };
    std::vector<Listener> m_listeners;
};

}  // namespace xgs::user
