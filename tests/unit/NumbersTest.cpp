// The number rules every handler relies on.
#include "platform/Forms.h"
#include "platform/SysUtils.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

using namespace vcl;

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
    EXPECT_EQ(Round(-9223372036854775808.0), INT64_MIN);
}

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

TEST(CheckedArithmeticTest, OverflowRaisesIntegerOverflow) {
    EXPECT_EQ(CheckedAdd(INT_MAX - 1, 1), INT_MAX);
    EXPECT_EQ(CheckedSub(INT_MIN + 1, 1), INT_MIN);
    EXPECT_EQ(CheckedMul(-1, INT_MAX), -INT_MAX);
    const std::function<void()> overflows[] = {
        [] { CheckedAdd(INT_MAX, 1); }, [] { CheckedSub(INT_MIN, 1); },
        [] { CheckedMul(INT_MIN, -1); }, [] { CheckedNeg(INT_MIN); },
        [] { CheckedMul(65536, 65536); }};
    for (const auto& f : overflows) {
        try {
            f();
            ADD_FAILURE() << "no overflow raised";
        } catch (const EIntOverflow& e) {
            EXPECT_EQ(e.Message(), u"Integer overflow");
        }
    }
}

TEST(CheckedArithmeticTest, StoreCheckedAddKeepsTheWrappedSum) {
    std::int32_t target = 0;
    EXPECT_THROW(StoreCheckedAdd(target, INT_MAX, 2), EIntOverflow);
    EXPECT_EQ(target, INT_MIN + 1);
}

TEST(CheckedArithmeticTest, NarrowingOutsideInt32IsARangeError) {
    EXPECT_EQ(RangeChecked(INT32_MAX), INT32_MAX);
    EXPECT_EQ(RangeChecked(INT32_MIN), INT32_MIN);
    try {
        RangeChecked(static_cast<std::int64_t>(INT32_MAX) + 1);
        ADD_FAILURE();
    } catch (const ERangeError& e) {
        EXPECT_EQ(e.Message(), u"Range check error");
    }
    EXPECT_THROW(RangeChecked(static_cast<std::int64_t>(INT32_MIN) - 1), ERangeError);
}

TEST(CheckedDivideTest, TrapsLikeTheFloatingPointEnvironment) {
    EXPECT_DOUBLE_EQ(CheckedDivide(1.0, 4.0), 0.25);
    EXPECT_THROW(CheckedDivide(1.0, 0.0), EZeroDivide);
    EXPECT_THROW(CheckedDivide(-3.0, 0.0), EZeroDivide);
    EXPECT_THROW(CheckedDivide(0.0, 0.0), EInvalidOp);
    EXPECT_THROW(CheckedDivide(1e308, 1e-10), EOverflow);
    try {
        CheckedDivide(2.0, 0.0);
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"Floating point division by zero");
    }
    try {
        CheckedDivide(1e308, 1e-308);
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"Floating point overflow");
    }
}

TEST(IntToStrTest, DecimalWithoutGrouping) {
    EXPECT_EQ(IntToStr(0), u"0");
    EXPECT_EQ(IntToStr(-5), u"-5");
    EXPECT_EQ(IntToStr(1234567), u"1234567");
    EXPECT_EQ(IntToStr(INT32_MIN), u"-2147483648");
}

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
