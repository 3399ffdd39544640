// The commands of zelkimg; each takes the arguments after its name and
// returns the process exit status (see report.h).
#pragma once

namespace zelkimg {

int RunResize(int argc, char** argv);
int RunConvert(int argc, char** argv);
int RunInfo(int argc, char** argv);
int RunBench(int argc, char** argv);

}  // namespace zelkimg
