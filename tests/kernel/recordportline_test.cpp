// The record input port over an input line of the system mixer that has a
// volume, a mute and a peak meter (the machine's own sound system has no
// such line here, so the port is given a mixer layer of the test's own): the
// line is found by the device's id or by its maker, the volume and mute go
// to its controls, the hardware meter reads them, and controls that cannot
// be read count as absent.  The port is built into the test program from
// its source.
#include <gtest/gtest.h>

#include <math.h>
#include <windows.h>

#include <map>

#include "../../kernel/engine/recordport.cpp"

using namespace talunk::engine;

namespace {

// The same id is what fakeGetId accepts, what the line names as its target and what LineDevice
// reports, so the port can match device and line by it.
constexpr LONG kWaveId = 3;
// Both the device and the mixer report this pair. A test that wants no match changes the mixer's
// maker alone.
constexpr WORD kMaker = 0x55, kProduct = 0x66;
constexpr DWORD kVolumeId = 1, kMeterId = 2, kMuteId = 3;

// The test's mixer layer: one mixer device whose wave-in destination line
// carries the three controls, each with its values.
struct FakeMixer {
    bool idKnown = true;             // mixerGetID finds the device's mixer
    WORD maker = kMaker;
    // present decides whether fakeLineControls reports a control at all; readable only whether the
    // values of a reported control can be fetched afterwards.
    std::map<DWORD, bool> present = {{kVolumeId, true}, {kMeterId, true}, {kMuteId, true}};
    std::map<DWORD, bool> readable = {{kVolumeId, true}, {kMeterId, true}, {kMuteId, true}};
    bool writable = true;
    // Copied into the control's bounds at the moment of the query, so a test sets another range
    // before bind(). The default range spans 65535.
    LONG meterMin = -32768, meterMax = 32767;
    // The length of each vector is the channel count that the get and set calls insist on: two for
    // volume and meter, one for the mute.
    std::map<DWORD, std::vector<LONG>> values = {{kVolumeId, {0, 0}}, {kMeterId, {0, 0}}, {kMuteId, {0}}};
    int opens = 0, closes = 0;
};
// The mixer functions below have no use for a context argument and find their state here. It is
// set only between SetUp and TearDown, and a call outside that time would go through a null
// pointer.
FakeMixer* g_fake = nullptr;

const HMIXER kHandle = reinterpret_cast<HMIXER>(0x4D49);

// With the wave-in flag the object argument carries a device id instead of a handle, hence the
// comparison as an integer. A refusal leaves *id alone, and the line can then be found only by
// maker and product.
MMRESULT WINAPI fakeGetId(HMIXEROBJ object, UINT* id, DWORD flags)
{
    if (!g_fake->idKnown || flags != MIXER_OBJECTF_WAVEIN || (UINT_PTR)object != (UINT_PTR)kWaveId)
        return MMSYSERR_BADDEVICEID;
    *id = 0;
    return MMSYSERR_NOERROR;
}
// One mixer means 0 is the only valid id, which fakeCaps and fakeOpen both hold to.
UINT WINAPI fakeCount() { return 1; }
MMRESULT WINAPI fakeCaps(UINT_PTR id, MIXERCAPSA* caps, UINT)
{
    if (id != 0)
        return MMSYSERR_BADDEVICEID;
    *caps = MIXERCAPSA{};
    caps->wMid = g_fake->maker;
    caps->wPid = kProduct;
    caps->cDestinations = 1;
    return MMSYSERR_NOERROR;
}
MMRESULT WINAPI fakeOpen(HMIXER* handle, UINT id, DWORD_PTR, DWORD_PTR, DWORD)
{
    if (id != 0)
        return MMSYSERR_BADDEVICEID;
    *handle = kHandle;
    ++g_fake->opens;
    return MMSYSERR_NOERROR;
}
// A foreign handle is answered with success but not counted, so it shows up in TearDown as more
// opens than closes.
MMRESULT WINAPI fakeClose(HMIXER handle)
{
    if (handle == kHandle)
        ++g_fake->closes;
    return MMSYSERR_NOERROR;
}
// Answers only the lookup by destination index, and only for index 0. The line id given here is
// the one fakeLineControls demands back.
MMRESULT WINAPI fakeLineInfo(HMIXEROBJ, MIXERLINEA* line, DWORD flags)
{
    if (flags != MIXER_GETLINEINFOF_DESTINATION || line->dwDestination != 0)
        return MIXERR_INVALLINE;
    line->dwComponentType = MIXERLINE_COMPONENTTYPE_DST_WAVEIN;
    line->Target.dwType = MIXERLINE_TARGETTYPE_WAVEIN;
    line->Target.dwDeviceID = kWaveId;
    line->dwLineID = 0x77;
    line->cChannels = 2;
    line->cControls = 3;
    line->cConnections = 0;
    return MMSYSERR_NOERROR;
}
// Looks up a single control by its type. The caller's structure is filled in even for a control
// that is not present; the return value alone tells the difference.
MMRESULT WINAPI fakeLineControls(HMIXEROBJ, MIXERLINECONTROLSA* lc, DWORD flags)
{
    if (flags != MIXER_GETLINECONTROLSF_ONEBYTYPE || lc->dwLineID != 0x77 || !lc->pamxctrl)
        return MIXERR_INVALLINE;
    MIXERCONTROLA& c = *lc->pamxctrl;
    // Clearing first leaves every field not set below at 0, such as the lower bound of the mute.
    c = MIXERCONTROLA{};
    c.cbStruct = sizeof c;
    c.dwControlType = lc->dwControlType;
    switch (lc->dwControlType) {
    case MIXERCONTROL_CONTROLTYPE_VOLUME:
        c.dwControlID = kVolumeId;
        c.Bounds.dwMinimum = 0;
        c.Bounds.dwMaximum = 65535;
        break;
    case MIXERCONTROL_CONTROLTYPE_PEAKMETER:
        c.dwControlID = kMeterId;
        c.Bounds.lMinimum = g_fake->meterMin;
        c.Bounds.lMaximum = g_fake->meterMax;
        break;
    case MIXERCONTROL_CONTROLTYPE_MUTE:
        c.dwControlID = kMuteId;
        // Uniform means one value for all channels, so the details of the mute are read and
        // written with a channel count of 1 although the line has two channels.
        c.fdwControl = MIXERCONTROL_CONTROLF_UNIFORM;
        c.Bounds.dwMaximum = 1;
        break;
    default: return MIXERR_INVALCONTROL;
    }
    return g_fake->present[c.dwControlID] ? MMSYSERR_NOERROR : MIXERR_INVALCONTROL;
}
// Strict about the sizes: a request with two channels for the mute, or one for the volume, fails
// instead of being answered in part.
MMRESULT WINAPI fakeGetDetails(HMIXEROBJ, MIXERCONTROLDETAILS* d, DWORD)
{
    if (!g_fake->readable[d->dwControlID] || d->cbDetails != sizeof(LONG))
        return MIXERR_INVALCONTROL;
    const std::vector<LONG>& v = g_fake->values[d->dwControlID];
    if (d->cChannels != v.size())
        return MMSYSERR_INVALPARAM;
    memcpy(d->paDetails, v.data(), v.size() * sizeof(LONG));
    return MMSYSERR_NOERROR;
}
// The checks come before the copy, so a refused write leaves the stored values as they were. Tests
// read those values directly to see what the port wrote.
MMRESULT WINAPI fakeSetDetails(HMIXEROBJ, MIXERCONTROLDETAILS* d, DWORD)
{
    std::vector<LONG>& v = g_fake->values[d->dwControlID];
    if (!g_fake->writable || d->cChannels != v.size())
        return MMSYSERR_INVALPARAM;
    memcpy(v.data(), d->paDetails, v.size() * sizeof(LONG));
    return MMSYSERR_NOERROR;
}

// Filled in by position, so the order here has to follow the members of MixerLineApi.
const MixerLineApi kFakeApi = {&fakeGetId,    &fakeCount,        &fakeCaps,       &fakeOpen,      &fakeClose,
                               &fakeLineInfo, &fakeLineControls, &fakeGetDetails, &fakeSetDetails};

// An input device that is only asked who it is.
class LineDevice : public IAudioInputDevice {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG STDMETHODCALLTYPE AddRef() override { return (ULONG)InterlockedIncrement(&refs_); }
    // Never deletes: the device is a member of the fixture, and the count serves only the check in
    // TearDown.
    ULONG STDMETHODCALLTYPE Release() override { return (ULONG)InterlockedDecrement(&refs_); }
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE IsDirty() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Load(IStream*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Save(IStream*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetSizeMax(UINT64*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Advise(IAudioDeviceSink*, DWORD_PTR, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ReservedA(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ReservedB(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetName(WCHAR* name) override
    {
        wcscpy(name, L"Line In");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE TestFormat(const WAVEFORMATEX*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OpenWithBuffers(WAVEFORMATEX*, void**, DWORD*, DWORD*, YQWAVEINCALLBACK,
                                              DWORD_PTR) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE OpenForDuration(WAVEFORMATEX*, INT64, YQWAVEINCALLBACK, DWORD_PTR) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CloseWithBuffers(void**) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Close() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Start() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reset() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Stop() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE AddBuffer(void*, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetPosition(INT64*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetPositionSamples(INT64*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetRate(double) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE MeasureRate(double*, INT64*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetDuration(INT64) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetDuration(INT64*) override { return E_NOTIMPL; }
    // The device id serves the first way of finding the line, maker and product the second. Any
    // other parameter gives S_FALSE and leaves the value untouched.
    HRESULT STDMETHODCALLTYPE GetParam(DWORD id, void* value) override
    {
        DWORD* v = static_cast<DWORD*>(value);
        switch (id) {
        case YQADP_DEVICEID: *v = (DWORD)kWaveId; return S_OK;
        case YQADP_MANUFACTURER: *v = kMaker; return S_OK;
        case YQADP_PRODUCT: *v = kProduct; return S_OK;
        case YQADP_MAXCHANNELS: *v = 2; return S_OK;
        default: return S_FALSE;
        }
    }
    HRESULT STDMETHODCALLTYPE SetParam(DWORD, void*) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE SetMaster(IUnknown*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetClock(IClock*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SaveSettings() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE LoadSettings() override { return S_OK; }
    LONG refs() const { return refs_; }

private:
    // The starting 1 stands for the fixture itself, so a port that has returned all its references
    // brings the count back to 1.
    volatile LONG refs_ = 1;
};

class RecordPortLine : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_fake = &fake;
        // Has to be in place before bind() creates a port, or the port would look at the machine's
        // real mixers.
        RecordPort::useMixerLineApi(&kFakeApi);
    }
    void TearDown() override
    {
        // The release comes first because closing the mixer runs fakeClose, which needs g_fake.
        // The pointer is null when a test has already released its port.
        if (port)
            port->Release();
        RecordPort::useMixerLineApi(nullptr);
        g_fake = nullptr;
        EXPECT_EQ(fake.opens, fake.closes) << "the port closes the mixer it opened";
        EXPECT_EQ(1, device.refs()) << "the port lets go of its device";
    }
    // Kept out of SetUp so that a test can first arrange what the port will find in the fake
    // mixer.
    void bind()
    {
        ASSERT_EQ(S_OK, RecordPort_Create(nullptr, 7, &device, &port));
        WAVEFORMATEX f = pcmStereo();
        ASSERT_EQ(S_OK, port->SetRecordFormat(&f));
    }
    FakeMixer fake;
    LineDevice device;
    RecordPort* port = nullptr;
};

}  // namespace

TEST_F(RecordPortLine, VolumeGoesToTheLinesControl)
{
    bind();
    double max = 0;
    ASSERT_EQ(S_OK, port->GetMaxGain(&max));
    EXPECT_EQ(4.0, max);
    // Control value = trunc(maximum x gain / 4), the gain held to 0..4.
    const double nan = NAN;
    // Gain 1 gives 65535 / 4 = 16383.75, cut to 16383; gain 3 gives 49151.25, cut to 49151. -1 is
    // held to 0, 8 to 4, and a NaN counts as 0.
    struct Case {
        double left, right;
        LONG wantLeft, wantRight;
    } cases[] = {
        {4.0, 4.0, 65535, 65535}, {2.0, 2.0, 32767, 32767}, {1.0, 3.0, 16383, 49151},
        {0.0, 0.0, 0, 0},         {-1.0, 8.0, 0, 65535},    {nan, 0.5, 0, 8191},
    };
    for (const Case& c : cases) {
        const double gains[2] = {c.left, c.right};
        ASSERT_EQ(S_OK, port->SetVolume(gains)) << c.left;
        EXPECT_EQ(c.wantLeft, fake.values[kVolumeId][0]) << c.left;
        EXPECT_EQ(c.wantRight, fake.values[kVolumeId][1]) << c.right;
        // Read back from the control: value / maximum x 4.
        double back[2] = {-1, -1};
        ASSERT_EQ(S_OK, port->GetVolume(back));
        // The expected gain comes from the stored control value, not from the gain that was set:
        // 2.0 is stored as 32767 and reads back as about 1.99997.
        EXPECT_NEAR(c.wantLeft / 65535.0 * 4.0, back[0], 1e-9);
        EXPECT_NEAR(c.wantRight / 65535.0 * 4.0, back[1], 1e-9);
    }
}

TEST_F(RecordPortLine, MuteGoesToTheLinesControl)
{
    bind();
    EXPECT_EQ(S_FALSE, port->IsInputMuted());
    ASSERT_EQ(S_OK, port->SetInputMute(TRUE));
    EXPECT_EQ(1, fake.values[kMuteId][0]);
    EXPECT_EQ(S_OK, port->IsInputMuted());
    // The control is what counts: a change made elsewhere is seen.
    fake.values[kMuteId][0] = 0;
    EXPECT_EQ(S_FALSE, port->IsInputMuted());
    // Reads go on working; only the write is refused, and the caller has to hear of it.
    fake.writable = false;
    EXPECT_EQ(E_FAIL, port->SetInputMute(TRUE));
}

TEST_F(RecordPortLine, HardwareMeterReadsTheLinesPeaks)
{
    bind();
    DWORD on = 1;
    port->SetProperty(YQRPP_HWMETER, &on);
    DWORD value = 0;
    // Reading the property back proves that the hardware meter is really switched on before its
    // values are judged.
    port->GetProperty(YQRPP_HWMETER, &value);
    EXPECT_EQ(1u, value);
    const double span = 65535.0;
    float peaks[2] = {};
    DWORD flags[2] = {};
    // Linear: value / (maximum - minimum).
    fake.values[kMeterId] = {16384, 8192};
    ASSERT_EQ(S_OK, port->ReadInputMeter(peaks, flags));
    EXPECT_NEAR(16384 / span, peaks[0], 1e-6);
    EXPECT_NEAR(8192 / span, peaks[1], 1e-6);
    // Decibels: level = -value / (maximum - minimum); 10^(level / 20), 1 at 0, 0 at -96 and below.
    DWORD decibels = 1;
    port->SetProperty(YQRPP_DECIBELS, &decibels);
    // 6 x 65535 is level -6, a peak of about 0.501. At level -100 the bare formula would give
    // 0.00001, which the tolerance of 1e-6 tells apart from the 0 wanted below the floor.
    struct Case {
        LONG value;
        double peak;
    } cases[] = {{0, 1.0}, {(LONG)(6 * span), pow(10.0, -6 * 0.05)}, {(LONG)(20 * span), 0.1}, {(LONG)(100 * span), 0.0}};
    for (const Case& c : cases) {
        fake.values[kMeterId] = {c.value, c.value};
        ASSERT_EQ(S_OK, port->ReadInputMeter(peaks, flags));
        EXPECT_NEAR(c.peak, peaks[0], 1e-6) << c.value;
        EXPECT_NEAR(c.peak, peaks[1], 1e-6) << c.value;
    }
    // A meter that cannot be read gives 0s.
    fake.readable[kMeterId] = false;
    // Starting from 0.5 shows that the port writes the 0 itself.
    peaks[0] = peaks[1] = 0.5f;
    EXPECT_EQ(S_OK, port->ReadInputMeter(peaks, flags));
    EXPECT_EQ(0.0f, peaks[0]);
}

TEST_F(RecordPortLine, AMeterWithoutARangeReadsSilence)
{
    // Equal bounds make the divisor of the linear formula 0. The port has to answer silence and
    // still succeed.
    fake.meterMin = fake.meterMax = 100;
    bind();
    DWORD on = 1;
    port->SetProperty(YQRPP_HWMETER, &on);
    fake.values[kMeterId] = {100, 100};
    float peaks[2] = {0.5f, 0.5f};
    DWORD flags[2] = {};
    EXPECT_EQ(S_OK, port->ReadInputMeter(peaks, flags));
    EXPECT_EQ(0.0f, peaks[0]);
    EXPECT_EQ(0.0f, peaks[1]);
}

// The line is found by the device's id, or else by the mixer's maker and
// product; a control that cannot be read counts as absent.
TEST_F(RecordPortLine, LineAndControlsThatAreFoundOrNot)
{
    struct Case {
        const char* name;
        bool idKnown;
        WORD maker;
        bool volumeReadable;
        HRESULT maxGain;
    } cases[] = {
        {"by id", true, kMaker, true, S_OK},
        {"by maker", false, kMaker, true, S_OK},
        {"no line", false, 0x99, true, YQ_E_NODRIVER},
        {"unreadable volume", true, kMaker, false, YQ_E_NODRIVER},
    };
    for (const Case& c : cases) {
        fake.idKnown = c.idKnown;
        fake.maker = c.maker;
        fake.readable[kVolumeId] = c.volumeReadable;
        // The fake lives on through all passes, and the pass before has left the mute at 1, which
        // would spoil the 0 expected without a line.
        fake.values[kMuteId][0] = 0;
        bind();
        // Neither expected result is -1, so the check also shows that the value is written when
        // the call fails.
        double max = -1;
        EXPECT_EQ(c.maxGain, port->GetMaxGain(&max)) << c.name;
        EXPECT_EQ(c.maxGain == S_OK ? 4.0 : 0.0, max) << c.name;
        // With the line the mute is its control's; without, the port's own.
        ASSERT_EQ(S_OK, port->SetInputMute(TRUE)) << c.name;
        // An unreadable volume does not cost the line its mute: that case still expects 1 in the
        // control.
        EXPECT_EQ(c.maker == kMaker ? 1 : 0, fake.values[kMuteId][0]) << c.name;
        EXPECT_EQ(S_OK, port->IsInputMuted()) << c.name;
        port->Release();
        // Cleared so that TearDown does not release the last port a second time.
        port = nullptr;
    }
}
