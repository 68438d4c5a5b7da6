#include "platform/SysUtils.h"

#include <cmath>
#include <cstdlib>

namespace vcl {

Exception::Exception(String message)
    : FMessage(std::move(message)), FUtf8(StringToUtf8(FMessage)),
      FAddress(__builtin_extract_return_addr(__builtin_return_address(0))) {}

void RaiseIntOverflow() {
    throw EIntOverflow(u"Integer overflow");
}
void RaiseRangeError() {
    throw ERangeError(u"Range check error");
}
void RaiseZeroDivide() {
    throw EZeroDivide(u"Floating point division by zero");
}
void RaiseInvalidOp() {
    throw EInvalidOp(u"Invalid floating point operation");
}
void RaiseOverflow() {
    throw EOverflow(u"Floating point overflow");
}

String Utf8ToString(const std::string& text) {
    String out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        char32_t cp = 0xFFFD;
        std::size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c >> 5) == 0x6 && i + 1 < text.size()) {
            cp = (char32_t(c & 0x1F) << 6) | (text[i + 1] & 0x3F);
            len = 2;
        } else if ((c >> 4) == 0xE && i + 2 < text.size()) {
            cp = (char32_t(c & 0x0F) << 12) | (char32_t(text[i + 1] & 0x3F) << 6) |
                 (text[i + 2] & 0x3F);
            len = 3;
        } else if ((c >> 3) == 0x1E && i + 3 < text.size()) {
            cp = (char32_t(c & 0x07) << 18) | (char32_t(text[i + 1] & 0x3F) << 12) |
                 (char32_t(text[i + 2] & 0x3F) << 6) | (text[i + 3] & 0x3F);
            len = 4;
        }
        i += len;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string StringToUtf8(const String& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

double CheckedDivide(double dividend, double divisor) {
    if (std::isnan(dividend) || std::isnan(divisor))
        RaiseInvalidOp();
    if (divisor == 0.0) {
        if (dividend == 0.0)
            RaiseInvalidOp();
        RaiseZeroDivide();
    }
    if (std::isinf(dividend) && std::isinf(divisor))
        RaiseInvalidOp();
    const double q = dividend / divisor;
    if (std::isinf(q) && !std::isinf(dividend))
        RaiseOverflow();
    return q;
}

std::int64_t Round(double value) {
    // The default floating-point environment rounds to nearest with ties to even.
    const double r = std::nearbyint(value);
    // 2^63 is exactly representable; every double below it in magnitude fits int64.
    if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0))
        RaiseInvalidOp();
    return static_cast<std::int64_t>(r);
}

std::int32_t MulDiv(std::int32_t a, std::int32_t b, std::int32_t c) {
    const std::int64_t product = static_cast<std::int64_t>(a) * b;
    const bool negative = (product < 0) != (c < 0);
    const std::uint64_t absProduct =
        product < 0 ? 0 - static_cast<std::uint64_t>(product) : static_cast<std::uint64_t>(product);
    // Widened first: the magnitude of INT32_MIN does not fit in 32 bits.
    const std::int64_t divisor = c;
    const auto absDivisor = static_cast<std::uint64_t>(divisor < 0 ? -divisor : divisor);
    if (absDivisor == 0)
        return -1;
    const std::uint64_t q = (absProduct + absDivisor / 2) / absDivisor;
    if (q > static_cast<std::uint64_t>(INT32_MAX) + (negative ? 1u : 0u))
        return -1;
    return negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(q))
                    : static_cast<std::int32_t>(q);
}

String IntToStr(std::int64_t value) {
    const std::string digits = std::to_string(value);
    return String(digits.begin(), digits.end());
}

} // namespace vcl
