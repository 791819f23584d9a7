// Tests of the mixer state records with the kernel's own transport, mixer
// manager, mixer and plug-in graphs, and the test plug-ins in the graphs:
// the mixer state of a project written and read back whole (buses with
// their names, labels, channel values, switches and graphs, assignable
// chains), its bytes read here by their offsets, older bus tables and node
// blocks built here byte by byte, damaged and hostile payloads, one chain
// inserted between others, and the single node, graph and plug-in records.
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>

#include "appfixture.h"
#include "playdoubles.h"
#include "talun/engine.h"
#include "talun/mixerstate.h"
#include "talun/projstream.h"
#include "../kernel/pluginhost_fixture.h"
#include "mixernodes.h"
#include "common/comobject.h"

using pluginhost::memoryStream;
using pluginhost::streamBytes;
using pluginhost::streamOf;

namespace {

// The save writes kTableId at byte 4 of a bus table and kWritten at byte 20. kWritten also opens a
// chain's node block. kFixedText stands in the same places in the older fixed-text version, and
// the oldest version has no version id at all, so a reader must tell it by its absence.
const GUID kTableId = {0xFF4AAA40, 0x61F9, 0x11D2, {0x86, 0xF5, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A}};
const GUID kWritten = {0x76397449, 0x2C1A, 0x11D3, {0x87, 0xB6, 0x00, 0xC0, 0x4F, 0x8E, 0xF3, 0x5F}};
const GUID kFixedText = {0xC22C018B, 0x1834, 0x11D3, {0x87, 0x90, 0x00, 0xC0, 0x4F, 0x8E, 0xF3, 0x5F}};

// Reads past the end give 0xDEADBEEF instead of touching memory outside the vector, so a record
// that is too short shows up as a failed comparison. The copy goes through memcpy because the
// offsets in these records need not be aligned.
DWORD dwordAt(const std::vector<BYTE>& b, size_t at)
{
    DWORD v = 0xDEADBEEF;
    if (at + 4 <= b.size())
        memcpy(&v, b.data() + at, 4);
    return v;
}
// Same bounds rule as dwordAt. The fallback of -99.0 equals none of the channel values these tests
// store.
double doubleAt(const std::vector<BYTE>& b, size_t at)
{
    double v = -99.0;
    if (at + 8 <= b.size())
        memcpy(&v, b.data() + at, 8);
    return v;
}
bool guidAt(const std::vector<BYTE>& b, size_t at, const GUID& g)
{
    return at + 16 <= b.size() && memcmp(b.data() + at, &g, 16) == 0;
}
// A wide text at `at`, read up to its zero unit.
std::string wideAt(const std::vector<BYTE>& b, size_t at)
{
    // Keeps the low byte of each unit, which is enough for the plain ASCII names used here. The
    // loop also stops at the end of the buffer, so a text without its zero unit is returned as far
    // as it goes. A text of n characters takes 2n + 2 bytes in the record.
    std::string s;
    for (size_t i = at; i + 1 < b.size() && (b[i] || b[i + 1]); i += 2)
        s += (char)b[i];
    return s;
}
void putDword(std::vector<BYTE>& b, DWORD v)
{
    // Appends the value in the machine's own byte order, low byte first on Windows. Some tests
    // rely on this and change a count by writing its first byte alone.
    const BYTE* p = reinterpret_cast<const BYTE*>(&v);
    b.insert(b.end(), p, p + 4);
}
void putBytes(std::vector<BYTE>& b, const void* p, size_t n)
{
    // A length of 0 appends nothing, which lets putOlderEntry pass an empty image straight
    // through.
    b.insert(b.end(), static_cast<const BYTE*>(p), static_cast<const BYTE*>(p) + n);
}
void putDoubles(std::vector<BYTE>& b, double x, double y)
{
    putBytes(b, &x, 8);
    putBytes(b, &y, 8);
}
void putFloat(std::vector<BYTE>& b, float v) { putBytes(b, &v, 4); }
// A fixed field of 260 wide units.
void putFixedText(std::vector<BYTE>& b, const char* text)
{
    // 260 units of 2 bytes make 520 bytes. The copy stops after 259 characters, so the last unit
    // stays zero and the field is terminated even for a long text.
    std::vector<BYTE> field(520, 0);
    for (size_t i = 0; text[i] && i < 259; ++i)
        field[2 * i] = (BYTE)text[i];
    b.insert(b.end(), field.begin(), field.end());
}
void putWide(std::vector<BYTE>& b, const char* text)
{
    // Unlike the fixed field, the length here follows the text: "Far" takes 3 x 2 + 2 = 8 bytes,
    // so whatever comes after it has no constant offset.
    for (size_t i = 0; text[i]; ++i) {
        b.push_back((BYTE)text[i]);
        b.push_back(0);
    }
    b.push_back(0);
    b.push_back(0);
}

// A bus table header of that version (null: the oldest, without one).
std::vector<BYTE> tableHeader(const GUID* version, DWORD count)
{
    // The size word starts as 0 and is wrong until finishTable runs. With a version id the header
    // has 4 + 16 + 16 + 4 = 40 bytes and the count is at 36; without one it has 24 bytes and the
    // count is at 20.
    std::vector<BYTE> t;
    putDword(t, 0);
    putBytes(t, &kTableId, 16);
    if (version)
        putBytes(t, version, 16);
    putDword(t, count);
    return t;
}
// Puts the table's byte count into its size word.
DWORD finishTable(std::vector<BYTE>& t)
{
    // The count includes the size word itself, so this has to run after the last entry is
    // appended. The damage cases call it again after cutting a table, so that the size word agrees
    // with the bytes and the reader gets as far as the cut.
    const DWORD s = (DWORD)t.size();
    memcpy(t.data(), &s, 4);
    return s;
}

// A bus entry of the two older versions: 260-unit texts, and switch C only
// in the fixed-text version.
void putOlderEntry(std::vector<BYTE>& t, bool withSwitchC, double level, DWORD b, DWORD a, DWORD c, const char* name,
                   const char* labelText, DWORD index, const std::vector<BYTE>& image)
{
    // The fixed part has 16 + 12 + 520 + 520 + 4 + 4 = 1076 bytes with switch C and 1072 without
    // it, followed by the graph image. One level serves both channels.
    putDoubles(t, level, level);
    putDword(t, b);
    putDword(t, a);
    if (withSwitchC)
        putDword(t, c);
    putFixedText(t, name);
    putFixedText(t, labelText);
    putDword(t, index);
    putDword(t, (DWORD)image.size());
    putBytes(t, image.data(), image.size());
}

// A memory stream that takes only so many bytes; a write past them fails
// whole, as a full disk would.
class BudgetStream : public talun::ComObject<IStream> {
public:
    // The wrapper owns the inner memory stream and releases it in its destructor. Tests create the
    // wrapper with new, AddRef it before the save sees it and drop it with Release.
    explicit BudgetStream(size_t budget) : budget_(budget) { inner_ = memoryStream(); }
    ~BudgetStream() override { inner_->Release(); }
    HRESULT STDMETHODCALLTYPE Read(void* p, ULONG n, ULONG* got) override { return inner_->Read(p, n, got); }
    HRESULT STDMETHODCALLTYPE Write(const void* p, ULONG n, ULONG* put) override
    {
        if (put)
            *put = 0;
        // A refused write takes nothing from the budget. With 10 bytes left, a 24-byte write fails
        // and a later 4-byte write would still succeed, so a save that overlooked the first
        // failure could carry on and report success.
        if (n > budget_)
            return STG_E_MEDIUMFULL;
        budget_ -= n;
        return inner_->Write(p, n, put);
    }
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER o, DWORD from, ULARGE_INTEGER* at) override
    {
        return inner_->Seek(o, from, at);
    }
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Revert() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    // Read, Seek and Stat pass through to the inner stream so that the bytes which did arrive can
    // be read back and compared. Calls answered with E_NOTIMPL are ones a save must not depend on.
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* st, DWORD flag) override { return inner_->Stat(st, flag); }
    HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }

protected:
    REFIID interfaceId() const override { return IID_IStream; }

private:
    IStream* inner_ = nullptr;
    size_t budget_;
};

// Values of the first two channels, in channel order.
struct Levels {
    double a, b;
};

