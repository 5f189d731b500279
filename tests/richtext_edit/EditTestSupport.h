// The tests' view of an editor's document.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "EditDocs.h"

namespace edittest {

// Runs f and expects it to raise the document error with that message.
inline void ExpectThrows(const std::function<void()>& f, const std::string& message) {
    try {
        f();
        ADD_FAILURE() << "expected \"" << message << "\"";
    } catch (const EDocViewError& e) {
        EXPECT_EQ(std::string(e.what()), message);
    }
}

}  // namespace edittest
