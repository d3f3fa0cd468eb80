/*
 * Just the exact value "1" counts; unset or "true" answers false.
 */
#include "ZorvBase/ZBTesting.h"

#include <cstdlib>
#include <cstring>

bool isRunningUnitTests() {
    const char* v = std::getenv("ZD_RUNNING_TESTS");
    return v && std::strcmp(v, "1") == 0;
}
