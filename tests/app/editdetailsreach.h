// editdetailsreach.h - what the tests ask of Edit Details (defined in
// app/timeline; nothing in the program calls it)
#pragma once
#include "talun/editdetails.h"

/* The open pane's window (the list's own window inside the pane), or null. */
HWND EditDetails_GetWindow(void);
