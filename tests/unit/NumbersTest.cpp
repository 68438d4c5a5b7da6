// The number rules every handler relies on.
#include "TestNames.h"
#include "platform/Forms.h"
#include "platform/SysUtils.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>

using namespace vcl;

using testing_support::PrintTo;
using testing_support::TRowNames;

// Only an exact tie looks at the parity of the neighbour: 2.5 gives 2 and 3.5 gives 4, while
// 2.4999 and 2.5001 simply go to the nearest integer. The last row is a true tie as well, since a
// double near 1e15 can still hold a half, and it falls to the even 1000000000000000.
TEST(RoundTest, TiesGoToEven) {
    const struct {
        double In;
        std::int64_t Out;
    } cases[] = {{2.5, 2},    {3.5, 4},    {-2.5, -2}, {106.5, 106},
                 {0.5, 0},    {1.5, 2},    {-0.5, 0},  {-1.5, -2},
                 {2.4999, 2}, {2.5001, 3}, {-7.0, -7}, {1e15 + 0.5, 1000000000000000}};
    for (const auto& c : cases)
        EXPECT_EQ(Round(c.In), c.Out) << c.In;
}

// 9.3e18 lies just past 2^63, about 9.223e18, so no 64-bit result exists for it; infinity and NaN
// must end in the same error instead of an arbitrary integer.
TEST(RoundTest, BeyondTheInt64RangeIsAnInvalidOperation) {
    for (const double bad : {9.3e18, -9.3e18, std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN()}) {
        try {
            Round(bad);
            ADD_FAILURE() << bad << " was rounded";
        } catch (const EInvalidOp& e) {
            EXPECT_EQ(e.Message(), u"Invalid floating point operation");
        }
    }
    // The lower end belongs to the range: -2^63 is exact as a double and equals INT64_MIN, so a
    // bounds check must let it through.
    EXPECT_EQ(Round(-9223372036854775808.0), INT64_MIN);
}

// Unlike Round, a half moves away from zero on both sides: 221 * 144 / 96 is 331.5 and gives 332,
// 5 / 2 gives 3, and -3 / 2 gives -2. A zero divisor returns -1 instead of raising. The INT_MAX
// row needs an intermediate product wider than 32 bits, because only the final quotient fits
// again.
TEST(MulDivTest, RoundsHalvesAwayFromZero) {
    const struct {
        std::int32_t A, B, C, Out;
    } cases[] = {
        {221, 144, 96, 332},      {8, 144, 96, 12}, {387, 144, 96, 581}, {-12, 144, 96, -18},
        {-12, 120, 96, -15},      {3, 1, 2, 2},     {-3, 1, 2, -2},      {5, 1, 2, 3},
        {10, 96, 72, 13},         {8, 120, 72, 13}, {12, 120, 72, 20},   {1, 1, 0, -1},
        {INT_MAX, 2, 2, INT_MAX},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MulDiv(c.A, c.B, c.C), c.Out) << c.A << "*" << c.B << "/" << c.C;
}

// The first three results sit at or next to the limits and must pass, which keeps the checks from
// being too strict.
TEST(CheckedArithmeticTest, OverflowRaisesIntegerOverflow) {
    EXPECT_EQ(CheckedAdd(INT_MAX - 1, 1), INT_MAX);
    EXPECT_EQ(CheckedSub(INT_MIN + 1, 1), INT_MIN);
    EXPECT_EQ(CheckedMul(-1, INT_MAX), -INT_MAX);
    // Negating INT_MIN, or multiplying it by -1, gives 2^31, one more than INT_MAX. 65536 * 65536
    // is 2^32, whose low 32 bits are all zero, so a check that only looked at the sign of the
    // wrapped product would miss it.
    const std::function<void()> overflows[] = {
        [] { CheckedAdd(INT_MAX, 1); }, [] { CheckedSub(INT_MIN, 1); },
        [] { CheckedMul(INT_MIN, -1); }, [] { CheckedNeg(INT_MIN); },
        [] { CheckedMul(65536, 65536); },
        // The rectangle helpers' sums: a centre and an inset.
        [] {
            // Left + Right is 2^31 here. The midpoint itself would fit, but the sum on the way to
            // it must raise.
            CheckedCenter(TRect{1, 0, INT_MAX, 0});
        },
        [] {
            // The same for the vertical pair, downwards: INT_MIN + -1.
            CheckedCenter(TRect{0, INT_MIN, 0, -1});
        },
        [] {
            // Left moves inwards by 5 and passes INT_MAX.
            CheckedInset(TRect{INT_MAX - 1, 0, 10, 10}, 5, 0);
        },
        [] {
            // Bottom moves up by 5 and passes INT_MIN.
            CheckedInset(TRect{0, 0, 10, INT_MIN + 2}, 0, 5);
        }};
    for (const auto& f : overflows) {
        try {
            f();
            ADD_FAILURE() << "no overflow raised";
        } catch (const EIntOverflow& e) {
            EXPECT_EQ(e.Message(), u"Integer overflow");
        }
    }
}

