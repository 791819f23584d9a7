// prefsprogram.h - what the shell does with the preferences record (the
// record itself and its store are talun/prefs.h, beneath the views): loading
// it at start-up, validating it against the machine (folders, the external
// sound editor), and making the running program follow a changed record.
// The views reach the last only through the frame's services
// (Frame_ApplyPreferences).
//
// Threads: UI thread only; no locks.
#pragma once
#include "talun/prefs.h"

/* Fills the record from the defaults and the stored settings, resets it when
 * asked to (setting 10067, Shift and Control held, a wrong version),
 * validates it and marks the program as running in the store; 1. */
int     Prefs_Load(tPREFS* prefs);
/* Brings every field into its allowed range. */
void    Prefs_Validate(tPREFS* prefs);
/* Makes the running program follow the new record and copies it over the
 * live one; the result of the accelerator rebuild. */
int     Prefs_ApplyChanges(tPREFS* newPrefs, tPREFS* live);
/* What applying a new language calls when the user asks to restart now
 * (start-up's restart request); without one the program is not closed. */
void    Prefs_SetRestartRequest(void (*request)(void));
/* The kind of the external sound editor (0 none, 1 full, 2 light edition),
 * filling the record's "Sound Editor" path when it is found. */
int     SoundEditor_Find(tPREFS* prefs);
/* Validation's folder and sound editor steps (1 and 2). */
void    Prefs_ValidatePaths(tPREFS* prefs);
