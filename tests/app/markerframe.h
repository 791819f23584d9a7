// markerframe.h - the frame's dialog runner, in-place edit and popup menus
// scripted for the marker bars' tests: a dialog of the language resources
// is made, handed to the test while it is open and ended with the button
// the test answers; an in-place edit types the next text; a popup menu
// notes its items and default and answers with the next command.
#pragma once
#include <windows.h>
#include <functional>
#include <string>
#include <vector>
#include "talun/viewservices.h"
#include "talunk.h"

namespace markertest {

// The frame's dialog runner, in-place edit and popup menus scripted.
struct Frame {
    const FRAMESERVICES* previous = nullptr;
    FRAMESERVICES table{};
    // Run inside the dialog while it is open (its window): fills it and
    // answers with the button to press.
    std::function<int(HWND)> dialog;
    std::vector<std::string> editTexts;      // what each in-place edit types
    std::vector<std::vector<std::string>> menus;  // the items of each menu shown
    std::vector<UINT> menuDefaults;
    std::vector<std::vector<bool>> menuGreyed;    // each item's greyed state
    std::vector<UINT> answers;                // the command each menu answers with
    static Frame*& current()
    {
        static Frame* f = nullptr;
        return f;
    }
    Frame()
    {
        previous = Frame_RegisterServices(nullptr);
        if (previous)
            table = *previous;
        current() = this;
        table.RunDialog = [](UINT id, DLGPROC proc, LPARAM init, BOOL, const RECT*, BOOL*) -> int {
            HWND dlg = YqCreateDialogParam(App_GetLanguage(), MAKEINTRESOURCEA(id), nullptr, proc, init);
            if (!dlg)
                return -1;
            ShowWindow(dlg, SW_SHOW);
            UpdateWindow(dlg);
            const int button = current()->dialog ? current()->dialog(dlg) : IDCANCEL;
            SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(button, 0), 0);
            DestroyWindow(dlg);
            return button;
        };
        table.EndDialog = [](HWND, int) {};
        table.InplaceEdit = [](HWND, UINT, const RECT*, int, LPSTR text, int size) -> HRESULT {
            Frame* f = current();
            if (f->editTexts.empty())
                return S_FALSE;
            lstrcpynA(text, f->editTexts.front().c_str(), size);
            f->editTexts.erase(f->editTexts.begin());
            return S_OK;
        };
        table.TrackPopupAndDestroy = [](HWND, HMENU menu, const POINT*, UINT) -> UINT {
            Frame* f = current();
            std::vector<std::string> items;
            std::vector<bool> greyed;
            for (int i = 0; i < GetMenuItemCount(menu); ++i) {
                char text[96] = "";
                GetMenuStringA(menu, (UINT)i, text, sizeof text, MF_BYPOSITION);
                items.push_back(text);
                greyed.push_back((GetMenuState(menu, (UINT)i, MF_BYPOSITION) & MF_GRAYED) != 0);
            }
            f->menus.push_back(items);
            f->menuGreyed.push_back(greyed);
            f->menuDefaults.push_back(GetMenuDefaultItem(menu, FALSE, 0));
            DestroyMenu(menu);
            if (f->answers.empty())
                return 0;
            const UINT answer = f->answers.front();
            f->answers.erase(f->answers.begin());
            return answer;
        };
        Frame_RegisterServices(&table);
    }
    ~Frame()
    {
        Frame_RegisterServices(previous);
        current() = nullptr;
    }
};

}  // namespace markertest
