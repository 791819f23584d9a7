// rendercommand.cpp - the Render As command: the render of the project, or,
// when the chosen type is the project's own or the edit list, the project
// commands' save of that file.
//
// Threads: the UI thread.
#include <windows.h>
#include <stdio.h>
#include "talunk.h"
#include "talun/project.h"
#include "talun/projprops.h"
#include "talun/render.h"
#include "talun/viewservices.h"

namespace {
constexpr LONG kPromptForCartSetting = 10298;  // "Prompt to save Verez chunk"
}  // namespace

HRESULT Render_RenderAs(YQPROJECT* project, LPCSTR path, BOOL useProjectType, BOOL closeAfter)
{
    if (!project)
        return E_INVALIDARG;
    tRENDERREQUEST request{};
    lstrcpynA(request.szPath, path ? path : project->szFilePath, MAX_PATH);
    if (Prefs_Long(kPromptForCartSetting, 0)) {
        // The broadcast information first; its cart number names the file,
        // in the folder of the path.
        ProjProps_GetBroadcastInfo(MainFrame_GetWindow(), project);
        char name[MAX_PATH] = "";
        ProjProps_GetBroadcastFileName(name, sizeof(name), project);
        char folder[MAX_PATH];
        lstrcpynA(folder, request.szPath, MAX_PATH);
        *YqGetFileNamePtr(folder) = 0;
        snprintf(request.szPath, MAX_PATH, "%s%s", folder, name);
    }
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
        // Close-after belongs to the project's own save.
        hr = ProjectCmd_QueueSave(project, request.szPath,
                                  (request.fCopyMedia ? YQSAVE_COPYMEDIA : YQSAVE_PROJECT) |
                                      (closeAfter ? YQSAVE_CLOSEAFTER : 0));
        break;
    case YQRENDER_KIND_EDL:
        hr = ProjectCmd_QueueSave(project, request.szPath, YQSAVE_EDL);
        break;
    default:
        hr = Render_StartJob(project, &request);
        break;
    }
    Render_FreeRequest(&request);
    return hr;
}
