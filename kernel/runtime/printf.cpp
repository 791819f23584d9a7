// printf.cpp - the kernel's token printf: printf conversions with the
// user's locale, thousands grouping with "$", named tokens "$(Name)",
// literal grouped numbers "$(1234)", the scaled-integer conversion "z" and
// the separator conversions.
//
// The formatter is bounded: every write checks the room left, output is cut
// at a character boundary and always terminated.  Conversions
// are checked before they reach the C library, so a format can never make
// it read arguments that a single conversion does not take.
#include <windows.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>
#include <string>
#include "talunk/list.h"
#include "talunk/numtext.h"
#include "talunk/printf.h"
#include "common/lock.h"
#include "localeseparators.h"
#include "printfn.h"

namespace talunk {
namespace {

// Collected names, literal numbers and conversions stop at this length.
constexpr size_t kWorkLength = 260;
// Widths and precisions beyond this are refused (the conversion writes
// nothing).
constexpr int kMaxField = 1024;

// ----------------------------------------------------------------- tokens

// One owned item of the token list; name and text point into chars.
struct TokenItem {
    DWORD reserved;
    char* name;
    // Excludes the terminator, so the text can be written without measuring it again.
    DWORD textLength;
    char* text;
    // Name and text share the item's single allocation, so freeing the item frees both. "Bar" with
    // "12" takes 4 + 3 bytes from here on.
    char chars[1];  // the name and its terminator, then the text and its terminator
};

// Kept sorted by name, ignoring case, with no name twice. Its items are read and changed under the
// list's own lock, list->cs.
HYQLIST g_tokens = nullptr;
INIT_ONCE g_tokensOnce = INIT_ONCE_STATIC_INIT;

// The callback returns TRUE even when creation fails, so it runs once only. After a failure, or
// after tokenListShutdown, this returns null for good and callers must cope with that.
HYQLIST tokenList()
{
    InitOnceExecuteOnce(
        &g_tokensOnce,
        [](PINIT_ONCE, PVOID, PVOID*) -> BOOL {
            HYQLIST list = nullptr;
            if (SUCCEEDED(YqList_CreateExZ(&list, sizeof(void*), 16, 16,
                                           YQLIST_OPT_LOCKED | YQLIST_OPT_OWNSITEMS, nullptr, nullptr,
                                           nullptr)))
                g_tokens = list;
            return TRUE;
        },
        nullptr, nullptr);
    return g_tokens;
}

// The key is a plain name, not an item. Searching and inserting must both use this order, or the
// binary search would miss tokens.
int YQAPI compareTokenName(LONG_PTR, LPVOID key, LPVOID item)
{
    return lstrcmpiA((LPCSTR)key, static_cast<TokenItem*>(item)->name);
}

// The caller must hold list->cs, since the index is good only until the list changes. Negative
// means not found.
LONG findToken(HYQLIST list, LPCSTR name)
{
    if (list->count == 0)
        return -1;
    return YqList_FindSortedItemRange(list, (LPVOID)name, 0, -1, compareTokenName);
}

// ----------------------------------------------------------------- output

class Output {
public:
    // Needs a size of at least 1, which YqVPrintFn checks first. Terminating here makes the buffer
    // a valid empty string even if nothing is ever put.
    Output(char* buffer, size_t size) : buf_(buffer), cap_(size) { buf_[0] = 0; }

    bool full() const { return full_; }
    size_t length() const { return n_; }

    void put(char c) { put(&c, 1); }
    void put(const char* s) { put(s, strlen(s)); }
    void put(const std::string& s) { put(s.data(), s.size()); }

