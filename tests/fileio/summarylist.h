// summarylist.h - owned summary lists of marker and command records for
// the file library's tests.
#pragma once
#include <gtest/gtest.h>
#include "yqfileio.h"
#include <vector>

// Owned pointer lists, as the program keeps its markers.
struct SummaryList {
    HYQLIST list = nullptr;
    bool markersWithComments = false;  // marker records, some with comment blocks
    SummaryList() { YqList_CreateExZ(&list, sizeof(void*), 8, 8, YQLIST_OPT_OWNSITEMS, nullptr, nullptr, nullptr); }
    ~SummaryList()
    {
        freeComments();
        YqList_Destroy(list);
    }

    void marker(LONGLONG position, LONGLONG length, DWORD flags, const char* name)
    {
        std::vector<BYTE> item(YQMARKER_HEADER + strlen(name) + 1);
        _yqmarker* m = (_yqmarker*)item.data();
        m->position = position;
        m->length = length;
        m->number = (DWORD)list->count + 1;
        m->flags = flags;
        memcpy(item.data() + YQMARKER_HEADER, name, strlen(name) + 1);
        LONG at = -1;
        ASSERT_EQ(YqList_AllocAndInsertItem(list, item.data(), (LONG)item.size(), -1, &at), S_OK);
    }
    // A marker whose comment (a global memory block) holds text.
    void commented(LONGLONG position, const char* name, const char* comment)
    {
        marker(position, 0, 0, name);
        markersWithComments = true;
        _yqmarker* m = at(list->count - 1);
        m->comment = (LPSTR)GlobalAlloc(GPTR, strlen(comment) + 1);
        memcpy(m->comment, comment, strlen(comment) + 1);
    }
    _yqmarker* at(LONG i) const { return ((_yqmarker**)list->storage)[i]; }
    // The comment blocks are the caller's: freed before the list goes.
    void freeComments()
    {
        for (LONG i = 0; markersWithComments && i < list->count; ++i)
            if (at(i) && at(i)->comment) {
                GlobalFree(GlobalHandle(at(i)->comment));
                at(i)->comment = nullptr;
            }
    }
    void command(LONGLONG position, const char* type, const char* parameter, const char* comment)
    {
        const size_t at = offsetof(_yqcommand, comment);
        std::vector<BYTE> item(at + strlen(comment) + 1);
        _yqcommand* c = (_yqcommand*)item.data();
        c->position = position;
        lstrcpynA(c->type, type, sizeof(c->type));
        c->parameter = (LPSTR)parameter;
        memcpy(item.data() + at, comment, strlen(comment) + 1);
        LONG index = -1;
        ASSERT_EQ(YqList_AllocAndInsertItem(list, item.data(), (LONG)item.size(), -1, &index), S_OK);
    }
};

