// sidetext.cpp - the summary side text file: a tab-separated text file of
// markers, regions and command markers that a save writes next to a file
// created with the side-text flag (the file's path followed by ".txt").
//
// Each section is appended at the end of the file:
//   begin_marker_table / time, flags, "name" / end_marker_table + empty line
//   begin_region_table / start, end, flags, "name" / end_region_table
//   begin_command_table / time, "type", "parameter", "comment", / end_command_table
// Fields are separated by a comma and a TAB; times are the kernel's clock
// time text.  Quotes inside a quoted text are doubled.  The lines are 8-bit
// text in the system code page, or UTF-16LE without a byte-order mark.
#include "fileiostate.h"
#include <string>

using namespace yqfileio;

namespace {

// One item of a summary list and the bytes it may be read from.
struct ListItem {
    const BYTE* p;
    SIZE_T size;  // SIZE_MAX when the list cannot tell
};

// Item i: owned and plain pointer lists keep item pointers in their slots,
// fixed-size lists keep the items inline.  Slots are itemSize bytes apart.
ListItem itemAt(HYQLIST list, LONG i)
{
    const BYTE* slot = list->storage + (SIZE_T)i * (SIZE_T)list->itemSize;
    DWORD options = YqList_GetCreateOptions(list);
    if (options & YQLIST_OPT_FIXEDSIZE)
        return {slot, (SIZE_T)list->itemSize};
    const BYTE* p = *reinterpret_cast<const BYTE* const*>(slot);
    SIZE_T size = (options & YQLIST_OPT_OWNSITEMS) ? YqList_AllocSize(list, i) : (SIZE_T)-1;
    return {p, size};
}

// The zero-terminated text at offset of the item, never read past its end.
std::string inlineText(const ListItem& item, SIZE_T offset, SIZE_T limit = (SIZE_T)-1)
{
    if (item.size != (SIZE_T)-1) {
        if (item.size <= offset)
            return std::string();
        SIZE_T room = item.size - offset;
        if (room < limit)
            limit = room;
    }
    const char* text = reinterpret_cast<const char*>(item.p + offset);
    return std::string(text, strnlen(text, limit));
}

// A quoted field: the text between quotes, its own quotes doubled so that
// the reader gives them back.
std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        out += c;
        if (c == '"')
            out += '"';
    }
    out += '"';
    return out;
}

// The kernel's clock time text of a position (h:m:s.ms).
std::string timeText(LONGLONG time)
{
    _yqposfmt format = {};
    format.type = YQPOSFMT_TIME;
    char text[2048];
    int n = YqNanoTimeToText(text, &format, time, FALSE);
    return std::string(text, n > 0 ? (size_t)n : 0);
}

std::string number(DWORD value)
{
    return std::to_string((unsigned long)value);
}

// The lines of one section, or an empty text when the kind has none here.
std::string markerSection(HYQLIST list, bool regions)
{
    std::string text = regions ? "begin_region_table\n" : "begin_marker_table\n";
    for (LONG i = 0; i < list->count; ++i) {
        ListItem item = itemAt(list, i);
        if (!item.p || item.size < YQMARKER_HEADER)
            continue;
        const _yqmarker* m = reinterpret_cast<const _yqmarker*>(item.p);
        if (((m->flags & YQMARKER_REGION) != 0) != regions)
            continue;
        text += timeText(m->position);
        text += ",\t";
        if (regions) {
            text += timeText((LONGLONG)((ULONGLONG)m->position + (ULONGLONG)m->length));
            text += ",\t";
        }
        text += number(m->flags & 0xFFFF);
        text += ",\t";
        text += quoted(inlineText(item, YQMARKER_HEADER));
        text += "\n";
    }
    text += regions ? "end_region_table\n" : "end_marker_table\n\n";
    return text;
}

std::string commandSection(HYQLIST list)
{
    const SIZE_T commentAt = offsetof(_yqcommand, comment);
    std::string text = "begin_command_table\n";
    for (LONG i = 0; i < list->count; ++i) {
        ListItem item = itemAt(list, i);
        if (!item.p || item.size < commentAt)
            continue;
        const _yqcommand* c = reinterpret_cast<const _yqcommand*>(item.p);
        text += timeText(c->position);
        text += ",\t";
        text += quoted(inlineText(item, offsetof(_yqcommand, type), sizeof(c->type)));
        text += ",\t";
        text += quoted(c->parameter ? std::string(c->parameter) : std::string());
        text += ",\t";
        text += quoted(inlineText(item, commentAt));
        text += ",\t\n";
    }
    text += "end_command_table\n";
    return text;
}

HRESULT writeText(HANDLE file, const std::string& text, bool wide)
{
    const void* bytes = text.data();
    size_t size = text.size();
    std::wstring w;
    if (wide && !text.empty()) {
        int n = MultiByteToWideChar(CP_ACP, 0, text.data(), (int)text.size(), nullptr, 0);
        if (n <= 0)
            return YQ_E_WRITE;
        w.resize((size_t)n);
        MultiByteToWideChar(CP_ACP, 0, text.data(), (int)text.size(), &w[0], n);
        bytes = w.data();
        size = w.size() * sizeof(wchar_t);
    }
    DWORD written = 0;
    if (!WriteFile(file, bytes, (DWORD)size, &written, nullptr) || written != size)
        return YQ_E_WRITE;
    return S_OK;
}

}  // namespace

YQEXPORT HRESULT YQAPI YqSaveSummaryToFile(HANDLE file, HYQLIST list, DWORD kinds, BOOL wide)
{
    if (!list)
        return S_OK;
    if (!file || file == INVALID_HANDLE_VALUE)
        return E_INVALIDARG;
    LARGE_INTEGER zero{};
    if (!SetFilePointerEx(file, zero, nullptr, FILE_END))
        return YQ_E_WRITE;
    std::string text;
    if (kinds & YQSUMMARY_MARKERS) {
        if (list->count)
            text = markerSection(list, false);
    } else if (kinds & YQSUMMARY_REGIONS) {
        if (list->count)
            text = markerSection(list, true);
    } else if (kinds & (YQSUMMARY_KIND4 | YQSUMMARY_TEXTS)) {
        return E_NOTIMPL;
    } else if (kinds & YQSUMMARY_COMMANDS) {
        if (list->count)
            text = commandSection(list);
    }
    if (text.empty())
        return S_OK;
    return writeText(file, text, wide != FALSE);
}
