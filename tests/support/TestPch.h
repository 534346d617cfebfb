#pragma once
// Precompiled into every test binary (see tests/CMakeLists.txt): GoogleTest
// and the standard headers most tests include. Only headers that rarely
// change belong here; a change rebuilds every test.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
