#pragma once
// Whether the process runs under the test suite (ZD_RUNNING_TESTS=1, which
// ./test sets): code that would otherwise reach outside the process (opening
// windows at launch, asking for updates) stays quiet then.

bool isRunningUnitTests();
