// Paths in the system's temporary folder that belong to this process: the
// same test program run twice at once on one machine (two builds, a timing
// run beside a development one) never writes over the other's files.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

namespace testsupport {

inline std::string TempPath(const std::string& name) {
    return ::testing::TempDir() + "quorva" + std::to_string(::getpid()) + "_" + name;
}

}  // namespace testsupport
