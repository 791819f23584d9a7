// nodemeter.cpp - the peak meters of the mixer's nodes.
//
// A meter is a ring of entries, one per block of rendered frames, each
// stamped with the frame position where its block ends.  The render passes
// write runs into it ahead of the device; the listener reads at the position
// it hears, so the meters follow the output and not the render-ahead.  The
// ring's lock lives as long as the meter, so a reader or a disable never
// races with a writer on a deleted lock.
#include "mixernode.h"
#include "wavedevice.h"
#include <algorithm>
#include <cmath>
#include <cstring>

namespace talunk::engine {


NodeMeter::NodeMeter()
{
    InitializeCriticalSection(&lock_);
}

NodeMeter::~NodeMeter()
{
    free();
    DeleteCriticalSection(&lock_);
}

HRESULT NodeMeter::build(DWORD capacity)
{
    if (capacity == 0)
        capacity = 1;
    auto* ring = static_cast<MeterEntry*>(GlobalAlloc(GPTR, sizeof(MeterEntry) * (SIZE_T)capacity));
    if (!ring)
        return E_OUTOFMEMORY;
    for (DWORD i = 0; i < capacity; i++) {
        ring[i].next = &ring[(i + 1) % capacity];
        ring[i].prev = &ring[(i + capacity - 1) % capacity];
    }
    Lock lock(lock_);
    if (base_)
        GlobalFree(base_);
    base_ = read_ = write_ = ring;
    capacity_ = capacity;
    count_ = 0;
    startMarks_ = 0;
    return S_OK;
}

void NodeMeter::free()
{
    Lock lock(lock_);
    if (base_)
        GlobalFree(base_);
    base_ = read_ = write_ = nullptr;
    capacity_ = count_ = startMarks_ = 0;
}

HRESULT NodeMeter::enable(BOOL on)
{
    on = on ? TRUE : FALSE;
    Lock lock(lock_);
    if (on == enabled_)
        return S_FALSE;
    enabled_ = on;
    if (on) {
        read_ = write_ = base_;
        count_ = 0;
        startMarks_ = 0;
    }
    return S_OK;
}

HRESULT NodeMeter::write(const WAVEFORMATEX* format, DWORD framesPerEntry, LONGLONG position, const void* frames,
                         LONGLONG count, double rate, BOOL reverse, BOOL discontinuity, BOOL clear)
{
    Lock lock(lock_);
    if (!enabled_ || !base_ || !format)
        return S_FALSE;
    if (discontinuity)
        startMarks_++;
    // An entry always covers the same stretch of output time; it never
    // shrinks below one frame, whatever the rate.
    LONGLONG f = framesPerEntry ? framesPerEntry : 1;
    if (rate != 0.0 && std::isfinite(rate))
        f = (LONGLONG)(std::fabs(rate) * (double)f);
    if (f < 1)
        f = 1;
    if (!frames)
        clear = TRUE;
    const LONG align = format->nBlockAlign;
    const int channels = std::min<int>(format->nChannels, kMaxNodeChannels);
    bool first = true;

    auto put = [&](LONGLONG offset, LONGLONG length) {
        MeterEntry* e = write_;
        std::memset(e->peaks, 0, sizeof(e->peaks));
        if (!clear && channels > 0) {
            tYQPEAKINFO all[kMaxNodeChannels] = {};
            WAVEFORMATEX fx = *format;
            fx.nChannels = (WORD)channels;
            if (SUCCEEDED(YqAudio_FindPeaks(&fx, 3, static_cast<const BYTE*>(frames) + offset * align,
                                            (DWORD)length, all)))
                std::memcpy(e->peaks, all, sizeof(e->peaks[0]) * std::min(channels, 2));
        }
        e->end = position + offset + length;
        e->startMark = (first && discontinuity) ? 1 : 0;
        e->reverse = reverse ? 1 : 0;
        first = false;
        write_ = e->next;
        count_++;
    };

    if (!reverse) {
        for (LONGLONG off = 0; off < count && count_ < capacity_; off += f)
            put(off, std::min(f, count - off));
    } else {
        for (LONGLONG endOff = count; endOff > 0 && count_ < capacity_; endOff -= f) {
            LONGLONG start = std::max<LONGLONG>(0, endOff - f);
            put(start, endOff - start);
        }
    }
    return S_OK;
}

HRESULT NodeMeter::read(LONGLONG target, BOOL nodeReverse, int channels, float* peaks, DWORD* clips, BOOL nanReset)
{
    channels = std::max(0, std::min(channels, kMaxNodeChannels));
    for (int i = 0; i < channels; i++) {
        if (peaks)
            peaks[i] = 0.0f;
        if (clips)
            clips[i] = 0;
    }
    Lock lock(lock_);
    if (!enabled_ || !base_)
        return S_FALSE;

    tYQPEAKINFO acc[2];
    std::memcpy(acc, held_, sizeof(acc));
    if (count_ > 0 && (nodeReverse ? read_->end >= target : read_->end <= target))
        std::memset(acc, 0, sizeof(acc));

    auto advance = [&]() {
        if (read_->startMark && startMarks_ > 0)
            startMarks_--;
        read_->startMark = 0;
        read_ = read_->next;
        count_--;
    };

    // A new run was started by a locate: what the listener has not heard of
    // the old run is discarded up to the new run's first entry.
    if (count_ > 0 && startMarks_ > 0 && (nodeReverse ? read_->end < target : read_->end > target)) {
        while (count_ > 0 && !read_->startMark)
            advance();
        if (count_ > 0) {
            read_->startMark = 0;
            startMarks_--;
        }
    }

    bool consumed = false;
    auto take = [&](MeterEntry* e) {
        for (int c = 0; c < 2; c++) {
            float p = e->peaks[c].flPeak;
            if (std::isnan(p)) {
                if (!nanReset)
                    p = 0.0f;
                else
                    p = acc[c].flPeak; // left out of the maximum
            }
            if (std::fabs(p) > acc[c].flPeak)
                acc[c].flPeak = std::fabs(p);
            acc[c].nPos = e->peaks[c].nPos;
            acc[c].fClipped |= e->peaks[c].fClipped;
        }
        e->reverse = 0;
        consumed = true;
    };

    if (!nodeReverse) {
        while (count_ > 0 && read_->reverse)
            advance();
        while (count_ > 0 && read_->end <= target) {
            take(read_);
            advance();
        }
    } else {
        while (count_ > 0 && !read_->reverse)
            advance();
        while (count_ > 0 && read_->reverse && read_->end >= target) {
            take(read_);
            advance();
        }
    }

    std::memcpy(held_, acc, sizeof(held_));
    for (int i = 0; i < std::min(channels, 2); i++) {
        if (peaks)
            peaks[i] = acc[i].flPeak;
        if (clips)
            clips[i] = (DWORD)acc[i].fClipped;
    }
    return consumed ? S_OK : E_NOTIMPL;
}

void NodeMeter::moveTo(LONGLONG position)
{
    Lock lock(lock_);
    if (!base_)
        return;
    while (count_ > 0 && read_->end <= position) {
        if (read_->startMark && startMarks_ > 0)
            startMarks_--;
        read_->startMark = 0;
        read_ = read_->next;
        count_--;
    }
}

void NodeMeter::empty()
{
    Lock lock(lock_);
    read_ = write_ = base_;
    count_ = 0;
    startMarks_ = 0;
}

void NodeMeter::clearHeld()
{
    Lock lock(lock_);
    std::memset(held_, 0, sizeof(held_));
}

} // namespace talunk::engine
