// Injected write failures, for the tests of failure paths (a full disk, a failing device).
//
// Every write to a table file or an index file asks the hook first; a hook that returns an
// errno value (ENOSPC, EIO, ...) fails that write as the system would have, with nothing
// written. Without a hook (the programs never set one) every write goes to the system.
#pragma once

#include <functional>
#include <string>

namespace kv::xbase {

// Given the path of the file about to be written; 0 lets the write through.
using WriteFaultHook = std::function<int(const std::string& path)>;

// Installs the hook (an empty one removes it). Not for use while other threads write tables.
void SetWriteFaultHook(WriteFaultHook hook);

// The errno value the hook gives for `path`, or 0.
int InjectedWriteFault(const std::string& path);

}  // namespace kv::xbase
