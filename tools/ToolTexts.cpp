/*
 * Supplies the tool's English message texts and chooses, from the user's locale, whether they
 * replace the texts already in use. main calls ChooseToolLanguage once, before any command runs.
 */
#include "tools/ToolTexts.h"

#include "tools/Terminal.h"
#include "ui/Messages.h"

// Each %s is filled by the caller, typically with a name; ids not listed here give nullptr.
const char* EnglishText(TextId id) {
  switch (id) {
    case TextChooseFolder: return "Choose the destination folder";
    case TextExtracting: return "Extracting %s";
    case TextSkipping: return "Skipping %s";
    case TextUnexpectedEnd: return "Unexpected end of archive";
    case TextHeaderDamaged: return "The header of \"%s\" is damaged";
    case TextCommentHeaderDamaged: return "The archive comment header is damaged";
    case TextCommentDamaged: return "The archive comment is damaged";
    case TextOutOfMemory: return "Not enough memory";
    case TextUnknownMethod: return "Unknown method in %s";
    case TextCannotOpen: return "Cannot open %s";
    case TextCannotCreate: return "Cannot create %s";
    case TextCannotCreateFolder: return "Cannot create the folder %s";
    case TextEncryptedCrcFailed: return "CRC failed in the encrypted file %s (wrong password?)";
    case TextCrcFailed: return "CRC failed in %s";
    case TextPackedCrcFailed: return "CRC failed in the packed data of %s";
    case TextBadPassword: return "Wrong password for %s";
    case TextWriteError: return "Write error in the file %s. The disk may be full";
    case TextReadError: return "Read error in the file %s";
    case TextCloseError: return "File close error";
    case TextVolumeMissing: return "A required volume is missing";
    case TextUnknownArchive: return "Unknown archive format or damaged archive";
    case TextExtractingFrom: return "Extracting from %s";
    case TextNextVolume: return "Next volume";
    case TextArchiveHeaderDamaged: return "The archive header is damaged";
    case TextClose: return "Close";
    case TextErrorCaption: return "Error";
    case TextByteUnit: return "bytes";
    case TextModified: return "modified";
    case TextAllFiles: return "All files";
    default: return nullptr;
  }
}

void ChooseToolLanguage() {
  // A Chinese-reading user gets no English source, so the texts in use before this call stay in
  // place.
  if (!UserReadsChinese()) UseTextSource(EnglishText);
}
