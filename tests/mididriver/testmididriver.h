// testmididriver.h - the test MIDI driver class (testmididriver.dll): an
// in-process COM class implementing IMIDIClass, registered as a MIDI driver
// class (HKCU "Software\Halvorn Ostrel\Drivers", Type 2).  Its output ports
// log every byte they send with a time stamp; its input ports play back a
// byte script at given times.  The tests reach its log and scripts through
// the exports below (the DLL is the one COM loaded, in the same process).
#pragma once
#include <windows.h>

// {5C1E7A10-3B2D-4E6F-9A41-7D2C5B8E9F01}
inline constexpr CLSID CLSID_TalunTestMidiDriver = {
    0x5C1E7A10, 0x3B2D, 0x4E6F, {0x9A, 0x41, 0x7D, 0x2C, 0x5B, 0x8E, 0x9F, 0x01}};

// One message as an output port sent it.
struct TestMidiLogEntry {
    LONGLONG timeUs;  // microseconds of the driver's clock (TestMidi_NowUs)
    DWORD length;     // bytes in data
    BYTE data[64];    // longer system-exclusive messages are cut
};

// Script entries of an input port: {DWORD at ms after Start, WORD length |
// 0x8000 for "more data waiting", length bytes}, one after the other.  An
// entry beginning with 0xF0 comes back in the next added buffer; any other
// entry is packed into short messages of up to three bytes each.
#define TESTMIDI_MOREDATA 0x8000

typedef void (WINAPI* TESTMIDI_CONFIGURE)(DWORD outputs, DWORD inputs);
typedef LONGLONG (WINAPI* TESTMIDI_NOWUS)(void);
typedef DWORD (WINAPI* TESTMIDI_GETLOG)(DWORD output, TestMidiLogEntry* entries, DWORD capacity);
typedef void (WINAPI* TESTMIDI_CLEARLOG)(DWORD output);
typedef BOOL (WINAPI* TESTMIDI_SAVELOG)(DWORD output, const char* path);
typedef void (WINAPI* TESTMIDI_SETSCRIPT)(DWORD input, const BYTE* script, DWORD length);
typedef BOOL (WINAPI* TESTMIDI_SCRIPTDONE)(DWORD input);
