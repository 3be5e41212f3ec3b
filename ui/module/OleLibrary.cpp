#include "ui/module/OleLibrary.h"

#include "platform/SystemLibrary.h"

namespace {

// A procedure of a loaded library into a typed pointer; false when it is missing.
template <typename Function>
bool Look(HMODULE library, const char* name, Function& out) {
  out = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)));
  return out != nullptr;
}

// The libraries are tried once per run; a failure is remembered too.
enum class Loaded { NotTried, Yes, No };

OleCalls oleCalls;
Loaded oleLoaded = Loaded::NotTried;

}  // namespace

const OleCalls* OleFunctions() {
  if (oleLoaded == Loaded::NotTried) {
    HMODULE ole = LoadSystemLibrary(L"ole32.dll");
    HMODULE automation = LoadSystemLibrary(L"oleaut32.dll");
    OleCalls& c = oleCalls;
    const bool all = ole != nullptr && automation != nullptr && Look(ole, "OleInitialize", c.initialize) &&
                     Look(ole, "OleUninitialize", c.uninitialize) &&
                     Look(ole, "CoCreateInstance", c.createInstance) &&
                     Look(ole, "CoGetClassObject", c.getClassObject) &&
                     Look(ole, "CLSIDFromString", c.classIdFromString) &&
                     Look(ole, "CreateStreamOnHGlobal", c.streamOnGlobal) &&
                     Look(automation, "SysAllocString", c.allocString) &&
                     Look(automation, "SysFreeString", c.freeString);
    oleLoaded = all ? Loaded::Yes : Loaded::No;
  }
  return oleLoaded == Loaded::Yes ? &oleCalls : nullptr;
}
