// commandline.cpp - running a command line: the switches' flags, the files
// it opens, response files (nested at most YQCMD_MAXDEPTH deep) and the save
// and render jobs it leaves for start-up, and the pre-scan of start-up.
#include <stdlib.h>
#include <string.h>
#include "talun/commandline.h"
#include "talun/fileopen.h"
#include "talun/viewservices.h"
#include "talunk/printf.h"
#include "fileopensubmit.h"

namespace {

// Detail texts of refused command lines, by problem kind.
const UINT kProblemTexts[] = {0, 21901, 21902, 21903, 21904, 21905, 21906, 21907, 21908, 21909, 21910};
// The problem kind is the index into the table, so the entries keep the order of the YQCMDERR
// values; a kind added without its text stops the build here.
static_assert(sizeof(kProblemTexts) / sizeof(kProblemTexts[0]) == YQCMDERR_LAST + 1, "a text per problem kind");

void reportProblem(const YQCMDPROBLEM& problem)
{
    char line[MAX_PATH + 256];
    CommandLine_ProblemText(&problem, line, sizeof(line));
    if (line[0])
        YqErrorHandler_DetailsAddText(E_INVALIDARG, line);
}

HRESULT addJob(YQCMDLINE* state, const YQCMDBATCHJOB& job)
{
    // The new block goes into a local first: when realloc fails, the old array and its jobs still
    // belong to the state.
    YQCMDBATCHJOB* grown =
        static_cast<YQCMDBATCHJOB*>(realloc(state->pJobs, (size_t)(state->cJobs + 1) * sizeof(YQCMDBATCHJOB)));
    if (!grown)
        return E_OUTOFMEMORY;
    state->pJobs = grown;
    state->pJobs[state->cJobs++] = job;
    return S_OK;
}

YQCMDITEM* itemAt(HYQLIST items, LONG i) { return reinterpret_cast<YQCMDITEM*>(items->storage) + i; }

}  // namespace

void CommandLine_ProblemText(const YQCMDPROBLEM* problem, LPSTR text, int size)
{
    if (!text || size <= 0)
        return;
    text[0] = 0;
    // A kind outside the table leaves the text empty, which reportProblem takes as nothing to add.
    if (!problem || problem->kind <= YQCMDERR_NONE || problem->kind > YQCMDERR_LAST)
        return;
    char format[160] = "";
    YqLoadString(App_GetLanguage(), kProblemTexts[problem->kind], format, sizeof(format));
    char line[2048];  // the size the token printf writes into
    if (format[0])
        YqPrintF(line, format, problem->token);
    else
        lstrcpynA(line, problem->token, sizeof(line));
    lstrcpynA(text, line, size);
}