// Gives each test a project document, a running transport with its mixer, and three buses without
// chains at 44100 Hz and 16 bits. The helpers hand out referenced nodes and graphs, so a caller of
// bus, chain or graphOf must Release what it gets.
class MixerState : public AppDocument {
protected:
    void SetUp() override
    {
        // The base class comes first because doc is used further down. The transport has to exist
        // and know the project before useLayout can apply the bus count to the mixer.
        AppDocument::SetUp();
        NEED_TEST_FILTERS();
        playdoubles::reset();
        appdoubles::shell() = appdoubles::Shell();
        ASSERT_EQ(S_OK, TransportCtl_Create());
        TransportCtl_SetProject(doc);
        ASSERT_EQ(S_OK, useLayout(3));
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse, the transport before the document. Destroy must return S_OK
        // here, so a test that destroys the transport itself has to create it again before it
        // ends.
        EXPECT_EQ(S_OK, TransportCtl_Destroy());
        AppDocument::TearDown();
    }
    HRESULT useLayout(DWORD buses, BOOL reset = FALSE, DWORD rate = 44100, DWORD bits = 16)
    {
        // The fields are the mixer configuration, buses, chains, a zero word, sample rate and
        // bits. The project's settings are stored first and then applied to the engine. With reset
        // TRUE the tests expect the chains to be gone afterwards; with FALSE nothing here relies
        // on that.
        YQAUDIOSETTINGS a{1, buses, 0, 0, rate, bits};
        Project_SetAudioSettings(doc, &a);
        return Engine_ApplyBusCount(&a, reset, FALSE);
    }
    static IMixerNode* bus(LONG i) { return mixernodes::bus(i); }
    static IMixerNode* chain(LONG i) { return mixernodes::chain(i); }
    static IYQGraph* graphOf(IMixerNode* node) { return mixernodes::graphOf(node); }
    static void addPlugin(IMixerNode* node, float gain, bool bypassed = false)
    {
        // A failed ASSERT leaves this helper but not the test that called it, which then goes on
        // without the plug-in. The same holds for buildState.
        ASSERT_EQ(S_OK, mixernodes::addFloatPlugin(node, gain, bypassed));
    }
    // The node graph's plug-ins: gain, or -1 when bypassed.
    static std::vector<float> plugins(IMixerNode* node) { return mixernodes::gains(node); }
    static std::string label(IMixerNode* n)
    {
        // The buffer starts as an empty text, so a node that supplies no label compares equal to
        // "".
        char text[260] = "";
        n->GetLabel(text, sizeof(text));
        return text;
    }
    static Levels levels(IMixerNode* n, bool second = false)
    {
        // Room for 16 channels, because the call fills as many as the node has and is given no
        // buffer size. With `second` set, the other set of values is read, which chain records
        // store as the node information.
        double v[16] = {};
        if (second)
            n->GetChannelLevelsB(v);
        else
            n->GetChannelLevels(v);
        return {v[0], v[1]};
    }
    static LONG chainBus(LONG chain)
    {
        // The start value -9 is no bus index, so a call that leaves it untouched cannot pass for a
        // chain fed by bus 0.
        LONG b = -9;
        Engine_GetMixer()->GetEffectSource(chain, &b);
        return b;
    }
    // A graph image of one float plug-in at that gain, made on bus 2's
    // graph, which is taken off again.
    static std::vector<BYTE> imageWithGain(float gain)
    {
        // Needs a layout of at least three buses; otherwise, or when the graph cannot be saved,
        // the result is empty. Callers that compute sizes from the image check its length first.
        std::vector<BYTE> bytes;
        IMixerNode* b2 = bus(2);
        if (!b2)
            return bytes;
        addPlugin(b2, gain);
        IYQGraph* g = graphOf(b2);
        void* image = nullptr;
        DWORD size = 0;
        if (g && SUCCEEDED(YqGraph_SaveToMem(g, &image, &size)) && image) {
            bytes.assign(static_cast<BYTE*>(image), static_cast<BYTE*>(image) + size);
            // The image comes as a pointer into a locked global block that now belongs to the
            // caller. Its handle must be recovered from the pointer before the block can be
            // unlocked and freed.
            HGLOBAL h = GlobalHandle(image);
            GlobalUnlock(h);
            GlobalFree(h);
        }
        if (g)
            g->Release();
        // Dropping the whole graph, not just its plug-in, keeps this helper's work out of the
        // state the test goes on to build.
        b2->SetGraph(nullptr);
        b2->Release();
        return bytes;
    }
    // Bytes of the name of the node's graph with its terminator, as the
    // chain block's padding counts them.
    static DWORD graphNameBytes(IMixerNode* node)
    {
        // A node without a graph, or with an unnamed one, gives 2 bytes for the terminator alone.
        // A name of four characters gives 2 x 5 = 10.
        WCHAR name[256] = L"";
        IYQGraph* g = graphOf(node);
        if (g) {
            g->GetName(name);
            g->Release();
        }
        return 2 * ((DWORD)wcslen(name) + 1);
    }

    // The state the round trips save: three buses and two chains.
    void buildState()
    {
        // Each bus gets a different switch: mono on bus 0, mute on bus 1, solo on bus 2. A reader
        // or writer that mixes up two switch words therefore shows up at once. Bus 0 also has
        // unequal channel values, so swapped channels are seen too.
        IMixerNode* b0 = bus(0);
        IMixerNode* b1 = bus(1);
        IMixerNode* b2 = bus(2);
        ASSERT_TRUE(b0 && b1 && b2);
        const double l0[2] = {0.5, 0.25};
        b0->SetChannelLevels(l0);
        b0->SetMono(TRUE);
        b0->SetLabel("Drums");
        b1->SetMute(TRUE);
        b1->SetLabel("Keys");
        // The bypassed plug-in goes in first, so plugins(b1) must give {-1, 0.125}. A lost bypass
        // switch or a changed order gives a different list.
        addPlugin(b1, 0.5f, true);
        addPlugin(b1, 0.125f);
        b2->SetSolo(TRUE);
        IYQGraph* empty = graphOf(b2);  // the bus makes an empty graph
        ASSERT_NE(nullptr, empty);
        empty->Release();
        b0->Release();
        b1->Release();
        b2->Release();

        // The second argument is the feeding bus and the third the position: chain 0 is fed by bus
        // 1 and chain 1 by bus 2. Bus and position differ on purpose, so one stored in place of
        // the other is noticed.
        ASSERT_EQ(S_OK, Engine_CreateNode(nullptr, 1, 0));
        ASSERT_EQ(S_OK, Engine_CreateNode(nullptr, 2, 1));
        IMixerNode* c0 = chain(0);
        IMixerNode* c1 = chain(1);
        ASSERT_TRUE(c0 && c1);
        addPlugin(c0, 0.75f);
        c0->SetLabel("Hall");
        // The four route values differ from each other and are exact in binary, so they can be
        // compared with plain equality after a round trip through floats.
        c0->SetPan(0.25f, -0.5f, 0.75f, 0.125f, 300);
        const double cl[2] = {0.8, 0.9}, ci[2] = {0.3, 0.4};
        c0->SetChannelLevels(cl);
        // The tests don't assume that a node gives back 0.3 and 0.4 as set. They read this second
        // set from the chain before comparing it with the record or the reloaded chain.
        c0->SetChannelLevelsB(ci);
        c0->SetMute(TRUE);
        addPlugin(c1, 2.0f);
        c1->SetSolo(TRUE);
        c1->SetLabel("Plate");
        c0->Release();
        c1->Release();
    }
    std::vector<BYTE> saveFull(YQAUDIOSETTINGS* block)
    {
        // The block is filled from the project and then passed to the save, which may change it:
        // after buildState the caller finds the chain count 2 in it.
        Project_GetAudioSettings(doc, block);
        IStream* s = memoryStream();
        EXPECT_EQ(S_OK, MixerState_Save(block, s, TRUE));
        std::vector<BYTE> bytes = streamBytes(s);
        s->Release();
        return bytes;
    }
    HRESULT load(const std::vector<BYTE>& bytes, BOOL full, ULONGLONG* consumed = nullptr)
    {
        // Each call starts at the beginning of a fresh stream.
        IStream* s = streamOf(bytes);
        HRESULT hr = MixerState_Load(s, full, doc);
        if (consumed) {
            // A seek by 0 from the current position reports where the reader stopped. On a good
            // record this must be the record's whole size, since other records may follow it in
            // the same stream.
            LARGE_INTEGER zero{};
            ULARGE_INTEGER at{};
            s->Seek(zero, STREAM_SEEK_CUR, &at);
            *consumed = at.QuadPart;
        }
        s->Release();
        return hr;
    }
};

}  // namespace

