// formatplugin.h - class ids of the test file-format plug-ins.
#pragma once
#include <windows.h>

// A writable audio type with templates ("Zz Test Format", *.zzt).
// {6B1E2F10-4C1D-4E8A-9A11-3D52701A2001}
static const CLSID CLSID_TalunTestFormat = {0x6B1E2F10, 0x4C1D, 0x4E8A, {0x9A, 0x11, 0x3D, 0x52, 0x70, 0x1A, 0x20, 0x01}};
// A type without templates ("Zz Plain Format", *.zzp).
// {6B1E2F10-4C1D-4E8A-9A11-3D52701A2002}
static const CLSID CLSID_TalunTestPlainFormat = {0x6B1E2F10, 0x4C1D, 0x4E8A, {0x9A, 0x11, 0x3D, 0x52, 0x70, 0x1A, 0x20, 0x02}};
