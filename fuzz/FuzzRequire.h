// A property a fuzz target holds: when it fails, abort, so libFuzzer keeps the input that broke it.
#pragma once
#include <cstdlib>

namespace fuzzsupport {

inline void require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace fuzzsupport
