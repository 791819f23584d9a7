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
#include "summaryitem.h"
#include <new>
#include <string>
#include <vector>

using namespace yqfileio;

namespace {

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
        SummaryItem item = summaryItemAt(list, i);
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
        text += quoted(summaryItemText(item, YQMARKER_HEADER));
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
        SummaryItem item = summaryItemAt(list, i);
        if (!item.p || item.size < commentAt)
            continue;
        const _yqcommand* c = reinterpret_cast<const _yqcommand*>(item.p);
        text += timeText(c->position);
        text += ",\t";
        text += quoted(summaryItemText(item, offsetof(_yqcommand, type), sizeof(c->type)));
        text += ",\t";
        text += quoted(c->parameter ? std::string(c->parameter) : std::string());
        text += ",\t";
        text += quoted(summaryItemText(item, commentAt));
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

namespace {

// The text of one section of the file, from its first-line word up to its
// last-line word, as 8-bit text; empty when the file has no such section.
// A file is UTF-16 when a byte from its second to its third-last is 0.
std::string findSection(HANDLE file, const char* first, const char* last)
{
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size) || size.QuadPart == 0 || size.QuadPart > 0x7FFFFFFF)
        return std::string();
    HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (!mapping)
        return std::string();
    const char* view = (const char*)MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
    std::string section;
    if (view) {
        const size_t n = (size_t)size.QuadPart;
        bool wide = false;
        for (size_t i = 1; i + 2 < n && !wide; ++i)
            wide = view[i] == 0;
        std::string text;
        if (wide) {
            const int chars = (int)(n / 2);
            const int bytes = WideCharToMultiByte(CP_ACP, 0, (LPCWSTR)view, chars, nullptr, 0, nullptr, nullptr);
            if (bytes > 0) {
                text.resize((size_t)bytes);
                WideCharToMultiByte(CP_ACP, 0, (LPCWSTR)view, chars, &text[0], bytes, nullptr, nullptr);
            }
        } else {
            text.assign(view, n);
        }
        const size_t begin = text.find(first);
        const size_t end = begin == std::string::npos ? begin : text.find(last, begin);
        if (end != std::string::npos)
            section = text.substr(begin, end - begin);
        UnmapViewOfFile(view);
    }
    CloseHandle(mapping);
    return section;
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// The tokens of a section: separated by runs of white space and commas;
// quoted text keeps its commas and spaces, two quotes in it stand for one.
std::vector<std::string> tokens(const std::string& text)
{
    std::vector<std::string> out;
    size_t i = 0;
    const size_t n = text.size();
    while (true) {
        while (i < n && (isSpace(text[i]) || text[i] == ','))
            ++i;
        if (i >= n)
            break;
        std::string token;
        bool quoted = false;
        while (i < n) {
            const char c = text[i];
            if (c == '"') {
                if (quoted && i + 1 < n && text[i + 1] == '"') {
                    token += '"';
                    i += 2;
                    continue;
                }
                quoted = !quoted;
                ++i;
                continue;
            }
            if (!quoted && (c == ',' || isSpace(c)))
                break;
            token += c;
            ++i;
        }
        out.push_back(token);
    }
    return out;
}

LONGLONG timeOf(const std::string& token)
{
    _yqposfmt format = {};
    format.type = YQPOSFMT_TIME;
    LPSTR end = nullptr;
    return YqTextToNanoTimeToken(token.c_str(), &format, FALSE, &end);
}

// Appends one record; the insertion's result.
HRESULT appendRecord(HYQLIST list, LONGLONG position, LONGLONG length, DWORD number, DWORD flags,
                     const std::string& name, const std::string& comment, bool withComment)
{
    std::vector<BYTE> bytes(YQMARKER_HEADER + name.size() + 1, 0);
    _yqmarker* m = (_yqmarker*)bytes.data();
    m->position = position;
    m->length = length;
    m->number = number;
    m->flags = flags;
    memcpy(bytes.data() + YQMARKER_HEADER, name.c_str(), name.size() + 1);
    if (withComment) {
        m->comment = (LPSTR)GlobalAlloc(GPTR, comment.size() + 1);
        if (!m->comment)
            return E_OUTOFMEMORY;
        memcpy(m->comment, comment.c_str(), comment.size() + 1);
    }
    HRESULT hr = YqList_AllocAndInsertItem(list, bytes.data(), (LONG)bytes.size(), list->count, nullptr);
    if (FAILED(hr) && m->comment)
        GlobalFree(m->comment);
    return hr;
}

// Reads the records of one section kind; result is the last insertion's.
void readSection(HANDLE file, DWORD kind, HYQLIST list, HRESULT* result)
{
    const char* first = kind == YQSUMMARY_MARKERS ? "begin_marker_table"
                      : kind == YQSUMMARY_REGIONS ? "begin_region_table" : "begin_command_table";
    const char* last = kind == YQSUMMARY_MARKERS ? "end_marker_table"
                     : kind == YQSUMMARY_REGIONS ? "end_region_table" : "end_command_table";
    std::vector<std::string> t = tokens(findSection(file, first, last));
    // marker: time, flags, name; region: start, end, flags, name;
    // command: time, type, parameter, comment.
    const size_t fields = kind == YQSUMMARY_MARKERS ? 3 : 4;
    DWORD number = 0;
    for (size_t i = 1; i + fields <= t.size(); i += fields) {
        const LONGLONG position = timeOf(t[i]);
        if (kind == YQSUMMARY_MARKERS)
            *result = appendRecord(list, position, 0, ++number, 0, t[i + 2], std::string(), false);
        else if (kind == YQSUMMARY_REGIONS)
            *result = appendRecord(list, position, timeOf(t[i + 1]) - position, ++number, YQMARKER_REGION, t[i + 3],
                                   std::string(), false);
        else
            *result = appendRecord(list, position, 0, ++number, 0, t[i + 3], t[i + 1] + ":" + t[i + 2], true);
        if (FAILED(*result))
            return;
    }
}

}  // namespace

YQEXPORT HRESULT YQAPI YqReadSummaryFromFile(HANDLE file, DWORD kinds, HYQLIST list)
{
    if (!list)
        return S_OK;
    if (!file || file == INVALID_HANDLE_VALUE)
        return E_INVALIDARG;
    HRESULT result = S_OK;
    try {
        if (kinds & YQSUMMARY_MARKERS)
            readSection(file, YQSUMMARY_MARKERS, list, &result);
        if ((kinds & YQSUMMARY_REGIONS) && SUCCEEDED(result))
            readSection(file, YQSUMMARY_REGIONS, list, &result);
        if (kinds & (YQSUMMARY_KIND4 | YQSUMMARY_TEXTS))
            return E_NOTIMPL;
        if ((kinds & YQSUMMARY_COMMANDS) && SUCCEEDED(result))
            readSection(file, YQSUMMARY_COMMANDS, list, &result);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return result;
}
