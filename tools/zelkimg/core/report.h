// Exit statuses and the one-line messages every command prints on stderr.
#pragma once

#include <string>

namespace zelkimg {

enum ExitCode {
    ExitOk = 0,
    ExitFailed = 1,  // the job itself failed: bad input, I/O, the library
    ExitUsage = 2,   // the command line cannot be carried out as given
};

// "zelkimg: FILE: problem"
void ReportFileError(const std::string& file, const std::string& problem);
// "zelkimg: problem"
void ReportError(const std::string& problem);
// "zelkimg: note: text"; nothing once SetQuiet(1) was called.
void ReportNote(const std::string& text);
// --quiet: errors only, no notes and no progress bar, for the whole run.
void SetQuiet(int quiet);
int IsQuiet();
// A line drawn on stderr without its newline (the progress bar): every
// message, and BreakOpenLine, first ends it, so text starts on a line of
// its own.
void MarkLineOpen();
void BreakOpenLine();
// Prints "zelkimg COMMAND: problem" and a pointer to the help; returns ExitUsage.
int ReportUsage(const char* command, const std::string& problem);

// strerror(errno) as a string, for messages about system calls.
std::string SystemError(int error);

}  // namespace zelkimg
