#include "platform/SysUtils.h"

#include <cmath>
#include <cstdlib>
#include <iterator>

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
    // A sequence is taken only when its continuation bytes are there, it is the shortest form of
    // its code point and the code point exists; anything else gives U+FFFD for its first byte
    // and decoding goes on at the next one, so no byte hides another and an overlong "/" is no
    // path separator. Encoded surrogates are taken as they are: a Windows path may hold one.
    String out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The sequence's length, the lead byte's share of the code point and the least code
        // point that needs this length; a length of 0 is a byte no character starts with.
        struct TLead {
            std::size_t Length;
            char32_t Bits;
            char32_t Least;
        };
        const TLead lead = c < 0x80   ? TLead{1, c, 0}
                           : c < 0xC0 ? TLead{0, 0, 0}
                           : c < 0xE0 ? TLead{2, c & 0x1Fu, 0x80}
                           : c < 0xF0 ? TLead{3, c & 0x0Fu, 0x800}
                           : c < 0xF8 ? TLead{4, c & 0x07u, 0x10000}
                                      : TLead{0, 0, 0};
        const std::size_t len = lead.Length;
        char32_t cp = lead.Bits;
        bool valid = len > 0 && i + len <= text.size();
        for (std::size_t k = 1; valid && k < len; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0u) == 0x80u;
            cp = (cp << 6) | (next & 0x3Fu);
        }
        if (!valid || cp < lead.Least || cp > 0x10FFFF) {
            out.push_back(u'\uFFFD');
            ++i;
            continue;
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

std::string FileNameOf(const std::string& path) {
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

String IntToStr(std::int64_t value) {
    // Written from the last digit back into a buffer on the stack: a paint formats its labels
    // afresh every time, and a narrow string on the way costs an allocation each.
    char16_t digits[20];
    char16_t* first = std::end(digits);
    // Unsigned, so that the lowest value negates without overflowing.
    std::uint64_t magnitude =
        value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    do {
        *--first = static_cast<char16_t>(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
        *--first = u'-';
    return String(first, std::end(digits));
}

} // namespace vcl