TEST_F(MixerState, TheWholeMixerComesBackFromItsRecord)
{
    // 48000 Hz and 24 bits differ from the fixture's layout, so the format found after loading
    // must have come from the record.
    ASSERT_EQ(S_OK, useLayout(3, FALSE, 48000, 24));
    buildState();
    YQAUDIOSETTINGS saved{};
    // Read before the reset below, which deletes this chain.
    IMixerNode* first = chain(0);
    ASSERT_NE(nullptr, first);
    const Levels infoSaved = levels(first, true);
    first->Release();
    const std::vector<BYTE> bytes = saveFull(&saved);
    EXPECT_EQ(2u, saved.cFxChains) << "the chain count goes into the block";

    // Another layout, reset: one bus, no chains, another format.
    ASSERT_EQ(S_OK, useLayout(1, TRUE));
    // If chains survived the reset, finding two of them after the load would prove nothing.
    ASSERT_EQ(0, Engine_CountNodes(YQ_NODES_FX));
    ULONGLONG consumed = 0;
    ASSERT_EQ(S_OK, load(bytes, TRUE, &consumed));
    EXPECT_EQ(bytes.size(), consumed) << "the reader takes exactly what was written";

    YQAUDIOSETTINGS now{};
    Project_GetAudioSettings(doc, &now);
    EXPECT_EQ(0, memcmp(&saved, &now, sizeof(now)));
    EXPECT_EQ(3, Engine_GetBusCount(nullptr));
    // The settings block and the running mixer are checked apart, because a load could store the
    // new format in the project without the mixer taking it up.
    WAVEFORMATEX f{};
    Engine_GetMixer()->GetFormat(&f, TRUE);
    EXPECT_EQ(48000u, f.nSamplesPerSec);
    EXPECT_EQ(24, f.wBitsPerSample);

    IMixerNode* b0 = bus(0);
    IMixerNode* b1 = bus(1);
    IMixerNode* b2 = bus(2);
    ASSERT_TRUE(b0 && b1 && b2);
    EXPECT_EQ(0.5, levels(b0).a);
    EXPECT_EQ(0.25, levels(b0).b);
    EXPECT_EQ(S_OK, b0->IsMono());
    EXPECT_EQ(S_FALSE, b0->IsMuted());
    EXPECT_EQ("Drums", label(b0));
    // buildState sets no channel values on bus 1, so this is the untouched default of 1.0.
    EXPECT_EQ(1.0, levels(b1).a);
    EXPECT_EQ(S_OK, b1->IsMuted());
    EXPECT_EQ(S_FALSE, b1->IsMono());
    EXPECT_EQ("Keys", label(b1));
    EXPECT_EQ((std::vector<float>{-1.0f, 0.125f}), plugins(b1)) << "the bypassed plug-in and its neighbour";
    EXPECT_EQ(S_OK, b2->IsSoloed());
    EXPECT_EQ("", label(b2));
    EXPECT_TRUE(plugins(b2).empty());
    // The name is not something buildState sets; the second bus carries "Bus B" by itself, apart
    // from its label "Keys".
    char name[64] = "";
    b1->GetName(name, sizeof(name));
    EXPECT_STREQ("Bus B", name);
    b0->Release();
    b1->Release();
    b2->Release();

    ASSERT_EQ(2, Engine_CountNodes(YQ_NODES_FX));
    IMixerNode* c0 = chain(0);
    IMixerNode* c1 = chain(1);
    ASSERT_TRUE(c0 && c1);
    EXPECT_EQ("Hall", label(c0));
    EXPECT_EQ(1, chainBus(0));
    EXPECT_EQ((std::vector<float>{0.75f}), plugins(c0));
    // All five values start at 0 and none of the expected ones is 0, so a value that is not
    // delivered fails its check.
    float x = 0, y = 0, a = 0, b = 0;
    DWORD word = 0;
    c0->GetPan(&x, &y, &a, &b, &word);
    EXPECT_EQ(0.25f, x);
    EXPECT_EQ(-0.5f, y);
    EXPECT_EQ(0.75f, a);
    EXPECT_EQ(0.125f, b);
    EXPECT_EQ(300u, word);
    EXPECT_EQ(0.8, levels(c0).a);
    EXPECT_EQ(0.9, levels(c0).b);
    EXPECT_EQ(infoSaved.a, levels(c0, true).a);
    EXPECT_EQ(infoSaved.b, levels(c0, true).b);
    EXPECT_EQ(S_OK, c0->IsMuted());
    EXPECT_EQ(S_OK, c1->IsSoloed());
    EXPECT_EQ("Plate", label(c1));
    EXPECT_EQ(2, chainBus(1));
    EXPECT_EQ((std::vector<float>{2.0f}), plugins(c1));
    c0->Release();
    c1->Release();

    // Written again, the state gives the same bytes.
    YQAUDIOSETTINGS again{};
    // A byte comparison also covers what no getter above looks at, such as the reserved bytes, the
    // padding and the order of the plug-ins inside the images.
    EXPECT_EQ(bytes, saveFull(&again));
}

// Without the full flag the record is 24 bytes long: six words and no table or chains.
TEST_F(MixerState, NotFullOnlyTheSettingsBlockIsWrittenAndRead)
{
    buildState();
    YQAUDIOSETTINGS block{};
    Project_GetAudioSettings(doc, &block);
    IStream* s = memoryStream();
    ASSERT_EQ(S_OK, MixerState_Save(&block, s, FALSE));
    const std::vector<BYTE> bytes = streamBytes(s);
    s->Release();
    ASSERT_EQ(24u, bytes.size());
    // In order: configuration 1, 3 buses, 2 chains, the zero word, 44100 and 16. The chain count
    // is 2 although useLayout stored 0, so it follows the chains that buildState made.
    const DWORD words[6] = {1, 3, 2, 0, 44100, 16};
    EXPECT_EQ(0, memcmp(words, bytes.data(), 24));

    // Read without the full flag: no reset, the chains and labels stay.
    ASSERT_EQ(S_OK, load(bytes, FALSE));
    // The block read says two chains and two exist. A load that made or removed chains from the
    // count alone would change this number.
    EXPECT_EQ(2, Engine_CountNodes(YQ_NODES_FX));
    IMixerNode* b0 = bus(0);
    ASSERT_NE(nullptr, b0);
    EXPECT_EQ("Drums", label(b0));
    b0->Release();
}

// The stored bytes, read by their offsets: the settings block, the bus
// table with its header, entries, texts and graph images, and the chain
// blocks with their node blocks and padding.
TEST_F(MixerState, TheRecordHasItsByteLayout)
{
    buildState();
    YQAUDIOSETTINGS block{};
    const std::vector<BYTE> b = saveFull(&block);
    // The table header's last word is at 28 + 36 = 64. This stops the test early when even the
    // header is missing, before offsets are taken from it.
    ASSERT_GT(b.size(), 64u);
    const DWORD settings[6] = {1, 3, 2, 0, 44100, 16};
    EXPECT_EQ(0, memcmp(settings, b.data(), 24));
    // The table's size is stored twice: once in the stream at 24, so a reader knows how much to
    // fetch, and again as the table's first word at 28.
    const DWORD s = dwordAt(b, 24);
    const size_t table = 28;
    EXPECT_EQ(s, dwordAt(b, table)) << "the table's own size word";
    EXPECT_TRUE(guidAt(b, table + 4, kTableId));
    EXPECT_TRUE(guidAt(b, table + 20, kWritten));
    EXPECT_EQ(3u, dwordAt(b, table + 36));
    size_t at = table + 40;
    // Field order follows the entry: b at 16 is mono, a at 20 is mute and c at 24 is solo. `graph`
    // tells whether an image is expected.
    struct Want {
        double l0, l1;
        DWORD b, a, c;
        const char* name;
        const char* label;
        bool graph;
    };
    const Want want[3] = {{0.5, 0.25, 1, 0, 0, "Bus A", "Drums", false},
                          {1.0, 1.0, 0, 1, 0, "Bus B", "Keys", true},
                          {1.0, 1.0, 0, 0, 1, "Bus C", "", false}};
    for (DWORD i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(want[i].l0, doubleAt(b, at));
        EXPECT_EQ(want[i].l1, doubleAt(b, at + 8));
        EXPECT_EQ(want[i].b, dwordAt(b, at + 16));
        EXPECT_EQ(want[i].a, dwordAt(b, at + 20));
        EXPECT_EQ(want[i].c, dwordAt(b, at + 24));
        const std::string name = wideAt(b, at + 28);
        EXPECT_EQ(want[i].name, name);
        // Texts have no length words, so each offset depends on the text before. For the first
        // entry, counted from the table's start: 40 + 28 + 12 for "Bus A" puts the label at 80,
        // and 12 more for "Drums" puts the index at 92 and the graph size at 96.
        const size_t labelAt = at + 28 + 2 * name.size() + 2;
        EXPECT_EQ(want[i].label, wideAt(b, labelAt));
        const size_t tail = labelAt + 2 * strlen(want[i].label) + 2;
        EXPECT_EQ(i, dwordAt(b, tail));
        const DWORD g = dwordAt(b, tail + 4);
        if (want[i].graph) {
            ASSERT_GT(g, 8u);
            // The stored length leaves out its own four bytes, so an image of 500 bytes begins
            // with 496.
            EXPECT_EQ(g - 4, dwordAt(b, tail + 8)) << "a memory image begins with its own length";
        } else {
            EXPECT_EQ(0u, g) << "no image for an empty graph";
        }
        // Moves past the index, the graph size and the image. For the first entry that is 92 + 8 +
        // 0 = 100 from the table's start.
        at = tail + 8 + g;
    }
    EXPECT_EQ(table + s, at) << "S is the table's byte count";

    for (DWORD c = 0; c < 2; ++c) {
        SCOPED_TRACE(c);
        // A chain is a size word and then its block: bus, graph size, image, padding size, node
        // size, node block, padding. The size word does not count itself, hence 16 bytes for the
        // four words plus the three variable parts.
        const DWORD blockBytes = dwordAt(b, at);
        const size_t k = at + 4;
        EXPECT_EQ(c + 1, dwordAt(b, k)) << "the feeding bus";
        const DWORD g = dwordAt(b, k + 4);
        ASSERT_GT(g, 8u);
        // The padding size comes before the node size, yet the padding bytes themselves come after
        // the node block.
        const DWORD a = dwordAt(b, k + 8 + g);
        const DWORD i = dwordAt(b, k + 12 + g);
        EXPECT_EQ(16 + g + a + i, blockBytes);
        IMixerNode* node0 = chain((LONG)c);
        ASSERT_NE(nullptr, node0);
        EXPECT_EQ(graphNameBytes(node0), a) << "2 x (the graph's name length + 1)";
        const Levels info = levels(node0, true);
        node0->Release();
        // The node block starts right behind the two size words. Inside it are the version id at
        // 0, two pairs of doubles at 16 and 32, four route floats at 48, a word at 64, reserved
        // bytes from 68, the switches at 96 and 100, and the texts from 104.
        const size_t node = k + 16 + g;
        EXPECT_TRUE(guidAt(b, node, kWritten));
        const std::string name = wideAt(b, node + 104);
        EXPECT_EQ(c ? "FX 2" : "FX 1", name);
        const std::string lab = wideAt(b, node + 104 + 2 * name.size() + 2);
        EXPECT_EQ(c ? "Plate" : "Hall", lab);
        // 104 fixed bytes plus two 2-byte terminators make 108. "FX 1" with "Hall" gives 108 + 8 +
        // 8 = 124, and "FX 2" with "Plate" gives 126.
        EXPECT_EQ(108 + 2 * name.size() + 2 * lab.size(), i);
        EXPECT_EQ(c ? 0u : 1u, dwordAt(b, node + 96)) << "switch A";
        EXPECT_EQ(c ? 1u : 0u, dwordAt(b, node + 100)) << "switch C";
        if (c == 0) {
            EXPECT_EQ(0.8, doubleAt(b, node + 16));
            // Offset 40 is the second double of the second pair, which must match what the live
            // node reports as its B values.
            EXPECT_EQ(info.b, doubleAt(b, node + 40)) << "the node information";
            float route[4];
            memcpy(route, b.data() + node + 48, 16);
            EXPECT_EQ(-0.5f, route[1]);
            EXPECT_EQ(300u, dwordAt(b, node + 64));
        }
        for (size_t z = node + 68; z < node + 96; ++z)
            EXPECT_EQ(0, b[z]) << "reserved";
        for (size_t z = node + i; z < node + i + a; ++z)
            EXPECT_EQ(0, b[z]) << "padding";
        // The block size alone leads to the next chain; after the last chain this must land
        // exactly on the end of the record.
        at = k + blockBytes;
    }
    EXPECT_EQ(b.size(), at);
}

