#pragma once
// The check the dialogs run on a file name the user typed (no folder) before
// they create the file: a name the file systems of every supported desktop
// accept, so that macro files can be carried between machines.

// 0 when the name is acceptable; otherwise
//  -1   null, empty, or 256 characters or more;
//  the character's code for a forbidden character (a control character,
//       " * / : < > ? \ |), negative for a byte from 0x80 up;
//  46   a name of dots only;
//  -2..-6, 42 - c, 33 - c  a reserved device name (CLOCK$, AUX, CON, NUL,
//       PRN, COMc, LPTc) as the part before the first dot, in any case.
int IsValidFileName(char const* name);