    // Appends len bytes; what does not fit is cut before the first
    // character that would not fit whole.
    void put(const char* s, size_t len)
    {
        // After a cut everything later is dropped, even text short enough to fit, so the output is
        // always a clean beginning of the full text.
        if (full_ || len == 0)
            return;
        // One byte is set aside for the terminator. As n_ never exceeds cap_ - 1, the subtraction
        // cannot wrap.
        size_t room = cap_ - 1 - n_;
        if (len <= room) {
            memcpy(buf_ + n_, s, len);
            n_ += len;
        } else {
            const char* p = s;
            const char* e = s + len;
            while (p < e) {
                const char* q = CharNextA(p);
                // CharNextA stays put on a zero byte and can step past the end after a lone lead
                // byte; either counts as one byte.
                if (q == p || q > e)
                    q = p + 1;
                // With room for 3 bytes and two double-byte characters, only the first is kept and
                // one byte stays unused.
                if ((size_t)(q - s) > room)
                    break;
                p = q;
            }
            memcpy(buf_ + n_, s, p - s);
            n_ += p - s;
            full_ = true;
        }
        buf_[n_] = 0;
    }

private:
    char* buf_;
    size_t cap_;
    size_t n_ = 0;
    bool full_ = false;
};

// ------------------------------------------------------ conversion specs

const char kConversions[] = "!&*,:EGXcdefgisuxz";

// strchr also finds the terminator of its string, so a zero character has to be ruled out first.
bool isConversion(char c) { return c && strchr(kConversions, c) != nullptr; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

enum class Length { None, Short, Long, Wide, Int64 };

// The flags, width, precision and length of one conversion: the
// characters between "%" (or "$") and the conversion character.
struct Conv {
    // Set only when the whole text was understood. Conversions that take an argument fetch it even
    // when this is false, so the arguments after it stay in step.
    bool valid = false;
    bool bare = false;        // nothing between "%" and the conversion
    std::string flags;        // of "-+ #0"
    int width = -1;
    int precision = -1;       // -1: none; "." alone gives 0
    Length length = Length::None;

    // The same conversion written for the C library, with the given length text.
    std::string printf(const char* lengthText, char conversion) const
    {
        // Rebuilds the conversion from checked parts: flags "-", width 8, precision 2 and "f" give
        // "%-8.2f". The caller chooses the length text to match the argument it really passes, so
        // the format's own is never copied through.
        std::string s = "%" + flags;
        if (width >= 0)
            s += std::to_string(width);
        if (precision >= 0)
            s += "." + std::to_string(precision);
        s += lengthText;
        s += conversion;
        return s;
    }
};

bool readNumber(const char*& p, const char* e, int& value)
{
    value = 0;
    while (p < e && isDigit(*p)) {
        value = value * 10 + (*p++ - '0');
        // Testing after each digit stops long before an int could overflow. No digits at all give
        // 0, which is how a lone "." becomes precision 0.
        if (value > kMaxField)
            return false;
    }
    return true;
}

// "-08.3l" gives flags "-0", width 8, precision 3 and Length::Long. Each early return leaves valid
// false, and the caller decides what that means.
Conv parseConv(const char* b, const char* e)
{
    Conv s;
    s.bare = b == e;
    const char* p = b;
    while (p < e && strchr("-+ #0", *p) && *p)
        s.flags += *p++;
    // A leading zero has already gone into the flags, so "08" is flag 0 and width 8. The digit
    // test keeps width at -1 when none is given.
    if (p < e && isDigit(*p) && !readNumber(p, e, s.width))
        return s;
    if (p < e && *p == '.') {
        ++p;
        if (!readNumber(p, e, s.precision))
            return s;
    }
    if (p < e) {
        // The length must be all that is left, so "ll" or "hh" makes the conversion invalid.
        size_t rest = (size_t)(e - p);
        if (rest == 1 && *p == 'h')
            s.length = Length::Short;
        else if (rest == 1 && *p == 'l')
            s.length = Length::Long;
        else if (rest == 1 && *p == 'w')
            s.length = Length::Wide;
        else if (rest == 3 && memcmp(p, "I64", 3) == 0)
            s.length = Length::Int64;
        else
            return s;  // anything else makes no single conversion
    }
    s.valid = true;
    return s;
}

// snprintf into a string of the needed size.
template <class T>
std::string cprintf(const std::string& conv, T value)
{
    char small[128];
    // snprintf returns the full length even when it cut the text, so a second pass into a string
    // of exactly that size is enough. The text in conv must hold one conversion that fits T.
    int n = snprintf(small, sizeof(small), conv.c_str(), value);
    if (n < 0)
        return std::string();
    if ((size_t)n < sizeof(small))
        return std::string(small, (size_t)n);
    std::string big((size_t)n + 1, '\0');
    snprintf(&big[0], big.size(), conv.c_str(), value);
    big.resize((size_t)n);
    return big;
}

// Locale formatting of a printed number into a string.
enum class Localise { Group, Decimal, GroupDecimal };

std::string localise(const std::string& src, Localise how, int decimals = -1)
{
    // Grouping can add a separator of up to 7 characters for every digit.
    std::string dst(src.size() * 8 + 16, '\0');
    int n = 0;
    // "12345" gets 5 * 8 + 16 = 56 bytes to grow into; the resize below trims them to what was
    // written, or to nothing on failure.
    switch (how) {
    case Localise::Group: n = YqFormatNumber(src.c_str(), &dst[0], (int)dst.size()); break;
    case Localise::Decimal: n = YqFormatDecimalNumber(src.c_str(), &dst[0], (int)dst.size()); break;
    case Localise::GroupDecimal:
        n = YqFormatGroupDecimalNumber(src.c_str(), &dst[0], (int)dst.size(), decimals);
        break;
    }
    dst.resize((size_t)(n > 0 ? n : 0));
    return dst;
}

// Pads a converted text to the width its conversion asks for.
void putPadded(Output& out, const Conv& conv, const std::string& text)
{
    // Width counts bytes and never shortens: longer text is written whole.
    size_t width = conv.width > 0 ? (size_t)conv.width : 0;
    bool left = conv.flags.find('-') != std::string::npos;
    // Zeros pad text as well, so "%08s" with "abc" gives "00000abc". A "-" overrides the "0",
    // because zeros on the right would change a number.
    char pad = (!left && conv.flags.find('0') != std::string::npos) ? '0' : ' ';
    std::string fill(text.size() < width ? width - text.size() : 0, pad);
    if (left) {
        out.put(text);
        out.put(fill);
    } else {
        out.put(fill);
        out.put(text);
    }
}

std::string wideToAnsi(const wchar_t* w, int chars)
{
    // WideCharToMultiByte treats a length of 0 as an error. With an explicit length it adds no
    // terminator, so n is exactly the size of the text.
    if (chars == 0)
        return std::string();
    int n = WideCharToMultiByte(CP_ACP, 0, w, chars, nullptr, 0, nullptr, nullptr);
    if (n <= 0)
        return std::string();
    std::string s((size_t)n, '\0');
    WideCharToMultiByte(CP_ACP, 0, w, chars, &s[0], n, nullptr, nullptr);
    return s;
}

// "s" and "c" as the system's wsprintfA writes them, without its limit of
// 1024 characters.
void putText(Output& out, const Conv& conv, char conversion, va_list* args)
{
    bool wide = conv.length == Length::Long || conv.length == Length::Wide;
    std::string text;
    if (conversion == 'c') {
        // A char passed through "..." arrives as an int. A zero character leaves the text empty
        // and only padding is written, which keeps a terminator out of the middle of the output.
        int c = va_arg(*args, int);
        if (wide) {
            wchar_t w = (wchar_t)c;
            if (w)
                text = wideToAnsi(&w, 1);
        } else if ((char)c) {
            text.assign(1, (char)c);
        }
    } else {
        const void* p = va_arg(*args, const void*);
        if (!p) {
            text = "(null)";
        } else if (wide) {
            const wchar_t* w = (const wchar_t*)p;
            // With a precision the scan stops there, so the text needs no terminator within that
            // range. It counts wide characters here and bytes in the narrow branch.
            size_t chars = conv.precision >= 0 ? wcsnlen(w, (size_t)conv.precision) : wcslen(w);
            text = wideToAnsi(w, (int)chars);
        } else {
            const char* a = (const char*)p;
            text.assign(a, conv.precision >= 0 ? strnlen(a, (size_t)conv.precision) : strlen(a));
        }
    }
    // Tested only after the argument was taken, so a refused conversion writes nothing yet does
    // not shift the ones that follow.
    if (!conv.valid || conv.length == Length::Int64)
        return;
    putPadded(out, conv, text);
}

// "z" with a precision N >= 1 only: value / 10^N with N decimals.
std::string scaledInteger(int value, int decimals)
{
    // Widened before negating, because -2147483648 has no positive counterpart in an int.
    unsigned long long magnitude = value < 0 ? (unsigned long long)(-(long long)value) : (unsigned long long)value;
    std::string digits = std::to_string(magnitude);
    // Leaves at least one digit before the point: 5 with 3 decimals becomes "0005" and then
    // "0.005".
    if (digits.size() < (size_t)decimals + 1)
        digits.insert(0, (size_t)decimals + 1 - digits.size(), '0');
    digits.insert(digits.size() - (size_t)decimals, 1, '.');
    if (value < 0)
        digits.insert(0, 1, '-');
    return digits;
}

void putInteger(Output& out, const Conv& conv, char conversion, bool grouping, va_list* args)
{
    // The length decides how much is taken from the argument list. Reading an int for a 64-bit
    // value would put later arguments out of step in a 32-bit build.
    if (conv.length == Length::Int64) {
        long long v = va_arg(*args, long long);
        if (!conv.valid)
            return;
        std::string printed = cprintf(conv.printf("ll", conversion), v);
        if (grouping && conversion != 'x' && conversion != 'X')
            printed = localise(printed, Localise::Group);
        out.put(printed);
        return;
    }
    int v = va_arg(*args, int);
    // A plain "%d" or "%u" skips snprintf; the helpers write the digits and group them if asked.
    // Hexadecimal goes on to snprintf and is never grouped.
    if (conv.bare && conversion != 'x' && conversion != 'X') {
        char text[64];
        int n = conversion == 'u' ? YqDWordToText((DWORD)v, text, grouping)
                                  : YqLongToText((LONG)v, text, grouping);
        out.put(text, (size_t)n);
        return;
    }
    if (!conv.valid || conv.length == Length::Wide)
        return;
    // Long needs no length text, as int and long are both 32 bits on Windows. With "h" only the
    // low 16 bits are printed: 70000 gives 4464.
    std::string printed = cprintf(conv.printf(conv.length == Length::Short ? "h" : "", conversion), v);
    // Grouping works on text that snprintf has already padded to its width.
    if (grouping && conversion != 'x' && conversion != 'X')
        printed = localise(printed, Localise::Group);
    out.put(printed);
}

void putReal(Output& out, const Conv& conv, char conversion, bool grouping, va_list* args)
{
    double v = va_arg(*args, double);
    if (!conv.valid || (conv.length != Length::None && conv.length != Length::Long))
        return;
    std::string printed = cprintf(conv.printf("", conversion), v);
    // Only "f" is grouped; the other real conversions just get the user's decimal separator.
    if (grouping && conversion == 'f')
        out.put(localise(printed, Localise::GroupDecimal, -1));
    else
        out.put(localise(printed, Localise::Decimal));
}

// Writes one conversion; conv is [b, e) and e points at the conversion
// character.  Returns where the format goes on.
const char* convert(Output& out, const char* b, const char* e, bool grouping, va_list* args)
{
    char conversion = *e;
    Conv conv = parseConv(b, e);
    switch (conversion) {
    // The separator conversions take no argument. In particular "*" writes the decimal separator
    // and does not fetch a width as in C.
    case '*': out.put(intlDecimalSeparator()); return e + 1;
    case ',': out.put(intlListSeparator()); return e + 1;
    case ':': out.put(intlTimeSeparator()); return e + 1;
    case '!':
    case '&': {
        const char* sep = nullptr;
        if (conversion == '!') {
            if (e[1] == ':')
                sep = intlSmpteWholeSeparator();
            else if (e[1] == '.')
                sep = intlSmpteNonDropSeparator();
            else if (e[1] == ',')
                sep = intlSmpteDropSeparator();
        } else {
            if (e[1] == ':')
                sep = intlMeasureBeatSeparator();
            else if (e[1] == '.')
                sep = intlBeatTickSeparator();
        }
        // The character after "!" or "&" is consumed only when it selected a separator that is not
        // empty. Otherwise just the conversion disappears and that character is written as
        // ordinary text.
        if (sep && *sep) {
            out.put(sep);
            return e + 2;
        }
        return e + 1;
    }
    case 's':
    case 'c': putText(out, conv, conversion, args); return e + 1;
    case 'd':
    case 'i':
    case 'u':
    case 'x':
    case 'X': putInteger(out, conv, conversion, grouping, args); return e + 1;
    case 'e':
    case 'E':
    case 'f':
    case 'g':
    case 'G': putReal(out, conv, conversion, grouping, args); return e + 1;
    case 'z': {
        // Exactly "." and a precision of at least 1: implied decimals.
        bool scaled = e - b >= 2 && *b == '.' && conv.valid && conv.flags.empty() && conv.width < 0 &&
                      conv.length == Length::None && conv.precision >= 1;
        // Any other form, such as "%z" or "%8z", is handled exactly like "d".
        if (!scaled) {
            putInteger(out, conv, 'd', grouping, args);
            return e + 1;
        }
        int v = va_arg(*args, int);
        // "%.2z" with 12345 gives "123.45", which then gets the user's separators.
        std::string fixed = scaledInteger(v, conv.precision);
        out.put(grouping ? localise(fixed, Localise::GroupDecimal, conv.precision)
                         : localise(fixed, Localise::Decimal));
        return e + 1;
    }
    }
    return e + 1;
}

// "$(": a literal number or a token name.  p points at "$".
const char* tokenOrNumber(Output& out, const char* p)
{
    const char* q = p + 2;
    // The first character decides, so a token whose name starts with a digit, "-" or "." can be
    // added but never reached through "$(".
    if (isDigit(*q) || *q == '-' || *q == '.') {
        const char* e = q + 1;
        while ((isDigit(*e) || *e == '.' || *e == ',') && (size_t)(e - q) < kWorkLength)
            ++e;
        if (*e != ')' || (size_t)(e - q) >= kWorkLength) {
            // Text that is no number is written as it stands and scanning resumes at the character
            // that broke it: "$(12x)" writes "$(12", then "x)" is read as normal format text.
            out.put(p, (size_t)(e - p));
            return e;
        }
        // The number's own "," are grouping typed in the format: the locale
        // groups it anew.
        std::string number;
        // "$(1,234.5)" is passed on as "1234.5".
        for (const char* c = q; c < e; ++c)
            if (*c != ',')
                number += *c;
        out.put(localise(number, Localise::GroupDecimal, -1));
        return e + 1;
    }
    const char* e = q;
    while (*e && *e != ')') {
        const char* next = CharNextA(e);
        // Tested before the step, so even a double-byte character cannot take the name past what
        // the array below holds.
        if ((size_t)(next - q) > kWorkLength)
            break;
        e = next;
    }
    if (*e != ')') {
        out.put(p, (size_t)(e - p));
        return e;
    }
    char name[kWorkLength + 1];
    memcpy(name, q, (size_t)(e - q));
    name[e - q] = 0;
    HYQLIST list = tokenList();
    if (list) {
        // Held until the text has been copied out, since another thread could otherwise replace or
        // delete the token and free it.
        talun::Lock lock(list->cs);
        LONG i = findToken(list, name);
        if (i >= 0) {
            // The list stores pointers, so the slot found by index and item size is read once more
            // to reach the item.
            const TokenItem* t = *reinterpret_cast<TokenItem* const*>(list->storage + (size_t)i * list->itemSize);
            out.put(t->text, t->textLength);
            return e + 1;
        }
    }
    // An unknown name stays visible in the output as "$(Name)".
    out.put(p, (size_t)(e + 1 - p));
    return e + 1;
}

}  // namespace

// Returns the bytes written without the terminator. Text that was cut is not reported as such; the
// result is then simply at most size - 1.
int YqVPrintFn(char* buffer, size_t size, const char* format, va_list argList)
{
    if (!buffer || size == 0)
        return 0;
    Output out(buffer, size);
    // Comes after Output is built, so a null format still leaves an empty string in the buffer.
    if (!format)
        return 0;
    va_list args;
    // Works on a copy so that the caller's list is not advanced. The helpers get a pointer to it,
    // and each argument they take moves the same list on.
    va_copy(args, argList);
    const char* p = format;
    while (*p && !out.full()) {
        char c = *p;
        // The doubled signs must be tested before the general branch, which would otherwise start
        // collecting a conversion from them.
        if (c == '$' && p[1] == '$') {
            out.put('$');
            p += 2;
        } else if ((c == '$' || c == '%') && p[1] == '%') {
            out.put('%');
            p += 2;
        } else if (c == '$' && p[1] == '(') {
            p = tokenOrNumber(out, p);
        } else if (c == '$' || c == '%') {
            // Collect up to and including the conversion character.
            const char* e = p + 1;
            // Anything up to the next conversion character is collected, so a literal percent must
            // be doubled: "5% of" is read as an invalid "f", which takes a double and writes
            // nothing.
            while (*e && !isConversion(*e) && (size_t)(e - p) < kWorkLength)
                e = CharNextA(e);
            // If the format ends or the limit is reached first, there is no conversion; the text
            // is written out and no argument is taken.
            if (!*e || (size_t)(e - p) >= kWorkLength) {
                out.put('%');
                out.put(p + 1, (size_t)(e - p - 1));
                p = e;
            } else {
                p = convert(out, p + 1, e, c == '$', &args);
            }
        } else {
            const char* next = CharNextA(p);
            out.put(p, (size_t)(next > p ? next - p : 1));
            // Always moves on by at least one byte, so the loop cannot stall.
            p = next > p ? next : p + 1;
        }
    }
    va_end(args);
    return (int)out.length();
}

int YqPrintFn(char* buffer, size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = YqVPrintFn(buffer, size, format, args);
    va_end(args);
    return n;
}

HRESULT tokenListStartup()
{
    // Creating the list here lets a failure show at startup instead of as tokens that silently do
    // not resolve.
    return tokenList() ? S_OK : E_OUTOFMEMORY;
}

// Must run when no other thread is formatting or changing tokens, as no lock is taken. Afterwards
// adding a token fails and "$(Name)" is written as typed.
void tokenListShutdown()
{
    HYQLIST list = g_tokens;
    g_tokens = nullptr;
    YqList_Destroy(list);
}

}  // namespace talunk

using namespace talunk;

YQEXPORT BOOL YQAPI YqPrintF_AddToken(LPCSTR name, LPCSTR text)
{
    if (!name || !text)
        return FALSE;
    HYQLIST list = tokenList();
    if (!list)
        return FALSE;
    size_t nameBytes = strlen(name) + 1;
    size_t textBytes = strlen(text) + 1;
    size_t size = offsetof(TokenItem, chars) + nameBytes + textBytes;
    // The size is passed on as a LONG, so anything larger would turn negative.
    if (size > 0x7FFFFFFF)
        return FALSE;
    // One lock covers replacing and inserting, so no reader sees the list between the two.
    talun::Lock lock(list->cs);
    LPVOID memory = nullptr;
    // The new block stays pending in the list until YqList_InsertList, called with a null item,
    // puts it in place.
    if (FAILED(YqList_AllocItem(list, (LONG)size, &memory)) || !memory)
        return FALSE;
    TokenItem* item = static_cast<TokenItem*>(memory);
    item->reserved = 0;
    item->name = item->chars;
    memcpy(item->name, name, nameBytes);
    item->text = item->chars + nameBytes;
    memcpy(item->text, text, textBytes);
    item->textLength = (DWORD)(textBytes - 1);
    // A token of the same name, ignoring case, is removed first so that names stay unique. The
    // insert position is worked out only afterwards, because the removal shifts the indexes behind
    // it.
    LONG old = findToken(list, name);
    if (old >= 0)
        YqList_DeleteList(list, old, 1, FALSE);
    // Keeps the order: adding "B" to "A" and "C" gives 1. An empty list is not searched.
    LONG at = list->count == 0 ? 0
                               : YqList_FindSortedInsertIndexRange(list, (LPVOID)name, 0, -1, compareTokenName);
    if (FAILED(YqList_InsertList(list, at, nullptr, -1))) {
        YqList_DeleteList(list, -1, -1, FALSE);  // frees the pending item
        return FALSE;
    }
    return TRUE;
}

YQEXPORT BOOL YQAPI YqPrintF_DeleteToken(LPCSTR name)
{
    if (!name)
        return FALSE;
    HYQLIST list = tokenList();
    if (!list)
        return FALSE;
    // Finding and deleting share one lock, so the index still means the same item when it is
    // deleted.
    talun::Lock lock(list->cs);
    LONG i = findToken(list, name);
    if (i < 0)
        return FALSE;
    return SUCCEEDED(YqList_DeleteList(list, i, 1, FALSE));
}

// No size is passed, so out must have at least kPrintFBufferSize bytes; longer output is cut
// there. The same holds for YqPrintF.
YQEXPORT int YQAPI YqVPrintF(LPSTR out, LPCSTR format, va_list args)
{
    return YqVPrintFn(out, kPrintFBufferSize, format, args);
}

YQEXPORT int __cdecl YqPrintF(LPSTR out, LPCSTR format, ...)
{
    va_list args;
    va_start(args, format);
    int n = YqVPrintFn(out, kPrintFBufferSize, format, args);
    va_end(args);
    return n;
}