// Tables of the two older versions, built here from their layouts.
TEST_F(MixerState, OlderBusTablesAreRead)
{
    // Made before the table is applied, because the helper borrows bus 2 and clears its graph
    // afterwards.
    const std::vector<BYTE> image = imageWithGain(0.625f);
    ASSERT_GT(image.size(), 8u);
    // Fixed-text version: a 40-byte header; entries with switch C, 260-unit
    // texts at 28 and 548, index at 1068, graph size at 1072.
    std::vector<BYTE> t = tableHeader(&kFixedText, 2);
    // The first entry has no image and the second has one, so the reader must step by the stored
    // graph size to find an entry's end.
    putOlderEntry(t, true, 0.75, 1, 0, 1, "Old A", "Left", 0, {});
    putOlderEntry(t, true, 0.25, 0, 1, 0, "Old B", "Right", 1, image);
    finishTable(t);
    ASSERT_EQ(40u + 1076 + 1076 + image.size(), t.size());
    ASSERT_EQ(S_OK, MixerState_ApplyLayout(t.data(), (DWORD)t.size(), 0));
    IMixerNode* b0 = bus(0);
    IMixerNode* b1 = bus(1);
    ASSERT_TRUE(b0 && b1);
    // One entry is checked on its second channel and the other on its first; both were written
    // with the same value twice.
    EXPECT_EQ(0.75, levels(b0).b);
    EXPECT_EQ(0.25, levels(b1).a);
    EXPECT_EQ(S_OK, b0->IsMono());
    EXPECT_EQ(S_OK, b0->IsSoloed());
    EXPECT_EQ("Left", label(b0));
    EXPECT_EQ(S_OK, b1->IsMuted());
    EXPECT_EQ("Right", label(b1));
    EXPECT_EQ((std::vector<float>{0.625f}), plugins(b1));
    b0->Release();
    b1->Release();

    // Oldest version: a 24-byte header (count at 20), no switch C, texts at
    // 24 and 544, index at 1064, graph size at 1068.
    std::vector<BYTE> o = tableHeader(nullptr, 1);
    // Applied on top of the state the first table left: bus 0 is mono and soloed at this point.
    // The entry turns mono off and mute on, and it carries nothing for solo.
    putOlderEntry(o, false, 0.125, 0, 1, 0, "Oldest", "Mains", 0, image);
    finishTable(o);
    // 24 bytes of header, one entry of 1072 bytes and the image. Without a version id and switch
    // C, all fields lie lower than in the fixed-text version.
    ASSERT_EQ(24u + 1072 + image.size(), o.size());
    ASSERT_EQ(S_OK, MixerState_ApplyLayout(o.data(), (DWORD)o.size(), 0));
    b0 = bus(0);
    ASSERT_NE(nullptr, b0);
    EXPECT_EQ(0.125, levels(b0).a);
    EXPECT_EQ(S_FALSE, b0->IsMono());
    EXPECT_EQ(S_OK, b0->IsMuted());
    EXPECT_EQ(S_OK, b0->IsSoloed()) << "the oldest version has no solo switch: it stays";
    EXPECT_EQ("Mains", label(b0));
    EXPECT_EQ((std::vector<float>{0.625f}), plugins(b0));
    b0->Release();
}

// Node blocks of the two older versions in a chain record.
TEST_F(MixerState, OlderChainNodeBlocksAreRead)
{
    const std::vector<BYTE> image = imageWithGain(0.5f);
    struct Case {
        const char* name;
        bool fixedText;
    };
    for (const Case& k : {Case{"fixed text", true}, Case{"oldest", false}}) {
        SCOPED_TRACE(k.name);
        // With all chains deleted, chain 0 below is certain to be the one made from this case's
        // record, not the one of the previous case.
        ASSERT_EQ(S_OK, Engine_DeleteAllAssignableFx(nullptr, FALSE));
        std::vector<BYTE> n;
        if (k.fixedText) {
            // Fixed-text block: 16 for the id, 32 for two level pairs, 16 for the route, 4 for the
            // word, 28 reserved, 8 for the switches and 2 x 520 for the texts, 1144 bytes in all.
            putBytes(n, &kFixedText, 16);
            putDoubles(n, 0.5, 0.5);
            putDoubles(n, 0.2, 0.3);
            for (float v : {0.5f, 0.5f, 0.25f, 0.25f})
                putFloat(n, v);
            putDword(n, 12);
            n.insert(n.end(), 28, 0);
            putDword(n, 1);
            putDword(n, 0);
            putFixedText(n, "FX old");
            putFixedText(n, "Echo");
            ASSERT_EQ(1144u, n.size());
        } else {
            // The oldest block lacks the id, the second pair of levels and switch C. That is 16 +
            // 16 + 4 = 36 bytes less than the fixed-text block, hence 1108.
            putDoubles(n, 0.5, 0.5);
            for (float v : {0.5f, 0.5f, 0.25f, 0.25f})
                putFloat(n, v);
            putDword(n, 12);
            n.insert(n.end(), 28, 0);
            putDword(n, 1);
            putFixedText(n, "FX old");
            putFixedText(n, "Echo");
            ASSERT_EQ(1108u, n.size());
        }
        tASSIGNABLEFXRECORD r{};
        std::vector<BYTE> blockBytes;
        // The surrounding chain block is the same for both versions: bus 2, the image with its
        // size, 6 bytes of padding announced, the node size and the node block, with the padding
        // last.
        putDword(blockBytes, 2);
        putDword(blockBytes, (DWORD)image.size());
        putBytes(blockBytes, image.data(), image.size());
        putDword(blockBytes, 6);
        putDword(blockBytes, (DWORD)n.size());
        putBytes(blockBytes, n.data(), n.size());
        blockBytes.insert(blockBytes.end(), 6, 0);
        ASSERT_EQ(S_OK, AssignableFx_UnpackRecord(&r, blockBytes.data(), (DWORD)blockBytes.size()));
        EXPECT_EQ(2, r.nBus);
        ASSERT_EQ(S_OK, AssignableFx_LoadFromRecord(&r, 0));
        // The record holds the unpacked parts until it is freed here. The chain is examined after
        // that, so it must not depend on the record's memory.
        AssignableFx_FreeRecord(&r);
        IMixerNode* c = chain(0);
        ASSERT_NE(nullptr, c);
        EXPECT_EQ("Echo", label(c));
        EXPECT_EQ(S_OK, c->IsMuted());
        EXPECT_EQ(2, chainBus(0));
        float x = 0, y = 0, a = 0, b = 0;
        DWORD word = 0;
        c->GetPan(&x, &y, &a, &b, &word);
        // The route was written as 0.5, 0.5, 0.25, 0.25; the fourth value shows that the floats
        // were found at the right offset in both versions.
        EXPECT_EQ(0.25f, b);
        EXPECT_EQ(12u, word);
        EXPECT_EQ((std::vector<float>{0.5f}), plugins(c));
        c->Release();
    }
}

// Damaged streams of a whole mixer state: every cut gives the short-data
// error, and nothing crashes.
TEST_F(MixerState, ATruncatedRecordIsShortData)
{
    buildState();
    YQAUDIOSETTINGS block{};
    const std::vector<BYTE> whole = saveFull(&block);
    const DWORD s = dwordAt(whole, 24);
    const size_t firstChain = 28 + s;
    // The cuts fall in each part: 0 to 23 in the settings block, 24 and 26 in the size word, 28 to
    // firstChain - 1 in the table, +2 in the first chain's size word, +9 in its block, and finally
    // one byte before the end.
    const size_t cuts[] = {0, 10, 23, 24, 26, 28, 60, 28 + s / 2, firstChain - 1, firstChain + 2, firstChain + 9,
                           whole.size() - 1};
    for (size_t cut : cuts) {
        SCOPED_TRACE(cut);
        // A cut may come after part of the state was applied, so each one starts from a reset
        // mixer with three buses.
        ASSERT_EQ(S_OK, useLayout(3, TRUE));
        std::vector<BYTE> part(whole.begin(), whole.begin() + (ptrdiff_t)cut);
        EXPECT_EQ(YQ_E_READ, load(part, TRUE));
        // The settings block also says three buses, so the count must be 3 whether or not the
        // reader got as far as applying it.
        EXPECT_EQ(3, Engine_GetBusCount(nullptr));
    }
}

