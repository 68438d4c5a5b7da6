// The module of a fault address, as the last-chance report names it, in the browser: an
// exception's address is an offset into the one module there is, the page's .wasm.
#include "platform/Application.h"
#include "platform/Backend.h"
#include "platform/SysUtils.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

using namespace vcl;

TEST(WebCodeModuleTest, AnExceptionsAddressLiesInThePagesModule) {
    const Exception error(u"Integer overflow");
    ASSERT_NE(error.Address(), nullptr);
    const std::optional<TCodeModule> module = CodeModuleAt(error.Address());
    ASSERT_TRUE(module.has_value());
    ASSERT_TRUE(module->Path.has_value());
    EXPECT_EQ(*module->Path, "Velometra.wasm");
    EXPECT_EQ(module->Base, 0u);
    // An offset into the module's bytes, not the runtime's mark for a line of its script.
    EXPECT_LT(reinterpret_cast<std::uintptr_t>(error.Address()), std::uintptr_t{0x80000000u});
}

TEST(WebCodeModuleTest, TheLastChanceReportNamesTheModuleAndTheOffset) {
    const TApplication application(ProgramPath(nullptr));
    const EIntOverflow error(u"Integer overflow");
    const std::string text = StringToUtf8(application.FatalReportText(error));
    char offset[32];
    std::snprintf(
        offset, sizeof offset, "%016llX",
        static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(error.Address())));
    EXPECT_EQ(text, std::string("Exception EIntOverflow in module Velometra.wasm at ") + offset +
                        ".\r\nInteger overflow.\r\n");
    EXPECT_EQ(StringToUtf8(application.Title()), "Velometra");
}
