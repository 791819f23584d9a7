// The Windows half of interop/devicelists_test.py: the audio devices as
// talun.exe finds them with a window, judged by what it keeps at its end
// against the system's own lists (this program asks the system): the run
// finds every wave output and input (each keeps its settings under its
// name) and makes the mixer's default assignments (every bus of the
// two-bus layout on the mapper, which is listed first).
#include <gtest/gtest.h>
#include <windows.h>
#include <mmsystem.h>
#include <set>
#include <string>
#include "programdriver.h"

using namespace programdriver;

namespace {

const char kMetrics[] = "Software\\Halvorn Ostrel\\Talun\\1.0\\Metrics\\Kernel";
const std::string kWave = std::string(kMetrics) + "\\Audio\\Hardware\\Wave";
const std::string kMixers = std::string(kMetrics) + "\\Mixers";

// The names of the subkeys of a key; none when it is missing.
std::set<std::string> subkeys(const std::string& path)
{
    std::set<std::string> names;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return names;
    char name[256];
    for (DWORD i = 0;; ++i) {
        DWORD size = sizeof(name);
        if (RegEnumKeyExA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.insert(name);
    }
    RegCloseKey(key);
    return names;
}

// A value of a key, or -1 when it is not there.
long long value(const std::string& path, const char* name)
{
    DWORD v = 0, size = sizeof(v);
    if (RegGetValueA(HKEY_CURRENT_USER, path.c_str(), name, RRF_RT_REG_DWORD, nullptr, &v, &size) != ERROR_SUCCESS)
        return -1;
    return v;
}

// The key a device keeps its settings under: its name, a backslash made
// harmless.
std::string keyName(const char* device)
{
    std::string s(device);
    for (char& c : s)
        if (c == '\\')
            c = '_';
    return s;
}

// The system's wave devices of one kind: the mapper and each by number.
template <class Caps, UINT(WINAPI* count)(), MMRESULT(WINAPI* caps)(UINT_PTR, Caps*, UINT)>
std::set<std::string> systemDevices()
{
    std::set<std::string> names;
    const UINT n = count();
    for (LONG id = -1; n && id < (LONG)n; ++id) {
        Caps c = {};
        if (caps((UINT_PTR)(INT_PTR)id, &c, sizeof c) == MMSYSERR_NOERROR)
            names.insert(keyName(c.szPname));
    }
    return names;
}

}  // namespace

TEST(DISABLED_ProgramDevices, AWindowedRunFindsTheSystemsDevices)
{
    RegDeleteTreeA(HKEY_CURRENT_USER, kWave.c_str());
    RegDeleteTreeA(HKEY_CURRENT_USER, kMixers.c_str());
    const std::set<std::string> outputs = systemDevices<WAVEOUTCAPSA, waveOutGetNumDevs, waveOutGetDevCapsA>();
    const std::set<std::string> inputs = systemDevices<WAVEINCAPSA, waveInGetNumDevs, waveInGetDevCapsA>();
    ASSERT_FALSE(outputs.empty()) << "the test prefix has a sound device (the file sink)";
    {
        Program program("");
        HWND frame = nullptr;
        ASSERT_NO_FATAL_FAILURE(waitForStartedFrame(program, &frame));
        PostMessageA(frame, WM_CLOSE, 0, 0);
        EXPECT_EQ(program.waitForExit(kStartMs), 0u);
    }
    EXPECT_EQ(subkeys(kWave + "\\Outputs"), outputs) << "every output found keeps its settings";
    EXPECT_EQ(subkeys(kWave + "\\Inputs"), inputs) << "every input found keeps its settings";
    EXPECT_EQ(value(kMixers, "10000"), 10) << "the assignments are stored";
    EXPECT_EQ(value(kMixers, "10006"), 0) << "the mapper is the first output";
    // The two-bus layout's default: both buses on the mapper.
    const std::string twoBus = kMixers + "\\0";
    EXPECT_EQ(value(twoBus, "20000"), 2);
    EXPECT_EQ(value(twoBus, "20100"), 2);
    EXPECT_EQ(value(twoBus, "11000"), 0);
    EXPECT_EQ(value(twoBus, "11001"), 0);
}