// Hostile bus tables handed to the layout reader.
TEST_F(MixerState, HostileBusTablesApplyNothingWrongly)
{
    buildState();
    HGLOBAL h = nullptr;
    DWORD size = 0;
    ASSERT_EQ(S_OK, MixerState_CollectBuses(&h, &size));
    // The collected table arrives in a global block which the caller locks, copies and frees. Each
    // case then damages its own copy.
    std::vector<BYTE> good(size);
    memcpy(good.data(), GlobalLock(h), size);
    GlobalUnlock(h);
    GlobalFree(h);
    // These offsets hold for this state's first entry alone: 40 + 28 + 12 = 80 for the label and
    // 80 + 12 = 92 for the index.
    const size_t entry0 = 40;
    const size_t label0 = entry0 + 28 + 12;  // after "Bus A"
    const size_t tail0 = label0 + 12;        // after "Drums"

    // `available` is the byte count told to the reader, which may be less than the buffer holds.
    // `label0` shows whether the first entry took effect, and `refreshed` whether the project was
    // told about changed audio settings.
    struct Case {
        const char* name;
        void (*damage)(std::vector<BYTE>&);
        DWORD available;  // 0: the whole buffer
        HRESULT result;
        const char* label0;  // bus 0's label afterwards
        bool refreshed;
    };
    // Three groups. A size word that is 0 or larger than the bytes given returns 1 and touches
    // nothing. A foreign id or a count of 0 succeeds without applying an entry, but still asks for
    // a refresh. Damage further in gives the read error. With the huge count the good entries are
    // applied before the data runs out, hence "Drums"; a bad first entry leaves "old".
    const Case cases[] = {
        {"size word 0", [](std::vector<BYTE>& t) { memset(t.data(), 0, 4); }, 0, 1, "old", false},
        {"size word past the bytes", [](std::vector<BYTE>& t) { DWORD v = (DWORD)t.size() + 1; memcpy(t.data(), &v, 4); }, 0, 1, "old", false},
        {"fewer bytes than the size word", nullptr, 100, 1, "old", false},
        {"wrong table id", [](std::vector<BYTE>& t) { t[5] ^= 0xFF; }, 0, S_OK, "old", true},
        {"count 0", [](std::vector<BYTE>& t) { memset(t.data() + 36, 0, 4); }, 0, S_OK, "old", true},
        {"count huge", [](std::vector<BYTE>& t) { memset(t.data() + 36, 0xFF, 4); }, 0, YQ_E_READ, "Drums", true},
        {"graph size huge", [](std::vector<BYTE>& t) { memset(t.data() + 96, 0xFF, 4); }, 0, YQ_E_READ, "old", true},
        {"name without its end", [](std::vector<BYTE>& t) { t.resize(40 + 28 + 6); finishTable(t); }, 0, YQ_E_READ, "old", true},
        {"header cut short", [](std::vector<BYTE>& t) { t.resize(30); finishTable(t); }, 0, YQ_E_READ, "old", true},
    };
    // The damage functions take no arguments beyond the table and use 96 as a literal. If the
    // texts of bus 0 change, this fails before a case damages the wrong bytes.
    ASSERT_EQ(96u, tail0 + 4) << "the first entry's graph size";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IMixerNode* b0 = bus(0);
        ASSERT_NE(nullptr, b0);
        // Put back before each case, since a case that applies entries leaves "Drums" behind.
        b0->SetLabel("old");
        std::vector<BYTE> t = good;
        if (c.damage)
            c.damage(t);
        *doc->pfdwRefresh = 0;
        EXPECT_EQ(c.result, MixerState_ApplyLayout(t.data(), c.available ? c.available : (DWORD)t.size(), 0));
        EXPECT_EQ(c.label0, label(b0));
        // The flags word is cleared just before the call, so a set bit comes from this case.
        EXPECT_EQ(c.refreshed, (*doc->pfdwRefresh & YQPR_AUDIOSETTINGS) != 0);
        b0->Release();
    }
}

TEST_F(MixerState, GraphsOfBusIndexesPastTheLastAreIgnored)
{
    // The image is a valid one with a plug-in in it, so an empty bus 0 at the end means that the
    // index was refused, not that the image could not be loaded.
    const std::vector<BYTE> image = imageWithGain(0.5f);
    std::vector<BYTE> t = tableHeader(&kWritten, 1);
    putDoubles(t, 0.5, 0.5);
    putDword(t, 0);
    putDword(t, 0);
    putDword(t, 0);
    putWide(t, "x");
    putWide(t, "Far");
    putDword(t, 26);  // no bus table holds a graph past index 25
    putDword(t, (DWORD)image.size());
    putBytes(t, image.data(), image.size());
    const DWORD s = finishTable(t);
    ASSERT_EQ(S_OK, MixerState_ApplyLayout(t.data(), s, 0));
    IMixerNode* b0 = bus(0);
    ASSERT_NE(nullptr, b0);
    EXPECT_EQ("Far", label(b0)) << "the entry's settings apply by position";
    EXPECT_EQ(0.5, levels(b0).a);
    // Entries are matched to buses by position, but graphs by the stored index. The image for
    // index 26 must not fall back to bus 0, whose settings the same entry supplied.
    EXPECT_TRUE(plugins(b0).empty());
    b0->Release();
}

// Hostile values in the settings block are brought to what the engine
// takes before the project or the mixer sees them.
TEST_F(MixerState, TheSettingsBlockIsHeldInRange)
{
    // Both arrays are the six words of the block in stored order: configuration, buses, chains,
    // the zero word, rate and bits.
    struct Case {
        DWORD in[6];
        DWORD out[6];
    };
    // Limits seen in these rows: buses 1 to 26, chains at most 32, rate 2000 to 192000. Bit depths
    // 0 and 7 become 16 while 8 and 32 stay. Configurations 99 and 0 both become 1. The fourth
    // word passes unchanged, as the 7 in the first row shows.
    const Case cases[] = {
        {{99, 1000, 1000, 7, 0, 7}, {1, 26, 32, 7, 2000, 16}},
        {{1, 0, 0, 0, 1000000, 0}, {1, 1, 0, 0, 192000, 16}},
        {{1, 4, 3, 0, 22050, 8}, {1, 4, 3, 0, 22050, 8}},
        {{0, 26, 0, 0, 192000, 32}, {1, 26, 0, 0, 192000, 32}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in[1]);
        std::vector<BYTE> bytes;
        putBytes(bytes, c.in, 24);
        // Read without the full flag, so 24 bytes are a complete record and no table or chains
        // have to follow.
        ASSERT_EQ(S_OK, load(bytes, FALSE));
        YQAUDIOSETTINGS a{};
        Project_GetAudioSettings(doc, &a);
        EXPECT_EQ(0, memcmp(&a, c.out, 24)) << a.dwMixerConfig << " " << a.cBuses << " " << a.cFxChains << " "
                                            << a.nSampleRate << " " << a.nBitsPerSample;
        // The limited values must reach the running mixer as well as the project's block.
        EXPECT_EQ((LONG)c.out[1], Engine_GetBusCount(nullptr));
        WAVEFORMATEX f{};
        Engine_GetMixer()->GetFormat(&f, TRUE);
        EXPECT_EQ(c.out[4], f.nSamplesPerSec);
        EXPECT_EQ(c.out[5], f.wBitsPerSample);
    }
}

