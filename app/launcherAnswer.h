// The one entry of the answer module that the launcher loads: the launcher
// links no Qt, so this header holds plain C declarations only.
#pragma once

// Answers a run that asks only for the version or the help, exactly as the
// full program would, and ends the process. Returns kTarvikAnswerDeclined,
// without having printed anything, when the command line does not parse.
extern "C" int tarvikAnswerVersionOrHelp(int argc, char** argv);

using TarvikAnswerEntry = int (*)(int argc, char** argv);
inline constexpr char kTarvikAnswerEntryName[] = "tarvikAnswerVersionOrHelp";
inline constexpr int kTarvikAnswerDeclined = -1;
