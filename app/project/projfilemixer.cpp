// projfilemixer.cpp - the mixer state list of the project file: the
// project's audio settings block, the mixer's bus table and its assignable
// effect chains, packed, as the mixer state records make them.  The open
// keeps the table and the unpacked chains in the open job for its
// completion, which applies them to the mixer (MixerState_ApplyLayout and
// AssignableFx_LoadFromRecord).
#include "projfileinternal.h"
#include "projstreaminternal.h"
#include "talun/engine.h"
#include "talun/mixerstate.h"

using namespace project;

namespace {

const ULONGLONG kMaxTable = 16u << 20;  // a bus table or chain block is far smaller

// A chunk's data in a new movable block.
HRESULT readBlock(project::OpenContext& ctx, const project::Chunk& c, HGLOBAL* out, DWORD* size)
{
    *out = nullptr;
    *size = 0;
    const ULONGLONG bytes = c.dataEnd - c.data;
    if (bytes > kMaxTable)
        return YQ_E_READ;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes ? (SIZE_T)bytes : 1);
    if (!block)
        return E_OUTOFMEMORY;
    void* p = GlobalLock(block);
    HRESULT hr = p ? project::readRecordChunk(ctx, c, [&] { return project::read(ctx.stream, p, (ULONG)bytes); })
                   : E_OUTOFMEMORY;
    if (p)
        GlobalUnlock(block);
    if (FAILED(hr)) {
        GlobalFree(block);
        return hr;
    }
    *out = block;
    *size = (DWORD)bytes;
    return S_OK;
}

// One packed chain unpacked into the next record of the job's array: as
// many as the audio block's chain count (at most the mixer's 32) are kept,
// the chains beyond it are skipped.
HRESULT readChain(project::OpenContext& ctx, const project::Chunk& c, YQPROJFILEJOB* job)
{
    const LONG wanted = (LONG)ctx.doc->Audio.cFxChains;
    if (job->cChains >= wanted || job->cChains >= YQ_FXCHAINS)
        return S_OK;
    if (!job->hChains) {
        job->hChains = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(tASSIGNABLEFXRECORD) * YQ_FXCHAINS);
        if (!job->hChains)
            return E_OUTOFMEMORY;
    }
    HGLOBAL block = nullptr;
    DWORD size = 0;
    HRESULT hr = readBlock(ctx, c, &block, &size);
    if (FAILED(hr))
        return hr;
    tASSIGNABLEFXRECORD* chains = static_cast<tASSIGNABLEFXRECORD*>(GlobalLock(job->hChains));
    const void* packed = GlobalLock(block);
    hr = chains && packed ? AssignableFx_UnpackRecord(&chains[job->cChains], packed, size) : E_OUTOFMEMORY;
    GlobalUnlock(block);
    GlobalFree(block);
    if (chains)
        GlobalUnlock(job->hChains);
    if (SUCCEEDED(hr))
        ++job->cChains;
    return hr;
}

}  // namespace

namespace project {

// A movable block written as one chunk's data, then freed.
HRESULT writeBlock(const Out& out, const GUID& id, HGLOBAL block, DWORD size)
{
    const void* p = block ? GlobalLock(block) : nullptr;
    HRESULT hr = p || !size ? writeChunk(out, id, [&] { return project::write(out.stream, p, size); }) : E_OUTOFMEMORY;
    if (p)
        GlobalUnlock(block);
    if (block)
        GlobalFree(block);
    return hr;
}

HRESULT writeMixerList(const Out& out, YQPROJECT* doc)
{
    IStream* stream = out.stream;
    return writeList(out, kMixer, [&] {
        // The block counts the mixer's assignable chains, one chunk each after the bus table.
        LONG chains = Engine_CountNodes(4);
        chains = chains < 0 ? 0 : (chains > YQ_FXCHAINS ? YQ_FXCHAINS : chains);
        doc->Audio.cFxChains = (DWORD)chains;
        const YQAUDIOSETTINGS audio = doc->Audio;
        HRESULT hr = writeChunk(out, kAudioBlock, [&] { return project::write(stream, &audio, sizeof(audio)); });
        HGLOBAL table = nullptr;
        DWORD size = 0;
        if (SUCCEEDED(hr))
            hr = MixerState_CollectBuses(&table, &size);
        if (SUCCEEDED(hr))
            hr = writeBlock(out, kBusTable, table, size);
        for (LONG i = 0; SUCCEEDED(hr) && i < chains; ++i) {
            tASSIGNABLEFXRECORD record{};
            HGLOBAL block = nullptr;
            DWORD bytes = 0;
            hr = AssignableFx_SaveToRecord(&record, i);
            if (SUCCEEDED(hr))
                hr = AssignableFx_PackRecord(&record, &block, &bytes);
            AssignableFx_FreeRecord(&record);
            if (SUCCEEDED(hr))
                hr = writeBlock(out, kFxChain, block, bytes);
        }
        return hr;
    });
}

HRESULT readMixerList(OpenContext& ctx, const Chunk& list)
{
    YQPROJFILEJOB* job = ctx.job;
    bool table = false;
    Walker w(ctx, list);
    Chunk c;
    while (w.next(&c)) {
        HRESULT hr = S_OK;
        if (c.list) {
            continue;
        } else if (IsEqualGUID(c.id, kAudioBlock)) {
            YQAUDIOSETTINGS audio{};
            hr = readRecordChunk(ctx, c, [&] { return project::read(ctx.stream, &audio, sizeof(audio)); });
            if (SUCCEEDED(hr)) {
                // The block sizes the engine's bus and chain lists: its values are held in range.
                MixerState_ClampAudioSettings(&audio, &ctx.doc->Audio);
                Project_SetAudioSettings(ctx.doc, &audio);
            }
        } else if (IsEqualGUID(c.id, kBusTable)) {
            HGLOBAL block = nullptr;
            DWORD size = 0;
            hr = readBlock(ctx, c, &block, &size);
            if (SUCCEEDED(hr) && job) {
                if (job->hBusTable)
                    GlobalFree(job->hBusTable);
                job->hBusTable = block;
                job->cbBusTable = size;
                table = true;
            } else if (block) {
                GlobalFree(block);
            }
        } else if (IsEqualGUID(c.id, kFxChain) && job && table) {
            hr = readChain(ctx, c, job);
        }
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

}  // namespace project
