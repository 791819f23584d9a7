// gallery.h - the track effects' controls as a user meets them: the library
// loaded with one of its filters alive (so that its control classes exist),
// a host window that logs every notification the controls send, in order,
// and posted and real (SendInput) mouse and key input.
#pragma once
#ifndef STRSAFE_NO_DEPRECATE
#define STRSAFE_NO_DEPRECATE
#endif
#include <windows.h>
#include <objbase.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "controls.h"
#include "display_check.h"

namespace gallery {

// yqcorv1.dll loaded by the test program, with one filter object alive for
// the scope: the filter's start of the control set registers the classes.
class Library {
public:
    Library();
    ~Library();
    static HMODULE module();
    // A filter object of the library (the compressor unless named), or null.
    static IUnknown* createFilter();
    static IUnknown* createFilter(REFCLSID clsid);
    // The library's class factory of a class, or null.
    static IClassFactory* factory(REFCLSID clsid);
    static std::string className(const char* kind);  // "Trackbar" -> "YqCorv1_Trackbar_Class"
    static bool registered(const char* kind);

private:
    IUnknown* filter_ = nullptr;
};

struct Note {
    UINT message = 0;   // WM_HSCROLL, WM_VSCROLL, WM_COMMAND, WM_NOTIFY or a posted control message
    int code = 0;       // scroll code, HIWORD of WM_COMMAND, the WM_NOTIFY code
    int high = 0;       // high word of a scroll message
    HWND from = nullptr;
    int a = 0, b = 0;   // the WM_NOTIFY record's fields; a posted message's lParam halves
    LPARAM lParam = 0;
};

// A top-level window that hosts controls and logs what they tell it.  One
// window serves the whole program; each Host takes it over, resized, empty.
class Host {
public:
    explicit Host(int width = 480, int height = 320, const char* title = "Track effects controls");
    ~Host();
    HWND add(const std::string& cls, DWORD style, int x, int y, int w, int h, int id = 100,
             HINSTANCE instance = nullptr, LPVOID param = nullptr, const char* text = "");

    static void pump(int ms = 0);
    // Posted mouse messages at a client point of a control.
    static void post(HWND control, UINT message, int x, int y, WPARAM keys = 0);
    static void key(HWND control, WPARAM vk);

    // Real input through the system: the pointer moves to the control's
    // client point, the button goes down, moves in steps and comes up.
    static void moveTo(HWND control, POINT client);
    static void realDrag(HWND control, POINT from, POINT to, int steps = 6, bool right = false);
    static void realClick(HWND control, POINT at, bool right = false);
    static void realKey(WORD vk);

    // The scroll codes logged so far.
    std::vector<int> codes() const;
    std::vector<Note> only(UINT message) const;
    void clear() { log.clear(); }

    HWND window = nullptr;
    std::vector<Note> log;
    std::function<void(UINT message, WPARAM wp, HWND control)> onScroll;

private:
    static LRESULT CALLBACK proc(HWND w, UINT msg, WPARAM wp, LPARAM lp);
};

// Holds a key down in the thread's key state for a scope.
class HeldKey {
public:
    explicit HeldKey(int vk);
    ~HeldKey();

private:
    int vk_;
};

std::string codeList(const std::vector<int>& codes);

// The middle of a trackbar's or fader's thumb, in its client area.
POINT thumbOf(HWND slider);

// A dialog item's text, and a value typed into an edit field of a page
// (its text set, then the field losing the focus).
std::string text(HWND dialog, int id);
void typeInto(HWND page, int id, const char* value);

// Shows a property frame of one page for an object, as a host does, with
// the page's class served from the library for this process; `drive` runs
// once the page shows (the frame, the page's dialog), and the frame is then
// closed with OK.  The page is found by one of its controls.  Returns the
// frame's result; `shown` tells whether drive ran.
HRESULT runPropertyFrame(HWND owner, IUnknown* object, REFCLSID page, int pageControlId,
                         const std::function<void(HWND frame, HWND page)>& drive, bool* shown);
// The codes of a drag of a thumb, cap or strip: 9 at the press, 5 with each
// new value, 4 with the last at the release, then 8.
void expectTrackedDrag(const std::vector<int>& codes);

}  // namespace gallery
