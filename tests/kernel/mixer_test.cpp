// Tests of the mixer object, its layouts and its node management, through
// Mixer_CreateInstance and the mixer's set-up step (initMixerLayout).  The device
// ports stand for the machine's outputs: the wave devices of the Wine audio
// driver, or the null outputs when there is no driver.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "talunk.h"
#include "mixersetup.h"
#include "talunk/mixer.h"
#include "talunk/audiodevice.h"
#include "test_waveformat.h"

namespace {

// The layout tests work out the nodes they expect from these counts, since the number of outputs
// differs from machine to machine.
struct OutputInfo {
    int count = 0;        // output devices
    int nonMapper = 0;    // those whose device number is not -1
};

// Failure to get the classes object or its enumerator gives zero counts, so a test that indexes
// nodes by the count or takes a remainder by it must first assert that it is above 0.
OutputInfo outputs()
{
    OutputInfo info;
    IAudioClasses* classes = nullptr;
    if (FAILED(YqAudio_CreateAudioObject(reinterpret_cast<void**>(&classes))) || !classes)
        return info;
    IEnumAudioOutputDevices* e = nullptr;
    if (SUCCEEDED(classes->EnumOutputs(&e)) && e) {
        IAudioOutputDevice* d = nullptr;
        while (e->Next(1, &d, nullptr) == S_OK && d) {
            ++info.count;
            LONG number = 0;
            // A device whose number cannot be read still counts in count, but not in nonMapper.
            if (SUCCEEDED(d->GetParam(0, &number)) && number != -1)
                ++info.nonMapper;
            d->Release();
        }
        e->Release();
    }
    classes->Release();
    return info;
}

// The caller owns the one reference returned. EXPECT is used because gtest's ASSERT macros need a
// function that returns void, so the pointer can come back null after a failure and the test has
// to check it.
IYQMixer* newMixer()
{
    IYQMixer* m = nullptr;
    EXPECT_EQ(S_OK, Mixer_CreateInstance(nullptr, IID_IYQMixer, reinterpret_cast<void**>(&m)));
    return m;
}

// The mixer comes back even when the set-up gives an error, so that a test which passes that error
// as expect can look at the state a refused layout leaves behind.
IYQMixer* layoutMixer(DWORD word, DWORD channels, DWORD buses, HRESULT expect = S_OK)
{
    IYQMixer* m = newMixer();
    if (m) {
        EXPECT_EQ(expect, initMixerLayout(m, word, channels, buses));
    }
    return m;
}

std::string nameOf(IMixerNode* n)
{
    char buf[300] = {};
    n->GetName(buf, sizeof(buf));
    return buf;
}

// The mixer cuts its name to 259 characters, so 300 bytes hold it whole and a wrong cut would
// show. The zeroed buffer makes a call that writes nothing read as an empty name.
std::string nameOf(IYQMixer* m)
{
    char buf[300] = {};
    m->GetName(buf, sizeof(buf));
    return buf;
}

// For node properties of one DWORD only: v has no room for a wider value such as the pointer that
// the mixer's property 12 holds. The odd starting value keeps an unwritten result from passing for
// 0.
DWORD prop(IMixerNode* n, DWORD id)
{
    DWORD v = 0xDEADBEEF;
    EXPECT_EQ(S_OK, n->GetProperty(id, &v)) << "property " << id;
    return v;
}

DWORD countBuses(IYQMixer* m)
{
    DWORD n = 0xFFFF;
    EXPECT_EQ(S_OK, m->CountBuses(&n));
    return n;
}

// Every node of the mixer, in list order (one reference each).
std::vector<IMixerNode*> allNodes(IYQMixer* m)
{
    std::vector<IMixerNode*> v;
    IEnumMixerNodes* e = nullptr;
    // A failed enumeration gives the same empty vector as a mixer without nodes, so tests that
    // index the result check its size or assert on the outputs first.
    if (FAILED(m->EnumNodes(&e)) || !e)
        return v;
    IMixerNode* n = nullptr;
    while (e->Next(1, &n, nullptr) == S_OK)
        v.push_back(n);
    e->Release();
    return v;
}

// Clearing the vector lets a test fill it again from allNodes without keeping pointers it no
// longer owns. Call it before checking that the mixer's last Release returns 0.
void releaseAll(std::vector<IMixerNode*>& v)
{
    for (IMixerNode* n : v)
        n->Release();
    v.clear();
}

// The node a bus channel lands on: its id and the device channel.
std::pair<LONG, LONG> target(IYQMixer* m, IMixerNode* bus, LONG channel)
{
    // The start value -7 differs from the -1 that the mixer writes when there is no target, so an
    // untouched channel can be told from a refused one.
    LONG ch = -7;
    IMixerNode* port = nullptr;
    HRESULT hr = m->GetChannelTarget(bus, channel, &ch, &port);
    if (hr != S_OK || !port)
        return {-1, ch};
    // Property 48 is the node's id. It is read before the port's reference is given back, so the
    // returned pair holds nothing to release.
    LONG id = (LONG)prop(port, 48);
    port->Release();
    return {id, ch};
}

WAVEFORMATEX pcm(WORD channels = 2, DWORD rate = 44100)
{
    return testWaveFormat(WAVE_FORMAT_PCM, channels, 16, (int)rate);
}

// Notices of the mixer as the program's render callback sees them.
struct Notices {
    // The two vectors run in step: codes[i] and positions[i] belong to the same notice.
    std::vector<DWORD> codes;
    std::vector<LONGLONG> positions;
};

LONG CALLBACK recordNotices(IUnknown*, DWORD code, DWORD_PTR user, const WAVEFORMATEX*, void*, LONG, DWORD, double,
                            LONGLONG position, LONG, void*, LONG)
{
    // The user value is the address of the test's Notices, which must stay alive until the
    // callback is cleared.
    Notices* n = reinterpret_cast<Notices*>(user);
    n->codes.push_back(code);
    n->positions.push_back(position);
    return 0;
}

}  // namespace