// The target is written even though the call throws: INT_MAX + 2 wraps by 2^32 to -2147483647,
// which is INT_MIN + 1. A version that threw before storing would leave 0 here.
TEST(CheckedArithmeticTest, StoreCheckedAddKeepsTheWrappedSum) {
    std::int32_t target = 0;
    EXPECT_THROW(StoreCheckedAdd(target, INT_MAX, 2), EIntOverflow);
    EXPECT_EQ(target, INT_MIN + 1);
}

TEST(CheckedArithmeticTest, NarrowingOutsideInt32IsARangeError) {
    EXPECT_EQ(RangeChecked(INT32_MAX), INT32_MAX);
    EXPECT_EQ(RangeChecked(INT32_MIN), INT32_MIN);
    try {
        // The cast comes before the + 1, so the sum is formed in 64 bits and reaches the function
        // as 2147483648; in 32 bits it would already overflow in the test.
        RangeChecked(static_cast<std::int64_t>(INT32_MAX) + 1);
        ADD_FAILURE();
    } catch (const ERangeError& e) {
        EXPECT_EQ(e.Message(), u"Range check error");
    }
    EXPECT_THROW(RangeChecked(static_cast<std::int64_t>(INT32_MIN) - 1), ERangeError);
}

// Each case either divides or must raise the named error with its message: a case that
// should trap fails when nothing is thrown.
enum class TTrap { None, ZeroDivide, InvalidOp, Overflow };

struct TDivideCase {
    const char* Name;
    double Dividend;
    double Divisor;
    TTrap Trap;
    double Quotient; // when nothing traps
};

class CheckedDivideTest : public ::testing::TestWithParam<TDivideCase> {};

// Each handler checks the expected trap as well as the message, so an error of the wrong kind
// fails the case too.
TEST_P(CheckedDivideTest, TrapsLikeTheFloatingPointEnvironment) {
    const TDivideCase& c = GetParam();
    if (c.Trap == TTrap::None) {
        EXPECT_EQ(CheckedDivide(c.Dividend, c.Divisor), c.Quotient);
        return;
    }
    try {
        const double q = CheckedDivide(c.Dividend, c.Divisor);
        ADD_FAILURE() << "nothing raised; the quotient was " << q;
    } catch (const EZeroDivide& e) {
        EXPECT_EQ(c.Trap, TTrap::ZeroDivide);
        EXPECT_EQ(e.Message(), u"Floating point division by zero");
    } catch (const EInvalidOp& e) {
        EXPECT_EQ(c.Trap, TTrap::InvalidOp);
        EXPECT_EQ(e.Message(), u"Invalid floating point operation");
    } catch (const EOverflow& e) {
        EXPECT_EQ(c.Trap, TTrap::Overflow);
        EXPECT_EQ(e.Message(), u"Floating point overflow");
    }
}

constexpr double kInf = std::numeric_limits<double>::infinity();

