#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

namespace test_support {

// Collects the values that differ from what a check wants, for one report.
class Mismatches {
public:
    template <class T, class U>
    void Expect(const char* name, const T& got, const U& want) {
        if (!(got == want)) {
            text << name << " is " << got << ", wants " << want << "\n";
        }
    }
    void Fail(const std::string& what) { text << what << "\n"; }
    std::string Text() const { return text.str(); }

private:
    std::ostringstream text;
};

// Runs `check` in a copy of this test binary started anew, where no other test ran before it and every
// static still holds its initial value. Passes when `check` reports nothing; its report is the failure text.
template <class Check>
void ExpectInFreshProcess(Check check) {
    // "threadsafe" starts the child by exec, not a bare fork of this process and its statics.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Mismatches m;
            check(m);
            const std::string report = m.Text();
            std::fputs(report.c_str(), stderr);
            std::exit(report.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace test_support