// ---- The object -------------------------------------------------------------------------

TEST(MixerObject, NewMixerHasNoNodes)
{
    IYQMixer* m = newMixer();
    ASSERT_NE(nullptr, m);
    EXPECT_EQ(0u, countBuses(m));
    // Starting from a non-null pointer proves that a failed lookup writes null itself. The same
    // trick is used for the out pointers further down.
    IMixerNode* node = reinterpret_cast<IMixerNode*>(1);
    EXPECT_EQ(E_NOINTERFACE, m->GetNode(&node, 1, 0));
    EXPECT_EQ(nullptr, node);
    LONGLONG pos = 99;
    EXPECT_EQ(S_OK, m->GetPosition(&pos));
    EXPECT_EQ(0, pos);
    // CountNodes returns the count as its result code, so 0 here is a number of nodes and a later
    // 1 means one node, not S_FALSE.
    EXPECT_EQ(0, m->CountNodes(1));
    EXPECT_EQ(0, m->CountNodes(256));
    EXPECT_TRUE(allNodes(m).empty());
    EXPECT_EQ("Hardware Mixer", nameOf(m));
    IAudioClasses* classes = nullptr;
    EXPECT_EQ(S_OK, m->GetInterface(IID_IAudioClasses, reinterpret_cast<void**>(&classes)));
    ASSERT_NE(nullptr, classes);
    classes->Release();
    void* other = reinterpret_cast<void*>(1);
    // GetInterface is no second QueryInterface: it hands out the audio classes object but refuses
    // the mixer's own interface, and clears the pointer when it does.
    EXPECT_EQ(E_NOINTERFACE, m->GetInterface(IID_IYQMixer, &other));
    EXPECT_EQ(nullptr, other);
    // A count of 0 shows that each reference taken above was given back and that the failed calls
    // left none behind.
    EXPECT_EQ(0u, m->Release());
}

TEST(MixerObject, CreatorTakesOnlyItsInterfaces)
{
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(E_NOINTERFACE, Mixer_CreateInstance(nullptr, IID_IMixerNode, &out));
    EXPECT_EQ(nullptr, out);
    IUnknown* unk = nullptr;
    ASSERT_EQ(S_OK, Mixer_CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&unk)));
    IYQMixer* m = nullptr;
    ASSERT_EQ(S_OK, unk->QueryInterface(IID_IYQMixer, reinterpret_cast<void**>(&m)));
    // Both pointers count on one object: creation gave one reference and QueryInterface a second,
    // so this release leaves 1 and the next leaves 0.
    EXPECT_EQ(1u, unk->Release());
    EXPECT_EQ(0u, m->Release());
    EXPECT_EQ(E_POINTER, initMixerLayout(nullptr, 0, 2, 1));
}

TEST(MixerObject, NamesAreCutAndTerminated)
{
    IYQMixer* m = newMixer();
    ASSERT_NE(nullptr, m);
    std::string longName(300, 'x');
    EXPECT_EQ(S_OK, m->SetName(longName.c_str()));
    // Of the 300 characters 259 are kept, which with the terminator makes 260 bytes.
    EXPECT_EQ(std::string(259, 'x'), nameOf(m));
    char one[1] = {'q'};
    // The size includes the terminator: one byte holds an empty string, and five bytes hold four
    // characters.
    EXPECT_EQ(S_OK, m->GetName(one, 1));
    EXPECT_EQ('\0', one[0]);
    char five[5];
    EXPECT_EQ(S_OK, m->GetName(five, sizeof(five)));
    EXPECT_STREQ("xxxx", five);
    EXPECT_EQ(E_POINTER, m->SetName(nullptr));
    m->Release();
}

TEST(MixerObject, PropertiesStoreClampAndRefuse)
{
    IYQMixer* m = newMixer();
    ASSERT_NE(nullptr, m);
    // Property 49 is the one that clamps: 7 reads back as 3, while 2 stays 2. The other rows read
    // back just what was written.
    struct Case {
        DWORD id;
        DWORD set;
        DWORD expect;
    } cases[] = {{49, 7, 3}, {49, 2, 2}, {9, 5, 5}, {64, 48, 48}, {112, 0, 0}, {130, 1, 1}, {133, 1, 1}, {16, 3, 3}};
    for (const Case& c : cases) {
        EXPECT_EQ(S_OK, m->SetProperty(c.id, &c.set)) << c.id;
        DWORD v = 0xFFFF;
        EXPECT_EQ(S_OK, m->GetProperty(c.id, &v)) << c.id;
        EXPECT_EQ(c.expect, v) << c.id;
    }
    // Defaults of the 64-bit properties, written as two words.
    struct Wide {
        DWORD id;
        LONGLONG value;
    } wide[] = {{6, 10000000}, {7, 20000000}, {10, 20000000}, {11, 5000000}};
    for (const Wide& w : wide) {
        // In 64 bits -5 has all the high bits set, so a read that filled only the low word would
        // not match the default.
        LONGLONG v = -5;
        EXPECT_EQ(S_OK, m->GetProperty(w.id, &v));
        EXPECT_EQ(w.value, v) << w.id;
        // The new value must differ from the default, or a write that did nothing would pass:
        // 10000000 becomes 30000001.
        LONGLONG nv = w.value * 3 + 1;
        EXPECT_EQ(S_OK, m->SetProperty(w.id, &nv));
        EXPECT_EQ(S_OK, m->GetProperty(w.id, &v));
        EXPECT_EQ(nv, v);
    }
    // 8 is accepted and changes nothing.
    DWORD before[4], after[4];
    // These four stand for the mixer's state: they are read before and after the write to property
    // 8 and must not move.
    const DWORD watched[4] = {9, 49, 64, 112};
    for (int i = 0; i < 4; ++i)
        m->GetProperty(watched[i], &before[i]);
    DWORD any = 12345;
    EXPECT_EQ(S_OK, m->SetProperty(8, &any));
    for (int i = 0; i < 4; ++i) {
        m->GetProperty(watched[i], &after[i]);
        EXPECT_EQ(before[i], after[i]);
    }
    DWORD v = 0;
    // An unknown id is refused for reading and writing alike, unlike 8, which reports success.
    EXPECT_EQ(E_NOTIMPL, m->GetProperty(77, &v));
    EXPECT_EQ(E_NOTIMPL, m->SetProperty(77, &v));
    // No node has the focus.
    IMixerNode* focus = reinterpret_cast<IMixerNode*>(1);
    EXPECT_EQ(S_FALSE, m->GetProperty(12, &focus));
    EXPECT_EQ(nullptr, focus);
    m->Release();
}

