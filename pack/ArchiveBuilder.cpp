#include "pack/CommentForm.h"
#include "pack/ArchiveBuilder.h"

#include "pack/MessagesBlock.h"

#include <cstring>
#include <memory>
#include <thread>

#include "run/ErrorReport.h"
#include "run/RunState.h"
#include "crypt/Crc32.h"
#include "run/DiskFile.h"
#include "platform/FileSystem.h"
#include "run/RunHooks.h"
#include "pack/ArchiveWriter.h"
#include "pack/EntryCipher.h"
#include "pack/EntryWorker.h"
#include "pack/HostFiles.h"
#include "pack/RandomSource.h"
#include "pack/SolidOrder.h"
#include "pack/SourceList.h"

namespace {

// The threads a run may use: the setting, or the machine's count for 0.
unsigned ThreadsFor(const BuildSettings& settings) {
  return settings.threads != 0 ? settings.threads : std::thread::hardware_concurrency();
}

constexpr size_t kReadPiece = 1u << 20;
// Files up to this size may be packed by the second thread, which holds them in memory.
constexpr uint64_t kWorkerFileLimit = 64u << 20;
// A comment is an installer's script: anything larger is a mistake.
constexpr uint64_t kLargestComment = 16u << 20;

void Fail(const std::string& text, int32_t code) {
  LogError(("kiv: " + text).c_str());
  RecordExitCode(code);
}

// Reads a whole small file (module image, comment) into memory.
bool ReadSmallFile(const std::string& name, uint64_t limit, std::vector<uint8_t>& out,
                   const char* what) {
  DiskFile file;
  if (!file.OpenExisting(name.c_str())) {
    Fail(std::string("cannot open the ") + what + " " + name, ExitOpenFailed);
    return false;
  }
  const uint64_t length = file.Length();
  if (length > limit) {
    Fail(std::string("the ") + what + " " + name + " is too large", ExitFatal);
    return false;
  }
  out.resize(static_cast<size_t>(length));
  size_t done = 0;
  while (done < out.size()) {
    const int64_t n = file.Read(out.data() + done, out.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  out.resize(done);
  return true;
}

// What the first bytes of each file show, for the solid order. Read quietly: a file that
// cannot be read counts as binary here and is reported in its turn.
std::vector<ContentKind> ContentKinds(const std::vector<SourceItem>& items) {
  std::vector<ContentKind> kinds(items.size(), ContentBinary);
  uint8_t head[kContentHeadSize];
  for (size_t i = 0; i < items.size(); ++i) {
    const SourceItem& item = items[i];
    if (item.directory || item.size == 0) continue;
    DiskFile file;
    const WideChar* wide = item.hostWide.empty() ? nullptr : item.hostWide.c_str();
    if (!file.OpenExisting(item.hostName.c_str(), wide)) continue;
    file.reportErrors = false;
    const int64_t n = file.Read(head, sizeof head);
    if (n > 0) kinds[i] = ClassifyContent(head, static_cast<size_t>(n));
  }
  return kinds;
}

// Writes packed bytes straight into the archive, counting them.
class FileSink : public PackedSink {
 public:
  explicit FileSink(DiskFile& out) : out(out) {}
  void Put(const void* data, size_t size) override {
    out.Write(data, size);
    written += size;
  }
  uint64_t written = 0;

 private:
  DiskFile& out;
};

class Builder {
 public:
  Builder(const BuildSettings& settings, DiskFile& out, EntryEncoder& encoder)
      : settings(settings), out(out), writer(out), encoder(encoder) {}

  bool Run(const SourceList& sources);

 private:
  bool AddDirectory(const SourceItem& item);
  // `position`: the item's place in the packing order (the worker's tag).
  bool AddFile(const SourceItem& item, size_t position);
  // Header, data, and the header again with the final sizes and CRC. `stored` forces the
  // stored method (the fallback when packing did not pay).
  // `prepared`: the entry as the worker packed it, instead of reading and packing the file.
  bool WriteFileEntry(const SourceItem& item, bool stored, bool solid,
                      const EntryWorker::Result* prepared, uint64_t* packedOut,
                      uint64_t* unpackedOut);
  // Hands the worker the next file after order position `from` that it may pack, when it
  // is free.
  void FeedWorker(const std::vector<SourceItem>& items, const std::vector<size_t>& order,
                  size_t from);
  bool WorkerMayPack(const SourceItem& item) const {
    return !item.directory && item.size > 0 && item.size <= kWorkerFileLimit;
  }
  ArchiveEntry EntryFor(const SourceItem& item) const;
  void Progress(uint64_t more) {
    done += more;
    Hooks().UiProgress(total, done);
  }

  const BuildSettings& settings;
  DiskFile& out;
  ArchiveWriter writer;
  EntryEncoder& encoder;
  StoredEncoder storedEncoder;
  std::vector<uint8_t> buffer;
  bool solidArchive = false;
  bool anyEncoded = false;  // an entry went through the encoder (a solid one may follow)
  std::unique_ptr<EntryWorker> worker;  // non-solid archives on a machine with two cores
  uint64_t total = 0;
  uint64_t done = 0;
};

ArchiveEntry Builder::EntryFor(const SourceItem& item) const {
  ArchiveEntry e;
  e.name = item.archiveName.c_str();
  e.wideName = item.archiveWide.empty() ? nullptr : item.archiveWide.c_str();
  e.directory = item.directory;
  e.attributes = item.attributes;
  e.hostSystem = HostWindows;
  e.modified = item.modified;
  return e;
}

bool Builder::Run(const SourceList& sources) {
  solidArchive = settings.solid && encoder.CanContinue();
  if (!settings.sfxModule.empty()) {
    std::vector<uint8_t> module;
    if (!ReadSmallFile(settings.sfxModule, kLargestModule, module, "module")) return false;
    if (!settings.messagesFile.empty()) {
      std::vector<uint8_t> block;
      if (!ReadMessagesBlock(settings.messagesFile, block)) {
        RecordExitCode(ExitOpenFailed);
        return false;
      }
      module.insert(module.end(), block.begin(), block.end());
    }
    if (!writer.WriteModule(module.data(), module.size())) {
      Fail("the module " + settings.sfxModule + " is too large", ExitFatal);
      return false;
    }
  }
  const bool encrypting = !settings.password.empty();
  if (encrypting && settings.encryptHeaders && !writer.EncryptHeaders(settings.password.c_str())) {
    Fail("no random salt could be had for the headers", ExitFatal);
    return false;
  }
  writer.Begin(solidArchive);
  if (!settings.commentFile.empty()) {
    std::vector<uint8_t> text;
    if (!ReadSmallFile(settings.commentFile, kLargestComment, text, "comment file")) return false;
    std::vector<uint8_t> stored;
    bool wide = false;
    if (!PrepareComment(text, settings.commentForm, stored, wide)) {
      Fail("the comment file " + settings.commentFile + " is neither UTF-8 nor UTF-16", ExitFatal);
      return false;
    }
    writer.WriteComment(stored.data(), stored.size(), wide);
  }
  total = sources.TotalSize();
  buffer.resize(kReadPiece);
  // A solid archive groups its files by kind; otherwise the order is the walk's.
  const std::vector<SourceItem>& items = sources.Items();
  std::vector<size_t> order;
  if (solidArchive) {
    order = SolidOrder(items, ContentKinds(items));
  } else {
    for (size_t i = 0; i < items.size(); ++i) order.push_back(i);
  }
  if (!solidArchive && ThreadsFor(settings) >= 2 && encoder.Method() != MethodStored && order.size() > 1) {
    worker.reset(new EntryWorker(settings.encoder, kReadPiece));
    if (!worker->Available()) worker.reset();
  }
  for (size_t k = 0; k < order.size(); ++k) {
    const SourceItem& item = items[order[k]];
    if (worker) FeedWorker(items, order, k);
    if (!Hooks().UiFileStart(item.archiveName.c_str(), false)) return false;
    if (!(item.directory ? AddDirectory(item) : AddFile(item, k))) return false;
  }
  writer.End();
  return true;
}

bool Builder::AddDirectory(const SourceItem& item) {
  const ArchiveEntry e = EntryFor(item);
  if (!writer.WriteEntryHeader(e)) {
    Fail(item.hostName + ": the name cannot be stored", ExitFatal);
    return false;
  }
  return true;
}

void Builder::FeedWorker(const std::vector<SourceItem>& items, const std::vector<size_t>& order,
                         size_t from) {
  if (!worker->Idle()) return;
  for (size_t k = from + 1; k < order.size(); ++k) {
    const SourceItem& next = items[order[k]];
    if (!WorkerMayPack(next)) continue;
    // Read quietly: a file that cannot be read here is packed in its turn, where the failure
    // is reported as usual.
    DiskFile source;
    const WideChar* wide = next.hostWide.empty() ? nullptr : next.hostWide.c_str();
    if (!source.OpenExisting(next.hostName.c_str(), wide)) return;
    source.reportErrors = false;
    std::vector<uint8_t> data(static_cast<size_t>(next.size));
    size_t got = 0;
    while (got < data.size()) {
      const size_t want = data.size() - got < kReadPiece ? data.size() - got : kReadPiece;
      const int64_t n = source.Read(data.data() + got, want);
      if (n < 0) return;
      if (n == 0) break;  // the file shrank: it ends here
      got += static_cast<size_t>(n);
    }
    source.Close();
    data.resize(got);
    worker->Submit(k, std::move(data));
    return;
  }
}

bool Builder::AddFile(const SourceItem& item, size_t position) {
  // Empty files are stored: there is nothing to pack, and no state to carry on.
  const bool useStored = item.size == 0 || encoder.Method() == MethodStored;
  const bool solid = solidArchive && !useStored && anyEncoded;
  const uint64_t entryStart = out.Tell();
  const uint64_t progressBefore = done;
  uint64_t packed = 0, unpacked = 0;
  const EntryWorker::Result* prepared = nullptr;
  if (worker && worker->Holds(position)) {
    prepared = &worker->Wait();
    if (!prepared->ok) OutOfMemory();
  }
  if (!WriteFileEntry(item, useStored, solid, prepared, &packed, &unpacked)) return false;
  if (!useStored) anyEncoded = true;
  if (!useStored && !solidArchive && packed >= unpacked) {
    // Packing did not pay: the entry is written again, stored. (Not in a solid archive,
    // where the next entry's model already holds this one.)
    out.Seek(static_cast<int64_t>(entryStart), SeekBegin);
    if (!out.TruncateHere()) {
      Fail("cannot rewrite " + settings.archivePath, ExitWriteFailed);
      return false;
    }
    done = progressBefore;
    return WriteFileEntry(item, true, false, nullptr, &packed, &unpacked);
  }
  return true;
}

bool Builder::WriteFileEntry(const SourceItem& item, bool stored, bool solid,
                             const EntryWorker::Result* prepared, uint64_t* packedOut,
                             uint64_t* unpackedOut) {
  DiskFile source;
  const WideChar* wide = item.hostWide.empty() ? nullptr : item.hostWide.c_str();
  if (prepared == nullptr && !source.OpenExisting(item.hostName.c_str(), wide)) {
    Fail("cannot open " + item.hostName, ExitOpenFailed);
    return false;
  }
  EntryEncoder& coder = stored ? static_cast<EntryEncoder&>(storedEncoder) : encoder;
  ArchiveEntry e = EntryFor(item);
  e.method = coder.Method();
  e.unpackVersion = coder.UnpackVersion();
  e.solid = solid;
  e.unpackedSize = item.size;
  e.packedSize = stored ? item.size : 0;
  const bool encrypting = !settings.password.empty();
  if (encrypting) {
    e.encrypted = e.salted = true;
    // Keys are derived only for entries of VersionLz and above: encrypted stored entries say
    // VersionLz too.
    if (e.unpackVersion < VersionLz) e.unpackVersion = VersionLz;
    if (!FillRandom(e.salt, sizeof e.salt)) {
      Fail("no random salt could be had for " + item.hostName, ExitFatal);
      return false;
    }
  }
  const uint64_t headerPos = out.Tell();
  const std::vector<uint8_t> first = ArchiveWriter::EntryHeaderBytes(e);
  if (first.empty() || !writer.WriteEntryHeader(e)) {
    Fail(item.hostName + ": the name cannot be stored", ExitFatal);
    return false;
  }
  FileSink fileSink(out);
  // With a password the packed bytes pass through the entry's cipher on their way out.
  std::unique_ptr<PackCipher> cipher;
  std::unique_ptr<EncryptingSink> cipherSink;
  if (encrypting) {
    cipher.reset(new PackCipher(settings.password.c_str(), e.salt,
                                e.unpackVersion >= VersionLzKeepHash));
    cipherSink.reset(new EncryptingSink(*cipher, fileSink));
  }
  PackedSink& sink = encrypting ? static_cast<PackedSink&>(*cipherSink) : fileSink;
  uint32_t crc = 0xFFFFFFFFu;
  uint64_t left = item.size;  // a file that grew meanwhile is taken as it was found
  uint64_t read = 0;
  if (prepared != nullptr) {
    sink.Put(prepared->packed.data(), prepared->packed.size());
    crc = ~prepared->crc;
    read = prepared->unpackedSize;
    left = 0;
    Progress(read);
  } else if (!coder.BeginEntry(item.size, solid, sink)) {
    OutOfMemory();
  }
  while (left > 0) {
    const size_t want = left < buffer.size() ? static_cast<size_t>(left) : buffer.size();
    const int64_t n = source.Read(buffer.data(), want);
    if (n <= 0) break;  // the file shrank: it ends here
    crc = UpdateCrc(crc, buffer.data(), static_cast<size_t>(n));
    coder.Encode(buffer.data(), static_cast<size_t>(n), sink);
    read += static_cast<uint64_t>(n);
    left -= static_cast<uint64_t>(n);
    Progress(static_cast<uint64_t>(n));
  }
  if (prepared == nullptr) coder.FinishEntry(sink);
  if (cipherSink) cipherSink->Finish();
  source.Close();

  e.unpackedSize = read;
  e.packedSize = fileSink.written;
  e.dataCrc = ~crc;
  const std::vector<uint8_t> final = ArchiveWriter::EntryHeaderBytes(e);
  if (final.size() != first.size()) {
    // Only a size crossing 4 GiB while the file was read (or packing beyond it) changes
    // the header's length.
    Fail(item.hostName + ": the file changed its size while it was read", ExitFatal);
    return false;
  }
  if (!writer.RewriteEntryHeader(headerPos, e)) {
    Fail("cannot rewrite the header of " + item.hostName, ExitFatal);
    return false;
  }
  *packedOut = e.packedSize;
  *unpackedOut = read;
  return true;
}

}  // namespace

std::string TemporaryNameFor(const std::string& target) {
  for (unsigned n = 0;; ++n) {
    std::string name = target + "." + std::to_string(n) + ".tmp";
    if (!PathExists(name.c_str())) return name;
  }
}

int32_t BuildArchive(const BuildSettings& settings, BuildSummary* summary) {
  // A solid archive is one stream packed on this thread: its encoder gets the second core
  // (a non-solid archive's second core packs every other entry).
  EncoderSettings encoderSettings = settings.encoder;
  encoderSettings.secondThread = settings.solid && ThreadsFor(settings) >= 2;
  std::unique_ptr<EntryEncoder> encoder = MakeEntryEncoder(encoderSettings);
  if (!encoder) {
    Fail("the compression method is not available in this build", ExitFatal);
    return FinishRunExitCode();
  }
  const std::string temporary = TemporaryNameFor(settings.archivePath);
  if (temporary.size() >= kPathCapacity) {
    Fail(settings.archivePath + ": the name is too long", ExitCreateFailed);
    return FinishRunExitCode();
  }
  const FileIdentity oldArchive = IdentityOf(settings.archivePath.c_str());
  if (IsDirectoryAttr(GetAttributes(settings.archivePath.c_str()))) {
    Fail(settings.archivePath + " is a folder", ExitCreateFailed);
    return FinishRunExitCode();
  }
  DiskFile out;
  // Created first, so that the walk recognises it (and the archive it replaces) and never
  // adds the archive to itself.
  if (!out.CreateNew(temporary.c_str())) {
    Fail("cannot create " + temporary, ExitCreateFailed);
    return FinishRunExitCode();
  }
  SourceList sources;
  sources.Exclude(IdentityOf(temporary.c_str()));
  if (oldArchive.valid) sources.Exclude(oldArchive);
  for (const std::string& path : settings.sources) {
    std::string error;
    if (!sources.AddPath(path, error)) {
      Fail(error, ExitOpenFailed);
      out.CloseAndDelete();
      return FinishRunExitCode();
    }
  }
  Builder builder(settings, out, *encoder);
  if (!builder.Run(sources) || Run().errorState.exitCode != ExitOk) {
    out.CloseAndDelete();
    if (Run().errorState.exitCode == ExitOk) RecordExitCode(ExitUserBreak);
    return FinishRunExitCode();
  }
  if (summary != nullptr) {
    summary->files = 0;
    for (const SourceItem& item : sources.Items()) summary->files += item.directory ? 0 : 1;
    summary->unpackedBytes = sources.TotalSize();
    summary->archiveBytes = out.Tell();
  }
  out.Close();  // a failed close ends the run (and the temporary file goes with it)
  if (!ReplaceWithFile(temporary.c_str(), settings.archivePath.c_str())) {
    DeleteOneFile(temporary.c_str());
    Fail("cannot put the archive in place as " + settings.archivePath, ExitCreateFailed);
  }
  return FinishRunExitCode();
}
