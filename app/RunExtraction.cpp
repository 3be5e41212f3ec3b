#include "app/RunExtraction.h"

#include <memory>
#include <new>

#include "run/ErrorReport.h"
#include "extract/ExtractOptions.h"
#include "extract/Extractor.h"

namespace {
constexpr char kEveryName[] = "*";
}

void RunExtraction(const char* archivePath) {
  ResetErrors();
  // Both hold path buffers and the decoder's window: on the heap.
  std::unique_ptr<ExtractRequest> request(new (std::nothrow) ExtractRequest);
  if (!request) OutOfMemory();
  request->commandLetter = kCommandExtract;
  request->masks.Add(kEveryName);
  request->archives.Add(archivePath);
  request->restoreSecurity = true;
  // An empty destination prefix: targets are named relative to the current folder.
  std::unique_ptr<Extractor> extractor(new (std::nothrow) Extractor);
  if (!extractor) OutOfMemory();
  extractor->ExtractAll(*request);
}
