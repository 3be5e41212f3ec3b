#!/usr/bin/env bash
# The layer graph of the source folders (scripts/check_layers.py): the tree keeps it, and the
# check does catch what breaks it, shown on small trees made here: an include of a layer above
# (from a top-level file and from a backend folder) fails and is named, so do includes between
# siblings (pack and extract, tools and app, either way), includes of the own folder and of the
# layers below pass (tools over extract and pack), free folders may include anything, and a
# source folder that has no place fails.
# Usage: host_layers.sh HOST_BUILD_DIR SOURCE_DIR
set -u
. "$(dirname "$0")/check_common.sh"
checker=$2/scripts/check_layers.py
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

put() {  # TREE FILE LINE...: writes the lines into TREE/FILE
  local file=$work/$1/$2; shift 2
  mkdir -p "$(dirname "$file")"
  printf '%s\n' "$@" >"$file"
}
passes() { python3 "$checker" "$work/$1" 2>"$work/$1.err"; }
fails_naming() {  # TREE TEXT: exit 1 and TEXT in the report
  python3 "$checker" "$work/$1" 2>"$work/$1.err"
  [ $? -eq 1 ] && grep -qF "$2" "$work/$1.err"
}

# A tree in order: each folder includes itself and folders below it.
base() {
  put "$1" platform/DiskFileNative.h '#pragma once' '#include "platform/Types.h"'
  put "$1" ui/Messages.cpp '#include "ui/Messages.h"' '#include "crypt/Crc32.h"' '#include <cstdint>'
  put "$1" run/ErrorReport.cpp '#include "ui/TextFormat.h"' '#include "platform/Types.h"'
  put "$1" unpack/UnpackStream.cpp '#include "run/DiskFile.h"'
  put "$1" archive/VolumeSwitch.cpp '#include "unpack/UnpackStream.h"'
  put "$1" pack/LzEncoder.h '#include "unpack/LzTables.h"' '#include "StringTable.inc"'
  put "$1" extract/Extractor.cpp '#include "archive/ArchiveReader.h"'
  put "$1" app/RunExtraction.cpp '#include "extract/Extractor.h"'
  put "$1" tools/AddCommand.cpp '#include "pack/ArchiveBuilder.h"' '#include "extract/Extractor.h"'
  put "$1" tests/unpack/AnyTest.cpp '#include "pack/LzEncoder.h"' '#include "app/SfxState.h"'
}
base ordered
base upward
put upward platform/DiskFile.cpp '#include "platform/DiskFile.h"' '  #  include "run/ErrorReport.h"'
base backend
put backend unpack/posix/Pool.cpp '#include "archive/ArchiveReader.h"'
base sideways
put sideways pack/ArchiveBuilder.cpp '#include "pack/LzEncoder.h"' '#include "extract/Extractor.h"'
put sideways extract/posix/Names.cpp '#include "pack/SourceList.h"'
put sideways app/Control.cpp '#include "tools/ToolOptions.h"'
put sideways tools/KivMain.cpp '#include "app/SfxState.h"'
put sideways app/module/Main.cpp '#include "pack/ArchiveWriter.h"'
base unplaced
put unplaced gui/Window.cpp '#include "run/RunHooks.h"'

check "the source tree keeps the layer order" python3 "$checker" "$2"
check "a tree in order passes" passes ordered
check "an include of a layer above fails, named by file and line" \
  fails_naming upward "platform/DiskFile.cpp:2: platform includes run"
check "a backend folder belongs to its layer" \
  fails_naming backend "unpack/posix/Pool.cpp:1: unpack includes archive"
for line in "pack/ArchiveBuilder.cpp:2: pack includes extract, a layer beside it" \
            "extract/posix/Names.cpp:1: extract includes pack, a layer beside it" \
            "app/Control.cpp:1: app includes tools, a layer beside it" \
            "tools/KivMain.cpp:1: tools includes app, a layer beside it" \
            "app/module/Main.cpp:1: app includes pack, a layer beside it"; do
  check "an include between siblings fails: $line" fails_naming sideways "$line"
done
check "a source folder without a place in the order fails" fails_naming unplaced "gui/"
python3 "$checker" "$work/none" 2>/dev/null; rc=$?
check "a missing tree is a usage error (2), not a pass" test $rc -eq 2
echo "$passed passed, $failed failed"
exit $fail
