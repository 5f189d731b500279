// The tests' view of an editor's document.
#pragma once

#include <gtest/gtest.h>

#include "EditDocs.h"
