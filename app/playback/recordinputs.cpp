// recordinputs.cpp - the input ports of the tracks that record: their
// format in the mixer and the input device of the tracks not armed.
//
// Threads: the UI thread.  The input device is set under the document's
// exclusive lock.
#include "talun/engine.h"
#include "talun/project.h"
#include "talun/recording.h"

HRESULT Engine_SetInputFormats(YQPROJECT* project, WAVEFORMATEX* format)
{
    IYQMixer* m = Engine_GetMixer();
    if (!m || !project || !format)
        return E_UNEXPECTED;
    HRESULT result = S_OK;
    HYQLIST tracks = Project_GetTrackList(project);
    for (LONG i = 0; tracks && i < tracks->count; ++i) {
        YQTRACK* t = reinterpret_cast<YQTRACK**>(tracks->storage)[i];
        if (!t || t->eMediaType != YQMT_AUDIO || !RecordTrack_IsArmed(t))
            continue;
        IUnknown* port = nullptr;
        if (FAILED(m->GetInputPort(&port, YQ_NODES_INPUT, t->Audio.ixIn)) || !port)
            continue;
        IMixerNode* node = nullptr;
        if (SUCCEEDED(port->QueryInterface(IID_IMixerNode, reinterpret_cast<void**>(&node))) && node) {
            HRESULT hr = node->SetFormat(format, TRUE);
            if (FAILED(hr))
                result = hr;
            node->Release();
        }
        port->Release();
    }
    return result;
}

HRESULT Project_SetTrackInputDevice(YQPROJECT* project, LONG input)
{
    if (!project)
        return E_POINTER;
    Project_Lock(project, TRUE);
    HYQLIST tracks = Project_GetTrackList(project);
    for (LONG i = 0; tracks && i < tracks->count; ++i) {
        YQTRACK* t = reinterpret_cast<YQTRACK**>(tracks->storage)[i];
        if (t && t->eMediaType == YQMT_AUDIO && !RecordTrack_IsArmed(t))
            t->Audio.ixIn = input;
    }
    Project_Unlock(project, TRUE);
    return S_OK;
}
