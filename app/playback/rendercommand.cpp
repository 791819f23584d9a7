// rendercommand.cpp - the Render As command: the render of the project, or,
// when the chosen type is the project's own or the edit list, the project
// commands' save of that file.
//
// Threads: the UI thread.
#include <windows.h>
#include "talun/project.h"
#include "talun/render.h"
#include "talun/viewservices.h"

HRESULT Render_RenderAs(YQPROJECT* project, LPCSTR path, BOOL useProjectType, BOOL closeAfter)
{
    (void)closeAfter;
    if (!project)
        return E_INVALIDARG;
    tRENDERREQUEST request{};
    lstrcpynA(request.szPath, path ? path : project->szFilePath, MAX_PATH);
    HRESULT hr = Render_BeginCommand(project, &request);
    if (FAILED(hr))
        return hr;
    if (hr == YQ_S_NOTHINGDONE) {
        // Nothing audible and no video: the command saves the project itself.
        Render_FreeRequest(&request);
        return ProjectCmd_SaveAs(MainFrame_GetWindow(), TRUE);
    }
    hr = Render_ShowSaveDialog(MainFrame_GetWindow(), &request, useProjectType);
    if (hr != S_OK) {
        Render_FreeRequest(&request);
        return hr;
    }
    if (HWND frame = MainFrame_GetWindow())
        UpdateWindow(frame);
    switch (request.eTypeKind) {
    case YQRENDER_KIND_PROJECT:
    case YQRENDER_KIND_EDL:
        hr = ProjectCmd_QueueSave(project, request.szPath,
                                  request.eTypeKind == YQRENDER_KIND_EDL ? YQSAVE_EDL
                                  : request.fCopyMedia                 ? YQSAVE_COPYMEDIA
                                                                       : YQSAVE_PROJECT);
        break;
    default:
        hr = Render_StartJob(project, &request);
        break;
    }
    Render_FreeRequest(&request);
    return hr;
}
