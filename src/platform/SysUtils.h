// Errors and the program's number rules: checked 32-bit arithmetic, Round, MulDiv, IntToStr.
#pragma once

#include "platform/Types.h"

#include <cstdint>
#include <exception>
#include <string>

namespace vcl {

// The root of every error the program raises. The message is what the error report shows.
class Exception : public std::exception {
  public:
    explicit Exception(String message);
    const String& Message() const { return FMessage; }
    // The class name that the start-up failure report prints.
    virtual const char* ClassName() const { return "Exception"; }
    const char* what() const noexcept override { return FUtf8.c_str(); }
    // Where the error was raised, as an address inside the program's code.
    const void* Address() const { return FAddress; }

  private:
    String FMessage;
    std::string FUtf8;
    const void* FAddress;
};

// A class head cannot take its names in parentheses.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define VCL_EXCEPTION(Name, Base)                                                                  \
    class Name : public Base {                                                                     \
      public:                                                                                      \
        using Base::Base;                                                                          \
        const char* ClassName() const override { return #Name; }                                   \
    }
// NOLINTEND(bugprone-macro-parentheses)

VCL_EXCEPTION(EExternal, Exception);
VCL_EXCEPTION(EIntError, EExternal);
VCL_EXCEPTION(EMathError, EExternal);
VCL_EXCEPTION(EIntOverflow, EIntError);
VCL_EXCEPTION(ERangeError, EIntError);
VCL_EXCEPTION(EZeroDivide, EMathError);
VCL_EXCEPTION(EInvalidOp, EMathError);
VCL_EXCEPTION(EOverflow, EMathError);
VCL_EXCEPTION(EOutOfResources, Exception);

#undef VCL_EXCEPTION

[[noreturn]] void RaiseIntOverflow();
[[noreturn]] void RaiseRangeError();
[[noreturn]] void RaiseZeroDivide();
[[noreturn]] void RaiseInvalidOp();
[[noreturn]] void RaiseOverflow();

String Utf8ToString(const std::string& text);
std::string StringToUtf8(const String& text);

// The file name of path without its folder: what follows its last "/" or "\\", all of path
// when it has neither.
std::string FileNameOf(const std::string& path);

// Checked 32-bit arithmetic: an overflow raises EIntOverflow "Integer overflow".
inline std::int32_t CheckedAdd(std::int32_t a, std::int32_t b) {
    std::int32_t r = 0;
    if (__builtin_add_overflow(a, b, &r))
        RaiseIntOverflow();
    return r;
}
inline std::int32_t CheckedSub(std::int32_t a, std::int32_t b) {
    std::int32_t r = 0;
    if (__builtin_sub_overflow(a, b, &r))
        RaiseIntOverflow();
    return r;
}
inline std::int32_t CheckedMul(std::int32_t a, std::int32_t b) {
    std::int32_t r = 0;
    if (__builtin_mul_overflow(a, b, &r))
        RaiseIntOverflow();
    return r;
}
inline std::int32_t CheckedNeg(std::int32_t a) {
    return CheckedSub(0, a);
}

// Stores the wrapped sum in target before raising, as the processor's overflow trap does.
// The middle of r, each coordinate (near + far) div 2 with the sum trapping on overflow.
inline TPoint CheckedCenter(const TRect& r) {
    return {CheckedAdd(r.Left, r.Right) / 2, CheckedAdd(r.Top, r.Bottom) / 2};
}

// r moved in by dx on the left and right and by dy at the top and bottom, trapping on
// overflow.
inline TRect CheckedInset(const TRect& r, std::int32_t dx, std::int32_t dy) {
    return {CheckedAdd(r.Left, dx), CheckedAdd(r.Top, dy), CheckedSub(r.Right, dx),
            CheckedSub(r.Bottom, dy)};
}

inline void StoreCheckedAdd(std::int32_t& target, std::int32_t a, std::int32_t b) {
    if (__builtin_add_overflow(a, b, &target))
        RaiseIntOverflow();
}

// 64-bit checked arithmetic for coordinates that carry a rounded offset.
inline std::int64_t CheckedAdd64(std::int64_t a, std::int64_t b) {
    std::int64_t r = 0;
    if (__builtin_add_overflow(a, b, &r))
        RaiseIntOverflow();
    return r;
}
inline std::int64_t CheckedSub64(std::int64_t a, std::int64_t b) {
    std::int64_t r = 0;
    if (__builtin_sub_overflow(a, b, &r))
        RaiseIntOverflow();
    return r;
}

// Narrows to 32 bits; a value that does not fit raises ERangeError "Range check error".
inline std::int32_t RangeChecked(std::int64_t value) {
    if (value < INT32_MIN || value > INT32_MAX)
        RaiseRangeError();
    return static_cast<std::int32_t>(value);
}

// Double division with the trapping rules of the program's floating-point environment:
// x/0 raises EZeroDivide, 0/0 and NaN operands EInvalidOp, an overflowing result EOverflow.
double CheckedDivide(double dividend, double divisor);

// Nearest 64-bit integer, ties to even; NaN or a value beyond the 64-bit range raises
// EInvalidOp.
std::int64_t Round(double value);

// a * b / c rounded to the nearest integer, halves away from zero; -1 when c is 0.
std::int32_t MulDiv(std::int32_t a, std::int32_t b, std::int32_t c);

String IntToStr(std::int64_t value);

} // namespace vcl
