// copy.cpp - selection of the copy and convert kernels and the conversion
// of whole buffers.
#include "copykernels.h"
#include "cpulevel.h"
#include "talunk/audiocopy.h"

using namespace talunk::audio;

namespace {

// The sample types in the order of the rows and columns of the table below.
const int kTypes[] = { YQST_U8, YQST_S16, YQST_S24, YQST_S32, YQST_F32, YQST_F64,
                       YQST_S24IN32, YQST_S8, YQST_S16BE, YQST_S24BE, YQST_S32BE };

// Supported pairs: one row per destination type, one column per source type.
// No pair produces 32-bit big-endian; no big-endian type converts into
// another big-endian type, into 8-bit types or into 24-in-32 words.
const char* const kSupported[] = {
    //  source: U8 S16 S24 S32 F32 F64 S24in32 S8 S16BE S24BE S32BE
    "yyyyyyyy---", // U8
    "yyyyyyyyyy-", // S16
    "yyyyyyyy-y-", // S24
    "yyyyyyyy--y", // S32
    "yyyyyyyyyy-", // F32
    "yyyyyyyyyy-", // F64
    "yyyyyyyy---", // S24IN32
    "yyyyyyyy---", // S8
    "-y--yy-----", // S16BE
    "-yy-yy-----", // S24BE
    "-----------", // S32BE
};

int typeIndex(int type)
{
    for (int i = 0; i < (int)(sizeof(kTypes) / sizeof(kTypes[0])); ++i)
        if (kTypes[i] == type)
            return i;
    return -1;
}

// Kernels of float to 16-bit and float to 24-bit by processor level: the
// portable kernel below level 2, the SSE2 kernel from level 2 (it takes the
// place of both the floating-point-unit and the SSE kernels).
#ifdef __SSE2__
const YQCOPYFUNCTION kS16fromF32[] = {
    copyKernel<SampleS16, SampleF32>, copyKernel<SampleS16, SampleF32>, copyS16fromF32Sse2,
    copyS16fromF32Sse2, copyS16fromF32Sse2, copyS16fromF32Sse2 };
const YQCOPYFUNCTION kS24fromF32[] = {
    copyKernel<SampleS24, SampleF32>, copyKernel<SampleS24, SampleF32>, copyS24fromF32Sse2,
    copyS24fromF32Sse2, copyS24fromF32Sse2, copyS24fromF32Sse2 };
// The widening 16-bit and 24-bit to float kernels have SSE2 forms as well.
const YQCOPYFUNCTION kF32fromS16[] = { copyKernel<SampleF32, SampleS16>, copyKernel<SampleF32, SampleS16>,
                                       copyF32fromS16Sse2 };
const YQCOPYFUNCTION kF32fromS24[] = { copyKernel<SampleF32, SampleS24>, copyKernel<SampleF32, SampleS24>,
                                       copyF32fromS24Sse2 };
#else
const YQCOPYFUNCTION kS16fromF32[] = { copyKernel<SampleS16, SampleF32> };
const YQCOPYFUNCTION kS24fromF32[] = { copyKernel<SampleS24, SampleF32> };
const YQCOPYFUNCTION kF32fromS16[] = { copyKernel<SampleF32, SampleS16> };
const YQCOPYFUNCTION kF32fromS24[] = { copyKernel<SampleF32, SampleS24> };
#endif

YQCOPYFUNCTION selectCopy(int dtype, int stype)
{
    const int di = typeIndex(dtype), si = typeIndex(stype);
    if (di < 0 || si < 0 || kSupported[di][si] != 'y')
        return nullptr;
    if (stype == YQST_F32 && dtype == YQST_S16)
        return pickByLevel(kS16fromF32, processorLevel());
    if (stype == YQST_F32 && dtype == YQST_S24)
        return pickByLevel(kS24fromF32, processorLevel());
    if (dtype == YQST_F32 && stype == YQST_S16)
        return pickByLevel(kF32fromS16, processorLevel());
    if (dtype == YQST_F32 && stype == YQST_S24)
        return pickByLevel(kF32fromS24, processorLevel());
    YQCOPYFUNCTION fn = nullptr;
    withSampleType(dtype, [&](auto d) {
        withSampleType(stype, [&](auto s) { fn = copyKernel<decltype(d), decltype(s)>; });
    });
    return fn;
}

} // namespace

YQEXPORT YQCOPYFUNCTION YQAPI YqAudio_GetCopyFunction(const WAVEFORMATEX* destination,
                                                     const WAVEFORMATEX* source)
{
    return selectCopy(YqAudio_GetSampleType(destination), YqAudio_GetSampleType(source));
}

YQEXPORT HRESULT YQAPI YqAudio_Copy(const WAVEFORMATEX* destinationFormat, void* destination,
                                    const WAVEFORMATEX* sourceFormat, const void* source,
                                    DWORD frames, float gain)
{
    if (frames == 0)
        return S_OK;
    YQCOPYFUNCTION fn = YqAudio_GetCopyFunction(destinationFormat, sourceFormat);
    if (!fn)
        return E_NOTIMPL;
    fn(destination, source, (int)(frames * sourceFormat->nChannels), gain);
    return S_OK;
}
