// The kiv tool's commands. Each returns the process exit code.
#pragma once
#include "tools/TerminalHooks.h"
#include "tools/ToolOptions.h"

int RunAddCommand(const ToolOptions& options, TerminalHooks& hooks);
int RunExtractCommand(const ToolOptions& options, TerminalHooks& hooks);  // 'x' and 't'
int RunListCommand(const ToolOptions& options, TerminalHooks& hooks);
