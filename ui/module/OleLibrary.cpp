/*
 * Loads ole32.dll and oleaut32.dll on the first call and fills oleCalls with their functions.
 * OleFunctions hands out that table only when both libraries and all eight lookups succeeded, and
 * null otherwise. The outcome is kept in oleLoaded, so later calls neither load nor look up again,
 * whether the first try worked or not.
 */
#include "ui/module/OleLibrary.h"

#include "platform/SystemLibrary.h"

namespace {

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
    // The && chain stops at the first failure; pointers filled before it stay in oleCalls but are
    // never returned.
    const bool all = ole != nullptr && automation != nullptr && LookUpProcedure(ole, "OleInitialize", c.initialize) &&
                     LookUpProcedure(ole, "OleUninitialize", c.uninitialize) &&
                     LookUpProcedure(ole, "CoCreateInstance", c.createInstance) &&
                     LookUpProcedure(ole, "CoGetClassObject", c.getClassObject) &&
                     LookUpProcedure(ole, "CLSIDFromString", c.classIdFromString) &&
                     LookUpProcedure(ole, "CreateStreamOnHGlobal", c.streamOnGlobal) &&
                     LookUpProcedure(automation, "SysAllocString", c.allocString) &&
                     LookUpProcedure(automation, "SysFreeString", c.freeString);
    oleLoaded = all ? Loaded::Yes : Loaded::No;
  }
  return oleLoaded == Loaded::Yes ? &oleCalls : nullptr;
}