TEST_F(MixerState, ChainBlocksAreBoundedAndTheirRouteValuesLimited)
{
    ASSERT_EQ(S_OK, Engine_CreateNode(nullptr, 0, 0));
    IMixerNode* c = chain(0);
    ASSERT_NE(nullptr, c);
    addPlugin(c, 0.5f);
    c->Release();
    tASSIGNABLEFXRECORD r{};
    // Saving to a record and packing it are separate steps. The packed block starts at the bus
    // word, without the size word that stands before it in a stream.
    ASSERT_EQ(S_OK, AssignableFx_SaveToRecord(&r, 0));
    HGLOBAL packed = nullptr;
    DWORD size = 0;
    ASSERT_EQ(S_OK, AssignableFx_PackRecord(&r, &packed, &size));
    AssignableFx_FreeRecord(&r);
    std::vector<BYTE> good(size);
    memcpy(good.data(), GlobalLock(packed), size);
    GlobalUnlock(packed);
    GlobalFree(packed);
    // The graph size is at 4, so the padding size is at 8 + g, the node size at 12 + g and the
    // node block at 16 + g.
    const DWORD g = dwordAt(good, 4);

    // Sizes beyond the block.
    for (size_t field : {(size_t)4, (size_t)12 + g}) {
        // The fields are the graph size and the node size. Set to 0xFFFFFFFF, they would wrap a
        // 32-bit sum of offset and size back to a small number, so the reader must compare in a
        // way that survives this.
        SCOPED_TRACE(field);
        std::vector<BYTE> b = good;
        memset(b.data() + field, 0xFF, 4);
        tASSIGNABLEFXRECORD bad{};
        EXPECT_EQ(YQ_E_READ, AssignableFx_UnpackRecord(&bad, b.data(), (DWORD)b.size()));
        // A failed unpack leaves no image handle behind, so this test has no record to free.
        EXPECT_EQ(nullptr, bad.hGraphImage);
    }
    // 7 ends inside the graph size, 8 + g ends right behind the image, and 15 + g lacks the last
    // byte of the node size.
    const DWORD cuts[] = {0, 7, 8 + g, 15 + g};
    for (DWORD cut : cuts) {
        tASSIGNABLEFXRECORD bad{};
        EXPECT_EQ(YQ_E_READ, AssignableFx_UnpackRecord(&bad, good.data(), cut)) << cut;
    }

    // Route values out of range or not numbers.
    struct Case {
        float in[4];
        DWORD word;
        float out[4];
        DWORD wordOut;
    };
    const float nan = NAN;
    // The first two route values are held in -1 to 1, the other two in 0 to 1 and the word at
    // 65535. A value that is not a number becomes the lower bound of its range. The last row lies
    // within the limits and must come back unchanged.
    const Case cases[] = {
        {{2.0f, -3.0f, 1.5f, -0.5f}, 70000, {1.0f, -1.0f, 1.0f, 0.0f}, 65535},
        {{nan, nan, nan, nan}, 5, {-1.0f, -1.0f, 0.0f, 0.0f}, 5},
        {{-0.25f, 0.25f, 0.5f, 1.0f}, 65535, {-0.25f, 0.25f, 0.5f, 1.0f}, 65535},
    };
    const size_t node = 16 + g;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.word);
        ASSERT_EQ(S_OK, Engine_DeleteAllAssignableFx(nullptr, FALSE));
        std::vector<BYTE> b = good;
        // Patches the route floats at 48 and the word at 64 of the node block. The sizes stay the
        // same, so unpacking succeeds and the limiting is left to the load.
        memcpy(b.data() + node + 48, k.in, 16);
        memcpy(b.data() + node + 64, &k.word, 4);
        tASSIGNABLEFXRECORD in{};
        ASSERT_EQ(S_OK, AssignableFx_UnpackRecord(&in, b.data(), (DWORD)b.size()));
        ASSERT_EQ(S_OK, AssignableFx_LoadFromRecord(&in, 0));
        AssignableFx_FreeRecord(&in);
        IMixerNode* n = chain(0);
        ASSERT_NE(nullptr, n);
        float v[4] = {};
        DWORD w = 0;
        n->GetPan(&v[0], &v[1], &v[2], &v[3], &w);
        // Comparing bytes is stricter than comparing floats: a result of -0.0 in place of 0.0
        // would fail, and no tolerance hides a value that is slightly off.
        EXPECT_EQ(0, memcmp(v, k.out, 16)) << v[0] << " " << v[1] << " " << v[2] << " " << v[3];
        EXPECT_EQ(k.wordOut, w);
        n->Release();
    }

    // A record without a graph image makes no chain.
    ASSERT_EQ(S_OK, Engine_DeleteAllAssignableFx(nullptr, FALSE));
    // Bus 0, no image, 2 bytes of padding and no node block, 18 bytes together. The sizes agree
    // with each other, so the unpack accepts the block and the refusal comes when the chain is to
    // be made.
    std::vector<BYTE> noImage;
    putDword(noImage, 0);
    putDword(noImage, 0);
    putDword(noImage, 2);
    putDword(noImage, 0);
    noImage.insert(noImage.end(), 2, 0);
    tASSIGNABLEFXRECORD empty{};
    ASSERT_EQ(S_OK, AssignableFx_UnpackRecord(&empty, noImage.data(), (DWORD)noImage.size()));
    EXPECT_EQ(E_FAIL, AssignableFx_LoadFromRecord(&empty, 0));
    // The failed load must not leave a half-made chain in the mixer. The same is checked after
    // both stream loads below.
    EXPECT_EQ(0, Engine_CountNodes(YQ_NODES_FX));
    std::vector<BYTE> stream;
    putDword(stream, (DWORD)noImage.size());
    putBytes(stream, noImage.data(), noImage.size());
    IStream* s = streamOf(stream);
    EXPECT_EQ(E_FAIL, AssignableFx_Load(s, 0, 0));
    s->Release();
    EXPECT_EQ(0, Engine_CountNodes(YQ_NODES_FX));

    // A block size larger than the stream.
    std::vector<BYTE> huge;
    // The size word promises almost 4 GB while the stream holds one ordinary block. The expected
    // answer is the read error, with no chain created.
    putDword(huge, 0xFFFFFFF0u);
    putBytes(huge, good.data(), good.size());
    s = streamOf(huge);
    EXPECT_EQ(YQ_E_READ, AssignableFx_Load(s, 0, 0));
    s->Release();
    EXPECT_EQ(0, Engine_CountNodes(YQ_NODES_FX));
}

TEST_F(MixerState, AChainInsertedAtAnIndexMovesTheLaterOnesUp)
{
    const char* labels[] = {"zero", "one", "two"};
    for (LONG i = 0; i < 3; ++i) {
        ASSERT_EQ(S_OK, Engine_CreateNode(nullptr, 0, i));
        IMixerNode* c = chain(i);
        ASSERT_NE(nullptr, c);
        c->SetLabel(labels[i]);
        c->Release();
    }
    IMixerNode* c1 = chain(1);
    ASSERT_NE(nullptr, c1);
    // Chain 1 is dressed up as "new" for the save and gets its label back afterwards. Its plug-in
    // stays, so the label is what tells the original from the inserted copy.
    addPlugin(c1, 0.25f);
    c1->SetLabel("new");
    c1->Release();
    IStream* s = memoryStream();
    ASSERT_EQ(S_OK, AssignableFx_Save(s, 0, 1));
    c1 = chain(1);
    c1->SetLabel("one");
    c1->Release();
    LARGE_INTEGER zero{};
    // The save leaves the position behind the record, so the stream has to be rewound before it
    // can be loaded.
    s->Seek(zero, STREAM_SEEK_SET, nullptr);
    ASSERT_EQ(S_OK, AssignableFx_Load(s, 0, 1));
    s->Release();
    ASSERT_EQ(4, Engine_CountNodes(YQ_NODES_FX));
    // Loading at index 1 puts the copy there and moves "one" and "two" from 1 and 2 to 2 and 3;
    // nothing is overwritten.
    const char* want[] = {"zero", "new", "one", "two"};
    for (LONG i = 0; i < 4; ++i) {
        IMixerNode* c = chain(i);
        ASSERT_NE(nullptr, c) << i;
        EXPECT_EQ(want[i], label(c)) << i;
        c->Release();
    }
    IMixerNode* inserted = chain(1);
    EXPECT_EQ((std::vector<float>{0.25f}), plugins(inserted));
    inserted->Release();
}

TEST_F(MixerState, NodeSettingsRecordsRoundTripWithoutLimits)
{
    IMixerNode* b1 = bus(1);
    ASSERT_NE(nullptr, b1);
    // 2.5 lies above unity and must survive, since this record is restored without limits.
    const double l[2] = {0.125, 2.5};
    b1->SetChannelLevels(l);
    b1->SetMono(TRUE);
    b1->SetLabel("Vocals");
    IStream* s = memoryStream();
    ASSERT_EQ(S_OK, MixerState_SaveNode(s, 0, b1));
    std::vector<BYTE> bytes = streamBytes(s);
    s->Release();
    // Texts are single bytes here, unlike in the bus table. The name starts at 32 and the label at
    // 32 + 6 = 38, which makes 45 bytes in all.
    ASSERT_EQ(32u + 6 + 7, bytes.size()) << "fixed part, \"Bus B\" and \"Vocals\" with terminators";
    EXPECT_EQ(2.5, doubleAt(bytes, 8));
    EXPECT_EQ(1u, dwordAt(bytes, 16));
    // The two text sizes at 20 and 24 count the terminators: 6 for "Bus B" and 7 for "Vocals".
    EXPECT_EQ(6u, dwordAt(bytes, 20));
    EXPECT_EQ(7u, dwordAt(bytes, 24));
    EXPECT_EQ(0, memcmp(bytes.data() + 38, "Vocals", 7));
    const double unity[2] = {1.0, 1.0};
    // The node is changed before the load, or a load that did nothing would pass the checks.
    b1->SetChannelLevels(unity);
    b1->SetMono(FALSE);
    b1->SetLabel("");
    s = streamOf(bytes);
    ASSERT_EQ(S_OK, MixerState_LoadNode(s, 0, b1));
    s->Release();
    EXPECT_EQ(2.5, levels(b1).b);
    EXPECT_EQ(S_OK, b1->IsMono());
    EXPECT_EQ("Vocals", label(b1));
    // Cut anywhere: short data.
    for (size_t cut : {(size_t)0, (size_t)31, (size_t)33, bytes.size() - 1}) {
        // The lengths end before the first byte, one byte short of the fixed part, inside the
        // name, and one byte short of the label's terminator.
        s = streamOf(std::vector<BYTE>(bytes.begin(), bytes.begin() + (ptrdiff_t)cut));
        EXPECT_EQ(YQ_E_READ, MixerState_LoadNode(s, 0, b1)) << cut;
        s->Release();
    }
    // A huge text size on a short stream is short data, not a huge read.
    memset(bytes.data() + 20, 0xFF, 4);
    s = streamOf(bytes);
    EXPECT_EQ(YQ_E_READ, MixerState_LoadNode(s, 0, b1));
    s->Release();
    b1->Release();

    // A chain: fed again from its stored bus; routes come back as they were.
    ASSERT_EQ(S_OK, Engine_CreateNode(nullptr, 2, 0));
    IMixerNode* c = chain(0);
    ASSERT_NE(nullptr, c);
    // Apart from 0.5 these values are beyond the limits that a chain block's load applies. Here
    // they have to come back as they went in.
    c->SetPan(2.0f, -3.0f, 1.5f, 0.5f, 70000);
    c->SetLabel("Wide");
    s = memoryStream();
    ASSERT_EQ(S_OK, MixerState_SaveNode(s, 0, c));
    bytes = streamBytes(s);
    s->Release();
    // Guards the offsets used next. A chain's record begins with its feeding bus, where a bus
    // record begins with its channel values.
    ASSERT_GE(bytes.size(), 72u);
    EXPECT_EQ(2u, dwordAt(bytes, 0));
    // Feeds the chain from bus 0, so finding bus 2 after the load proves that the stored feed was
    // applied.
    Engine_GetMixer()->SetEffectSource(0, 0);
    c->SetPan(0, 0, 0, 0, 0);
    c->SetLabel("");
    s = streamOf(bytes);
    ASSERT_EQ(S_OK, MixerState_LoadNode(s, 0, c));
    s->Release();
    float x = 0, y = 0, a = 0, b = 0;
    DWORD word = 0;
    c->GetPan(&x, &y, &a, &b, &word);
    EXPECT_EQ(2.0f, x) << "not limited";
    EXPECT_EQ(-3.0f, y);
    EXPECT_EQ(70000u, word);
    EXPECT_EQ(2, chainBus(0));
    EXPECT_EQ("Wide", label(c));
    c->Release();

    // Nodes outside the bus class.
    IEnumMixerNodes* e = nullptr;
    ASSERT_EQ(S_OK, Engine_GetMixer()->EnumNodes(&e));
    IMixerNode* n = nullptr;
    int devicePorts = 0;
    // Each node comes with a reference that must be released. n is set back to null at the end of
    // a pass, so a stale pointer cannot keep the loop going.
    while (e->Next(1, &n, nullptr) == S_OK && n) {
        DWORD kind = 0;
        n->GetProperty(YQNP_KIND, &kind);
        s = memoryStream();
        if (kind == YQNK_DEVICEPORT) {
            ++devicePorts;
            // The refusal has to come before the first write, so the stream stays empty.
            EXPECT_EQ(E_UNEXPECTED, MixerState_SaveNode(s, 0, n));
            EXPECT_TRUE(streamBytes(s).empty());
        }
        s->Release();
        n->Release();
        n = nullptr;
    }
    e->Release();
    // Without at least one device port the loop would have checked nothing.
    EXPECT_GT(devicePorts, 0);
}

