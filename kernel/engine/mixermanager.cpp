// mixermanager.cpp - the factory of mixers and the keeper of the user's
// output assignments, stored under the metrics key "Kernel\Mixers".
#include <windows.h>
#include <algorithm>
#include <cstdio>
#include <new>
#include <vector>
#include "talunk/kernelobject.h"
#include "talunk/metrics.h"
#include "talunk/mixermanager.h"
#include "mixer.h"
#include "mixerremap.h"
#include "wavedevice.h"

namespace talunk::engine {

namespace {

// A mixer that plays through the manager's audio classes object.
// A mixer that plays through the manager's audio classes object, with the
// nodes of a layout.
HRESULT createMixerWithClasses(IAudioClasses* classes, IYQMixer** out, DWORD layout, DWORD channels, DWORD buses)
{
    *out = nullptr;
    Mixer* mixer = new (std::nothrow) Mixer(classes, nullptr);
    if (!mixer)
        return E_OUTOFMEMORY;
    // This reference holds the mixer during the set-up. QueryInterface adds the caller's own, so
    // the Release at the end leaves the caller as owner, or destroys the mixer if a step failed.
    mixer->AddRef();
    HRESULT hr = mixer->InitLayout(layout, channels, buses);
    if (SUCCEEDED(hr)) {
        HRESULT q = mixer->QueryInterface(IID_IYQMixer, reinterpret_cast<void**>(out));
        if (FAILED(q))
            hr = q;
    }
    mixer->Release();
    return hr;
}

constexpr char kApplication[] = "Talun";
constexpr DWORD kVersion = 0x010000D0;
constexpr char kMixersKey[] = "Kernel\\Mixers";
// Must change whenever the meaning of the stored values changes: openStore deletes a store that
// carries another number.
constexpr DWORD kFormatVersion = 10;
// The stored counts come from the registry: they are held to what the
// layouts can use.
constexpr DWORD kMaxConfigs = 16;
// Bounds the assignments read back for one layout and those that SetProperty can make. A stored
// count of 500 is read as 32.
constexpr DWORD kMaxValues = 32;

// Ids of the stored values. Layout, count and the assignments belong to the numbered subkeys, the
// others to the main key. Assignment j is stored at 11000 + j, so with 32 values the ids end at
// 11031, clear of the rest.
enum : LONG {
    kValueVersion = 10000,
    kValueBusCount = 10002,
    kValueLeaveOutMapper = 10003,
    kValuePreview = 10004,
    kValueConfigCount = 10005,
    kValueMapper = 10006,
    kValueLayout = 20000,
    kValueCount = 20100,
    kValueFirst = 11000,
    kValueCreated = 30000,
};

// The assignments of one layout word: values[j] is the output given to bus j, in the form that
// SetBusOutputs takes.
struct Config {
    DWORD layout = 0;
    std::vector<LONG> values;
};

// A metrics key closed when the scope ends.
class MetricKey {
public:
    MetricKey() = default;
    ~MetricKey() { close(); }
    MetricKey(const MetricKey&) = delete;
    MetricKey& operator=(const MetricKey&) = delete;
    // Writes the handle without closing an earlier one, so a key must be closed before it is
    // opened again.
    HRESULT open(LPCSTR subKey) { return YqMetric_Open(&h_, kApplication, kVersion, subKey); }
    HRESULT close()
    {
        // The handle is cleared whatever the result, so the destructor does not close the same
        // handle twice after an explicit close.
        HRESULT hr = YqMetric_Close(h_);
        h_ = nullptr;
        return hr;
    }
    DWORD get(LONG id) const { return YqGetMetric(h_, id); }
    void set(LONG id, DWORD value) const { YqSetMetric(h_, id, value); }
    bool isOpen() const { return h_ != nullptr; }

private:
    HYQMETRIC h_ = nullptr;
};

// Index 3 gives "Kernel\Mixers\3". The longest index has ten digits, which fits the 64-byte
// buffers of the callers.
void configKeyName(DWORD index, char* name, size_t size)
{
    std::snprintf(name, size, "%s\\%lu", kMixersKey, (unsigned long)index);
}

// Opens the assignments' store; a store of another format goes at once
// (S_FALSE: there is nothing of this format to read).
HRESULT openStore(MetricKey& key)
{
    HRESULT hr = key.open(kMixersKey);
    if (FAILED(hr))
        return hr;
    if (key.get(kValueVersion) != kFormatVersion) {
        // Closed before the deletion, so that no handle is open on the key being deleted. After
        // S_FALSE the caller holds a closed key and must not read from it.
        key.close();
        YqMetric_DeleteKey(kApplication, kVersion, kMixersKey);
        return S_FALSE;
    }
    return S_OK;
}

class MixerList;

// Keeps the assignments in memory and fills them on first use: methods that need them go through
// useConfigs, which loads the store or makes defaults, and both of these count the devices first.
// Changes reach the store only through Save.
class MixerManager final : public ComObject<IYQMixerManager> {
public:
    HRESULT startUp();

