// The instruments' reading in words, as screen readers get it on every backend.
#include "platform/Controls.h"

#include <gtest/gtest.h>

using namespace vcl;

TEST(ReadingTextTest, NameThenValuePaddedToTheWidestValueOfTheRange) {
    const struct {
        const char16_t* Name;
        const char16_t* ValueText;
        double Value;
        double Minimum;
        double Maximum;
        const char16_t* Text;
    } cases[] = {
        {u"Tank", u"400 L", 400, 0, 800, u"Tank: 400 L"},
        {u"Tank", u"5 L", 5, 0, 800, u"Tank: 5 L  "},
        {u"Dial", u"", 0, 0, 99, u"Dial "},
        {u"", u"7", 7, 0, 100, u"7  "},
        {u"", u"", 0, 0, 0, u""},
        // The sign counts as a digit; a value beyond the range pads nothing.
        {u"Dial", u"3", 3, -10, 5, u"Dial: 3  "},
        {u"Dial", u"-10", -10, -10, 5, u"Dial: -10"},
        {u"Dial", u"1000", 1000, 0, 100, u"Dial: 1000"},
        // Widths are those of the values rounded to whole numbers.
        {u"Dial", u"9.6", 9.6, 0, 10, u"Dial: 9.6"},
        {u"Dial", u"9.4", 9.4, 0, 10, u"Dial: 9.4 "},
    };
    for (const auto& c : cases) {
        TAccessibleState state;
        state.Name = c.Name;
        state.ValueText = c.ValueText;
        state.Value = c.Value;
        state.Minimum = c.Minimum;
        state.Maximum = c.Maximum;
        EXPECT_EQ(ReadingText(state), c.Text)
            << c.Value << " in " << c.Minimum << ".." << c.Maximum;
    }
}