TEST_F(MixerState, NodeGraphRecordsKeepThePluginsAndTheirSwitches)
{
    IMixerNode* b0 = bus(0);
    IMixerNode* b2 = bus(2);
    ASSERT_TRUE(b0 && b2);
    addPlugin(b0, 0.5f);
    addPlugin(b0, 0.25f, true);
    IStream* s = memoryStream();
    ASSERT_EQ(S_OK, MixerState_SaveNodeGraph(s, 0, b0));
    const std::vector<BYTE> bytes = streamBytes(s);
    s->Release();
    // The record is the plug-in count, the graph's class id at 4, the graph's own data, and at the
    // end two words for each plug-in.
    EXPECT_EQ(2u, dwordAt(bytes, 0));
    IYQGraph* g = graphOf(b0);
    CLSID own{};
    g->GetClassID(&own);
    g->Release();
    EXPECT_EQ(0, memcmp(bytes.data() + 4, &own, 16));
    // The graph's data has no fixed length, so the switch words are found from the end: with two
    // plug-ins the first pair starts 16 bytes before it and the second pair 8.
    EXPECT_EQ(0u, dwordAt(bytes, bytes.size() - 16)) << "first plug-in active";
    EXPECT_EQ(1u, dwordAt(bytes, bytes.size() - 8)) << "second plug-in switched";
    EXPECT_EQ(0u, dwordAt(bytes, bytes.size() - 4));

    // This plug-in must be gone after the load; a load that appended would give three entries.
    addPlugin(b2, 3.0f);
    s = streamOf(bytes);
    ASSERT_EQ(S_OK, MixerState_LoadNodeGraph(s, 0, b2));
    s->Release();
    EXPECT_EQ((std::vector<float>{0.5f, -1.0f}), plugins(b2)) << "emptied first, then loaded";

    // Another class id.
    std::vector<BYTE> other = bytes;
    // Byte 4 is the first of the class id.
    other[4] ^= 0x55;
    s = streamOf(other);
    EXPECT_EQ(YQ_E_READ, MixerState_LoadNodeGraph(s, 0, b2));
    s->Release();
    // More switches than plug-ins.
    std::vector<BYTE> more = bytes;
    // Raises the count from 2 to 3 through its low byte and adds a third pair of words. The stream
    // is then long enough, so the error comes from the graph having just two plug-ins.
    more[0] = 3;
    putDword(more, 1);
    putDword(more, 0);
    s = streamOf(more);
    EXPECT_EQ(E_UNEXPECTED, MixerState_LoadNodeGraph(s, 0, b2));
    s->Release();
    // Cut short, and hostile counts.
    for (size_t cut : {(size_t)0, (size_t)3, (size_t)10, bytes.size() - 1}) {
        s = streamOf(std::vector<BYTE>(bytes.begin(), bytes.begin() + (ptrdiff_t)cut));
        // HRESULT failures are negative, so this takes any error. Which one appears depends on
        // whether the cut falls in the count, in the class id or in the data after it.
        EXPECT_GT(0, MixerState_LoadNodeGraph(s, 0, b2)) << cut;
        s->Release();
    }
    std::vector<BYTE> negative = bytes;
    // All bits set make a count of -1, or about four billion if read unsigned. Neither may be used
    // as a loop limit or an allocation size.
    memset(negative.data(), 0xFF, 4);
    s = streamOf(negative);
    EXPECT_EQ(YQ_E_READ, MixerState_LoadNodeGraph(s, 0, b2));
    s->Release();
    // An empty graph: the count alone.
    IYQGraph* g2 = graphOf(b2);
    // Removing the plug-ins leaves the graph in place. That is a valid empty state written as four
    // zero bytes, unlike the missing graph at the end of this test, which is an error.
    g2->RemoveAll();
    g2->Release();
    s = memoryStream();
    ASSERT_EQ(S_OK, MixerState_SaveNodeGraph(s, 0, b2));
    EXPECT_EQ(std::vector<BYTE>(4, 0), streamBytes(s));
    s->Release();
    b0->Release();
    b2->Release();

    // A chain whose graph was taken away: nothing written.
    ASSERT_EQ(S_OK, Engine_CreateNode(nullptr, 0, 0));
    IMixerNode* c = chain(0);
    ASSERT_NE(nullptr, c);
    ASSERT_EQ(S_OK, c->SetGraph(nullptr));
    s = memoryStream();
    EXPECT_GT(0, MixerState_SaveNodeGraph(s, 0, c));
    EXPECT_TRUE(streamBytes(s).empty());
    s->Release();
    c->Release();
}

TEST_F(MixerState, PluginRecordsKeepTheSwitchAndWithFullTheState)
{
    IMixerNode* b0 = bus(0);
    ASSERT_NE(nullptr, b0);
    addPlugin(b0, 0.5f, true);
    IYQGraph* g = graphOf(b0);
    IEnumYQFilterWrapper* e = nullptr;
    ASSERT_EQ(S_OK, g->EnumFilters(&e));
    IYQFilterWrapper* w = nullptr;
    // The wrapper has its own reference, so the enumerator and the graph can be released while w
    // stays in use to the end of the test.
    ASSERT_EQ(S_OK, e->Next(1, &w, nullptr));
    e->Release();
    g->Release();

    IStream* s = memoryStream();
    ASSERT_EQ(S_OK, MixerState_SaveNodePersist(s, TRUE, w));
    const std::vector<BYTE> full = streamBytes(s);
    s->Release();
    s = memoryStream();
    ASSERT_EQ(S_OK, MixerState_SaveNodePersist(s, FALSE, w));
    const std::vector<BYTE> shallow = streamBytes(s);
    s->Release();
    // The short record is the switch word and the value word. The full one adds the plug-in's
    // class id at 8 and its state from 24 on.
    ASSERT_EQ(8u, shallow.size());
    EXPECT_EQ(1u, dwordAt(shallow, 0));
    EXPECT_EQ(1u, dwordAt(shallow, 4)) << "the value word";
    ASSERT_GT(full.size(), 24u);
    EXPECT_EQ(0, memcmp(full.data() + 8, &CLSID_TalunTestFloat, 16));

    ITalunTestGain* gain = pluginhost::gainOf(w);
    ASSERT_NE(nullptr, gain);
    // Both the gain and the switch are moved away from what was saved. The short record must bring
    // back the switch alone, and the full record the gain of 0.5 as well.
    gain->SetGain(4.0f);
    w->SetBypassed(FALSE);
    s = streamOf(shallow);
    ASSERT_EQ(S_OK, MixerState_LoadNodePersist(s, FALSE, w));
    s->Release();
    EXPECT_EQ(S_OK, w->IsBypassed());
    EXPECT_EQ(4.0f, gain->GetGain()) << "no state without the full flag";
    s = streamOf(full);
    ASSERT_EQ(S_OK, MixerState_LoadNodePersist(s, TRUE, w));
    s->Release();
    EXPECT_EQ(0.5f, gain->GetGain());

    std::vector<BYTE> other = full;
    // Byte 8 is the first of the class id. The gain is set to 4 again, so any state loaded in
    // spite of the mismatch would be seen.
    other[8] ^= 0x11;
    gain->SetGain(4.0f);
    s = streamOf(other);
    EXPECT_EQ(YQ_E_READ, MixerState_LoadNodePersist(s, TRUE, w));
    s->Release();
    EXPECT_EQ(4.0f, gain->GetGain()) << "another plug-in's data is not loaded";
    for (size_t cut : {(size_t)0, (size_t)7, (size_t)12}) {
        // 0 and 7 end within the two words, and 12 ends within the class id.
        s = streamOf(std::vector<BYTE>(full.begin(), full.begin() + (ptrdiff_t)cut));
        EXPECT_EQ(YQ_E_READ, MixerState_LoadNodePersist(s, TRUE, w)) << cut;
        s->Release();
    }
    gain->Release();
    w->Release();
    b0->Release();
}

