// The module of a fault address, as the last-chance report names it: the running backend's
// lookup must find the test executable itself for its own code.
#include "platform/Backend.h"
#include "platform/SysUtils.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

using namespace vcl;

namespace {

void CodeOfThisSuite() {}

} // namespace

TEST(CodeModuleTest, CodeOfTheSuiteLiesInItsOwnExecutable) {
    const void* code = reinterpret_cast<const void*>(&CodeOfThisSuite);
    const std::optional<TCodeModule> module = CodeModuleAt(code);
    ASSERT_TRUE(module.has_value());
    EXPECT_NE(module->Base, 0u);
    EXPECT_LE(module->Base, reinterpret_cast<std::uintptr_t>(code));
    ASSERT_TRUE(module->Path.has_value());
    EXPECT_EQ(FileNameOf(*module->Path).rfind("velometra_unit_tests", 0), 0u) << *module->Path;
}

TEST(CodeModuleTest, AnAddressOnTheStackLiesInNoModule) {
    int local = 0;
    EXPECT_FALSE(CodeModuleAt(&local).has_value());
}