TEST(MixerObject, StatusShowsOnlyItsBits)
{
    IYQMixer* m = newMixer();
    ASSERT_NE(nullptr, m);
    DWORD status = 0xFFFFFFFF;
    EXPECT_EQ(S_OK, m->GetStatus(&status));
    EXPECT_EQ(0u, status);
    WAVEFORMATEX f = pcm();
    // The record bit follows the registration and not the function: it is set even for a null
    // callback, and stays until ClearRecordCallback.
    EXPECT_EQ(S_OK, m->SetRecordCallback(nullptr, &f, 0));
    EXPECT_EQ(S_OK, m->GetStatus(&status));
    EXPECT_EQ((DWORD)YQMX_RECORDCB, status);
    EXPECT_EQ(0u, status & 0x7FFF0000);
    EXPECT_EQ(S_OK, m->ClearRecordCallback());
    EXPECT_EQ(S_OK, m->GetStatus(&status));
    EXPECT_EQ(0u, status);
    m->Release();
}

TEST(MixerObject, LoopLengthIsRaisedInTheCallersRecord)
{
    IYQMixer* m = newMixer();
    ASSERT_NE(nullptr, m);
    Notices notices;
    // At 48000 Hz the loop's times, in units of 100 ns, turn into whole samples: 1 s is 48000 and
    // the minimum of 1 ms is 48. The format goes in with the callback, so this must come before
    // SetLoop.
    WAVEFORMATEX f = pcm(2, 48000);
    ASSERT_EQ(S_OK, m->SetRenderCallback(recordNotices, &f, reinterpret_cast<DWORD_PTR>(&notices)));
    EXPECT_EQ(48000u, f.nSamplesPerSec);
    tPLAYREGION r = {};
    r.llStart = 10000000;    // 1 s
    r.llLength = 5000;       // below the 1 ms minimum
    r.dwLoopLimit = (DWORD)-1;
    r.lLoop = 1;
    r.dwReserved1 = 77;
    EXPECT_EQ(S_OK, m->SetLoop(20000000, &r));
    // SetLoop writes the raised length back: 5000 units (0.5 ms) become 10000 (1 ms).
    EXPECT_EQ(10000, r.llLength);
    tPLAYREGION got = {};
    EXPECT_EQ(S_OK, m->GetLoop(&got));
    EXPECT_EQ(10000000, got.llStart);
    EXPECT_EQ(48000, got.llStartSamples);
    EXPECT_EQ(10000, got.llLength);
    EXPECT_EQ(48, got.llLengthSamples);
    EXPECT_EQ(1, got.lLoop);
    // The reserved word is not carried over: 77 went in and 0 comes out.
    EXPECT_EQ(0u, got.dwReserved1);
    // -1 keeps the start and the switch; a length of 0 takes the minimum.
    tPLAYREGION keep = {-1, 0, 0, 0, 3, -1, 0, 0};
    EXPECT_EQ(S_OK, m->SetLoop(-1, &keep));
    EXPECT_EQ(S_OK, m->GetLoop(&got));
    EXPECT_EQ(10000000, got.llStart);
    EXPECT_EQ(10000, got.llLength);
    EXPECT_EQ(1, got.lLoop);
    // The loop limit is taken as given, so 3 replaces the earlier -1.
    EXPECT_EQ(3u, got.dwLoopLimit);
    // Code 6 with the value's sample position, 0 for -1.
    ASSERT_EQ(2u, notices.codes.size());
    EXPECT_EQ((DWORD)YQRC_LOOP, notices.codes[0]);
    // The position is SetLoop's first argument in samples: 20000000 units are 2 s, which at 48000
    // Hz makes 96000.
    EXPECT_EQ(96000, notices.positions[0]);
    EXPECT_EQ(0, notices.positions[1]);
    EXPECT_EQ(E_POINTER, m->SetLoop(0, nullptr));
    // The mixer holds the address of the local notices, so the callback is cleared before they go
    // out of scope.
    m->ClearRenderCallback();
    m->Release();
}

