// takepopups.cpp - the two "Select one:" popups of an event's takes: the
// take deleter (any number of takes chosen, deleted as one undo action)
// and the take chooser (the active take, or none).  The popup is the
// shell's, reached through the frame's services: without a frame it
// answers as a cancelled popup does and nothing changes.
//
// The popup runs a loop of its own while the program goes on, so the event
// is looked for again among the project's events before it is changed.
#include <stdio.h>
#include <algorithm>
#include <vector>
#include "trackheaderinternal.h"
#include "talun/selectpopup.h"

using namespace timeline;

namespace {

constexpr LONG kUndoActiveTake = 94, kUndoDeleteTakes = 96;
constexpr UINT kIdsNoTake = 20477, kIdsUnnamedTake = 20478, kIdsDeleteTitle = 20479, kIdsDeletePrompt = 20480,
               kIdsChooserTitle = 20481, kIdsChooserPrompt = 20482;

void loadText(UINT id, char* buffer, int size, const char* fallback)
{
    if (YqLoadString(App_GetLanguage(), id, buffer, size) <= 0)
        lstrcpynA(buffer, fallback, size);
}

// One row of the lists: the take's name, or the unnamed take's text with
// a number that tells it from the others.
void takeText(YQREGION* take, LPSTR text, int size)
{
    if (!take || size <= 0)
        return;
    if (take->pszName && *take->pszName) {
        lstrcpynA(text, take->pszName, size);
        return;
    }
    char format[64];
    loadText(kIdsUnnamedTake, format, sizeof format, "Region $.08lXh");
    char line[2048];
    YqPrintF(line, format, (DWORD)(DWORD_PTR)take);
    lstrcpynA(text, line, size);
}

struct TakeList {
    YQTRACKEVENT* event;
    bool withNone;  // row 0 is "(None)"
};

LONG_PTR takeRows(void* first, void* user, int code, LONG index, LPSTR text, int size)
{
    const TakeList* list = static_cast<const TakeList*>(user);
    if (!list || !list->event)
        return 0;
    const LONG offset = list->withNone ? 1 : 0;
    switch (code) {
    case SELPOP_COUNT: return Event_GetTakeCount(list->event) + offset;
    case SELPOP_TEXT:
        if (list->withNone && index == 0) {
            loadText(kIdsNoTake, text, size, "(None)");
            return 1;
        }
        takeText(Event_GetTake(list->event, index - offset), text, size);
        return 0;
    case SELPOP_DATA: return reinterpret_cast<LONG_PTR>(Event_GetTake(list->event, index - offset));
    case SELPOP_HELP: {
        const HELPINFO* help = static_cast<const HELPINFO*>(first);
        YqHelp_ContextPopupHelp(0, help ? static_cast<HWND>(help->hItemHandle) : nullptr,
                                list->withNone ? 49 : 34, 0, nullptr, nullptr);
        return 1;
    }
    default: return 0;
    }
}

// Whether the event is still one of the project's.
bool eventExists(tTRACKVIEW* v, YQTRACKEVENT* event)
{
    for (LONG t = 0; t < trackCount(v); ++t) {
        YQTRACK* track = trackAt(v, t);
        for (LONG i = 0; track && i < count(track->hEvents); ++i)
            if (ptrAt<YQTRACKEVENT>(track->hEvents, i) == event)
                return true;
    }
    return false;
}

// The chosen rows of a popup run over the event, sorted; empty when it was
// cancelled or could not run.
std::vector<LONG> runPopup(tTRACKVIEW* v, YQTRACKEVENT* e, bool chooser, LONG preselect)
{
    std::vector<LONG> rows;
    HYQLIST selection = nullptr;
    if (FAILED(YqList_CreateExZ(&selection, sizeof(LONG), 0, 8, YQLIST_OPT_FIXEDSIZE, nullptr, nullptr, nullptr)) || !selection)
        return rows;
    if (preselect >= 0)
        YqList_InsertList(selection, 0, &preselect, 1);
    char title[80], prompt[80];
    loadText(chooser ? kIdsChooserTitle : kIdsDeleteTitle, title, sizeof title, chooser ? "Take Chooser" : "Delete Takes");
    loadText(chooser ? kIdsChooserPrompt : kIdsDeletePrompt, prompt, sizeof prompt,
             chooser ? "Choose Active Take" : "Delete take(s):");
    TakeList list{e, chooser};
    tSELECTPOPUP request{};
    request.user = &list;
    request.flags = chooser ? SELPOP_SINGLE | SELPOP_CLOSEONDBL : SELPOP_CLOSEONDBL;
    request.caption = title;
    request.label = prompt;
    request.callback = takeRows;
    request.selection = selection;
    request.owner = v->hwnd ? v->hwnd : MainFrame_GetWindow();
    if (SelectPopup_Open(&request)) {
        const LONG rowCount = Event_GetTakeCount(e) + (chooser ? 1 : 0);
        for (LONG i = 0; i < selection->count; ++i) {
            const LONG row = *reinterpret_cast<const LONG*>(selection->storage + (size_t)i * sizeof(LONG));
            if (row >= 0 && row < rowCount)
                rows.push_back(row);
        }
    }
    YqList_Destroy(selection);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

}  // namespace

HRESULT Timeline_DeleteTakes(tTRACKVIEW* view, YQTRACKEVENT* event)
{
    if (!view || !view->project || !event || Event_GetTakeCount(event) <= 0)
        return S_FALSE;
    YQPROJECT* doc = view->project;
    const std::vector<LONG> rows = runPopup(view, event, false, -1);
    if (rows.empty() || !eventExists(view, event))
        return S_FALSE;
    HRESULT hr = Undo_BeginEventAction(doc, kUndoDeleteTakes);
    if (FAILED(hr))
        return hr;
    bool changed = false;
    // From the highest row down, so the lower rows keep their takes.
    for (auto row = rows.rbegin(); row != rows.rend() && SUCCEEDED(hr); ++row) {
        YQREGION* take = Event_GetTake(event, *row);
        if (!take)
            continue;
        Undo_SaveEvent(doc, event, 2);
        hr = Event_DeleteTake(doc, event, take);
        changed = changed || SUCCEEDED(hr);
    }
    if (Event_GetTakeCount(event) > 0)
        Event_SelectTake(doc, event, 0);
    if (changed)
        Undo_MarkEventActionChanged(doc);
    Undo_EndEventAction(doc, FALSE, FALSE);
    TrackView_Invalidate(view, TVI_ALL);
    return hr;
}

HRESULT Timeline_ChooseActiveTake(tTRACKVIEW* view, YQTRACKEVENT* event)
{
    if (!view || !view->project || !event || Event_GetTakeCount(event) <= 0)
        return S_FALSE;
    YQPROJECT* doc = view->project;
    const std::vector<LONG> rows = runPopup(view, event, true, Event_GetActiveTakeIndex(event) + 1);
    if (rows.empty() || !eventExists(view, event))
        return S_FALSE;
    const LONG take = rows.front() - 1;
    if (take == Event_GetActiveTakeIndex(event))
        return S_FALSE;
    HRESULT hr = Undo_BeginEventAction(doc, kUndoActiveTake);
    if (FAILED(hr))
        return hr;
    Undo_SaveEvent(doc, event, 2);
    hr = Event_SelectTake(doc, event, take);
    if (SUCCEEDED(hr))
        Undo_MarkEventActionChanged(doc);
    Undo_EndEventAction(doc, FALSE, FALSE);
    TrackView_Invalidate(view, TVI_ALL);
    return hr;
}