    HRESULT STDMETHODCALLTYPE GetInterface(REFIID riid, void** out) override;
    HRESULT STDMETHODCALLTYPE SetProperty(DWORD id, const DWORD* value) override;
    HRESULT STDMETHODCALLTYPE GetProperty(DWORD id, DWORD* value) override;
    HRESULT STDMETHODCALLTYPE GetConfigData(DWORD layout, LONG* values, DWORD count) override;
    HRESULT STDMETHODCALLTYPE SetConfigData(DWORD layout, const LONG* values, DWORD count) override;
    HRESULT STDMETHODCALLTYPE Reserved(DWORD_PTR, DWORD_PTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetPreviewDevice(LONG* id) override;
    HRESULT STDMETHODCALLTYPE SetPreviewDevice(LONG id) override;
    HRESULT STDMETHODCALLTYPE CreateMixer(IYQMixer** out, DWORD channels, DWORD buses, DWORD layout) override;
    HRESULT STDMETHODCALLTYPE RemoveMixer(IYQMixer* mixer) override;
    HRESULT STDMETHODCALLTYPE Load() override;
    HRESULT STDMETHODCALLTYPE Save() override;
    HRESULT STDMETHODCALLTYPE GetMixer(IYQMixer** out, DWORD layout, DWORD channels, DWORD buses) override;
    HRESULT STDMETHODCALLTYPE EnumMixers(IEnumMixerConfigs** out) override;

protected:
    REFIID interfaceId() const override { return IID_IYQMixerManager; }

private:
    ~MixerManager() override;
    // The output devices counted (their count and the mapper's position),
    // the first time they are needed: counting them finds the devices.
    void countOutputs();
    // The stored assignments read back, or the defaults made, the first
    // time any is needed.
    void useConfigs();
    Config* find(DWORD layout);
    void makeDefaults();

    DWORD leaveOutMapper_ = 0;          // property 133
    DWORD word_ = 1;
    std::vector<IYQMixer*> mixers_;     // registered mixers, one reference each
    DWORD created_ = 0;                 // mixers created (saved, never read back)
    LONG preview_ = 0;                  // preview device id
    DWORD busCount_ = 26;               // property 16: buses of the multiple-stereo layout
    DWORD devices_ = 0;                 // output devices at creation
    LONG mapper_ = -1;                  // position of the mapper device, -1 none
    std::vector<Config> configs_;
    IAudioClasses* classes_ = nullptr;
    bool counted_ = false;              // devices_ and mapper_ hold the count
    bool configsRead_ = false;          // configs_ and the values above are read back or made

    friend class MixerList;
};

// ---- Enumerator over the registered mixers -----------------------------------------

class MixerList final : public ComObject<IEnumMixerConfigs> {
public:
    explicit MixerList(const std::vector<IYQMixer*>& mixers) : mixers_(mixers)
    {
        for (IYQMixer* m : mixers_)
            m->AddRef();
    }
    HRESULT STDMETHODCALLTYPE Next(ULONG count, IYQMixer** out, ULONG* fetched) override
    {
        if (!out)
            return E_POINTER;
        ULONG limit = count;
        // For more than one item, *fetched is also an input: a nonzero value lowers the limit.
        // With count 8 and *fetched 3 at most 3 are returned; with 0 the limit stays 8. The caller
        // must therefore set it before the call.
        if (count > 1 && fetched)
            limit = std::min(count, *fetched ? *fetched : count);
        if (count == 1)
            limit = 1;
        ULONG n = 0;
        while (n < limit && pos_ < mixers_.size()) {
            out[n] = mixers_[pos_++];
            // Each pointer handed out carries its own reference, which the caller releases.
            out[n]->AddRef();
            n++;
        }
        if (fetched)
            *fetched = n;
        // A short batch still counts as success; S_FALSE comes only when nothing was returned.
        return n ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override
    {
        if (pos_ + count >= mixers_.size())
            return S_FALSE;
        pos_ += count;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Reset() override
    {
        pos_ = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(IEnumMixerConfigs** out) override
    {
        if (!out)
            return E_POINTER;
        auto* copy = new (std::nothrow) MixerList(mixers_);
        if (!copy) {
            *out = nullptr;
            return E_OUTOFMEMORY;
        }
        // The copy takes its own references in the constructor, and QueryInterface provides the
        // one that the caller owns.
        return copy->QueryInterface(IID_IEnumMixerConfigs, reinterpret_cast<void**>(out));
    }

protected:
    REFIID interfaceId() const override { return IID_IEnumMixerConfigs; }

private:
    ~MixerList() override
    {
        for (IYQMixer* m : mixers_)
            m->Release();
    }
    std::vector<IYQMixer*> mixers_;
    size_t pos_ = 0;
};

// ---- The manager -----------------------------------------------------------------------

MixerManager::~MixerManager()
{
    for (IYQMixer* m : mixers_)
        m->Release();
    if (classes_)
        classes_->Release();
}

HRESULT MixerManager::startUp()
{
    // Lets go of an earlier audio object, so calling this again does not leak it.
    if (classes_) {
        classes_->Release();
        classes_ = nullptr;
    }
    HRESULT hr = YqAudio_CreateAudioObject(reinterpret_cast<void**>(&classes_));
    if (FAILED(hr))
        return hr;
    // The assignments are read back when first needed (useConfigs), since
    // they follow the output devices; a store that cannot be opened fails
    // the start-up now, as its read would, and one of another format goes
    // now.
    MetricKey key;
    // Opened only for its result and for the clean-up in openStore; the key closes at the end of
    // the scope. S_FALSE, a store of another format, is no error here.
    hr = openStore(key);
    return FAILED(hr) ? hr : S_OK;
}

void MixerManager::countOutputs()
{
    if (counted_)
        return;
    // Set before the work, so the devices are counted once even if the enumeration fails. In that
    // case devices_ stays 0 and mapper_ stays -1.
    counted_ = true;
    // The outputs in the order of the device ports: their count and the
    // position of the system's mapper device.
    IEnumAudioOutputDevices* outputs = nullptr;
    if (classes_ && SUCCEEDED(classes_->EnumOutputs(&outputs)) && outputs) {
        IAudioOutputDevice* device = nullptr;
        while (outputs->Next(1, &device, nullptr) == S_OK && device) {
            LONG number = 0;
            // Records the position in the enumeration, not the device id: if the mapper comes
            // third, mapper_ becomes 2. Only the first match counts.
            if (SUCCEEDED(device->GetParam(YQADP_DEVICEID, &number)) && number == -1 && mapper_ < 0)
                mapper_ = (LONG)devices_;
            devices_++;
            device->Release();
            device = nullptr;
        }
        outputs->Release();
    }
}

void MixerManager::useConfigs()
{
    if (configsRead_)
        return;
    // Set before Load, so that a failed read is not tried again on each access.
    configsRead_ = true;
    // S_FALSE, meaning no store of this format, leads to the defaults just as an error does, hence
    // the comparison with S_OK and not SUCCEEDED.
    if (Load() != S_OK)
        makeDefaults();
}

// Gives layouts 2, 1, 3 and 4 a full set of assignments. Other layout words get no entry, so find
// returns null for them until a store that has them is loaded.
void MixerManager::makeDefaults()
{
    countOutputs();
    configs_.clear();
    const struct {
        DWORD layout;
        DWORD count;
    } defaults[] = {{2, 2}, {1, busCount_}, {3, 4}, {4, 6}};
    for (const auto& d : defaults) {
        Config c;
        c.layout = d.layout;
        // With the mapper in use each bus goes to it. Left out, the buses take the outputs in
        // turn: 3 devices give 0, 1, 2, 0 and so on. The test of devices_ avoids a division by
        // zero on a machine without outputs.
        for (DWORD j = 0; j < d.count; j++)
            c.values.push_back(leaveOutMapper_ ? (devices_ ? (LONG)(j % devices_) : 0) : mapper_);
        configs_.push_back(std::move(c));
    }
    preview_ = leaveOutMapper_ ? 0 : mapper_;
}

HRESULT STDMETHODCALLTYPE MixerManager::Load()
{
    configsRead_ = true;
    // Must come before the remapping below, which compares the saved mapper position with today's
    // devices_ and mapper_.
    countOutputs();
    MetricKey key;
    HRESULT hr = openStore(key);
    if (hr != S_OK)
        return hr;
    const LONG savedMapper = (LONG)key.get(kValueMapper);
    preview_ = remapPreview((LONG)key.get(kValuePreview), savedMapper, devices_, mapper_);
    leaveOutMapper_ = key.get(kValueLeaveOutMapper);
    // Held to 1..32, so a stored 0 becomes 1 and 100 becomes 32.
    busCount_ = std::min<DWORD>(std::max<DWORD>(key.get(kValueBusCount), 1), 32);

    // Read into a local list first; configs_ is replaced as a whole at the end, which drops
    // assignments changed since the last Save.
    std::vector<Config> loaded;
    const DWORD count = std::min(key.get(kValueConfigCount), kMaxConfigs);
    for (DWORD i = 0; i < count; i++) {
        Config c;
        char name[64];
        configKeyName(i, name, sizeof name);
        MetricKey sub;
        if (SUCCEEDED(sub.open(name))) {
            c.layout = sub.get(kValueLayout);
            const DWORD values = std::min(sub.get(kValueCount), kMaxValues);
            for (DWORD j = 0; j < values; j++)
                c.values.push_back((LONG)sub.get(kValueFirst + (LONG)j));
            remapValues(c.values, savedMapper, devices_, mapper_);
        }
        // A subkey that cannot be opened still takes its place, as layout 0 without values.
        // CreateMixer assigns no outputs from such an empty entry.
        loaded.push_back(std::move(c));
    }
    configs_ = std::move(loaded);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE MixerManager::Save()
{
    // Assignments never read back were not changed: the store keeps them.
    if (!configsRead_)
        return S_OK;
    MetricKey key;
    HRESULT hr = key.open(kMixersKey);
    if (FAILED(hr))
        return hr;
    for (size_t i = 0; i < configs_.size(); i++) {
        char name[64];
        configKeyName((DWORD)i, name, sizeof name);
        MetricKey sub;
        // An entry whose key cannot be opened is passed over, and the others are still written.
        if (FAILED(sub.open(name)))
            continue;
        sub.set(kValueLayout, configs_[i].layout);
        sub.set(kValueCount, (DWORD)configs_[i].values.size());
        for (size_t j = 0; j < configs_[i].values.size(); j++)
            sub.set(kValueFirst + (LONG)j, (DWORD)configs_[i].values[j]);
    }
    key.set(kValueConfigCount, (DWORD)configs_.size());
    key.set(kValueBusCount, busCount_);
    // Saved along with the assignments, so that Load can tell where the mapper was when they were
    // made. The value is valid here because configsRead_ implies that the outputs were counted. -1
    // survives the cast to DWORD and back.
    key.set(kValueMapper, (DWORD)mapper_);
    key.set(kValueCreated, created_);
    key.set(kValueVersion, kFormatVersion);
    key.set(kValuePreview, (DWORD)preview_);
    key.set(kValueLeaveOutMapper, leaveOutMapper_);
    return key.close();
}

// The pointer leads into configs_ and is good only until Load or makeDefaults replaces that list.
Config* MixerManager::find(DWORD layout)
{
    useConfigs();
    for (Config& c : configs_)
        if (c.layout == layout)
            return &c;
    return nullptr;
}

HRESULT STDMETHODCALLTYPE MixerManager::GetInterface(REFIID riid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!IsEqualIID(riid, IID_IAudioClasses) || !classes_)
        return E_NOINTERFACE;
    // The manager keeps its own reference, and the caller gets another one to release.
    classes_->AddRef();
    *out = classes_;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE MixerManager::SetProperty(DWORD id, const DWORD* value)
{
    if (!value)
        return E_POINTER;
    useConfigs();
    if (id == 133) {
        leaveOutMapper_ = *value;
        return E_FAIL;
    }
    if (id != 16)
        return E_FAIL;
    if (*value == busCount_)
        return S_OK;
    Config* c = find(1);
    if (!c)
        return E_FAIL;
    // Values already present keep their places and new ones start at 0: going from 26 to 30 keeps
    // the 26 and adds four zeros, while going down to 4 keeps the first four.
    const DWORD count = std::min(*value, kMaxValues);
    std::vector<LONG> values(count, 0);
    for (DWORD j = 0; j < count && j < busCount_ && j < c->values.size(); j++)
        values[j] = c->values[j];
    c->values = std::move(values);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE MixerManager::GetProperty(DWORD id, DWORD* value)
{
    if (!value)
        return E_POINTER;
    useConfigs();
    if (id == 16) {
        *value = busCount_;
        return S_OK;
    }
    if (id == 133)
        *value = leaveOutMapper_;
    return E_FAIL;
}

HRESULT STDMETHODCALLTYPE MixerManager::GetConfigData(DWORD layout, LONG* values, DWORD count)
{
    Config* c = find(layout);
    if (!c)
        return S_FALSE;
    if (count && !values)
        return E_POINTER;
    // Fills the caller's whole array: positions past the stored values become 0. With 2 stored and
    // a count of 4, the last two are 0.
    for (DWORD j = 0; j < count; j++)
        values[j] = j < c->values.size() ? c->values[j] : 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE MixerManager::SetConfigData(DWORD layout, const LONG* values, DWORD count)
{
    Config* c = find(layout);
    if (!c)
        return S_FALSE;
    if (count && !values)
        return E_POINTER;
    // Overwrites within the stored length and does not extend it, so extra input is ignored and
    // stored values past count stay as they are.
    for (DWORD j = 0; j < count && j < c->values.size(); j++)
        c->values[j] = values[j];
    return S_OK;
}

HRESULT STDMETHODCALLTYPE MixerManager::GetPreviewDevice(LONG* id)
{
    if (!id)
        return E_POINTER;
    useConfigs();
    *id = preview_;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE MixerManager::SetPreviewDevice(LONG id)
{
    // Read back first, otherwise a later first use would load the stored preview id over the one
    // set here.
    useConfigs();
    preview_ = id;
    for (IYQMixer* m : mixers_)
        m->SetPreviewOutput(id);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE MixerManager::CreateMixer(IYQMixer** out, DWORD channels, DWORD buses, DWORD layout)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // Needed even when the layout has no entry, because reading the assignments also brings in the
    // preview_ passed on below.
    Config* c = find(layout);  // the assignments read back first
    IYQMixer* mixer = nullptr;
    HRESULT hr = createMixerWithClasses(classes_, &mixer, layout, channels, buses);
    if (FAILED(hr))
        return hr;
    // Applied after the layout is built, since the buses must exist before outputs can be given to
    // them. The result is not looked at: a mixer whose assignments are refused is still returned.
    if (c && !c->values.empty())
        mixer->SetBusOutputs(c->values.data(), (DWORD)c->values.size());
    mixer->SetPreviewOutput(preview_);
    created_++;
    *out = mixer;
    return hr;
}

HRESULT STDMETHODCALLTYPE MixerManager::RemoveMixer(IYQMixer* mixer)
{
    auto it = std::find(mixers_.begin(), mixers_.end(), mixer);
    // The last registered mixer cannot be removed, and a mixer not in the list gives the same
    // error.
    if (it == mixers_.end() || mixers_.size() == 1)
        return E_FAIL;
    mixers_.erase(it);
    // Gives back the reference the list held; the mixer lives on if others still hold it.
    mixer->Release();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE MixerManager::GetMixer(IYQMixer** out, DWORD layout, DWORD channels, DWORD buses)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // Layouts of a fixed shape replace the caller's channels and buses; words such as 0 and 1 pass
    // them through. For 4, 5 and 6 the channels are two for each pair: 3, 4 and 6 pairs give 6, 8
    // and 12.
    switch (layout) {
    case 2:
    case 7: channels = 2; buses = 1; break;
    case 3: channels = 3; buses = 2; break;
    case 4: channels = 6; buses = 1; break;
    case 5: channels = 8; buses = 1; break;
    case 6: channels = 12; buses = 1; break;
    default: break;
    }
    // The parameter order differs: the layout comes second in this method but last in CreateMixer.
    // The arguments are all DWORD, so the compiler would not notice a swap.
    return CreateMixer(out, channels, buses, layout);
}

HRESULT STDMETHODCALLTYPE MixerManager::EnumMixers(IEnumMixerConfigs** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    auto* list = new (std::nothrow) MixerList(mixers_);
    if (!list)
        return E_OUTOFMEMORY;
    return list->QueryInterface(IID_IEnumMixerConfigs, reinterpret_cast<void**>(out));
}

} // namespace

} // namespace talunk::engine

using talunk::engine::MixerManager;

YQEXPORT HRESULT YQAPI MixerManager_CreateInstance(IUnknown*, REFIID riid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // Checked before anything is made, so asking for an unsupported interface does not touch the
    // audio object or the store.
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IYQMixerManager))
        return E_NOINTERFACE;
    auto* manager = new (std::nothrow) MixerManager;
    if (!manager)
        return E_OUTOFMEMORY;
    // Held during startUp, so that the Release on failure destroys the manager together with the
    // audio object it may have made.
    manager->AddRef();
    HRESULT hr = manager->startUp();
    if (FAILED(hr)) {
        manager->Release();
        return hr;
    }
    hr = manager->QueryInterface(riid, out);
    manager->Release();
    return hr;
}

YQEXPORT HRESULT YQAPI YqAudio_CreateMixerManager(void** out)
{
    return MixerManager_CreateInstance(nullptr, IID_IYQMixerManager, out);
}