// Of the calls here only Reserved1 answers E_NOTIMPL. The rest pin down what rendering, clock,
// preview and input calls answer on a mixer that never had a layout built.
TEST(MixerObject, ObjectsNotInThisBuildAnswerNotImplemented)
{
    IYQMixer* m = newMixer();
    ASSERT_NE(nullptr, m);
    WAVEFORMATEX f = pcm();
    IStream* stream = reinterpret_cast<IStream*>(1);
    IUnknown* clock = reinterpret_cast<IUnknown*>(1);
    // An assignable effect is made even with no bus to return into.
    EXPECT_EQ(S_OK, m->CreateEffect(0, 0));
    IMixerNode* fx = nullptr;
    EXPECT_EQ(S_OK, m->GetNode(&fx, 4, 0));
    if (fx)
        fx->Release();
    // A mixer without outputs has no device port to carry the preview.
    EXPECT_EQ(E_FAIL, m->SetPreviewOutput(0));
    // Offline rendering without a running port: the stream has nothing to read.
    EXPECT_EQ(S_OK, m->BeginOfflineRender(nullptr, &f, 0, 0));
    // Making the stream succeeds even so; the failure comes with the first Read, which also sets
    // the byte count to 0.
    ASSERT_EQ(S_OK, m->CreateRenderStream(&stream, -1, 0, 0, 10000000, nullptr, &f, 0));
    short frames[8];
    ULONG got = 1;
    EXPECT_EQ(E_UNEXPECTED, stream->Read(frames, sizeof frames, &got));
    EXPECT_EQ(0u, got);
    EXPECT_EQ(0u, stream->Release());
    EXPECT_EQ(S_OK, m->EndOfflineRender());
    // The mixer clock tells the mixer's position (0 with no bus open), as a
    // clock and as a clock source, and is bound to the mixer.
    ASSERT_EQ(S_OK, m->CreateClock(&clock));
    ASSERT_NE(nullptr, clock);
    IClockSource* source = nullptr;
    ASSERT_EQ(S_OK, clock->QueryInterface(IID_IClockSource, reinterpret_cast<void**>(&source)));
    IClock* asClock = nullptr;
    ASSERT_EQ(S_OK, clock->QueryInterface(IID_IClock, reinterpret_cast<void**>(&asClock)));
    EXPECT_EQ(S_OK, source->IsPreferred());
    INT64 now = -5;
    EXPECT_EQ(S_OK, asClock->GetTime(&now));
    EXPECT_EQ(0, now);
    DWORD ms = 7;
    EXPECT_EQ(S_OK, source->GetTimeMs(&ms));
    EXPECT_EQ(0u, ms);
    asClock->Release();
    source->Release();
    clock->Release();
    EXPECT_EQ(E_NOTIMPL, m->Reserved1(0, 0));
    EXPECT_EQ(S_FALSE, m->Reserved4(0, 0, 0, 0));
    // Without a preview port.
    EXPECT_EQ(E_FAIL, m->StartPreview(0));
    // Preparing the preview port succeeds where starting it fails, so its result does not tell
    // whether a port exists.
    EXPECT_EQ(S_OK, m->PreparePreviewPort(0));
    LONGLONG end = 0;
    EXPECT_EQ(E_FAIL, m->GetPreviewEndPosition(&end));
    // Without input ports.
    IEnumMixerInputs* inputs = nullptr;
    ASSERT_EQ(S_OK, m->EnumInputPorts(&inputs));
    IUnknown* port = nullptr;
    ULONG fetched = 5;
    EXPECT_EQ(S_FALSE, inputs->Next(1, &port, &fetched));
    EXPECT_EQ(0u, fetched);
    inputs->Release();
    // With nothing to record from, the result is S_FALSE and not an error, so a caller that tests
    // only for failure will not notice.
    EXPECT_EQ(S_FALSE, m->StartRecord(0));
    m->Release();
}

// ---- Layouts --------------------------------------------------------------------------------

TEST(MixerLayouts, DefaultLayoutPromotesTheFirstPorts)
{
    OutputInfo out = outputs();
    ASSERT_GT(out.count, 0);
    IYQMixer* m = layoutMixer(0, 2, 1);
    ASSERT_NE(nullptr, m);
    EXPECT_EQ("Default Mixer", nameOf(m));
    EXPECT_EQ(1u, countBuses(m));
    DWORD unassigned = 0;
    EXPECT_EQ(S_OK, m->CountUnassignedPorts(&unassigned));
    // The promoted port is no longer unassigned: with three outputs, two remain.
    EXPECT_EQ((DWORD)(out.count - 1), unassigned);
    std::vector<IMixerNode*> nodes = allNodes(m);
    // Promotion adds no node. The first port itself becomes the bus, so there are as many nodes as
    // outputs.
    ASSERT_EQ((size_t)out.count, nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i) {
        EXPECT_EQ(i, prop(nodes[i], 48));             // ids in the order of the outputs
        EXPECT_EQ(0u, prop(nodes[i], 49));            // device ports
        EXPECT_EQ(i == 0 ? (DWORD)YQNK_BUS : 0u, prop(nodes[i], 15));
    }
    // Property 51 numbers the buses from 0.
    EXPECT_EQ(0u, prop(nodes[0], 51));
    DWORD word = 9, channels = 0, buses = 0;
    // GetLayout takes null for the values the caller does not want.
    EXPECT_EQ(S_OK, m->GetLayout(&word, &channels, &buses, nullptr, nullptr));
    EXPECT_EQ(0u, word);
    EXPECT_EQ(2u, channels);
    EXPECT_EQ(1u, buses);
    releaseAll(nodes);
    EXPECT_EQ(E_UNEXPECTED, initMixerLayout(m, 0, 2, 1));  // a layout is built once
    EXPECT_EQ(0u, m->Release());
}

