#pragma once
// Empty base that forbids copying; threads and managers that own threads
// derive from it.
namespace tpk::ut {

class NonCopyable {
protected:
    NonCopyable() = default;
    ~NonCopyable() = default;

public:
    NonCopyable(const NonCopyable&) = delete;
    NonCopyable& operator=(const NonCopyable&) = delete;
};

}  // namespace tpk::ut