HRESULT CommandLine_Execute(LPSTR* tokens, LONG first, LONG count, YQCMDLINE* state)
{
    if (!state)
        return E_POINTER;
    HYQLIST items = nullptr;
    // The whole token list is parsed before anything runs, so one bad switch at the end keeps the
    // earlier ones from acting. A failure to build the list leaves the kind at YQCMDERR_NONE and
    // adds no detail text.
    HRESULT result = CommandLine_ParseEx(&items, tokens, first, count, &state->problem);
    if (FAILED(result)) {
        reportProblem(state->problem);
        return result;
    }
    if (!items)
        return result;
    HYQLIST requests = nullptr;
    bool secondPass = false;
    for (LONG i = 0; i < items->count; ++i) {
        const YQCMDITEM* item = itemAt(items, i);
        switch (item->code) {
        case YQCMD_NOWINDOW:
        case YQCMD_EXIT:
            state->dwAppFlags = CommandLine_ApplyFlag(item->code, state->dwAppFlags);
            break;
        case YQCMD_NOLOGO:
        case YQCMD_LOGO:
            state->dwAppFlags = CommandLine_ApplyFlag(item->code, state->dwAppFlags);
            result = 1;
            break;
        case YQCMD_RESPONSE:
            // The nested file runs to its end here, on the same state, while this level's files
            // are still being collected. For "a.tal @b.rsp c.tal" the files named in b.rsp are
            // submitted first, then a.tal and c.tal together. A failure was already reported where
            // it arose, so it is only passed on.
            result = CommandLine_RunResponseFile(item->value, state);
            if (FAILED(result)) {
                // A response file that cannot run stops the command line
                // there: nothing after it runs, nothing it named opens.
                FileOpen_FreeList(requests);
                YqList_Destroy(items);
                return result;
            }
            break;
        case YQCMD_OPEN:
            result = FileOpen_AddFile(&requests, item->value, 0, -1, 0, nullptr);
            break;
        case YQCMD_SAVEAS:
        case YQCMD_RENDERAS:
            secondPass = true;
            break;
        default:
            break;
        }
    }
    if (requests) {
        FileOpen_SubmitList(requests, TRUE);
        FileOpen_FreeList(requests);
    }
    // A template or region holds for the render jobs after it until another replaces it: in
    // "/RENDERAS:a /TEMPLATE:t /RENDERAS:b" only b gets t. Being locals, they pass neither into a
    // response file nor out of one.
    const char* templateName = nullptr;
    const char* region = nullptr;
    for (LONG i = 0; secondPass && i < items->count; ++i) {
        const YQCMDITEM* item = itemAt(items, i);
        if (item->code == YQCMD_TEMPLATE) {
            templateName = item->value;
        } else if (item->code == YQCMD_REGION) {
            region = item->value;
        } else if (item->code == YQCMD_SAVEAS || item->code == YQCMD_RENDERAS) {
            YQCMDBATCHJOB job;
            memset(&job, 0, sizeof(job));
            job.code = item->code;
            // The item's value points into the token block, which the callers free after this
            // function returns, so the job needs its own copy.
            lstrcpynA(job.szPath, item->value, sizeof(job.szPath));
            if (item->code == YQCMD_RENDERAS) {
                job.fTemplate = templateName != nullptr;
                job.fRegion = region != nullptr;
                lstrcpynA(job.szTemplate, templateName ? templateName : "", sizeof(job.szTemplate));
                lstrcpynA(job.szRegion, region ? region : "", sizeof(job.szRegion));
            }
            // A job that cannot be added does not stop the later ones, and their success does not
            // clear its error.
            const HRESULT hr = addJob(state, job);
            if (FAILED(hr))
                result = hr;
        }
    }
    YqList_Destroy(items);
    return result;
}

HRESULT CommandLine_RunResponseFile(LPCSTR path, YQCMDLINE* state)
{
    if (!path || !*path || !state)
        return E_INVALIDARG;
    // nDepth counts the response files now running inside one another; at the limit the next one
    // is refused before it is read.
    if (state->nDepth >= YQCMD_MAXDEPTH) {
        // A response file that names itself, directly or through others.
        state->problem.kind = YQCMDERR_TOODEEP;
        lstrcpynA(state->problem.token, path, sizeof(state->problem.token));
        reportProblem(state->problem);
        return E_INVALIDARG;
    }
    LPSTR* tokens = nullptr;
    LONG count = 0;
    HRESULT hr = CommandLine_ReadResponseFile(path, &tokens, &count, &state->problem);
    if (FAILED(hr)) {
        reportProblem(state->problem);
        return hr;
    }
    if (!tokens)
        return 1;
    // CommandLine_Execute comes back here for a nested "@" file. The count drops again on failure
    // too, so files named side by side all run at the same depth.
    ++state->nDepth;
    hr = CommandLine_Execute(tokens, 0, count, state);
    --state->nDepth;
    CommandLine_FreeTokens(tokens);
    return hr;
}

HRESULT CommandLine_RunString(LPCSTR text, BOOL skipFirst, YQCMDLINE* state)
{
    LONG count = 0;
    LPSTR* tokens = CommandLine_Tokenize(text, &count);
    const LONG first = skipFirst ? 1 : 0;
    // With skipFirst a text of one token has nothing left to run: count 1 is not above first 1.
    // The 1 returned is a success code, not a failure.
    if (!tokens || count <= first) {
        CommandLine_FreeTokens(tokens);
        return 1;
    }
    const HRESULT hr = CommandLine_Execute(tokens, first, count, state);
    CommandLine_FreeTokens(tokens);
    return hr;
}

void CommandLine_FreeResult(YQCMDLINE* state)
{
    if (!state)
        return;
    free(state->pJobs);
    // With the pointer and count cleared, a second call does no harm and addJob can start a new
    // array.
    state->pJobs = nullptr;
    state->cJobs = 0;
}
