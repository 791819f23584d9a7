// bufferpool.cpp - the buffer pool of an audio plug-in graph, the allocators
// made from it and the kernel's media samples.
//
// The pool grows two buffers at a time and recycles them; it never waits for
// a buffer to come back, since the chain runs on the one thread that would
// return it: without memory for a new block, taking a buffer fails.
#include <string.h>
#include "pluginhost.h"

namespace talunk::plugins {

namespace {

constexpr LONG kMaxRequestedBuffer = 0x400000;  // 4 MB: the largest buffer a plug-in may ask for

// Rounds up to a multiple of align, which need not be a power of two: 1001 with 16 gives 1008. An
// align of 1 or less leaves the value alone. The sum is made in 64 bits so that it cannot overflow
// before the division.
LONG roundUp(LONG value, LONG align)
{
    if (align <= 1)
        return value;
    return (LONG)(((LONGLONG)value + align - 1) / align * align);
}

}  // namespace

// ---- samples ---------------------------------------------------------------

KernelSample::KernelSample(BufferPool* pool, SampleHeader* header) : pool_(pool), header_(header)
{
    // The back pointer lets code that holds only a header reach its sample.
    if (header_)
        header_->sample = this;
}

// The header must still be readable here, so addBlock and freeBlocks delete the samples before
// they free the memory that holds the headers.
KernelSample::~KernelSample()
{
    destroySubSamples();
    if (header_) {
        freeMediaType(header_->type);
        header_->type = nullptr;
        if (header_->foreign)
            header_->foreign->Release();
        header_->foreign = nullptr;
    }
}

void* KernelSample::queryOther(REFIID riid)
{
    if (IsEqualIID(riid, IID_IMediaSample))
        return static_cast<IMediaSample*>(this);
    return nullptr;
}

ULONG STDMETHODCALLTYPE KernelSample::AddRef()
{
    return (ULONG)InterlockedIncrement(&count_);
}

ULONG STDMETHODCALLTYPE KernelSample::Release()
{
    // An extra Release on a sample that already lies in the pool is ignored; otherwise it would be
    // queued twice and handed to two owners.
    if (count_ <= 0)
        return 0;
    LONG n = InterlockedDecrement(&count_);
    if (n != 0)
        return (ULONG)n;
    // GetSubSamples took one parent reference for each piece it handed out, and this gives it
    // back. The piece itself is not freed: its count returns to 1, ready for the next round.
    if (header_ && header_->subSample) {
        // A sub-sample lives as long as its parent.
        InterlockedExchange(&count_, 1);
        if (header_->parent)
            header_->parent->Release();
        return 1;
    }
    // A whole buffer is never deleted on its last Release; it is cleaned and goes back to the free
    // queue.
    recycle();
    return 0;
}

// Starts a new use with one reference, which belongs to the taker. The sample holds its allocator
// and the allocator holds the pool, so a sample still out keeps both alive.
void KernelSample::takenBy(PoolAllocator* allocator, LONG capacity)
{
    count_ = 1;
    allocator_ = allocator;
    if (allocator_)
        allocator_->AddRef();
    // The taker sees the promised capacity even when the buffer found is larger; recycle restores
    // the real one.
    header_->capacity = capacity;
    header_->valid = 0;
}

void KernelSample::recycle()
{
    freeMediaType(header_->type);
    header_->type = nullptr;
    header_->valid = 0;
    header_->discontinuity = FALSE;
    // Undoes SetBuffer, so the next owner does not write into memory lent by the last one.
    header_->data = header_->ownData;
    header_->capacity = header_->ownCapacity;
    // Bit 0x100 says that the stream times are set; clearing it makes GetTime report that there
    // are none.
    flags_ &= ~0x100u;
    if (header_->foreign) {
        IMediaSample* f = header_->foreign;
        header_->foreign = nullptr;
        f->Release();
    }
    // The members are copied to locals first, because after returnBuffer this object may already
    // serve another taker. The allocator is released last: that may drop the last pool reference
    // and destroy the pool together with this sample.
    PoolAllocator* a = allocator_;
    allocator_ = nullptr;
    BufferPool* pool = pool_;
    pool->returnBuffer(this);
    if (a)
        a->Release();
}

// Cuts the buffer into pieces of baseSize that share its memory. For 10000 bytes and a base of
// 4096 the count is 3, with sizes 4096, 4096 and 1808. A buffer that fits one piece gets no
// sub-samples and still counts as success. After a failure the caller deletes the sample, which
// frees the pieces made so far.
bool KernelSample::split(LONG baseSize)
{
    flags_ |= 0x10;
    if (baseSize <= 0)
        return true;
    ULONG count = (ULONG)((header_->ownCapacity + baseSize - 1) / baseSize);
    if (count < 2)
        return true;
    subs_ = new (std::nothrow) KernelSample*[count]();
    subFaces_ = new (std::nothrow) IMediaSample*[count]();
    if (!subs_ || !subFaces_)
        return false;
    for (ULONG i = 0; i < count; ++i) {
        SampleHeader* h = new (std::nothrow) SampleHeader();
        if (!h)
            return false;
        LONG offset = (LONG)i * baseSize;
        h->data = h->ownData = header_->ownData + offset;
        h->capacity = h->ownCapacity = header_->ownCapacity - offset < baseSize ? header_->ownCapacity - offset
                                                                                : baseSize;
        h->subSample = TRUE;
        h->parent = this;
        KernelSample* s = new (std::nothrow) KernelSample(pool_, h);
        if (!s) {
            delete h;
            return false;
        }
        // This standing reference belongs to the parent, so a piece handed out starts at 1 without
        // a further AddRef.
        s->count_ = 1;
        subs_[i] = s;
        subFaces_[i] = static_cast<IMediaSample*>(s);
        // Raised only after the entry is complete, so destroySubSamples never meets a half-made
        // piece.
        subCount_ = i + 1;
    }
    subSize_ = baseSize;
    return true;
}

void KernelSample::destroySubSamples()
{
    for (ULONG i = 0; i < subCount_; ++i) {
        SampleHeader* h = subs_[i]->header_;
        h->type = nullptr;  // the parent's type pointer is not theirs
        delete subs_[i];
        delete h;
    }
    delete[] subs_;
    delete[] subFaces_;
    subs_ = nullptr;
    subFaces_ = nullptr;
    subCount_ = 0;
}

// While a foreign sample is wrapped, this and the accessors down to SetMediaTime go straight to
// it, and the values in our own header are not used.
HRESULT STDMETHODCALLTYPE KernelSample::GetPointer(BYTE** out)
{
    if (header_->foreign)
        return header_->foreign->GetPointer(out);
    if (!out)
        return E_POINTER;
    *out = header_->data;
    return header_->data ? S_OK : VFW_E_BUFFER_NOTSET;
}

LONG STDMETHODCALLTYPE KernelSample::GetSize()
{
    if (header_->foreign)
        return header_->foreign->GetSize();
    return header_->capacity;
}

HRESULT STDMETHODCALLTYPE KernelSample::GetTime(REFERENCE_TIME* start, REFERENCE_TIME* end)
{
    if (header_->foreign)
        return header_->foreign->GetTime(start, end);
    if (!(flags_ & 0x100))
        return VFW_E_SAMPLE_TIME_NOT_SET;
    if (start)
        *start = header_->start;
    if (end)
        *end = header_->end;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE KernelSample::SetTime(REFERENCE_TIME* start, REFERENCE_TIME* end)
{
    if (header_->foreign)
        return header_->foreign->SetTime(start, end);
    // Both times are needed to mark the sample as timed; passing null for either one clears the
    // mark.
    if (start && end) {
        header_->start = *start;
        header_->end = *end;
        flags_ |= 0x100;
    } else {
        flags_ &= ~0x100u;
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE KernelSample::IsSyncPoint()
{
    // Sync point and preroll have no field of their own and are answered only by a wrapped sample.
    return header_->foreign ? header_->foreign->IsSyncPoint() : E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE KernelSample::SetSyncPoint(BOOL v)
{
    return header_->foreign ? header_->foreign->SetSyncPoint(v) : E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE KernelSample::IsPreroll()
{
    return header_->foreign ? header_->foreign->IsPreroll() : E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE KernelSample::SetPreroll(BOOL v)
{
    return header_->foreign ? header_->foreign->SetPreroll(v) : E_NOTIMPL;
}

LONG STDMETHODCALLTYPE KernelSample::GetActualDataLength()
{
    if (header_->foreign)
        return header_->foreign->GetActualDataLength();
    return header_->valid;
}

HRESULT STDMETHODCALLTYPE KernelSample::SetActualDataLength(LONG length)
{
    if (header_->foreign)
        return header_->foreign->SetActualDataLength(length);
    header_->valid = length;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE KernelSample::GetMediaType(AM_MEDIA_TYPE** out)
{
    if (header_->foreign)
        return header_->foreign->GetMediaType(out);
    if (out)
        *out = nullptr;
    return S_FALSE;
}

HRESULT STDMETHODCALLTYPE KernelSample::SetMediaType(AM_MEDIA_TYPE* type)
{
    if (header_->foreign)
        return header_->foreign->SetMediaType(type);
    AM_MEDIA_TYPE* copy = nullptr;
    if (type) {
        // The copy is made before the old type is dropped, so running out of memory leaves the
        // sample as it was. A null type simply clears it.
        copy = copyMediaType(type);
        if (!copy)
            return E_OUTOFMEMORY;
    }
    // A sub-sample borrows the type pointer of its parent, and freeing it here would leave the
    // parent with a dangling one.
    if (!header_->subSample)
        freeMediaType(header_->type);
    header_->type = copy;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE KernelSample::IsDiscontinuity()
{
    if (header_->foreign)
        return header_->foreign->IsDiscontinuity();
    return header_->discontinuity ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE KernelSample::SetDiscontinuity(BOOL mark)
{
    if (header_->foreign)
        return header_->foreign->SetDiscontinuity(mark);
    header_->discontinuity = mark;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE KernelSample::GetMediaTime(LONGLONG* start, LONGLONG* end)
{
    if (header_->foreign)
        return header_->foreign->GetMediaTime(start, end);
    if (start)
        *start = header_->mediaStart;
    if (end)
        *end = header_->mediaEnd;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE KernelSample::SetMediaTime(LONGLONG* start, LONGLONG* end)
{
    if (header_->foreign)
        return header_->foreign->SetMediaTime(start, end);
    if (start)
        header_->mediaStart = *start;
    if (end)
        header_->mediaEnd = *end;
    return S_OK;
}

// Points the sample at the caller's memory without copying it; the caller must keep that memory
// alive until the buffer is replaced or recycled. Null goes back to the pool's own buffer. The
// result is 1 or 0, not an HRESULT.
int STDMETHODCALLTYPE KernelSample::SetBuffer(BYTE* data, LONG size)
{
    if (!header_)
        return 0;
    if (data) {
        header_->data = data;
        header_->capacity = size;
    } else {
        header_->data = header_->ownData;
        header_->capacity = header_->ownCapacity;
    }
    // The valid length described the previous buffer.
    header_->valid = 0;
    return 1;
}

HRESULT STDMETHODCALLTYPE KernelSample::Wrap(IMediaSample* foreign)
{
    IMediaSample* old = header_->foreign;
    header_->foreign = foreign;
    // The new sample is referenced before the old one is released, so wrapping the same sample
    // again cannot destroy it. Null unwraps.
    if (foreign)
        foreign->AddRef();
    if (old)
        old->Release();
    return S_OK;
}

// Hands out the pieces that cover the valid data. The array belongs to this sample and must not be
// freed, but each piece returned needs one Release.
HRESULT STDMETHODCALLTYPE KernelSample::GetSubSamples(IMediaSample*** array, ULONG* count)
{
    if (!array || !count)
        return E_POINTER;
    *array = nullptr;
    *count = 0;
    if (header_->foreign || subCount_ == 0)
        return S_FALSE;
    ULONG n = subCount_;
    // Spreads the valid length from the front: 5000 bytes over pieces of 4096, 4096 and 1808 give
    // two pieces with 4096 and 904. With no valid data, all pieces are returned empty, ready to be
    // filled.
    if (header_->valid > 0) {
        LONG remaining = header_->valid;
        n = 0;
        while (n < subCount_ && remaining > 0) {
            SampleHeader* h = subs_[n]->header_;
            h->valid = remaining < h->capacity ? remaining : h->capacity;
            remaining -= h->valid;
            ++n;
        }
    }
    for (ULONG i = 0; i < n; ++i) {
        SampleHeader* h = subs_[i]->header_;
        if (header_->valid <= 0)
            h->valid = 0;
        h->mediaStart = header_->mediaStart;
        h->mediaEnd = header_->mediaEnd;
        // A break in the stream lies before the first piece only; the others follow on without a
        // gap.
        h->discontinuity = i == 0 ? header_->discontinuity : FALSE;
        // Borrowed, not copied; destroySubSamples clears it before the piece is deleted.
        h->type = header_->type;
        AddRef();  // every sub-sample handed out holds its parent
    }
    *array = subFaces_;
    *count = n;
    return n ? S_OK : S_FALSE;
}

// ---- allocators ------------------------------------------------------------

PoolAllocator::PoolAllocator(BufferPool* pool, DWORD flags, const ALLOCATOR_PROPERTIES& props)
    : pool_(pool), current_(props)
{
    // -1 means that nothing has been asked for yet. Any real request is larger, and capacity()
    // falls back to current_.
    requested_ = {-1, -1, -1, -1};
    copyMode_ = (flags & 1) != 0;
    inPlace_ = !copyMode_;
    pool_->addRef();
}

PoolAllocator::~PoolAllocator()
{
    // The pool must be told first, since the release may delete it.
    pool_->forget(this);
    pool_->release();
}

void PoolAllocator::reset(DWORD flags, const ALLOCATOR_PROPERTIES& props)
{
    current_ = props;
    requested_ = {-1, -1, -1, -1};
    copyMode_ = (flags & 1) != 0;
    inPlace_ = !copyMode_;
}

LONG PoolAllocator::capacity() const
{
    return requested_.cBuffers >= 1 ? requested_.cbBuffer : current_.cbBuffer;
}

// A request that the current properties already cover in count, size and prefix is granted
// unchanged. Otherwise it is merged with the earlier ones.
HRESULT STDMETHODCALLTYPE PoolAllocator::SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual)
{
    if (!request || !actual)
        return E_POINTER;
    if (current_.cBuffers >= request->cBuffers && current_.cbBuffer >= request->cbBuffer &&
        current_.cbPrefix >= request->cbPrefix) {
        *actual = current_;
        return S_OK;
    }
    // Each field keeps the largest value asked for so far, so a later and smaller request cannot
    // shrink what another caller relies on.
    requested_.cBuffers = request->cBuffers > requested_.cBuffers ? request->cBuffers : requested_.cBuffers;
    requested_.cbBuffer = request->cbBuffer > requested_.cbBuffer ? request->cbBuffer : requested_.cbBuffer;
    requested_.cbAlign = request->cbAlign > requested_.cbAlign ? request->cbAlign : requested_.cbAlign;
    requested_.cbPrefix = request->cbPrefix > requested_.cbPrefix ? request->cbPrefix : requested_.cbPrefix;
    // The cut is visible to the caller: a request for 5 MB comes back in actual as 0x400000 bytes.
    if (requested_.cbBuffer > kMaxRequestedBuffer)
        requested_.cbBuffer = kMaxRequestedBuffer;
    if (requested_.cbAlign < 1)
        requested_.cbAlign = 1;
    if (requested_.cbPrefix < 0)
        requested_.cbPrefix = 0;
    *actual = requested_;
    // This only raises the pool's targets. Memory is allocated later, by commit or by takeBuffer.
    pool_->growFor(requested_);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE PoolAllocator::GetProperties(ALLOCATOR_PROPERTIES* out)
{
    if (!out)
        return E_POINTER;
    *out = current_;
    return S_OK;
}

// Commit and Decommit only count. Buffers are made by the pool, so GetBuffer does not depend on a
// Commit before it.
HRESULT STDMETHODCALLTYPE PoolAllocator::Commit()
{
    ++commits_;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE PoolAllocator::Decommit()
{
    if (commits_ > 0)
        --commits_;
    return S_OK;
}

KernelSample* PoolAllocator::take(REFERENCE_TIME* start, REFERENCE_TIME* end)
{
    KernelSample* s = pool_->takeBuffer(capacity());
    if (!s)
        return nullptr;
    s->takenBy(this, capacity());
    if (start) {
        // A start without an end gives a sample of zero length, as SetTime needs both. With no
        // start the sample stays untimed.
        REFERENCE_TIME e = end ? *end : *start;
        s->SetTime(start, &e);
    }
    return s;
}

HRESULT STDMETHODCALLTYPE PoolAllocator::GetBuffer(IMediaSample** out, REFERENCE_TIME* start, REFERENCE_TIME* end,
                                                   DWORD)
{
    if (!out)
        return E_POINTER;
    KernelSample* s = take(start, end);
    *out = s;
    return s ? S_OK : E_FAIL;
}

HRESULT STDMETHODCALLTYPE PoolAllocator::ReleaseBuffer(IMediaSample* sample)
{
    if (!sample)
        return S_FALSE;
    // Gives up the caller's reference only; the buffer returns to the pool when the last holder
    // lets go.
    sample->Release();
    return S_OK;
}

// ---- the pool ----------------------------------------------------------------

BufferPool::BufferPool()
{
    YqQueueInitialize(&free_);
}

BufferPool::~BufferPool()
{
    // The blocks go before the queue, because freeBlocks still flushes it.
    committed_ = false;
    freeBlocks();
    delete[] allocators_;
    YqQueueDelete(&free_);
}

void BufferPool::release()
{
    if (InterlockedDecrement(&refs_) == 0)
        delete this;
}

// Sets the starting point: two buffers, which is one block. The base size is also the piece size
// that addBlock passes to split, so it should be set before the first block is made.
void BufferPool::setBaseProperties(const ALLOCATOR_PROPERTIES& props)
{
    Lock lock(cs_);
    base_ = props;
    base_.cBuffers = 2;
    target_ = 2;
    largestBuffer_ = props.cbBuffer;
    align_ = props.cbAlign > 0 ? props.cbAlign : 1;
    largestPrefix_ = props.cbPrefix > 0 ? props.cbPrefix : 0;
}

// The limits only rise, and blocks that exist already keep their size. takeBuffer therefore checks
// the capacity of each buffer it considers.
void BufferPool::growFor(const ALLOCATOR_PROPERTIES& props)
{
    Lock lock(cs_);
    if (props.cBuffers > target_)
        target_ = props.cBuffers;
    if (props.cbBuffer > largestBuffer_)
        largestBuffer_ = props.cbBuffer;
    if (props.cbPrefix > largestPrefix_)
        largestPrefix_ = props.cbPrefix;
}

PoolAllocator* BufferPool::createAllocator(DWORD flags, const ALLOCATOR_PROPERTIES& props)
{
    growFor(props);
    Lock lock(cs_);
    if (allocatorCount_ == allocatorRoom_) {
        // The array grows by 32 entries at a time; on failure the old array is still whole.
        PoolAllocator** grown = new (std::nothrow) PoolAllocator*[allocatorRoom_ + 32];
        if (!grown)
            return nullptr;
        if (allocators_)
            memcpy(grown, allocators_, sizeof(PoolAllocator*) * allocatorCount_);
        delete[] allocators_;
        allocators_ = grown;
        allocatorRoom_ += 32;
    }
    PoolAllocator* a = new (std::nothrow) PoolAllocator(this, flags, props);
    if (!a)
        return nullptr;
    // This reference is the caller's. The pool's array holds plain pointers, which the allocator's
    // destructor removes through forget.
    a->AddRef();
    allocators_[allocatorCount_++] = a;
    return a;
}

void BufferPool::resetAllocator(PoolAllocator* allocator, DWORD flags, const ALLOCATOR_PROPERTIES& props)
{
    growFor(props);
    allocator->reset(flags, props);
}

void BufferPool::forget(PoolAllocator* allocator)
{
    Lock lock(cs_);
    for (LONG i = 0; i < allocatorCount_; ++i) {
        if (allocators_[i] == allocator) {
            memmove(allocators_ + i, allocators_ + i + 1, sizeof(PoolAllocator*) * (allocatorCount_ - i - 1));
            --allocatorCount_;
            return;
        }
    }
}

// Distance between the two buffers of a block: prefix, header and data, rounded up to the
// alignment.
LONG BufferPool::stride() const
{
    return roundUp(largestPrefix_ + largestBuffer_ + (LONG)sizeof(SampleHeader), align_);
}

bool BufferPool::addBlock()
{
    // Called with cs_ held.
    LONG s = stride();
    SIZE_T size = (SIZE_T)s * 2;
    // The memory stays locked for the whole life of the block, since samples and headers hold
    // direct pointers into it.
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, size);
    BYTE* bytes = mem ? (BYTE*)GlobalLock(mem) : nullptr;
    Block* block = bytes ? new (std::nothrow) Block() : nullptr;
    if (!block) {
        if (bytes)
            GlobalUnlock(mem);
        if (mem)
            GlobalFree(mem);
        return false;
    }
    block->memory = mem;
    block->bytes = bytes;
    block->size = size;
    block->stride = s;
    KernelSample* made[2] = {};
    for (int i = 0; i < 2; ++i) {
        // The prefix room comes first, then the header, then the data right behind it.
        BYTE* at = bytes + (SIZE_T)s * i + largestPrefix_;
        SampleHeader* h = reinterpret_cast<SampleHeader*>(at);
        memset(h, 0, sizeof *h);
        h->ownBuffer = TRUE;
        h->ownCapacity = h->capacity = largestBuffer_;
        h->data = h->ownData = at + sizeof(SampleHeader);
        // The way back from a sample to its queue entry, used by returnBuffer.
        h->element = &block->buffers[i];
        made[i] = new (std::nothrow) KernelSample(this, h);
        if (!made[i] || !made[i]->split(base_.cbBuffer)) {
            // Samples are deleted before the memory because their destructors use the headers in
            // it. Nothing has been queued or linked yet, so there is no more to undo.
            delete made[0];
            delete made[1];
            GlobalUnlock(mem);
            GlobalFree(mem);
            delete block;
            return false;
        }
        block->buffers[i].sample = made[i];
    }
    block->next = blocks_;
    blocks_ = block;
    ++blockCount_;
    for (int i = 0; i < 2; ++i)
        YqQueueInsert(&free_, &block->buffers[i].links);
    return true;
}

void BufferPool::freeBlocks()
{
    // Called with cs_ held or from the destructor.
    YqQueueFlush(&free_);
    while (blocks_) {
        Block* b = blocks_;
        blocks_ = b->next;
        for (auto& buffer : b->buffers)
            delete buffer.sample;
        GlobalUnlock(b->memory);
        GlobalFree(b->memory);
        delete b;
    }
    blockCount_ = 0;
}

HRESULT BufferPool::commit()
{
    Lock lock(cs_);
    if (committed_)
        return S_OK;
    if (blockCount_ > 0)
        return S_OK;  // buffers made on demand before any commit: left as they are
    if (target_ < 2)
        target_ = 2;
    // Blocks hold two buffers, so an odd target is rounded up: 5 needs three blocks, and target_
    // then becomes 6.
    while (blockCount_ * 2 < target_) {
        if (!addBlock())
            return S_FALSE;
    }
    target_ = blockCount_ * 2;
    committed_ = true;
    handedOut_ = 0;
    return S_OK;
}

void BufferPool::decommit()
{
    Lock lock(cs_);
    if (!committed_)
        return;
    committed_ = false;
    // Buffers still out (held by an owner past the chain) keep their memory
    // until they come back and the pool goes; the free ones are kept too, so
    // that a sample never points into freed memory.
    if (handedOut_ == 0)
        freeBlocks();
}

namespace {

struct CapacityMatch {
    LONG capacity;
};

BOOL YQAPI bigEnough(tYQQELM* element, LONG_PTR user)
{
    // The cast is valid only while links is the first member of PoolBuffer.
    PoolBuffer* b = reinterpret_cast<PoolBuffer*>(element);
    return b->sample->header()->ownCapacity >= reinterpret_cast<CapacityMatch*>(user)->capacity;
}

}  // namespace

// Takes a free buffer of at least this capacity, or makes a block and looks again. Null means that
// no memory was left.
KernelSample* BufferPool::takeBuffer(LONG capacity)
{
    Lock lock(cs_);
    CapacityMatch want{capacity};
    // Buffers made before a larger promise are smaller than it: only a buffer
    // that holds the capacity is handed out.
    tYQQELM* e = YqQueueFindAndRemove(&free_, bigEnough, (LONG_PTR)&want);
    if (!e) {
        // The limit is raised before addBlock, since new buffers take their size from it. With a
        // limit of 4096 and a request for 8192, the second search would otherwise fail as well.
        if (largestBuffer_ < capacity)
            largestBuffer_ = capacity;
        if (!addBlock())
            return nullptr;
        target_ += 2;
        e = YqQueueFindAndRemove(&free_, bigEnough, (LONG_PTR)&want);
        if (!e)
            return nullptr;
    }
    InterlockedIncrement(&handedOut_);
    return reinterpret_cast<PoolBuffer*>(e)->sample;
}

void BufferPool::returnBuffer(KernelSample* sample)
{
    SampleHeader* h = sample->header();
    if (!h->element)
        return;
    // Queued before the count drops, so a count of 0 means that every buffer is back in the queue,
    // as decommit needs before it frees the blocks.
    YqQueueInsert(&free_, &h->element->links);
    InterlockedDecrement(&handedOut_);
}

// Finds the sample whose own buffer starts exactly at data. A pointer into the middle of a buffer,
// or one lent through SetBuffer, gives null. No reference is added.
KernelSample* BufferPool::sampleOfData(const BYTE* data)
{
    if (!data)
        return nullptr;
    Lock lock(cs_);
    for (Block* b = blocks_; b; b = b->next) {
        if (data < b->bytes || data >= b->bytes + b->size)
            continue;
        for (auto& buffer : b->buffers) {
            SampleHeader* h = buffer.sample->header();
            if (h->ownData == data)
                return buffer.sample;
        }
    }
    return nullptr;
}

}  // namespace talunk::plugins
