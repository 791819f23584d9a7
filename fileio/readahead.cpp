// readahead.cpp - the read-ahead stream for writing files.
//
// A filter that writes a file pulls the data of each stream with ordinary
// IStream reads.  When a file is created with create flag bit 0 the source
// of each stream is wrapped in this object: one worker thread reads the next
// blocks from the real source into a queue of ten buffers while the filter
// writes the blocks it already has, so that producing the data (rendering)
// and writing it overlap.
//
// Locks: the source lock guards the source, the fill position and the
// worker's use of its spare buffer; the queue lock guards the slots, the
// read position, the block size and the flags.  The source lock is always
// taken before the queue lock.  Every wait also watches the stop flag, so
// that releasing the object never blocks on a full queue.
#include "readahead.h"
#include <string.h>
#include <utility>
#include "common/streamadapter.h"
#include "common/lock.h"
#include <new>

namespace yqfileio {

const GUID IID_IYqReadAheadStream = {0xFD7F6940, 0xC8E4, 0x11D1, {0x9A, 0x7C, 0x00, 0x60, 0x97, 0x20, 0x14, 0x11}};

namespace {

constexpr int kSlots = 10;

// One buffer of the queue, or the worker's spare buffer.
struct Slot {
    BYTE* data = nullptr;   // global memory block
    ULONG capacity = 0;     // bytes the block holds
    ULONG available = 0;    // bytes not yet read (0: the slot is free)
    ULONG offset = 0;       // read offset into the block
    ULONGLONG end = 0;      // source position just after the block's data
};

class CReadAheadStream final : public talun::StreamAdapter {
public:
    CReadAheadStream() : talun::StreamAdapter(1)
    {
        InitializeCriticalSection(&sourceLock_);
        InitializeCriticalSection(&queueLock_);
        InitializeConditionVariable(&dataReady_);
        InitializeConditionVariable(&requestReady_);
    }

    ~CReadAheadStream() override
    {
        if (thread_) {
            {
                talun::Lock q(queueLock_);
                stopping_ = true;
                WakeAllConditionVariable(&requestReady_);
                WakeAllConditionVariable(&dataReady_);
            }
            WaitForSingleObject(thread_, INFINITE);
            CloseHandle(thread_);
        }
        for (Slot& s : slots_)
            freeSlot(s);
        freeSlot(spare_);
        DeleteCriticalSection(&queueLock_);
        DeleteCriticalSection(&sourceLock_);
        if (source_)
            source_->Release();
    }

    // Keeps the source, learns its size, goes back to its start and starts
    // the worker.
    HRESULT start(IStream* source)
    {
        if (!source)
            return E_INVALIDARG;
        source_ = source;
        source_->AddRef();
        LARGE_INTEGER zero{};
        ULARGE_INTEGER end{};
        HRESULT hr = source_->Seek(zero, STREAM_SEEK_END, &end);
        if (FAILED(hr))
            return hr;
        total_ = end.QuadPart;
        hr = source_->Seek(zero, STREAM_SEEK_SET, nullptr);
        if (FAILED(hr))
            return hr;
        readPos_ = 0;
        fillPos_ = 0;
        thread_ = CreateThread(nullptr, 0, workerMain, this, 0, nullptr);
        return thread_ ? S_OK : E_UNEXPECTED;
    }

    // IUnknown
    REFIID interfaceId() const override { return IID_IYqReadAheadStream; }
    void* queryOther(REFIID iid) override { return IsEqualIID(iid, IID_IStream) ? static_cast<IStream*>(this) : nullptr; }

    // Copies up to count bytes from the queue, waiting for the worker when
    // the queue runs dry.  Fewer bytes only at the end of the source; a
    // failure of the source is reported once the blocks read before it are
    // used up.
    HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG count, ULONG* read) override
    {
        if (read)
            *read = 0;
        if (!buffer && count)
            return STG_E_INVALIDPOINTER;
        BYTE* out = static_cast<BYTE*>(buffer);
        ULONG copied = 0;
        HRESULT hr = S_OK;
        {
            talun::Lock q(queueLock_);
            if (readPos_ >= total_)
                return S_OK;
            if (count > blockSize_) {
                blockSize_ = count;
                WakeAllConditionVariable(&requestReady_);
            }
            while (copied < count) {
                Slot& s = slots_[head_];
                if (s.available) {
                    ULONG n = s.available < count - copied ? s.available : count - copied;
                    memcpy(out + copied, s.data + s.offset, n);
                    s.offset += n;
                    s.available -= n;
                    copied += n;
                    readPos_ += n;
                    if (!s.available) {
                        // The used-up slot goes to the end of the queue.
                        head_ = (head_ + 1) % kSlots;
                        WakeAllConditionVariable(&requestReady_);
                    }
                    continue;
                }
                if (readPos_ >= total_ || sourceEnded_)
                    break;
                if (stopping_) {
                    hr = E_FAIL;
                    break;
                }
                if (finished_) {
                    if (copied == 0)
                        hr = FAILED(workerResult_) ? workerResult_ : E_FAIL;
                    break;
                }
                SleepConditionVariableCS(&dataReady_, &queueLock_, INFINITE);
            }
        }
        if (read)
            *read = copied;
        return hr;
    }


