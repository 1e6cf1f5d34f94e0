#pragma once
// The process exit codes, the command line's only report.

namespace kelvo {

inline constexpr int kExitWindowClosed = 0;
inline constexpr int kExitNoWindow = 1;  // window mode asked for where no window can open
inline constexpr int kExitSwitchedOff = 10;  // also: state query found the box off
inline constexpr int kExitSwitchedOn = 11;   // also: state query found the box on
inline constexpr int kExitResetDone = 12;
inline constexpr int kExitParameterError = 20;  // unknown command word or alias not found
inline constexpr int kExitAccessLibraryMissing = 30;  // SimpleIO-UM missing or incomplete

}  // namespace kelvo
