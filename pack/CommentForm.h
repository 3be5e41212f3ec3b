// How an archive comment file is stored. The module shows a comment in the user's ANSI code
// page: an 8-bit comment as it stands, a UTF-16 one converted at run time. A script written
// in UTF-8 (as editors on Linux write it) is therefore stored as UTF-16, so that its Chinese
// texts read right on a Chinese system instead of as UTF-8 bytes taken for GBK.
#pragma once
#include <cstdint>
#include <vector>

enum CommentForm {
  CommentAuto,   // UTF-16 for UTF-16 (FF FE mark) and for valid UTF-8 that is not plain ASCII
  CommentUtf16,  // always UTF-16: the file must be UTF-16 (FF FE) or UTF-8
  CommentBytes,  // the bytes as they are (an ANSI text already in the users' code page)
};

// The comment to store from the file's bytes: stored (UTF-16 little-endian units without a
// byte order mark when wide is set, else bytes). A UTF-8 byte order mark (EF BB BF) is dropped
// whenever the text is converted. False when CommentUtf16 is asked for a file that is neither
// UTF-16 nor valid UTF-8.
bool PrepareComment(const std::vector<uint8_t>& file, CommentForm form,
                    std::vector<uint8_t>& stored, bool& wide);
