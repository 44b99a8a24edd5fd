#pragma once
// The prompt for the name of a macro file about to be saved: the user types a
// name, and the full path in the macro folder comes back once the name is a
// valid file name, the file may be written and, when it exists, the user
// agreed twice to replace it. The file itself is not touched.
#include <cstddef>

class QWidget;

// 0 with the path in `buffer`; -10 the box was cancelled; -2000 not a valid
// file name; -100 the file may not be written; e - 1000 the write test failed
// with error e; -110 / -111 No to the first / second overwrite question; -120
// the path does not fit the buffer. Every refusal is shown to the user first.
int AskMacroFileName(QWidget* owner, char const* caption, char const* prompt, char const* defaultName,
                     char const* folder, char const* extension, char* buffer, std::size_t size);
