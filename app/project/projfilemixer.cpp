// projfilemixer.cpp - the mixer state list of the project file: the
// project's audio settings block, the mixer's bus table and its assignable
// effect chains.  The bus table and the chains are the mixer state records'
// own bytes: the open keeps them in the open job for its completion, which
// applies them to the mixer.
#include "projfileinternal.h"
#include "projstreaminternal.h"

using namespace proj;

namespace {

const ULONGLONG kMaxTable = 16u << 20;  // a bus table or chain block is far smaller

// A chunk's data in a new movable block.
HRESULT readBlock(pfile::OpenContext& ctx, const pfile::Chunk& c, HGLOBAL* out, DWORD* size)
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
    HRESULT hr = p ? pfile::readRecordChunk(ctx, c, [&] { return pstream::read(ctx.stream, p, (ULONG)bytes); })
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

}  // namespace

namespace pfile {

HRESULT writeMixerList(HANDLE file, IStream* stream, YQPROJECT* doc)
{
    return writeList(file, kMixer, [&] {
        // No bus table or chain chunk is written here, so the block counts no chains.
        YQAUDIOSETTINGS audio = doc->Audio;
        audio.cFxChains = 0;
        return writeChunk(file, kAudioBlock, [&] { return pstream::write(stream, &audio, sizeof(audio)); });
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
            hr = readRecordChunk(ctx, c, [&] { return pstream::read(ctx.stream, &audio, sizeof(audio)); });
            if (SUCCEEDED(hr)) {
                // The block sizes the engine's bus and chain lists: its values are held in range.
                pstream::clampAudioSettings(&audio, ctx.doc->Audio);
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
        } else if (IsEqualGUID(c.id, kFxChain) && job && table && job->cChains < (LONG)ctx.doc->Audio.cFxChains &&
                   job->cChains < YQPROJ_MAX_CHAINS) {
            hr = readBlock(ctx, c, &job->ahChains[job->cChains], &job->acbChains[job->cChains]);
            if (SUCCEEDED(hr))
                ++job->cChains;
        }
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

}  // namespace pfile
