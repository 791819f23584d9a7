// viewfield.cpp - fields of records as text: a field table entry says
// where a value lies in a record and of what type it is; these functions
// show any field as text and parse typed text back into it.
#include <windows.h>
#include <stdio.h>
#include <string.h>
#include "talunk.h"
#include "talunk/viewfield.h"

namespace talunk {

namespace {

constexpr DWORD kLargestField = 65536;

bool isWidth(DWORD size) { return size == 1 || size == 2 || size == 4 || size == 8; }

// The integer of 1, 2, 4 or 8 bytes at p, sign-extended or not.
LONGLONG readInteger(const BYTE* p, DWORD size, bool sign)
{
    switch (size) {
    case 1: return sign ? (LONGLONG)*(const signed char*)p : (LONGLONG)*p;
    case 2: {
        WORD w;
        memcpy(&w, p, 2);
        return sign ? (LONGLONG)(SHORT)w : (LONGLONG)w;
    }
    case 4: {
        DWORD d;
        memcpy(&d, p, 4);
        return sign ? (LONGLONG)(LONG)d : (LONGLONG)d;
    }
    case 8: {
        LONGLONG q;
        memcpy(&q, p, 8);
        return q;
    }
    default: return 0;
    }
}

// Stores the low size bytes of v; true when they differ from what was there.
bool writeInteger(BYTE* p, DWORD size, ULONGLONG v)
{
    BYTE bytes[8];
    memcpy(bytes, &v, 8);
    if (memcmp(p, bytes, size) == 0)
        return false;
    memcpy(p, bytes, size);
    return true;
}

// The bit field: bit n of the byte n / 8 from the offset.
bool readBit(const BYTE* p, DWORD bit) { return (p[bit / 8] >> (bit % 8)) & 1; }

bool readReal(const BYTE* p, DWORD size, double* v)
{
    if (size == 4) {
        float f;
        memcpy(&f, p, 4);
        *v = f;
        return true;
    }
    if (size == 8) {
        memcpy(v, p, 8);
        return true;
    }
    return false;
}

const char* skipSpace(const char* s)
{
    while (*s == ' ' || *s == '\t' || *s == '\r' || *s == '\n')
        ++s;
    return s;
}

// A typed truth value: 1, 0, or -1 for a text that is neither.
int typedTruth(const char* text)
{
    switch (*skipSpace(text)) {
    case '0': case 'F': case 'N': case 'f': case 'n': return 0;
    case '1': case 'T': case 'Y': case 't': case 'y': return 1;
    default: return -1;
    }
}

void copyOut(LPSTR text, int length, const char* s)
{
    lstrcpynA(text, s, length);
}

}  // namespace

}  // namespace talunk

using namespace talunk;

YQEXPORT int YQAPI YqViewGetFieldText(LPSTR text, int length, const void* record, const _yqviewfield* field)
{
    if (!text || length <= 0)
        return 0;
    text[0] = 0;
    if (!record || !field)
        return 0;
    const BYTE* p = static_cast<const BYTE*>(record) + field->offset;
    const DWORD size = field->size;
    char buf[96] = "";
    switch (field->type & 0xFF) {
    case YQVF_TEXT: {
        if (size == 0 || size > kLargestField)
            return 0;
        // The text, at most the buffer, even when its zero is missing.
        const int n = (int)strnlen(reinterpret_cast<const char*>(p), size);
        const int take = n < length - 1 ? n : length - 1;
        memcpy(text, p, (size_t)take);
        text[take] = 0;
        return take;
    }
    case YQVF_INT:
        if (!isWidth(size))
            return 0;
        YqLongLongToText(readInteger(p, size, true), buf, TRUE);
        break;
    case YQVF_UINT:
        if (!isWidth(size))
            return 0;
        YqDWordLongToText((DWORDLONG)readInteger(p, size, false), buf, TRUE);
        break;
    case YQVF_HEX:
        if (!isWidth(size))
            return 0;
        snprintf(buf, sizeof buf, "%llX", (unsigned long long)readInteger(p, size, false));
        break;
    case YQVF_BOOL:
    case YQVF_NOTBOOL: {
        // A value of another width reads as zero.
        const bool set = isWidth(size) && readInteger(p, size, false) != 0;
        copyOut(buf, sizeof buf, set != ((field->type & 0xFF) == YQVF_NOTBOOL) ? "TRUE" : "FALSE");
        break;
    }
    case YQVF_BIT:
    case YQVF_NOTBIT:
        copyOut(buf, sizeof buf, readBit(p, size) != ((field->type & 0xFF) == YQVF_NOTBIT) ? "TRUE" : "FALSE");
        break;
    case YQVF_REAL:
    case YQVF_REALD: {
        double v = 0;
        if (!readReal(p, size, &v))
            return 0;
        YqDoubleToText(buf, v, 8, TRUE);
        break;
    }
    case YQVF_INT64: YqLongLongToText(readInteger(p, 8, true), buf, TRUE); break;
    case YQVF_UINT64: YqDWordLongToText((DWORDLONG)readInteger(p, 8, false), buf, TRUE); break;
    case YQVF_CUSTOM:
        if (!field->callback)
            return 0;
        field->callback(field->user, text, length, const_cast<BYTE*>(p), 0, YQVF_CODE_GET);
        text[length - 1] = 0;
        return lstrlenA(text);
    default: return 0;
    }
    copyOut(text, length, buf);
    return lstrlenA(text);
}

