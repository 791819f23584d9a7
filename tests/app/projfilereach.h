// projfilereach.h - what the tests call of the project file (defined in
// app/project; nothing in the program calls it)
#pragma once
#include "talun/projfile.h"

/* Opens the file at job->szPath into a new document (*out); the document
 * takes the path. */
HRESULT ProjFile_OpenPath(YQPROJFILEJOB* job, YQPROJECT** out);
