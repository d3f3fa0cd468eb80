/*
 * Checks start-up actions, assertions that report and carry on, notices logged once per place, and
 * the test for running under unit tests. The actions defined at the top add their names to one
 * shared list, which the first test compares with the expected order. They run once per process,
 * so nothing may run them before that test. The later tests capture the log and compare counts of
 * backtrace records before and after a call.
 */
#include <cstdlib>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

#include "ZorvBase/ZBAssertions.h"
#include "ZorvBase/ZBLoadAction.h"
#include "ZorvBase/ZBTesting.h"
#include "foundation/Log.h"

namespace {
// The list is built on first use, so it is ready whenever an action asks for it, whatever the
// order of static initialisation.
std::vector<std::string>& ranActions() {
    static std::vector<std::string> v;
    return v;
}
}  // namespace

// Registered by static initialisation in this order; none runs before ZBRunLoadActions.
ZB_LOAD_ACTION("first") { ranActions().push_back("first"); }
// The name is noted before the throw, which shows that the action was started. The runner has to
// catch the exception, log its text and go on to "second".
ZB_LOAD_ACTION("throws") {
    ranActions().push_back("throws");
    throw std::runtime_error("broken action");
}
ZB_LOAD_ACTION("second") {
    ranActions().push_back("second");
    // An action may register another; it runs in the same pass, after the rest.
    _ZBRegisterLoadAction("late", __FILE__, __LINE__, [] { ranActions().push_back("late"); });
}
ZB_LOAD_ACTION("third") { ranActions().push_back("third"); }

namespace {

TEST(LoadActions, RunOnceInRegistrationOrder) {
    EXPECT_TRUE(ranActions().empty());
    const auto registered = ZBRegisteredLoadActions();
    ASSERT_GE(registered.size(), 4u);
    EXPECT_EQ(registered[0].kind, "first");
    EXPECT_NE(registered[0].file.find("ZorvBaseTest.cpp"), std::string::npos);
    EXPECT_GT(registered[0].line, 0);

    fnd::LogCapture log;
    ZBRunLoadActions();
    EXPECT_EQ(ranActions(), (std::vector<std::string>{"first", "throws", "second", "third", "late"}));
    EXPECT_TRUE(log.contains("broken action"));

    // A second pass finds no action left to run, so it returns 0 and the list keeps its five
    // names.
    EXPECT_EQ(ZBRunLoadActions(), 0);
    EXPECT_EQ(ranActions().size(), 5u);
}

__attribute__((noinline)) int fallbackAfterNotReached() {
    NOTREACHED();
    return 42;  // execution goes on
}

TEST(Assertions, NotReachedRecordsLogsAndContinues) {
    fnd::LogCapture log;
    // The record count belongs to the whole process, so only the difference from this value says
    // anything.
    const std::size_t before = fnd::backtraceRecordCount();
    EXPECT_EQ(fallbackAfterNotReached(), 42);
    EXPECT_EQ(fnd::backtraceRecordCount(), before + 1);
    const auto record = fnd::lastBacktraceRecord();
    EXPECT_EQ(record.message, "NOTREACHED");
    EXPECT_NE(record.location.find("ZorvBaseTest.cpp:"), std::string::npos);
    EXPECT_FALSE(record.frames.empty());
    EXPECT_EQ(log.count("NOTREACHED"), 1u);

    ZBRecordBacktrace("NOTREACHED", 2);
    EXPECT_EQ(fnd::backtraceRecordCount(), before + 2);
}

TEST(Assertions, FailedAssertionRecordsOnlyWhenFalse) {
    fnd::LogCapture log;
    const std::size_t before = fnd::backtraceRecordCount();
    int filters = 1;
    ZB_ASSERT(filters == 1);
    EXPECT_EQ(fnd::backtraceRecordCount(), before);
    ZB_ASSERT(filters == 0);
    EXPECT_EQ(fnd::backtraceRecordCount(), before + 1);
    // The message carries the source text of the condition, so rewording the assertion above
    // changes the expected string.
    EXPECT_EQ(fnd::lastBacktraceRecord().message, "Assertion failed: filters == 0");
}

TEST(PortingNotices, LoggedOncePerSite) {
    fnd::LogCapture log;
    // Three passes through one place give one log line, and the same text from the next statement
    // gives another: 2 in all, not 4.
    for (int i = 0; i < 3; ++i) ZB_PORTING_NOTICE("printing to a file is not finished");
    ZB_PORTING_NOTICE("printing to a file is not finished");  // another site
    EXPECT_EQ(log.count("printing to a file is not finished"), 2u);
    EXPECT_TRUE(log.contains("Porting notice (") && log.contains("ZorvBaseTest.cpp:"));
}

TEST(UnitTests, DetectedFromTheEnvironment) {
    const char* saved = std::getenv("ZD_RUNNING_TESTS");
    // Copied at once, because setenv may invalidate the pointer that getenv returned. After that,
    // saved is only compared with null.
    const std::string keep = saved ? saved : "";
    ::setenv("ZD_RUNNING_TESTS", "1", 1);
    EXPECT_TRUE(isRunningUnitTests());
    ::setenv("ZD_RUNNING_TESTS", "0", 1);
    EXPECT_FALSE(isRunningUnitTests());
    ::unsetenv("ZD_RUNNING_TESTS");
    EXPECT_FALSE(isRunningUnitTests());
    // If the variable was not set at the start, the unsetenv above has already restored that
    // state.
    if (saved) ::setenv("ZD_RUNNING_TESTS", keep.c_str(), 1);
}

}  // namespace