TEST(MixerLayouts, DefaultLayoutFallsBackToMultipleStereo)
{
    OutputInfo out = outputs();
    ASSERT_GT(out.count, 0);
    // More buses than outputs cannot be met by promoting ports, so the mixer builds separate bus
    // nodes instead.
    const DWORD n = (DWORD)out.count + 2;  // four buses on a machine with two outputs
    IYQMixer* m = layoutMixer(0, 2, n);
    ASSERT_NE(nullptr, m);
    EXPECT_EQ("Multiple stereo", nameOf(m));
    DWORD word = 9;
    EXPECT_EQ(S_OK, m->GetLayout(&word, nullptr, nullptr, nullptr, nullptr));
    // The name changes with the fallback, but the layout word stays at the 0 that was asked for.
    EXPECT_EQ(0u, word);
    EXPECT_EQ(n, countBuses(m));
    EXPECT_EQ((HRESULT)n, m->CountNodes(1));
    std::vector<IMixerNode*> nodes = allNodes(m);
    // The ports come first in the list and the buses after them, which is why bus i is found at
    // out.count + i.
    ASSERT_EQ((size_t)out.count + n, nodes.size());
    for (DWORD i = 0; i < n; ++i) {
        IMixerNode* bus = nodes[out.count + i];
        char expect[8];
        // The letter sum matches the mixer's names for up to 26 buses; after Z the mixer goes on
        // with a.
        snprintf(expect, sizeof(expect), "BUS %c", (int)('A' + i));
        EXPECT_EQ(expect, nameOf(bus));
        EXPECT_EQ((DWORD)YQNK_BUS, prop(bus, 15));
        EXPECT_EQ(1u, prop(bus, 49));
        EXPECT_EQ(i, prop(bus, 51));
        // Bus i plays on output i, wrapping; channels 0 and 1 identity.
        EXPECT_EQ(std::make_pair((LONG)(i % out.count), 0L), target(m, bus, 0));
        EXPECT_EQ(std::make_pair((LONG)(i % out.count), 1L), target(m, bus, 1));
        // The bus is stereo, so channel 2 leads nowhere and target answers with id -1.
        EXPECT_EQ(-1, target(m, bus, 2).first);
    }
    // Device ports have no channel targets.
    LONG ch = 5;
    IMixerNode* port = reinterpret_cast<IMixerNode*>(1);
    EXPECT_EQ(S_FALSE, m->GetChannelTarget(nodes[0], 0, &ch, &port));
    EXPECT_EQ(-1, ch);
    EXPECT_EQ(nullptr, port);
    // Lookups by kind and index find nothing: layout buses carry index 0.
    IMixerNode* found = nullptr;
    // Kind 1 with index 0 gives the first bus after the ports, BUS A, with a reference of its own
    // to release.
    EXPECT_EQ(S_OK, m->GetNode(&found, 1, 0));
    ASSERT_NE(nullptr, found);
    EXPECT_EQ(nodes[out.count], found);
    found->Release();
    std::vector<LONG> ids(n, -9);
    DWORD count = 0;
    // The count goes in as 0 and yet n ids come back, so it is not read as a capacity: the array
    // must have room for all the buses.
    EXPECT_EQ(S_OK, m->GetBusOutputs(ids.data(), &count));
    EXPECT_EQ(n, count);
    for (DWORD i = 0; i < n; ++i)
        EXPECT_EQ((LONG)(i % out.count), ids[i]);
    releaseAll(nodes);
    EXPECT_EQ(0u, m->Release());
}

TEST(MixerLayouts, BusCountsAreLimitedAndLettersRunOn)
{
    // Layout 1 keeps the count between 1 and 32: 0 becomes 1 and 40 becomes 32. Layouts 2 and 7
    // build one bus whatever is asked.
    struct Case {
        DWORD word, asked, built;
    } cases[] = {{1, 0, 1}, {1, 40, 32}, {2, 7, 1}, {7, 3, 1}};
    for (const Case& c : cases) {
        IYQMixer* m = layoutMixer(c.word, 2, c.asked);
        ASSERT_NE(nullptr, m);
        EXPECT_EQ(c.built, countBuses(m)) << c.word << "/" << c.asked;
        if (c.built == 32) {
            IMixerNode* bus = nullptr;
            std::vector<IMixerNode*> nodes = allNodes(m);
            size_t first = nodes.size() - 32;
            // The buses end the list, so bus 25 is Z, 26 starts the small letters, and 31 is five
            // further on, f.
            EXPECT_EQ("BUS Z", nameOf(nodes[first + 25]));
            EXPECT_EQ("BUS a", nameOf(nodes[first + 26]));
            EXPECT_EQ("BUS f", nameOf(nodes[first + 31]));
            releaseAll(nodes);
            (void)bus;
        }
        m->Release();
    }
    IYQMixer* stereo = layoutMixer(2, 4, 1);
    EXPECT_EQ("Stereo", nameOf(stereo));
    DWORD channels = 0;
    stereo->GetLayout(nullptr, &channels, nullptr, nullptr, nullptr);
    // The name Stereo does not fix the width: the four channels asked for are kept.
    EXPECT_EQ(4u, channels);
    EXPECT_EQ(1, stereo->CountNodes(1));
    stereo->Release();
    IYQMixer* mono = layoutMixer(7, 6, 1);
    EXPECT_EQ("Mono", nameOf(mono));
    mono->Release();
    IYQMixer* hardware = layoutMixer(9, 2, 4);
    EXPECT_EQ("Hardware Mixer", nameOf(hardware));
    // Layout 9 builds no bus even when four are asked for.
    EXPECT_EQ(0u, countBuses(hardware));
    hardware->Release();
}