TEST_F(MixerState, WithoutAnEngineTheRecordIsReadOver)
{
    buildState();
    YQAUDIOSETTINGS block{};
    std::vector<BYTE> bytes = saveFull(&block);
    // Destroying the transport takes the mixer away while the document stays, so the record has
    // nothing to be applied to.
    ASSERT_EQ(S_OK, TransportCtl_Destroy());
    ULONGLONG consumed = 0;
    EXPECT_EQ(S_OK, load(bytes, TRUE, &consumed));
    // The reader still has to pass over the table and both chains, or a following record in the
    // project stream would be read from the wrong place.
    EXPECT_EQ(bytes.size(), consumed);
    YQAUDIOSETTINGS a{};
    Project_GetAudioSettings(doc, &a);
    EXPECT_EQ(2u, a.cFxChains);
    // Three bytes less cut into the last chain, so its length must be checked even though no chain
    // is made from it.
    bytes.resize(bytes.size() - 3);
    EXPECT_EQ(YQ_E_READ, load(bytes, TRUE));
    ASSERT_EQ(S_OK, TransportCtl_Create()) << "for the fixture's tear-down";
}

// The project stream's entry points hand kinds 2 to 6 to these records.
TEST_F(MixerState, TheProjectStreamCarriesTheMixerKinds)
{
    buildState();
    YQAUDIOSETTINGS block{};
    Project_GetAudioSettings(doc, &block);
    IStream* s = memoryStream();
    ULONG written = 0, read = 0;
    // Each write reports its own byte count, and the four records stand back to back in one stream
    // with nothing between them.
    ASSERT_EQ(S_OK, ProjStream_Write(&block, YQKIND_MIXERSTATE, nullptr, s, TRUE, &written));
    // For this kind the object is a pointer to the chain's number. The cast removes const to fit
    // the parameter type.
    const LONG chainNumber = 1;
    ULONG chainBytes = 0;
    ASSERT_EQ(S_OK, ProjStream_Write(const_cast<LONG*>(&chainNumber), YQKIND_ASSIGNABLEFX, &block, s, FALSE,
                                     &chainBytes));
    IMixerNode* b1 = bus(1);
    ASSERT_NE(nullptr, b1);
    ULONG nodeBytes = 0, graphBytes = 0;
    ASSERT_EQ(S_OK, ProjStream_Write(b1, YQKIND_NODE, b1, s, FALSE, &nodeBytes));
    ASSERT_EQ(S_OK, ProjStream_Write(b1, YQKIND_NODEGRAPH, b1, s, FALSE, &graphBytes));
    const std::vector<BYTE> all = streamBytes(s);
    s->Release();
    EXPECT_EQ(all.size(), (size_t)written + chainBytes + nodeBytes + graphBytes);
    size_t end = 28 + dwordAt(all, 24);  // the settings, S and the bus table, then the two chains
    // Each chain is its size word plus that many bytes, so two steps lead from the table's end to
    // the end of the mixer state.
    for (int c = 0; c < 2; ++c)
        end += 4 + dwordAt(all, end);
    EXPECT_EQ(end, (size_t)written);
    // Changed after writing, so the old label can come back from the record alone.
    b1->SetLabel("changed");
    b1->Release();

    ASSERT_EQ(S_OK, useLayout(1, TRUE));
    s = streamOf(all);
    // The reads follow the order of the writes. One that took a byte too many or too few would put
    // the next at a wrong position, which is why the count is checked after each.
    ASSERT_EQ(S_OK, ProjStream_Read(YQKIND_MIXERSTATE, doc, nullptr, 0, s, TRUE, &read));
    EXPECT_EQ(written, read);
    ASSERT_EQ(2, Engine_CountNodes(YQ_NODES_FX));
    ASSERT_EQ(S_OK, ProjStream_Read(YQKIND_ASSIGNABLEFX, doc, &block, 0, s, FALSE, &read));
    EXPECT_EQ(chainBytes, read);
    // The mixer state brought two chains, and the single record adds a third at index 0.
    ASSERT_EQ(3, Engine_CountNodes(YQ_NODES_FX));
    IMixerNode* first = chain(0);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ("Plate", label(first)) << "chain 1 was inserted before the others";
    first->Release();
    b1 = bus(1);
    ASSERT_NE(nullptr, b1);
    EXPECT_EQ("Keys", label(b1));
    b1->SetLabel("changed");
    ASSERT_EQ(S_OK, ProjStream_Read(YQKIND_NODE, doc, b1, 0, s, FALSE, &read));
    EXPECT_EQ(nodeBytes, read);
    EXPECT_EQ("Keys", label(b1));
    ASSERT_EQ(S_OK, ProjStream_Read(YQKIND_NODEGRAPH, doc, b1, 0, s, FALSE, &read));
    EXPECT_EQ(graphBytes, read);
    EXPECT_EQ((std::vector<float>{-1.0f, 0.125f}), plugins(b1));

    // A parent of the wrong interface is refused before anything is read.
    IYQGraph* g = graphOf(b1);
    ASSERT_NE(nullptr, g);
    IStream* empty = memoryStream();
    // A graph is not a mixer node, and a bus is not a plug-in wrapper. Both calls must be refused
    // while the stream is still empty.
    EXPECT_EQ(E_INVALIDARG, ProjStream_Write(g, YQKIND_NODE, g, empty, FALSE, nullptr));
    EXPECT_EQ(E_INVALIDARG, ProjStream_Write(b1, YQKIND_NODEPERSIST, b1, empty, TRUE, nullptr));
    EXPECT_TRUE(streamBytes(empty).empty());
    empty->Release();
    g->Release();
    b1->Release();
    s->Release();
}

// The Windows half of interop/mixerstate_test.py: the state of the round
// trip, written in full for the script's own reading.
TEST_F(MixerState, DISABLED_WritesTheRecord)
{
    // The test is disabled by its name and runs when disabled tests are asked for. It takes the
    // output directory from the environment and fails without it, since there is no sensible place
    // to write to.
    const char* outDir = getenv("TALUN_OUT");
    if (!outDir)
        GTEST_FAIL() << "run from mixerstate_test.py";
    buildState();
    IMixerNode* c1 = chain(1);
    ASSERT_NE(nullptr, c1);
    // The route sits at the ends of its ranges, -1 and 1, 0 and 1, and 65535, which are the
    // largest and smallest values a chain's load leaves as they are.
    c1->SetPan(-1.0f, 1.0f, 0.0f, 1.0f, 65535);
    const double half[2] = {0.5, 0.5};
    c1->SetChannelLevels(half);
    c1->Release();
    YQAUDIOSETTINGS block{};
    const std::vector<BYTE> bytes = saveFull(&block);
    ASSERT_FALSE(bytes.empty());
    FILE* f = fopen((std::string(outDir) + "\\mixerstate.bin").c_str(), "wb");
    ASSERT_NE(nullptr, f);
    EXPECT_EQ(bytes.size(), fwrite(bytes.data(), 1, bytes.size(), f));
    fclose(f);
}

// Every write failure ends the record with that failure: a save never
// reports success for a record that did not reach the stream.
TEST_F(MixerState, AWriteFailureIsTheSavesFailure)
{
    buildState();
    YQAUDIOSETTINGS block{};
    const std::vector<BYTE> whole = saveFull(&block);
    const size_t s = dwordAt(whole, 24);
    // Each budget runs out in another place: 0 and 10 in the settings, 24 and 27 at the table's
    // size word, one byte before the table's end, +3 in the first chain's size word, +40 inside
    // its block, and at the last byte.
    const size_t budgets[] = {0, 10, 24, 27, 28 + s - 1, 28 + s + 3, 28 + s + 40, whole.size() - 1};
    for (size_t budget : budgets) {
        SCOPED_TRACE(budget);
        BudgetStream* stream = new (std::nothrow) BudgetStream(budget);
        ASSERT_NE(nullptr, stream);
        stream->AddRef();
        // The stream's own code has to come through unchanged; a general error would hide that the
        // medium is full.
        EXPECT_EQ(STG_E_MEDIUMFULL, MixerState_Save(&block, stream, TRUE));
        stream->Release();
    }
    // A budget of exactly the record's size must be enough. It also shows that the save writes no
    // byte twice, since rewriting a part would use up the budget before the end.
    BudgetStream* enough = new (std::nothrow) BudgetStream(whole.size());
    ASSERT_NE(nullptr, enough);
    enough->AddRef();
    EXPECT_EQ(S_OK, MixerState_Save(&block, enough, TRUE));
    EXPECT_EQ(whole, streamBytes(enough));
    enough->Release();

    // The single records too.
    IMixerNode* b1 = bus(1);
    ASSERT_NE(nullptr, b1);
    for (size_t budget : {(size_t)0, (size_t)4, (size_t)40}) {
        SCOPED_TRACE(budget);
        BudgetStream* stream = new (std::nothrow) BudgetStream(budget);
        ASSERT_NE(nullptr, stream);
        stream->AddRef();
        // The three saves share one stream and its remaining budget, so the later ones have at
        // most what the first left over.
        EXPECT_GT(0, MixerState_SaveNodeGraph(stream, 0, b1));
        // A node's record has a fixed part of 32 bytes, so budgets of 0 and 4 cannot hold even
        // that.
        if (budget < 32) {
            EXPECT_GT(0, MixerState_SaveNode(stream, 0, b1));
        }
        EXPECT_GT(0, AssignableFx_Save(stream, 0, 0));
        stream->Release();
    }
    b1->Release();
}