    // Moves the source; a new position empties the queue and the worker
    // starts reading from there.
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override
    {
        if (origin > STREAM_SEEK_END)
            return STG_E_INVALIDFUNCTION;
        talun::Lock src(sourceLock_);
        if (origin == STREAM_SEEK_CUR) {
            // Relative to what the reader has had, not to where the worker
            // left the source.
            talun::Lock q(queueLock_);
            move.QuadPart += (LONGLONG)readPos_;
            origin = STREAM_SEEK_SET;
        }
        ULARGE_INTEGER landed{};
        HRESULT hr = source_->Seek(move, origin, &landed);
        talun::Lock q(queueLock_);
        if (SUCCEEDED(hr) && landed.QuadPart != readPos_) {
            readPos_ = landed.QuadPart;
            for (Slot& s : slots_) {
                s.available = 0;
                s.offset = 0;
            }
            head_ = 0;
            fillPos_ = readPos_;
            sourceEnded_ = false;
            WakeAllConditionVariable(&requestReady_);
        }
        if (newPosition)
            newPosition->QuadPart = readPos_;
        return hr;
    }


private:
    static void freeSlot(Slot& s)
    {
        if (s.data)
            GlobalFree(s.data);
        s = Slot();
    }

    // Index of the first free slot in queue order, or -1 when the queue is
    // full (queue lock held).
    int freeSlotIndex() const
    {
        for (int i = 0; i < kSlots; ++i) {
            int k = (head_ + i) % kSlots;
            if (!slots_[k].available)
                return k;
        }
        return -1;
    }

    static DWORD WINAPI workerMain(void* param)
    {
        CReadAheadStream* self = static_cast<CReadAheadStream*>(param);
        HRESULT hr = self->work();
        talun::Lock q(self->queueLock_);
        self->workerResult_ = hr;
        self->finished_ = true;
        WakeAllConditionVariable(&self->dataReady_);
        return 0;
    }

    // Reads blocks while a slot is free and the source has more, until the
    // object is released or the source fails.
    HRESULT work()
    {
        for (;;) {
            ULONG size;
            {
                talun::Lock q(queueLock_);
                while (!stopping_ && !(blockSize_ && !sourceEnded_ && freeSlotIndex() >= 0))
                    SleepConditionVariableCS(&requestReady_, &queueLock_, INFINITE);
                if (stopping_)
                    return E_FAIL;
                size = blockSize_;
            }
            talun::Lock src(sourceLock_);
            if (spare_.capacity < size) {
                if (spare_.data)
                    GlobalFree(spare_.data);
                spare_.data = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, size));
                spare_.capacity = spare_.data ? size : 0;
                if (!spare_.data)
                    return E_OUTOFMEMORY;
            }
            LARGE_INTEGER at;
            at.QuadPart = (LONGLONG)fillPos_;
            HRESULT hr = source_->Seek(at, STREAM_SEEK_SET, nullptr);
            ULONG got = 0;
            bool last = false;
            ULARGE_INTEGER now{};
            if (SUCCEEDED(hr)) {
                hr = source_->Read(spare_.data, size, &got);
                if (got > size)
                    got = size;
            }
            if (SUCCEEDED(hr)) {
                last = hr != S_OK || got == 0;
                LARGE_INTEGER zero{};
                hr = source_->Seek(zero, STREAM_SEEK_CUR, &now);
            }
            if (FAILED(hr))
                return hr;
            talun::Lock q(queueLock_);
            if (stopping_)
                return E_FAIL;
            if (got) {
                // A slot is free: only this thread fills slots.
                Slot& s = slots_[freeSlotIndex()];
                std::swap(s.data, spare_.data);
                std::swap(s.capacity, spare_.capacity);
                s.available = got;
                s.offset = 0;
                s.end = now.QuadPart;
            }
            fillPos_ = now.QuadPart;
            if (last || fillPos_ >= total_)
                sourceEnded_ = true;
            WakeAllConditionVariable(&dataReady_);
        }
    }

    bool finished_ = false;       // the worker has stopped
    HRESULT workerResult_ = S_OK; // why it stopped
    bool stopping_ = false;       // the object is being destroyed
    bool sourceEnded_ = false;    // the worker has read the source's last block
    Slot slots_[kSlots];          // the queue, in order from head_
    int head_ = 0;
    IStream* source_ = nullptr;
    ULONGLONG total_ = 0;         // size of the source in bytes
    ULONGLONG readPos_ = 0;       // source position of the next byte the reader gets
    ULONG blockSize_ = 0;         // bytes per block; 0 until the first read
    ULONGLONG fillPos_ = 0;       // source position of the next block the worker reads
    HANDLE thread_ = nullptr;
    CRITICAL_SECTION sourceLock_;
    CRITICAL_SECTION queueLock_;
    CONDITION_VARIABLE dataReady_;    // a slot was filled, or the worker stopped
    CONDITION_VARIABLE requestReady_; // a slot was freed, the block size grew, or the stream is going away
    Slot spare_;                      // the worker's fill buffer
};

}  // namespace

HRESULT createReadAheadStream(IStream* source, IStream** stream)
{
    if (!stream)
        return E_POINTER;
    *stream = nullptr;
    if (!source)
        return E_INVALIDARG;
    CReadAheadStream* s = new (std::nothrow) CReadAheadStream();
    if (!s)
        return E_OUTOFMEMORY;
    HRESULT hr = s->start(source);
    if (FAILED(hr)) {
        s->Release();
        return hr;
    }
    *stream = s;
    return S_OK;
}

}  // namespace yqfileio
