#include "app/module/ScriptPasses.h"

#include "platform/Memory.h"

void RunScriptPass(HWND, ScriptPass) {}

void ReleaseIntroText(SfxState& state) {
  MemFree(state.introText);
  state.introText = nullptr;
}

void ReleaseLicenseText(SfxState& state) {
  MemFree(state.licenseText);
  state.licenseText = nullptr;
}
