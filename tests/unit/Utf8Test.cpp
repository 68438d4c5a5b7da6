// Texts cross between UTF-8 (the program's path, the contact address built in, exception
// messages) and the UTF-16 the components use.
#include "TestNames.h"
#include "platform/Forms.h"
#include "platform/SysUtils.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using testing_support::PrintTo;
using testing_support::TRowNames;
using vcl::String;

// Prints texts as code units, so a failure shows which unit is wrong.
std::string Units(const String& text) {
    std::string out;
    for (const char16_t unit : text)
        out += (out.empty() ? "" : " ") + std::to_string(static_cast<unsigned>(unit));
    return out;
}
std::string Bytes(const std::string& text) {
    std::string out;
    for (const char byte : text)
        out += (out.empty() ? "" : " ") + std::to_string(static_cast<unsigned char>(byte));
    return out;
}

struct TUtf8Case {
    const char* Label;
    std::string Utf8;
    String Utf16;
};

// Texts that are the same in both forms: each converts to the other exactly.
const TUtf8Case kRoundTrips[] = {
    {"Empty", "", u""},
    {"Ascii", "Velometra", u"Velometra"},
    {"NulInside", std::string("a\0b", 3), String(u"a\0b", 3)},
    {"ContactAddress", "zo\xC3\xAB.m\xC3\xBCller@scuola-perch\xC3\xA9.example",
     u"zo\u00EB.m\u00FCller@scuola-perch\u00E9.example"},
    {"TwoByteEnds", "\xC2\x80\xDF\xBF", u"\u0080\u07FF"},
    {"ThreeByteEnds", "\xE0\xA0\x80\xEF\xBF\xBF", u"\u0800\uFFFF"},
    {"AroundTheSurrogates", "\xED\x9F\xBF\xEE\x80\x80", u"\uD7FF\uE000"},
    {"Euro", "30 \xE2\x82\xAC", u"30 \u20AC"},
    // Outside the BMP: four bytes, a surrogate pair.
    {"FirstBeyondTheBmp", "\xF0\x90\x80\x80", u"\U00010000"},
    {"Emoji", "ok \xF0\x9F\x98\x80!", u"ok \U0001F600!"},
    {"LastCodePoint", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
    {"ProgramPath", "/home/zo\xC3\xAB/\xF0\x9D\x92\xB1\xC3\xA9lometra",
     u"/home/zo\u00EB/\U0001D4B1\u00E9lometra"},
    // An unpaired surrogate (Windows file names may hold one) keeps its three-byte form both
    // ways, so such a path comes back as it went.
    {"LoneHighSurrogate", "a\xED\xA0\x80", String(u"a") + char16_t(0xD800)},
    {"LoneLowSurrogate", "\xED\xB0\x80z", String(1, char16_t(0xDC00)) + u"z"},
    {"PairInTheWrongOrder", "\xED\xB0\x80\xED\xA0\x80", String{char16_t(0xDC00), char16_t(0xD800)}},
};

class Utf8RoundTripTest : public ::testing::TestWithParam<TUtf8Case> {};

TEST_P(Utf8RoundTripTest, EachFormConvertsToTheOther) {
    const TUtf8Case& c = GetParam();
    EXPECT_EQ(Units(vcl::Utf8ToString(c.Utf8)), Units(c.Utf16));
    EXPECT_EQ(Bytes(vcl::StringToUtf8(c.Utf16)), Bytes(c.Utf8));
}

INSTANTIATE_TEST_SUITE_P(Texts, Utf8RoundTripTest, ::testing::ValuesIn(kRoundTrips), TRowNames());

// Bytes that are no UTF-8: each one that cannot start a character becomes one U+FFFD, and the
// text around it is kept.
const TUtf8Case kInvalid[] = {
    {"LoneContinuationByte", "a\x80z", u"a\uFFFDz"},
    {"BytesNeverUsed", "\xFE\xFF", u"\uFFFD\uFFFD"},
    {"TwoByteCutAtTheEnd", "ab\xC3", u"ab\uFFFD"},
    {"ThreeByteCutAtTheEnd", "\xE2\x82", u"\uFFFD\uFFFD"},
    {"FourByteCutAtTheEnd", "x\xF0\x9F\x98", u"x\uFFFD\uFFFD\uFFFD"},
    // A lead byte whose sequence breaks off keeps the character that follows it.
    {"LeadByteBeforeAscii",
     "\xC3"
     "A",
     u"\uFFFDA"},
    {"LeadByteBeforeAnotherLead", "\xE2\xC3\xA9", u"\uFFFD\u00E9"},
    // Longer forms than a code point needs are no character: an overlong "/" stays no slash.
    {"OverlongSlash", "\xC0\xAF", u"\uFFFD\uFFFD"},
    {"OverlongThreeByteSlash", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
    {"OverlongFourByte", "\xF0\x8F\xBF\xBF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    // Beyond U+10FFFF there are no code points to encode.
    {"BeyondTheLastCodePoint", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
};

class Utf8InvalidTest : public ::testing::TestWithParam<TUtf8Case> {};

TEST_P(Utf8InvalidTest, BecomesReplacementCharacters) {
    EXPECT_EQ(Units(vcl::Utf8ToString(GetParam().Utf8)), Units(GetParam().Utf16));
}

INSTANTIATE_TEST_SUITE_P(Bytes, Utf8InvalidTest, ::testing::ValuesIn(kInvalid), TRowNames());

// The conversions where the program makes them: an error's message, shown in the report, and
// the title taken from the program's path.
TEST(Utf8UseTest, ExceptionMessagesReachTheReportUnchanged) {
    const String message = u"Troppo pieno: 800 L \u2265 capacit\u00E0 \U0001F6B0";
    const vcl::Exception own(message);
    EXPECT_EQ(vcl::Utf8ToString(own.what()), message);
    EXPECT_EQ(Units(vcl::TApplication::ReportText(own)), Units(message + u"."));
    // A library's error carries UTF-8 in what().
    const std::runtime_error library("perch\xC3\xA9 \xF0\x9F\x98\x80");
    EXPECT_EQ(Units(vcl::TApplication::ReportText(library)),
              Units(String(u"perch\u00E9 \U0001F600") + u"."));
}

TEST(Utf8UseTest, TheTitleKeepsTheFirstCharacterWholeAndLowersTheRest) {
    EXPECT_EQ(Units(vcl::TitleFromExeName("/home/zo\xC3\xAB/\xF0\x9D\x92\xB1"
                                          "ELOMETRA.bin")),
              Units(u"\U0001D4B1elometra"));
    EXPECT_EQ(Units(vcl::TitleFromExeName("C:\\Programmi\\\xC3\x89LOMETRA.exe")),
              Units(u"\u00C9lometra"));
}

} // namespace
