// One way to name the rows of a test table: the same name becomes the row's test name and is
// what GoogleTest prints for the row, instead of its bytes.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace testing_support {

template <class TRow>
concept CNamedRow = requires(const TRow& row) {
    row.Label;
}
|| requires(const TRow& row) {
    row.Name;
};

// A row's name: its Label, or its Name when it has no Label.
template <CNamedRow TRow> std::string RowName(const TRow& row) {
    if constexpr (requires { row.Label; })
        return std::string(row.Label);
    else
        return std::string(row.Name);
}

// Prints a row by its name. A test file brings it in beside its row types with
// `using testing_support::PrintTo;`, where GoogleTest looks for it.
template <CNamedRow TRow> void PrintTo(const TRow& row, std::ostream* out) {
    *out << RowName(row);
}

// The test-name generator of a table of named rows.
struct TRowNames {
    template <class TRow> std::string operator()(const ::testing::TestParamInfo<TRow>& info) const {
        return RowName(info.param);
    }
};

// The test-name generator of a table of DPIs: At96, At144.
struct TDpiNames {
    std::string operator()(const ::testing::TestParamInfo<int>& info) const {
        return "At" + std::to_string(info.param);
    }
};

} // namespace testing_support