TEST(MixerLayouts, SurroundLayoutsBuildPairBuses)
{
    struct Pair {
        const char* name;
        DWORD mask;
    };
    // The masks are the speaker bits of WAVEFORMATEXTENSIBLE: 0x3 is front left and right, 0xC is
    // center and low frequency, 0x30 is back left and right.
    const Pair quad[] = {{"Front", 0x3}, {"Rear", 0x30}};
    const Pair five[] = {{"Front", 0x3}, {"Center, LFE", 0xC}, {"Rear", 0x30}};
    struct Case {
        DWORD word;
        const char* name;
        const Pair* pairs;
        DWORD count;
        DWORD channels;
    } cases[] = {{3, "Quadraphonic", quad, 2, 4}, {4, "5.1 Surround", five, 3, 6}};
    for (const Case& c : cases) {
        IYQMixer* m = layoutMixer(c.word, 2, 2);
        ASSERT_NE(nullptr, m);
        EXPECT_EQ(c.name, nameOf(m));
        EXPECT_EQ(c.count, countBuses(m));
        // The pair buses make up one bus to the user: CountNodes and GetLayout say 1 while
        // CountBuses counts each pair.
        EXPECT_EQ(1, m->CountNodes(1));
        DWORD channels = 0, buses = 0;
        m->GetLayout(nullptr, &channels, &buses, nullptr, nullptr);
        // The layout sets the width, not the caller: 2 was asked, and two pairs give 4 channels,
        // three pairs 6.
        EXPECT_EQ(c.channels, channels);
        EXPECT_EQ(1u, buses);
        std::vector<IMixerNode*> nodes = allNodes(m);
        size_t first = nodes.size() - c.count;
        for (DWORD j = 0; j < c.count; ++j) {
            EXPECT_EQ(c.pairs[j].name, nameOf(nodes[first + j]));
            EXPECT_EQ(c.pairs[j].mask, prop(nodes[first + j], 80));
            // All pairs carry the number 0, since they belong to the same bus.
            EXPECT_EQ(0u, prop(nodes[first + j], 51));
        }
        releaseAll(nodes);
        m->Release();
    }
    IYQMixer* usb = layoutMixer(6, 2, 1);
    EXPECT_EQ("USB", nameOf(usb));
    EXPECT_EQ(6u, countBuses(usb));
    usb->Release();
}

TEST(MixerLayouts, ChannelCountsAboveSixteenAreRefused)
{
    IYQMixer* m = layoutMixer(1, 17, 2, E_INVALIDARG);
    ASSERT_NE(nullptr, m);
    // A refused set-up leaves a mixer without buses, which can still be called and released.
    EXPECT_EQ(0u, countBuses(m));
    WAVEFORMATEX wide = pcm(18);
    EXPECT_EQ(E_INVALIDARG, m->SetFormat(&wide, TRUE));
    // The user value is 0, which recordNotices could not use; the registration is refused, so the
    // callback must not run here.
    EXPECT_EQ(E_INVALIDARG, m->SetRenderCallback(recordNotices, &wide, 0));
    m->Release();
    // Sixteen is the largest count accepted.
    IYQMixer* ok = layoutMixer(1, 16, 1);
    EXPECT_EQ(1u, countBuses(ok));
    ok->Release();
}

TEST(MixerLayouts, MapperDevicesLeftOutOnRequest)
{
    OutputInfo out = outputs();
    IYQMixer* m = newMixer();
    ASSERT_NE(nullptr, m);
    DWORD on = 1;
    // The property must be set before the layout is built, because the set-up is what makes the
    // ports.
    ASSERT_EQ(S_OK, m->SetProperty(133, &on));
    // Layout 9 makes no buses and promotes no port, so the unassigned ports are all the ports
    // there are.
    ASSERT_EQ(S_OK, initMixerLayout(m, 9, 2, 1));
    DWORD ports = 0;
    EXPECT_EQ(S_OK, m->CountUnassignedPorts(&ports));
    EXPECT_EQ((DWORD)out.nonMapper, ports);
    m->Release();
}

TEST(MixerLayouts, EnumeratorSkipsNextAndClones)
{
    OutputInfo out = outputs();
    ASSERT_GT(out.count, 0);
    // The bus count is chosen to give at least four nodes: one output asks for three buses, two
    // outputs for two, and four or more for one.
    IYQMixer* m = layoutMixer(1, 2, out.count < 4 ? 4 - out.count : 1);
    ASSERT_NE(nullptr, m);
    std::vector<IMixerNode*> nodes = allNodes(m);
    const ULONG total = (ULONG)nodes.size();
    ASSERT_GE(total, 2u);
    IEnumMixerNodes* e = nullptr;
    ASSERT_EQ(S_OK, m->EnumNodes(&e));
    IMixerNode* got[8] = {};
    ULONG fetched = 0;
    EXPECT_EQ(S_OK, e->Next(1, got, &fetched));
    EXPECT_EQ(1u, fetched);
    EXPECT_EQ(nodes[0], got[0]);
    got[0]->Release();
    // At the second entry, skipping past the end stops there.
    EXPECT_EQ(S_OK, e->Skip(total + 5));
    fetched = 9;
    EXPECT_EQ(S_FALSE, e->Next(1, got, &fetched));
    EXPECT_EQ(0u, fetched);
    // A clone starts at the first entry; a larger count is limited by the
    // capacity that fetched holds.
    IEnumMixerNodes* c = nullptr;
    ASSERT_EQ(S_OK, e->Clone(&c));
    fetched = 2;
    // The array has eight slots, so an enumerator that ignored the capacity would fail the count
    // below without writing past the array.
    EXPECT_EQ(S_OK, c->Next(8, got, &fetched));
    EXPECT_EQ(2u, fetched);
    EXPECT_EQ(nodes[0], got[0]);
    EXPECT_EQ(nodes[1], got[1]);
    got[0]->Release();
    got[1]->Release();
    EXPECT_EQ(S_OK, e->Reset());
    EXPECT_EQ(S_OK, e->Skip(1));
    // The fetched pointer may be null when one entry is asked for.
    EXPECT_EQ(S_OK, e->Next(1, got, nullptr));
    EXPECT_EQ(nodes[1], got[0]);
    got[0]->Release();
    c->Release();
    e->Release();
    // The enumerator's nodes outlive the mixer's list only by their own references.
    releaseAll(nodes);
    EXPECT_EQ(0u, m->Release());
}

