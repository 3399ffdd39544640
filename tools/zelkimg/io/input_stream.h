// Inputs named on the command line: a file, or standard input for "-".
#pragma once

#include <cstdio>
#include <string>

namespace zelkimg {

int IsStdioName(const std::string& name);  // "-"
// Opens the input for reading; standard input for "-". Null with *error set.
FILE* OpenInputStream(const std::string& path, std::string* error);
// Closes a file; leaves standard input open.
void CloseInputStream(FILE* file);

}  // namespace zelkimg