YQEXPORT BOOL YQAPI YqViewSetFieldText(void* record, const _yqviewfield* field, LPCSTR text)
{
    if (!record || !field || !text || field->size > kLargestField)
        return FALSE;
    BYTE* p = static_cast<BYTE*>(record) + field->offset;
    const DWORD size = field->size;
    const char* start = skipSpace(text);
    LPSTR end = nullptr;
    switch (field->type & 0xFF) {
    case YQVF_TEXT: {
        if (size == 0)
            return FALSE;
        char* s = reinterpret_cast<char*>(p);
        const size_t n = strnlen(text, size - 1);
        if (strnlen(s, size) == n && memcmp(s, text, n) == 0)
            return FALSE;
        memmove(s, text, n);
        s[n] = 0;
        return TRUE;
    }
    case YQVF_INT:
    case YQVF_INT64: {
        const DWORD width = (field->type & 0xFF) == YQVF_INT64 ? 8 : size;
        if (!isWidth(width))
            return FALSE;
        const LONGLONG v = YqTextToLongLongToken(text, &end);
        return end != start && writeInteger(p, width, (ULONGLONG)v);
    }
    case YQVF_UINT:
    case YQVF_UINT64: {
        const DWORD width = (field->type & 0xFF) == YQVF_UINT64 ? 8 : size;
        if (!isWidth(width))
            return FALSE;
        const DWORDLONG v = YqTextToDWordLongToken(text, &end);
        return end != start && writeInteger(p, width, v);
    }
    case YQVF_HEX: {
        if (!isWidth(size))
            return FALSE;
        const DWORDLONG v = size == 8 ? YqHexToDWordLongToken(text, &end) : YqHexToDWordToken(text, &end);
        return end != start && writeInteger(p, size, v);
    }
    case YQVF_BOOL:
    case YQVF_NOTBOOL: {
        const int truth = typedTruth(text);
        if (truth < 0 || !isWidth(size))
            return FALSE;
        const bool value = (truth == 1) != ((field->type & 0xFF) == YQVF_NOTBOOL);
        return writeInteger(p, size, value ? 1 : 0);
    }
    case YQVF_BIT:
    case YQVF_NOTBIT: {
        const int truth = typedTruth(text);
        if (truth < 0)
            return FALSE;
        const bool value = (truth == 1) != ((field->type & 0xFF) == YQVF_NOTBIT);
        if (readBit(p, size) == value)
            return FALSE;
        p[size / 8] ^= (BYTE)(1u << (size % 8));
        return TRUE;
    }
    case YQVF_REAL:
    case YQVF_REALD: {
        // Stored in the field's own width: a float in 4 bytes, a double in 8.
        double old = 0;
        if (!readReal(p, size, &old))
            return FALSE;
        const double v = YqTextToDoubleToken(text, &end);
        if (end == start)
            return FALSE;
        if (size == 4) {
            const float f = (float)v;
            if ((float)old == f)
                return FALSE;
            memcpy(p, &f, 4);
        } else {
            if (old == v)
                return FALSE;
            memcpy(p, &v, 8);
        }
        return TRUE;
    }
    case YQVF_CUSTOM:
        if (!field->callback)
            return FALSE;
        return field->callback(field->user, const_cast<LPSTR>(text), lstrlenA(text), p, 0, YQVF_CODE_SET) != 0;
    default: return FALSE;
    }
}