TEST(MixerLayouts, FocusMarksOneNode)
{
    IYQMixer* m = layoutMixer(1, 2, 2);
    ASSERT_NE(nullptr, m);
    std::vector<IMixerNode*> nodes = allNodes(m);
    ASSERT_GE(nodes.size(), 2u);
    IMixerNode* pick = nodes[nodes.size() - 1];
    // Property 12 holds a pointer, so what is passed is the address of the node pointer and not
    // the node itself.
    EXPECT_EQ(S_OK, m->SetProperty(12, &pick));
    IMixerNode* focus = nullptr;
    EXPECT_EQ(S_OK, m->GetProperty(12, &focus));
    EXPECT_EQ(pick, focus);
    pick = nodes[0];
    EXPECT_EQ(S_OK, m->SetProperty(12, &pick));
    EXPECT_EQ(S_OK, m->GetProperty(12, &focus));
    // The mixer has one focus: setting the first node replaces the last one.
    EXPECT_EQ(nodes[0], focus);
    releaseAll(nodes);
    m->Release();
}

TEST(MixerLayouts, CreateAndDeleteNodes)
{
    OutputInfo out = outputs();
    ASSERT_GT(out.count, 0);
    IYQMixer* m = layoutMixer(0, 2, 1);
    ASSERT_NE(nullptr, m);
    // The second argument is the id of the device port to play on; no node has the id 999.
    EXPECT_EQ(E_FAIL, m->CreateBus(0, 999));
    // The first argument is the index by which GetNode finds the bus again, here 5.
    ASSERT_EQ(S_OK, m->CreateBus(5, 0));
    EXPECT_EQ(2u, countBuses(m));
    IMixerNode* made = nullptr;
    ASSERT_EQ(S_OK, m->GetNode(&made, 1, 5));
    // Name and number follow the order of the buses and not the index 5: the promoted port counts
    // as the first, so this one is B with number 1.
    EXPECT_EQ("BUS B", nameOf(made));
    EXPECT_EQ(1u, prop(made, 51));
    EXPECT_EQ(std::make_pair(0L, 1L), target(m, made, 1));
    // It stands right after the last bus, the promoted port.
    std::vector<IMixerNode*> nodes = allNodes(m);
    EXPECT_EQ(made, nodes[1]);
    // The id is taken while the node is held, because DeleteNode below works by id.
    LONG madeId = (LONG)prop(made, 48);
    made->Release();
    releaseAll(nodes);

    ASSERT_EQ(S_OK, m->CreateAuxSend(2, 0, 3));
    IMixerNode* aux = nullptr;
    // The send is found under kind 2 by its own index, 3.
    ASSERT_EQ(S_OK, m->GetNode(&aux, 2, 3));
    EXPECT_EQ("Aux Send", nameOf(aux));
    EXPECT_EQ((DWORD)YQNK_AUXSEND, prop(aux, 15));
    aux->Release();
    DWORD auxes = 0;
    m->GetLayout(nullptr, nullptr, nullptr, &auxes, nullptr);
    EXPECT_EQ(1u, auxes);

    // Deleting the promoted port keeps it, as a port that is no bus.
    EXPECT_EQ(S_OK, m->DeleteNode(0));
    EXPECT_EQ(1u, countBuses(m));
    nodes = allNodes(m);
    EXPECT_EQ(0x01u, prop(nodes[0], 15));
    EXPECT_EQ(0u, prop(nodes[0], 48));
    releaseAll(nodes);
    // Deleting the made bus takes it out.
    EXPECT_EQ(S_OK, m->DeleteNode(madeId));
    EXPECT_EQ(0u, countBuses(m));
    // The id is gone after the first deletion, and deleting it again gives S_FALSE and not an
    // error.
    EXPECT_EQ(S_FALSE, m->DeleteNode(madeId));
    EXPECT_EQ(0u, m->Release());
}

TEST(MixerLayouts, RerouteMovesABusToAnotherPort)
{
    OutputInfo out = outputs();
    if (out.count < 2)
        GTEST_SKIP() << "needs two outputs";
    IYQMixer* m = layoutMixer(1, 2, 1);
    ASSERT_NE(nullptr, m);
    IMixerNode* bus = nullptr;
    ASSERT_EQ(S_OK, m->GetNode(&bus, 1, 0));
    EXPECT_EQ(0, target(m, bus, 0).first);
    LONG to = 1;
    // The array holds one port id for each bus; here the only bus moves from port 0 to port 1.
    EXPECT_EQ(S_OK, m->SetBusOutputs(&to, 1));
    EXPECT_EQ(1, target(m, bus, 0).first);
    LONG busId = (LONG)prop(bus, 48);
    // Only a device port takes a route: the bus keeps its port.
    EXPECT_EQ(E_INVALIDARG, m->RerouteNode(busId, 2, 1, 0, 0, &busId));
    EXPECT_EQ(1, target(m, bus, 0).first);
    // An id that no node has gives E_FAIL, unlike a known node that cannot take the route.
    EXPECT_EQ(E_FAIL, m->RerouteNode(777, 2, 1, 0, 0, &to));
    bus->Release();
    m->Release();
}