// A zero divisor alone does not decide the error: 2 / 0 is a division by zero, but 0 / 0 is an
// invalid operation. Likewise an infinite dividend passes through when divided by 2 and traps only
// against another infinity. 1e308 / 1e-10 would be 1e318, beyond the largest double of about
// 1.8e308.
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckedDivideTest,
    ::testing::Values(TDivideCase{"Plain", 1.0, 4.0, TTrap::None, 0.25},
                      TDivideCase{"NegativeByPositive", -3.0, 2.0, TTrap::None, -1.5},
                      // Underflow does not trap: the quotient goes to a denormal or to zero.
                      TDivideCase{"Underflow", 1e-308, 1e10, TTrap::None, 1e-318},
                      TDivideCase{"UnderflowToZero", 1e-308, 1e300, TTrap::None, 0.0},
                      TDivideCase{"InfinityByNumber", kInf, 2.0, TTrap::None, kInf},
                      TDivideCase{"PositiveByZero", 2.0, 0.0, TTrap::ZeroDivide, 0},
                      TDivideCase{"NegativeByZero", -3.0, 0.0, TTrap::ZeroDivide, 0},
                      TDivideCase{"ZeroByZero", 0.0, 0.0, TTrap::InvalidOp, 0},
                      TDivideCase{"InfinityByInfinity", kInf, -kInf, TTrap::InvalidOp, 0},
                      TDivideCase{"NaN", std::nan(""), 1.0, TTrap::InvalidOp, 0},
                      TDivideCase{"OverflowBySmallDivisor", 1e308, 1e-10, TTrap::Overflow, 0},
                      TDivideCase{"OverflowByTinyDivisor", 1e308, 1e-308, TTrap::Overflow, 0},
                      TDivideCase{"NegativeOverflow", -1e308, 1e-308, TTrap::Overflow, 0}),
    TRowNames());

// INT64_MIN has no positive counterpart in 64 bits, so a conversion that negates first and then
// collects digits would break on it.
TEST(IntToStrTest, DecimalWithoutGrouping) {
    EXPECT_EQ(IntToStr(0), u"0");
    EXPECT_EQ(IntToStr(-5), u"-5");
    EXPECT_EQ(IntToStr(1234567), u"1234567");
    EXPECT_EQ(IntToStr(INT32_MIN), u"-2147483648");
    EXPECT_EQ(IntToStr(INT64_MIN), u"-9223372036854775808");
    EXPECT_EQ(IntToStr(INT64_MAX), u"9223372036854775807");
}

// The directory goes before the cut at the dot, otherwise "./build/velo.metra.exe" would end at
// its leading dot. The first character keeps its case, so "aBC" becomes "abc", not "Abc".
TEST(TitleTest, FileNameCutAtFirstDotAndLowerCasedAfterTheFirstCharacter) {
    const struct {
        const char* Path;
        const char16_t* Title;
    } cases[] = {{"Velometra", u"Velometra"},
                 {"/usr/bin/Velometra", u"Velometra"},
                 {"C:\\Programs\\VELOMETRA.EXE", u"Velometra"},
                 {"./build/velo.metra.exe", u"velo"},
                 {"aBC", u"abc"}};
    for (const auto& c : cases)
        EXPECT_EQ(TitleFromExeName(c.Path), c.Title) << c.Path;
}

// Both separators count in the same path, whichever comes last. A path ending in one has an empty
// name, and a path without any is returned whole.
TEST(FileNameTest, WhatFollowsTheLastSlashOrBackslash) {
    const struct {
        const char* Path;
        const char* Name;
    } cases[] = {{"/usr/lib/libQt6Core.so.6", "libQt6Core.so.6"},
                 {"C:\\Program Files\\Velometra\\Velometra.exe", "Velometra.exe"},
                 {"C:/mixed\\dir/file.dll", "file.dll"},
                 {"Velometra", "Velometra"},
                 {"/usr/bin/", ""},
                 {"dir\\", ""},
                 {"", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(FileNameOf(c.Path), c.Name) << c.Path;
}

// The last character is compared by its code: "/" is 0x2F, just above "." at 0x2E, and gets a full
// stop, while "-" at 0x2D does not. An empty message has no last character and stays empty.
TEST(ReportTextTest, FullStopAddedOnlyAfterCharactersAboveIt) {
    const struct {
        const char16_t* Message;
        const char16_t* Shown;
    } cases[] = {{u"Integer overflow", u"Integer overflow."},
                 {u"Done.", u"Done."},
                 {u"", u""},
                 {u"Value (5)", u"Value (5)"}, // ")" sorts before "."
                 {u"Path /", u"Path /."},      // "/" sorts after "."
                 {u"Ends with -", u"Ends with -"}};
    for (const auto& c : cases)
        EXPECT_EQ(TApplication::ReportText(Exception(c.Message)), c.Shown);
}
