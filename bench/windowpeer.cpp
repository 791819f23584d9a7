// windowpeer.cpp - the least a program with a window does under Wine, the
// peer of a batch run in bench/startup.sh: it starts OLE and the common
// controls, registers one frame class, makes a frame with a caption and a
// status bar (as talun.exe's frame without a window is), shows it, and
// closes it from its message loop at once.  What talun.exe /NOWINDOW /EXIT
// takes beyond this peer is the program's own start-up and end; what the
// peer takes beyond `wine cmd /c exit` is Wine's for any program that shows
// a window (the window system's libraries, the display driver, the window
// on the X server).
#include <windows.h>
#include <commctrl.h>
#include <ole2.h>

namespace {

LRESULT CALLBACK frameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    if (FAILED(OleInitialize(nullptr)))
        return 1;
    INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    WNDCLASSA frameClass = {};
    frameClass.style = CS_HREDRAW | CS_VREDRAW;
    frameClass.lpfnWndProc = frameProc;
    frameClass.hInstance = instance;
    frameClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    frameClass.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
    frameClass.lpszClassName = "WindowPeerFrame";
    if (!RegisterClassA(&frameClass))
        return 1;
    HWND frame = CreateWindowExA(0, frameClass.lpszClassName, "Window peer", WS_OVERLAPPEDWINDOW, 80, 80, 480, 60,
                                 nullptr, nullptr, instance, nullptr);
    if (!frame)
        return 1;
    CreateWindowExA(0, STATUSCLASSNAMEA, "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, frame, nullptr, instance, nullptr);
    ShowWindow(frame, SW_SHOWNORMAL);
    UpdateWindow(frame);
    PostMessageA(frame, WM_CLOSE, 0, 0);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    OleUninitialize();
    return (int)msg.wParam;
}