TEST(MixerLayouts, SoloSilencesTheOtherBuses)
{
    IYQMixer* m = layoutMixer(1, 2, 3);
    ASSERT_NE(nullptr, m);
    std::vector<IMixerNode*> nodes = allNodes(m);
    size_t first = nodes.size() - 3;
    IMixerNode* a = nodes[first];
    IMixerNode* b = nodes[first + 1];
    IMixerNode* c = nodes[first + 2];
    EXPECT_EQ(S_OK, a->SetSolo(TRUE));
    // The answer is in the result code: S_OK means silenced and S_FALSE means not, so SUCCEEDED
    // would be true for both.
    EXPECT_EQ(S_FALSE, a->IsSilenced());
    EXPECT_EQ(S_OK, b->IsSilenced());
    EXPECT_EQ(S_OK, c->IsSilenced());
    EXPECT_EQ(S_OK, b->SetSolo(TRUE));
    EXPECT_EQ(S_OK, c->IsSilenced());
    // Ending b's solo while a is still soloed leaves b silenced.
    EXPECT_EQ(S_OK, b->SetSolo(FALSE));
    EXPECT_EQ(S_OK, b->IsSilenced());
    EXPECT_EQ(S_OK, a->SetSolo(FALSE));
    // Once the last solo ends, the buses that were never soloed are heard again.
    EXPECT_EQ(S_FALSE, c->IsSilenced());
    releaseAll(nodes);
    m->Release();
}

TEST(MixerLayouts, HardwareLayoutAttachesNothing)
{
    IYQMixer* m = layoutMixer(7, 2, 1);
    ASSERT_NE(nullptr, m);
    m->Release();
    m = layoutMixer(8, 2, 1);
    ASSERT_NE(nullptr, m);
    WAVEFORMATEX f = pcm();
    Notices notices;
    // S_FALSE still means that the callback is registered: both status bits are set below and go
    // only with ClearRenderCallback.
    EXPECT_EQ(S_FALSE, m->SetRenderCallback(recordNotices, &f, reinterpret_cast<DWORD_PTR>(&notices)));
    DWORD status = 0;
    m->GetStatus(&status);
    EXPECT_EQ((DWORD)(YQMX_RENDER | YQMX_ATTACHED), status);
    // The vector is a temporary that lives as long as the loop, so each node is released in the
    // body and not through releaseAll.
    for (IMixerNode* n : allNodes(m)) {
        EXPECT_EQ(0u, prop(n, 15));
        n->Release();
    }
    EXPECT_EQ(S_OK, m->ClearRenderCallback());
    m->GetStatus(&status);
    EXPECT_EQ(0u, status);
    m->Release();
}

TEST(MixerLayouts, BusNodeOperations)
{
    IYQMixer* m = layoutMixer(1, 2, 1);
    ASSERT_NE(nullptr, m);
    IMixerNode* bus = nullptr;
    ASSERT_EQ(S_OK, m->GetNode(&bus, 1, 0));
    // Reading property 64 reports the block word and leaves it as it is.
    DWORD v = 999;
    EXPECT_EQ(S_OK, bus->GetProperty(64, &v));
    EXPECT_EQ(32u, v);
    v = 5;
    EXPECT_EQ(S_OK, bus->GetProperty(64, &v));
    EXPECT_EQ(32u, v);
    // The outputs: one device port, the first.
    IEnumMixerNodes* e = nullptr;
    ASSERT_EQ(S_OK, bus->EnumOutputs(&e));
    IMixerNode* port = nullptr;
    ASSERT_EQ(S_OK, e->Next(1, &port, nullptr));
    EXPECT_EQ(0u, prop(port, 48));
    EXPECT_EQ(0u, prop(port, 49));
    port->Release();
    EXPECT_EQ(S_FALSE, e->Next(1, &port, nullptr));
    e->Release();
    // Its channel count bounds a negotiated format.
    WAVEFORMATEX f = pcm(6);
    EXPECT_EQ(S_OK, bus->NegotiateFormat(&f));
    EXPECT_EQ(2u, f.nChannels);
    // The derived fields follow the reduced channel count: 2 channels of 2 bytes make a block of
    // 4, where six channels would need 12.
    EXPECT_EQ(4u, f.nBlockAlign);
    EXPECT_EQ(f.nSamplesPerSec * 4, f.nAvgBytesPerSec);
    // A bus makes its effect chain when first asked and keeps it until it
    // is removed; group B has no mute of its own.
    IUnknown* graph = nullptr;
    ASSERT_EQ(S_OK, bus->GetGraph(&graph));
    ASSERT_NE(nullptr, graph);
    IUnknown* again = nullptr;
    EXPECT_EQ(S_OK, bus->GetGraph(&again));
    EXPECT_EQ(graph, again);
    again->Release();
    EXPECT_EQ(S_OK, bus->SetGraph(nullptr));
    EXPECT_EQ(S_OK, bus->GetGraph(&again));
    // The first chain is still held through graph. Were it released before this, the new chain
    // could be given the same address and the comparison would prove nothing.
    EXPECT_NE(graph, again);
    again->Release();
    EXPECT_EQ(E_NOINTERFACE, bus->SetGraph(bus));  // not a chain
    graph->Release();
    EXPECT_EQ(E_NOTIMPL, bus->LoadGraph(nullptr, 0));
    DWORD graphState = 7;
    EXPECT_EQ(S_FALSE, bus->GetGraphState(&graphState));
    EXPECT_EQ(0u, graphState);
    EXPECT_EQ(E_NOTIMPL, bus->SetMuteB(TRUE));
    EXPECT_EQ(S_OK, bus->SetMute(TRUE));
    // As with IsSilenced, S_OK is the yes.
    EXPECT_EQ(S_OK, bus->IsMuted());
    bus->Release();
    m->Release();
}
