// wavediscovery.cpp - the wave device class's devices: every wave output
// and input of the system, with null outputs standing in when there is no
// output, found when the class is first asked for them.
#include "waveclass.h"

#include "waveout.h"

namespace talunk::engine {

void WaveClass::discover(bool forceNull)
{
    UINT n = forceNull ? 0 : waveOutGetNumDevs();
    if (n > 0) {
        outputs_ = new (std::nothrow) IAudioOutputDevice*[n + 1]();
        if (outputs_) {
            auto add = [&](LONG id) {
                WaveOut* d = new (std::nothrow) WaveOut(id);
                if (!d)
                    return;
                BOOL ok = d->initFromCaps();
                if (!ok && id != -1) {
                    delete d;
                    return;
                }
                d->AddRef();
                outputs_[nOut_++] = d;
            };
            if (mapperFirst_)
                add(-1);
            for (UINT k = 0; k < n; ++k)
                add((LONG)k);
            if (!mapperFirst_)
                add(-1);
        }
    } else {
        outputs_ = new (std::nothrow) IAudioOutputDevice*[2]();
        if (outputs_) {
            LONG ids[2] = {mapperFirst_ ? -1 : 0, mapperFirst_ ? 0 : -1};
            for (LONG id : ids)
                if (IAudioOutputDevice* d = createNullOutput(id))
                    outputs_[nOut_++] = d;
        }
    }
    // Inputs: the mapper is kept whatever its capabilities answer; with no
    // wave-in device there are no inputs.
    UINT m = waveInGetNumDevs();
    if (m > 0) {
        inputs_ = new (std::nothrow) IAudioInputDevice*[m + 1]();
        if (inputs_) {
            auto add = [&](LONG id) {
                if (IAudioInputDevice* d = createWaveInput(id, id == -1))
                    inputs_[nIn_++] = d;
            };
            if (mapperFirst_)
                add(-1);
            for (UINT k = 0; k < m; ++k)
                add((LONG)k);
            if (!mapperFirst_)
                add(-1);
        }
    }
}

WaveClass* createWaveClass(bool forceNull)
{
    WaveClass* c = new (std::nothrow) WaveClass();
    if (c)
        c->discoverWhenAsked([](WaveClass* w, bool null) { w->discover(null); }, forceNull);
    return c;
}

}  // namespace talunk::engine
