// How the demo tells why it ends with an error: always on standard error,
// and also in a message box when nobody reads standard error there.
//
// Standard error is read when it is a terminal, a pipe or a regular file:
// someone started the program from a shell, a script, a test or a log
// redirection and takes its output. Started from a desktop menu it is
// /dev/null or the session's journal (a socket), or closed, and a person
// sees the reason only in a box. The box needs a display: without one, or
// after it went away, the text goes to standard error only.
#pragma once

#include <string>

// Whether what the program writes to standard error reaches someone.
bool StandardErrorIsRead();

// A reader of standard error or output that went away makes a write fail
// instead of ending the program (SIGPIPE ignored; on Windows a write to a
// closed pipe only fails); on Windows the output of a program started from
// a console reaches that console.
void PrepareStandardStreams();

// What a person can do when no display opens, for the line under the reason;
// empty when the reason says it already.
std::string NoDisplayHint();

// Writes "cube_demo: <message>" (and "cube_demo: <hint>" when a hint is
// given) to standard error; when standard error is not read, also shows the
// message in a box and waits until it is dismissed. Call it before the
// window library ends.
void ReportFailure(const std::string& message, const std::string& hint = {});
