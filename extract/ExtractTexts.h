// String-table ids of the lines the extraction driver writes.
#pragma once
#include <cstdint>

enum ExtractText : uint32_t {
  TextUnknownMethod = 108,      // "%s 的未知方式"
  TextCannotCreateFolder = 111, // "无法创建文件夹 %s"
  TextEncryptedCrcFailed = 112, // "加密文件 %s CRC 失败(密码错误?)"
  TextCrcFailed = 113,          // "%s CRC 失败。"
  TextBadPassword = 115,        // "%s 的密码错误"
  // Passed to the log as well, but the string table holds no text for them: no line results
  // unless a translation supplies one.
  TextNothingExtracted = 835,
  TextDeviceTarget = 1030,
  TextRetrySafeName = 1110,
};
