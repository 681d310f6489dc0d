// The build's identity: companion component versions, commit, display name.
#pragma once

#include <string>

namespace version {

extern const char* const DiskReaderVersion;
extern const char* const CbtApiVersion;
extern const char* const CbtDriverWinVersion;
extern const char* const CbtDriverLinVersion;
extern const char* const CbtVerifyVersion;
// The source commit: 40 lower-case hexadecimal digits.
extern const char* const GitVersion;
extern const char* const AppDisplayName;

struct PliteVersionConfig {
  std::string DiskReaderVersion;
  std::string CbtApiVersion;
  std::string CbtDriverWinVersion;
  std::string CbtDriverLinVersion;
  std::string CbtVerifyVersion;
};

// Empty until Init has run.
extern PliteVersionConfig PLiteVersionConfig;

// Fills PLiteVersionConfig; the programs call it first thing in main.
void Init();

}  // namespace version
