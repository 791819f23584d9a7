// projstreammixer.cpp - kinds 2 to 6 of the project stream: the mixer state,
// one assignable effect chain, and a mixer node's settings, effect graph and
// plug-in.  Their payloads belong to the mixer state records of the
// playback library; this file only checks the arguments and hands the
// stream over.
#include "projstreaminternal.h"

namespace pstream {

namespace {

// Kinds 3 to 6 name the mixer's object they read or write through the parent.
bool needsParent(LONG kind) { return kind >= YQKIND_ASSIGNABLEFX && kind <= YQKIND_NODEPERSIST; }

}  // namespace

HRESULT writeMixerKind(void* object, LONG kind, void* parent, IStream* stream, BOOL deep)
{
    (void)object;
    (void)stream;
    (void)deep;
    if (needsParent(kind) && !parent)
        return E_INVALIDARG;
    // The mixer state records are not part of the program's project library.
    return E_NOTIMPL;
}

HRESULT readMixerKind(LONG kind, YQPROJECT* doc, void* parent, LONG index, IStream* stream, BOOL deep)
{
    (void)doc;
    (void)index;
    (void)stream;
    (void)deep;
    if (needsParent(kind) && !parent)
        return E_INVALIDARG;
    return E_NOTIMPL;
}

}  // namespace pstream
